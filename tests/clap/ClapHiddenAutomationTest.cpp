// Brak.clap's editor in a host's window that the host has unmapped, while
// the host plays and automates Tear with the audio: nothing may be painted,
// the animator stays on its slow ticks and the framework's timer thread wakes
// hardly more than with no editor at all; shown again, the knob shows the
// last value as a fresh editor does. The wrapper is linked straight into the
// test, so that the editor and the framework's threads are this process's.
// Needs an X server: runs under ClapEditorUnderXvfb.
#include "InProcessPlugin.h"

#include <FrameworkDisplay.h>
#include <HiddenEditorWakeups.h>
#include <ThreadWakeups.h>
#include <X11ErrorCount.h>
#include <X11WindowLook.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

using namespace claptest;

namespace
{
    // Counts the paints of the editor it lies over; draws nothing and lets
    // the pointer through.
    struct PaintCounter final : juce::Component
    {
        PaintCounter() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    // The host's audio thread: quiet blocks of 256 frames about every 5 ms,
    // every tenth (every 50 ms) with a new Tear, by 1 % from 20 % up to
    // 79 % and again, until stopped.
    class Automation
    {
    public:
        Automation (const clap_plugin_t* p, clap_id tear) : plugin (p), tearId (tear)
        {
            thread = std::thread ([this] { run(); });
        }

        ~Automation() { stop(); }

        // The last value sent.
        float stop()
        {
            if (thread.joinable())
            {
                stopping = true;
                thread.join();
            }

            return last;
        }

    private:
        void run()
        {
            plugin->start_processing (plugin);
            constexpr uint32_t frames = 256;
            std::vector<float> left (frames, 0.0f), right (frames, 0.0f);
            float* channels[] = { left.data(), right.data() };
            clap_audio_buffer_t in { channels, nullptr, 2, 0, 0 };
            clap_audio_buffer_t out { channels, nullptr, 2, 0, 0 };
            EventsOut events;
            // Blocks on a fixed schedule, as an audio device clocks them, so
            // that the values come exactly 50 ms apart.
            const auto start = std::chrono::steady_clock::now();

            for (int block = 0; ! stopping; ++block)
            {
                EventsIn values;

                if (block % 10 == 0)
                {
                    last = (float) (20 + step++ % 60);
                    values.addValue (tearId, last);
                }

                clap_process_t p {};
                p.frames_count = frames;
                p.audio_inputs = &in;
                p.audio_outputs = &out;
                p.audio_inputs_count = p.audio_outputs_count = 1;
                p.in_events = &values.list;
                p.out_events = &events.list;
                plugin->process (plugin, &p);
                events.events.clear();
                std::this_thread::sleep_until (start + std::chrono::milliseconds (5 * (block + 1)));
            }

            plugin->stop_processing (plugin);
        }

        const clap_plugin_t* plugin;
        clap_id tearId;
        int step = 0;
        float last = 0.0f;
        std::atomic<bool> stopping { false };
        std::thread thread;
    };

    unsigned long windowOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }
}

TEST (ClapEditor, HiddenWhileTheHostAutomatesTearItSleepsAndShowsTheLastValueWhenShown)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    const x11test::XErrorCount xErrors;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        x11test::WindowLook look;
        ASSERT_TRUE (look.isOpen());

        InProcessPlugin instance;
        ASSERT_NE (instance.plugin, nullptr);
        ASSERT_NE (instance.tearId, CLAP_INVALID_ID);

        // With no editor: what the parameter tree's own timer costs the
        // timer thread under this automation (after a moment for it to
        // settle into the pace of the changes). The automation goes on,
        // on its schedule, until the hidden editor has been measured too.
        Automation automation (instance.plugin, instance.tearId);
        instance.pump (300);
        const auto wakeupsBefore = testsupport::threadWakeups ("JUCE Timer");
        const testsupport::ThreadCpuWatch cpuWithout ("JUCE Timer");
        instance.pump (2000);
        const auto cpuWithoutEditor = cpuWithout.cpuMs();
        EXPECT_LE (cpuWithoutEditor, testsupport::cpuMsASleepingThreadMayUse (cpuWithout.wallMs()))
            << "the timer thread's CPU time with no editor";
        const auto withoutEditor = testsupport::threadWakeups ("JUCE Timer") - wakeupsBefore;
        ASSERT_GE (wakeupsBefore, 0) << "the framework's timer thread is named \"JUCE Timer\"";

        auto* editor = instance.openEditor (0);
        ASSERT_NE (editor, nullptr);
        PaintCounter counter;
        counter.setBounds (editor->getLocalBounds());
        editor->addAndMakeVisible (counter);
        int ticks = 0;
        const auto tick = editor->animator.onTimer;
        editor->animator.onTimer = [&ticks, tick] { ++ticks; tick(); };
        instance.pump (300);

        // Hidden, after a moment to hear it, for two seconds of automation:
        // at 4 ticks a second 8 ticks, 10 allowed for a late one at each
        // end; no paint; the timer thread wakes for the parameter tree's
        // timer and the slow ticks, and for little else.
        instance.window->unmap();
        instance.pump (500);
        ticks = 0;
        counter.paints = 0;
        const auto wakeupsHidden = testsupport::threadWakeups ("JUCE Timer");
        const testsupport::ThreadCpuWatch cpuHidden ("JUCE Timer");
        instance.pump (2000);
        const auto cpuWithHiddenEditor = cpuHidden.cpuMs();
        const auto withHiddenEditor = testsupport::threadWakeups ("JUCE Timer") - wakeupsHidden;
        const auto lastSent = automation.stop();

        std::cout << "timer thread wake-ups in 2 s of automation: " << withoutEditor << " with no editor, "
                  << withHiddenEditor << " with the editor hidden" << std::endl;
        EXPECT_LE (ticks, 10);
        EXPECT_EQ (counter.paints, 0);
        EXPECT_LE (withHiddenEditor, testsupport::timerWakeupsAHiddenEditorMayCost (withoutEditor, ticks))
            << "timer thread wake-ups with no editor: " << withoutEditor;
        // A timer thread that spins is never counted as woken; its CPU time
        // shows it: with the editor hidden no more than without it, and a
        // twentieth of the time.
        EXPECT_LE (cpuWithHiddenEditor, testsupport::cpuMsASleepingThreadMayUse (cpuHidden.wallMs(), cpuWithoutEditor))
            << "timer thread CPU time: " << cpuWithoutEditor << " ms with no editor, " << cpuWithHiddenEditor << " ms hidden";

        // A fresh instance at the last value, its editor beside the first:
        // what the knob must show.
        InProcessPlugin fresh;
        ASSERT_NE (fresh.plugin, nullptr);
        fresh.setValue (fresh.tearId, lastSent);
        auto* freshEditor = fresh.openEditor (600);
        ASSERT_NE (freshEditor, nullptr);
        PaintCounter freshCounter;
        freshCounter.setBounds (freshEditor->getLocalBounds());
        freshEditor->addAndMakeVisible (freshCounter);

        // One host runs every instance's callbacks in its one loop; here each
        // instance has a host of its own, and the framework's loop runs in
        // whichever of them holds its descriptors or a timer: both are pumped.
        const auto pumpBoth = [&instance, &fresh] (int milliseconds)
        {
            instance.pump (milliseconds);
            fresh.pump (1);
        };

        const auto knob = editor->getLocalArea (&editor->tearKnob, editor->tearKnob.getLocalBounds());
        ASSERT_EQ (freshEditor->getLocalArea (&freshEditor->tearKnob, freshEditor->tearKnob.getLocalBounds()), knob);
        const auto inWindow = [] (BrakEditor& e, juce::Rectangle<int> area)
        {
            return e.getPeer()->getComponent().getLocalArea (&e, area);
        };
        const auto expectedArea = inWindow (*freshEditor, knob);
        const auto expected = look.settledFingerprint (windowOf (*freshEditor), expectedArea.getX(), expectedArea.getY(),
                                                       expectedArea.getWidth(), expectedArea.getHeight(),
                                                       [&freshCounter] { return freshCounter.paints > 0; }, pumpBoth, 3000);
        ASSERT_NE (expected, 0u) << "the fresh editor's knob on screen and settled";

        // Shown again: the knob shows the last value with the first paint
        // (within a frame or two on an idle machine; printed). Three seconds
        // leave a busy machine room; a knob that stays stale never gets there.
        instance.window->map();
        const auto area = inWindow (*editor, knob);
        const auto shownAt = juce::Time::getMillisecondCounterHiRes();
        bool same = false;

        while (! same && juce::Time::getMillisecondCounterHiRes() < shownAt + 3000.0)
        {
            pumpBoth (10);
            same = look.fingerprint (windowOf (*editor), area.getX(), area.getY(), area.getWidth(), area.getHeight()) == expected;
        }

        std::cout << "the Tear knob showed the last value after "
                  << juce::Time::getMillisecondCounterHiRes() - shownAt << " ms" << std::endl;
        EXPECT_TRUE (same) << "the Tear knob 3 s after the window was shown again";
        editor->removeChildComponent (&counter);
        freshEditor->removeChildComponent (&freshCounter);

        auto* display = x11test::frameworkDisplay();
        ASSERT_NE (display, nullptr);
        xErrors.roundTrip (display);
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
