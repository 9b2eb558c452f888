// Brak.vst3 in a host that runs no loop for it, as every instance is until
// its editor is first opened: the plug-in's own message thread then runs its
// messages, and it must sleep until one is due, not poll. What it is there
// for must still happen at once: a parameter the host sets, a message the
// plug-in posts, the editor opening (the host's loop taking over) and the
// instance going. The editor needs an X server: registered under Xvfb.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

#include <FrameworkDisplay.h>
#include <ThreadWakeups.h>
#include <X11ErrorCount.h>
#include <X11WindowLook.h>
#include <X11WindowManagerAtoms.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

using namespace vst3test;

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // A loud stereo block through the instance on the calling thread, as the
    // host's audio thread would; true when it came out as it went in.
    bool loudBlockUntouched (juce::AudioProcessor& processor)
    {
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < blockSize; ++i)
        {
            in.setSample (0, i, 0.9f * std::sin (0.05f * (float) i));
            in.setSample (1, i, -in.getSample (0, i));
        }

        out.makeCopyOf (in);
        processor.processBlock (out, midi);

        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (in.getReadPointer (ch), out.getReadPointer (ch), sizeof (float) * (size_t) blockSize) != 0)
                return false;

        return true;
    }
}

TEST (Vst3IdleMessageThread, SleepsUntilSomethingIsDueAndStillAnswersAtOnce)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3IdleMessageThreadUnderXvfb entry runs it)";

    const x11test::XErrorCount xErrors;
    const x11test::WindowManagerAtoms atoms;
    ASSERT_TRUE (atoms.isMade());
    x11test::WindowLook look;
    ASSERT_TRUE (look.isOpen());
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, BRAK_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    // Loading starts the plug-in's message thread (its name is longer than
    // Linux keeps, so it shows its creator's) and, from there, the
    // framework's timer thread of the plug-in's copy.
    const auto before = testsupport::threadIds();
    auto instance = load (*found[0]);
    ASSERT_NE (instance, nullptr);
    pump (300);

    std::vector<long> started;
    std::string names;

    for (const auto id : testsupport::threadIds())
    {
        if (before.count (id) == 0 && testsupport::threadName (id) != "JUCE Timer")
            started.push_back (id);

        names += " " + std::to_string (id) + " " + testsupport::threadName (id) + ";";
    }

    ASSERT_EQ (started.size(), 1u) << "threads now:" << names;
    const auto messageThread = started.front();

    // A host playing (a loud block about every 5 ms, on this thread) and
    // running its own loop. After a settle, two seconds of that at rest:
    // the thread wakes only for the parameter tree's timer, which slows
    // down from 100 ms by 20 ms a call to 500 ms while nothing changes
    // (from about 360 ms three seconds after it started: 5 calls in the
    // two seconds, 2 a second at most once slowed down). 10 leave room for
    // a late call at each end; a thread that polls wakes a thousand times
    // a second.
    auto* tear = parameterNamed (*instance, "Tear");
    ASSERT_NE (tear, nullptr);

    const auto play = [&] (double untilMs)
    {
        while (nowMs() < untilMs)
        {
            loudBlockUntouched (*instance);
            pump (5);
        }
    };

    play (nowMs() + 2700.0);
    ASSERT_FALSE (loudBlockUntouched (*instance)) << "at Tear 35 % a loud block rattles";

    //
    // A thread that spins (its wait returning at once, again and again)
    // never blocks, so it is never counted as woken; its CPU time gives it
    // away: close to all the wall time the machine lets it have, where this
    // thread at rest needs a few milliseconds in the two seconds.
    const auto wakeupsBefore = testsupport::threadWakeupsOf (messageThread);
    const auto cpuBefore = testsupport::threadCpuMsOf (messageThread);
    const auto restStart = nowMs();
    play (nowMs() + 2000.0);
    const auto restMs = nowMs() - restStart;
    const auto wakeups = testsupport::threadWakeupsOf (messageThread) - wakeupsBefore;
    const auto cpuMs = testsupport::threadCpuMsOf (messageThread) - cpuBefore;
    ASSERT_GE (cpuBefore, 0.0);
    EXPECT_LE (wakeups, 10);
    EXPECT_LE (cpuMs, testsupport::cpuMsASleepingThreadMayUse (restMs))
        << "the message thread used " << cpuMs << " ms of CPU in " << restMs << " ms at rest";

    // Then, the thread asleep, the host sets Tear to 0 (a block after that
    // must come out untouched) and tells the plug-in its track's name,
    // which the plug-in takes on to its message thread: a posted message,
    // so the thread wakes for it. Both come within a few milliseconds on an
    // idle machine (printed); the bound, a second, catches a thread that
    // waits for a poll's timeout (the run loop's is two seconds) or for
    // nothing at all, and leaves a busy machine room to schedule it.
    double parameterMs = -1.0;
    const auto parameterSentAt = nowMs();
    tear->setValueNotifyingHost (0.0f);

    while (parameterMs < 0.0 && nowMs() < parameterSentAt + 1000.0)
    {
        if (loudBlockUntouched (*instance))
            parameterMs = nowMs() - parameterSentAt;

        pump (1);
    }

    // The posted message must wake the thread itself, not a timer's message
    // that comes meanwhile (the parameter tree's, every 500 ms at rest).
    // Every timer's message is posted by a timer thread ("JUCE Timer": the
    // plug-in's, or this process's), which wakes first, so a wake-up of the
    // message thread with no timer thread's wake-up since the message was
    // posted is the message's. One that comes with a timer's tells nothing,
    // and the message is posted again, up to five times; a timer at every
    // one of them is what a thread that only timers wake gives. The test
    // sleeps meanwhile rather than run its own loop, whose timers would
    // blur the count.
    juce::AudioProcessor::TrackProperties track;
    double messageMs = -1.0;
    int posts = 0;
    bool timerEachTime = true;

    for (; posts < 5 && messageMs < 0.0; ++posts)
    {
        const auto timerWakeups = testsupport::threadWakeups ("JUCE Timer");
        const auto wakeupsAtSend = testsupport::threadWakeupsOf (messageThread);
        const auto sentAt = nowMs();
        track.name = "Bus " + juce::String (posts + 2);
        instance->updateTrackProperties (track);

        while (testsupport::threadWakeupsOf (messageThread) == wakeupsAtSend && nowMs() < sentAt + 1000.0)
            juce::Thread::sleep (1);

        const auto tookMs = nowMs() - sentAt;

        if (testsupport::threadWakeupsOf (messageThread) == wakeupsAtSend)
        {
            timerEachTime = false;
            break; // nothing woke it in a second
        }

        if (testsupport::threadWakeups ("JUCE Timer") == timerWakeups)
            messageMs = tookMs;
        else
            juce::Thread::sleep (50);
    }

    std::cout << "the plug-in's message thread woke " << wakeups << " times and used " << cpuMs << " ms of CPU in "
              << restMs << " ms at rest; Tear 0 reached the audio after " << parameterMs
              << " ms, the posted message woke it after " << messageMs << " ms (posted " << posts << " times)" << std::endl;

    EXPECT_GE (parameterMs, 0.0) << "Tear 0 never reached the audio";
    EXPECT_GE (messageMs, 0.0) << (timerEachTime ? "the thread woke only with a timer's message, each of the five times"
                                                 : "the posted message never woke the thread");

    // The instance nobody opened goes, promptly: its teardown waits for its
    // message thread to take a message, and then for the thread to end.
    const auto destroyStart = nowMs();
    instance->releaseResources();
    instance.reset();
    EXPECT_LE (nowMs() - destroyStart, 1000.0) << "destroying the instance";

    // Another one, with its editor opened after the settle: the host's loop
    // takes over from the plug-in's thread at once, and the face moves.
    instance = load (*found[0]);
    ASSERT_NE (instance, nullptr);
    pump (500);

    {
        AudioThread audio (*instance);
        const auto openStart = nowMs();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_LE (nowMs() - openStart, 1000.0) << "opening the editor";

        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        pump (300);
        EXPECT_GE (look.changesOver (window, 1000, pump), x11test::WindowLook::movingChangesPerSecond) << "the face";

        editor.reset();
        pump (50);
    }

    // Closing the editor gives the plug-in its own thread back; the
    // instance goes as promptly then.
    pump (200);
    const auto closeStart = nowMs();
    instance->releaseResources();
    instance.reset();
    EXPECT_LE (nowMs() - closeStart, 1000.0) << "destroying the instance after its editor closed";

    auto* display = x11test::frameworkDisplay();
    ASSERT_NE (display, nullptr);
    xErrors.roundTrip (display);
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    if (xErrors.frameworkAtomErrors() > 0)
        std::cout << xErrors.describe();
}
