// The framework's window repaints through a timer at the display's refresh
// rate. A window with nothing to repaint must not keep that timer running:
// in a plug-in every tick of it wakes the host's main thread. A repaint
// request, or a vblank listener, starts it again. Needs an X server: runs
// in its own Xvfb entry.
#include "EditorTestSupport.h"

#include <ThreadWakeups.h>
#include <X11ErrorCount.h>

#include <cstdlib>

using namespace editortest;

namespace
{
    // A plain framework window that records what it paints.
    struct PaintRecorder final : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            clip = clip.getUnion (g.getClipBounds());
            g.fillAll (juce::Colours::darkgrey);
        }

        int paints = 0;
        juce::Rectangle<int> clip;
    };

    // The framework timer thread's wake-ups in a while of the message loop.
    long timerWakeupsIn (int milliseconds)
    {
        const auto before = testsupport::threadWakeups ("JUCE Timer");
        pumpMessages (milliseconds);
        return testsupport::threadWakeups ("JUCE Timer") - before;
    }

    // A timer at the display's rate (Xvfb says 60 Hz or nothing, and the
    // framework takes 100 Hz then) wakes the timer thread at least 60 times
    // in a second; the thread's own housekeeping wakes it at most 10 times.
    // Anything from 30 on is a vblank timer still running.
    constexpr long idleWakeupsPerSecond = 30;
}

TEST (FrameworkVBlank, AWindowWithNothingToRepaintStopsItsTimerAndARepaintStartsIt)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the FrameworkVBlankUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;

    {
        PaintRecorder window;
        window.setBounds (40, 40, 300, 200);
        window.addToDesktop (0);
        window.setVisible (true);

        // Shown and painted; the next callback finds nothing to do.
        pumpMessages (500);
        ASSERT_GE (window.paints, 1);
        ASSERT_GT (testsupport::threadWakeups ("JUCE Timer"), -1) << "the framework's timer thread is named \"JUCE Timer\"";
        EXPECT_LT (timerWakeupsIn (1000), idleWakeupsPerSecond);

        // A repaint request is painted.
        window.paints = 0;
        window.clip = {};
        window.repaint (10, 20, 30, 40);
        pumpMessages (300);
        EXPECT_GE (window.paints, 1);
        EXPECT_TRUE (window.clip.contains (juce::Rectangle<int> (10, 20, 30, 40))) << window.clip.toString();

        // And the timer stops again.
        EXPECT_LT (timerWakeupsIn (1000), idleWakeupsPerSecond);

        // A vblank listener on the idle window is called at the display's
        // rate, and only while it listens.
        int vblanks = 0;
        auto attachment = std::make_unique<juce::VBlankAttachment> (&window, [&vblanks] { ++vblanks; });
        pumpMessages (500);
        EXPECT_GE (vblanks, 15);

        attachment.reset();
        pumpMessages (100);
        EXPECT_LT (timerWakeupsIn (1000), idleWakeupsPerSecond);

        window.removeFromDesktop();
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
