// The framework's window repaints through a timer at the display's refresh
// rate. A window with nothing to repaint must not keep that timer running:
// in a plug-in every tick of it wakes the host's main thread. A repaint
// request, or a vblank listener, starts it again. Needs an X server: runs
// in its own Xvfb entry.
#include "EditorTestSupport.h"

#include <ThreadWakeups.h>
#include <X11ErrorCount.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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
    // A timer thread that spins is never counted as woken: its CPU time must
    // show it sleeping between its wake-ups meanwhile.
    long timerWakeupsIn (int milliseconds)
    {
        // -1 while the thread is not there yet: no wake-ups.
        const auto before = std::max (0L, testsupport::threadWakeups ("JUCE Timer"));
        const testsupport::ThreadCpuWatch cpu ("JUCE Timer");
        pumpMessages (milliseconds);
        EXPECT_LE (cpu.cpuMs(), testsupport::cpuMsASleepingThreadMayUse (cpu.wallMs()))
            << "the timer thread's CPU time in " << cpu.wallMs() << " ms";
        return std::max (0L, testsupport::threadWakeups ("JUCE Timer")) - before;
    }

    // A timer at the display's rate (Xvfb says 60 Hz or nothing, and the
    // framework takes 100 Hz then) wakes the timer thread at least once for
    // each of its callbacks. A window with nothing to repaint adds no
    // wake-ups to what the thread has without it: anything from half the
    // callbacks a listener counts in a second, measured in the same run, is a
    // vblank timer still running.
    struct IdleSecond
    {
        const char* when;
        long wakeups;
    };
}

TEST (FrameworkVBlank, AWindowWithNothingToRepaintStopsItsTimerAndARepaintStartsIt)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the FrameworkVBlankUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;

    {
        // Without the window first: what else wakes the thread.
        pumpMessages (200);
        const auto without = timerWakeupsIn (1000);

        PaintRecorder window;
        window.setBounds (40, 40, 300, 200);
        window.addToDesktop (0);
        window.setVisible (true);
        std::vector<IdleSecond> idle;

        // Shown and painted; the next callback finds nothing to do.
        pumpMessages (500);
        ASSERT_GE (window.paints, 1);
        ASSERT_GT (testsupport::threadWakeups ("JUCE Timer"), -1) << "the framework's timer thread is named \"JUCE Timer\"";
        idle.push_back ({ "once shown and painted", timerWakeupsIn (1000) });

        // A repaint request is painted (when the message loop gets to it, up
        // to five seconds on a busy machine).
        window.paints = 0;
        window.clip = {};
        window.repaint (10, 20, 30, 40);

        for (int waited = 0; window.paints == 0 && waited < 5000; waited += 10)
            pumpMessages (10);

        pumpMessages (100);
        EXPECT_GE (window.paints, 1);
        EXPECT_TRUE (window.clip.contains (juce::Rectangle<int> (10, 20, 30, 40))) << window.clip.toString();

        // And the timer stops again.
        idle.push_back ({ "after a repaint", timerWakeupsIn (1000) });

        // A vblank listener on the idle window is called at the display's
        // rate, and only while it listens.
        int vblanks = 0;
        auto attachment = std::make_unique<juce::VBlankAttachment> (&window, [&vblanks] { ++vblanks; });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pumpMessages (1000);
        const auto vblanksPerSecond = 1000.0 * vblanks / (juce::Time::getMillisecondCounterHiRes() - start);
        EXPECT_GE (vblanks, 2);

        attachment.reset();
        pumpMessages (100);
        idle.push_back ({ "after the listener went", timerWakeupsIn (1000) });

        for (const auto& second : idle)
            EXPECT_LT ((double) (second.wakeups - without), vblanksPerSecond / 2.0)
                << second.when << ": " << second.wakeups << " wake-ups, " << without << " without the window, "
                << vblanksPerSecond << " vblanks a second while listened to";

        window.removeFromDesktop();
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
