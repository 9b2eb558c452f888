// The face editor in a host's window that the host has unmapped (a plug-in
// window closed but kept), while the host automates Tear: nothing may be
// painted, the animator stays on its slow ticks and the framework's timer
// thread wakes hardly more than with no editor at all. Shown again, the knob
// shows the last value as a fresh editor does. The host sets values on the
// message thread (a VST3 host's UI thread, once it runs the plug-in's loop)
// or with the audio (a CLAP host's audio thread). Needs an X server: runs in
// its own Xvfb entry.
#include "EditorTestSupport.h"

#include <HiddenEditorWakeups.h>
#include <ThreadWakeups.h>
#include <X11ErrorCount.h>
#include <X11Parent.h>
#include <X11WindowLook.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace editortest;

namespace
{
    enum class From { messageThread, audioThread };

    // The host moving Tear every 50 ms, by 1 % from 20 % up to 79 % and
    // again, on a fixed schedule from the start to the end (as automation
    // comes with the audio device's clock, exactly 50 ms apart, whatever
    // else the host does), on the message thread or a thread of its own.
    class Automation
    {
    public:
        Automation (BrakProcessor& processor, From from)
            : tear (processor.parameters.getParameter ("tear")), onMessageThread (from == From::messageThread)
        {
            if (! onMessageThread)
                thread = std::thread ([this]
                {
                    while (! stopping)
                        setWhenDue (-1.0);
                });
        }

        ~Automation() { stop(); }

        // Runs the message loop on this thread for that long; on the
        // message thread, sets the values that come due meanwhile.
        void run (int milliseconds)
        {
            const auto end = now() + milliseconds;

            while (now() < end)
            {
                if (onMessageThread)
                    setWhenDue (end);
                else
                    pumpMessages ((int) (end - now()));
            }
        }

        // Stops the automation; returns the last value set.
        float stop()
        {
            stopping = true;

            if (thread.joinable())
                thread.join();

            return last;
        }

    private:
        static double now() { return juce::Time::getMillisecondCounterHiRes(); }

        // Sets the next value, then waits (running the message loop, on the
        // message thread) until the one after it is due or the end.
        void setWhenDue (double end)
        {
            if (now() >= start + 50.0 * step)
            {
                last = (float) (20 + step++ % 60);
                tear->setValueNotifyingHost (tear->convertTo0to1 (last));
            }

            const auto next = start + 50.0 * step;
            const auto until = end < 0.0 ? next : std::min (next, end);

            if (onMessageThread)
                pumpMessages ((int) std::max (1.0, until - now()));
            else
                juce::Thread::sleep ((int) std::max (1.0, until - now()));
        }

        juce::RangedAudioParameter* tear;
        const bool onMessageThread;
        const double start = now();
        int step = 0;
        std::atomic<float> last { 0.0f };
        std::atomic<bool> stopping { false };
        std::thread thread;
    };

    unsigned long windowOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }
}

TEST (FaceHiddenAutomation, AHiddenFaceSleepsThroughTheHostsAutomationAndShowsTheLastValueWhenShown)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the FaceHiddenAutomationUnderXvfb entry runs it)";

    const x11test::XErrorCount xErrors;
    x11test::WindowLook look;
    ASSERT_TRUE (look.isOpen());

    for (const auto from : { From::messageThread, From::audioThread })
    {
        SCOPED_TRACE (from == From::messageThread ? "values set on the message thread" : "values set on the audio thread");
        BrakProcessor processor;
        Automation automation (processor, from);

        // With no editor: what the parameter tree's own timer costs the
        // timer thread under this automation (after a moment for it to
        // settle into the pace of the changes).
        automation.run (300);
        const auto wakeupsBefore = testsupport::threadWakeups ("JUCE Timer");
        const testsupport::ThreadCpuWatch cpuWithout ("JUCE Timer");
        automation.run (2000);
        const auto cpuWithoutEditor = cpuWithout.cpuMs();
        EXPECT_LE (cpuWithoutEditor, testsupport::cpuMsASleepingThreadMayUse (cpuWithout.wallMs()))
            << "the timer thread's CPU time with no editor";
        const auto withoutEditor = testsupport::threadWakeups ("JUCE Timer") - wakeupsBefore;
        ASSERT_GE (wakeupsBefore, 0) << "the framework's timer thread is named \"JUCE Timer\"";

        x11test::X11Parent host (520, 520);
        ASSERT_TRUE (host.isOpen());
        CountingEditor editor (processor);
        int ticks = 0;
        const auto tick = editor.animator.onTimer;
        editor.animator.onTimer = [&ticks, tick] { ++ticks; tick(); };
        editor.addToDesktop (0, (void*) (juce::pointer_sized_int) host.window());
        editor.setVisible (true);
        automation.run (300);

        // Hidden, after a moment to hear it (one tick at 60 a second, then
        // the slow ticks' own period), for two seconds of automation: at 4
        // ticks a second 8 ticks, 10 allowed for a late one at each end; no
        // paint; the timer thread wakes for the parameter tree's timer and
        // the slow ticks, and for little else.
        host.unmap();
        automation.run (500);
        ticks = 0;
        editor.paints = 0;
        const auto wakeupsHidden = testsupport::threadWakeups ("JUCE Timer");
        const testsupport::ThreadCpuWatch cpuHidden ("JUCE Timer");
        automation.run (2000);
        const auto cpuWithHiddenEditor = cpuHidden.cpuMs();
        const auto withHiddenEditor = testsupport::threadWakeups ("JUCE Timer") - wakeupsHidden;
        const auto last = automation.stop();

        std::cout << "timer thread wake-ups in 2 s of automation: " << withoutEditor << " with no editor, "
                  << withHiddenEditor << " with the editor hidden" << std::endl;
        EXPECT_LE (ticks, 10);
        EXPECT_EQ (editor.paints, 0);
        EXPECT_LE (withHiddenEditor, testsupport::timerWakeupsAHiddenEditorMayCost (withoutEditor, ticks))
            << "timer thread wake-ups with no editor: " << withoutEditor;
        // A timer thread that spins is never counted as woken; its CPU time
        // shows it: with the editor hidden no more than without it, and a
        // twentieth of the time.
        EXPECT_LE (cpuWithHiddenEditor, testsupport::cpuMsASleepingThreadMayUse (cpuHidden.wallMs(), cpuWithoutEditor))
            << "timer thread CPU time: " << cpuWithoutEditor << " ms with no editor, " << cpuWithHiddenEditor << " ms hidden";

        // A fresh editor at the last value, beside it on the 1280-wide
        // screen: what the knob must show.
        x11test::X11Parent freshHost (520, 520);
        ASSERT_TRUE (freshHost.isOpen());
        freshHost.moveTo (600, 0);
        CountingEditor fresh (processor);
        fresh.addToDesktop (0, (void*) (juce::pointer_sized_int) freshHost.window());
        fresh.setVisible (true);

        const auto knob = editor.tearKnob.getBounds();
        ASSERT_EQ (fresh.tearKnob.getBounds(), knob);
        const auto expected = look.settledFingerprint (windowOf (fresh), knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight(),
                                                       [&fresh] { return fresh.paints > 0; }, pumpMessages, 3000);
        ASSERT_NE (expected, 0u) << "the fresh editor's knob on screen and settled";
        EXPECT_EQ (processor.parameters.getRawParameterValue ("tear")->load(), last);

        // Shown again: the knob shows the last value with the first paint
        // (within a frame or two on an idle machine; printed). Three seconds
        // leave a busy machine room; a knob that stays stale never gets there.
        host.map();
        const auto shownAt = juce::Time::getMillisecondCounterHiRes();
        bool same = false;

        while (! same && juce::Time::getMillisecondCounterHiRes() < shownAt + 3000.0)
        {
            pumpMessages (10);
            same = look.fingerprint (windowOf (editor), knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight()) == expected;
        }

        std::cout << "the Tear knob showed the last value after "
                  << juce::Time::getMillisecondCounterHiRes() - shownAt << " ms" << std::endl;
        EXPECT_TRUE (same) << "the Tear knob 3 s after the window was shown again";

        fresh.removeFromDesktop();
        editor.removeFromDesktop();
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
