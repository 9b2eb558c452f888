// Brak.vst3 with no editor ever opened, in a host that runs no loop for it,
// while the host plays and automates Tear and Hang: the values reach the
// plug-in as parameter changes in process, and nobody reads its parameter
// tree meanwhile. The automation must cost the plug-in's own message thread
// and its copy of the framework's timer thread hardly more than the same
// playing without it; and a state the host saves at any moment of it must
// hold the values last set. The plug-in's thread opens the display: runs
// under Xvfb.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

#include <ThreadWakeups.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

using namespace vst3test;

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // The automation's n-th values, normalised: whole percents, which the
    // plug-in's 0.1 % grid and its saved text keep exactly, so that the
    // host can compare them bit for bit.
    float tearAt (int step) { return (float) (20 + step % 60) / 100.0f; }
    float hangAt (int step) { return (float) (79 - step % 53) / 100.0f; }

    // A host playing on this thread: a quiet block about every 5 ms, every
    // `blocksPerValue`-th (0: never) after setting the automation's next
    // values, with the host's own loop run in between.
    struct Host
    {
        explicit Host (juce::AudioPluginInstance& p)
            : instance (p), tear (parameterNamed (p, "Tear")), hang (parameterNamed (p, "Hang"))
        {
        }

        void block (int blocksPerValue)
        {
            if (blocksPerValue > 0 && blocks % blocksPerValue == 0)
            {
                tear->setValue (tearAt (step));
                hang->setValue (hangAt (step));
                ++step;
            }

            ++blocks;
            buffer.clear();
            instance.processBlock (buffer, midi);
        }

        void play (double milliseconds, int blocksPerValue)
        {
            const auto end = nowMs() + milliseconds;

            while (nowMs() < end)
            {
                block (blocksPerValue);
                pump (5);
            }
        }

        juce::AudioPluginInstance& instance;
        juce::AudioProcessorParameter* tear;
        juce::AudioProcessorParameter* hang;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
        int blocks = 0;
        int step = 0;
    };

    // A timer of the host's own copy of the framework, so that its timer
    // thread is running before the plug-in is loaded and is not taken for
    // the plug-in's.
    struct HostTimer final : juce::Timer
    {
        HostTimer() { startTimer (60000); }
        ~HostTimer() override { stopTimer(); }
        void timerCallback() override {}
    };

    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
}

// After the parameter tree's timer has slowed down as it does while nothing
// changes (from 100 ms by 20 ms a call to 500 ms: 6.3 s), two seconds
// playing, then two with a value 20 and two with 50 times a second. Each of
// the tree's calls is one message from the timer thread to the message
// thread: a few wake-ups a second at its slow pace. Automation may add at
// most 8 a second to either thread (16 in the two seconds); a tree flushed
// at 50 Hz while values change adds some 100 to each.
TEST (Vst3Automation, NoEditorTheHostsAutomationCostsNoMoreWakeupsThanPlaying)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3AutomationUnderXvfb entry runs it)";

    const juce::ScopedJuceInitialiser_GUI juce;
    const HostTimer hostTimer;
    pump (50);
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, BRAK_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    const auto before = testsupport::threadIds();
    auto instance = load (*found[0]);
    ASSERT_NE (instance, nullptr);
    pump (300);

    // Loading starts the plug-in's message thread (its name is longer than
    // Linux keeps, so it shows its creator's) and its framework's timer
    // thread.
    long messageThread = -1, timerThread = -1;
    int started = 0;

    for (const auto id : testsupport::threadIds())
    {
        if (before.count (id) != 0)
            continue;

        ++started;
        (testsupport::threadName (id) == "JUCE Timer" ? timerThread : messageThread) = id;
    }

    ASSERT_EQ (started, 2);
    ASSERT_GE (messageThread, 0);
    ASSERT_GE (timerThread, 0);

    Host host (*instance);
    ASSERT_NE (host.tear, nullptr);
    ASSERT_NE (host.hang, nullptr);

    struct Wakeups
    {
        long message, timer;
    };

    const auto measure = [&] (int blocksPerValue)
    {
        host.play (300.0, blocksPerValue);
        const Wakeups start { testsupport::threadWakeupsOf (messageThread), testsupport::threadWakeupsOf (timerThread) };
        host.play (2000.0, blocksPerValue);
        return Wakeups { testsupport::threadWakeupsOf (messageThread) - start.message,
                         testsupport::threadWakeupsOf (timerThread) - start.timer };
    };

    host.play (6500.0, 0);
    const auto playing = measure (0);

    for (const int valuesPerSecond : { 20, 50 })
    {
        SCOPED_TRACE (std::to_string (valuesPerSecond) + " values a second");
        const auto automated = measure (200 / valuesPerSecond);
        std::cout << valuesPerSecond << " values a second, 2 s: the plug-in's message thread " << playing.message
                  << " playing, " << automated.message << " automated; its timer thread " << playing.timer
                  << " playing, " << automated.timer << " automated" << std::endl;
        EXPECT_LE (automated.message, playing.message + 16);
        EXPECT_LE (automated.timer, playing.timer + 16);
    }

    // The values reached the plug-in all the same.
    EXPECT_TRUE (sameBits (host.tear->getValue(), tearAt (host.step - 1)));
    instance->releaseResources();
    instance.reset();
}

// A state the host saves at any moment of the automation holds the values it
// set last, to the bit: a fresh instance loaded from it reads them back. The
// moments, in blocks with a value every tenth: right after the first value
// (block 0, before the tree's timer ever ran for it); three blocks after a
// value (block 3); right after a value (block 100); between two values
// (block 205); and once the automation stopped and the tree's timer had
// time to run.
TEST (Vst3Automation, AStateSavedDuringTheAutomationHoldsTheValuesLastSet)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3AutomationUnderXvfb entry runs it)";

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, BRAK_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    auto instance = load (*found[0]);
    ASSERT_NE (instance, nullptr);
    Host host (*instance);
    ASSERT_NE (host.tear, nullptr);
    ASSERT_NE (host.hang, nullptr);

    struct Saved
    {
        int block;
        int step;
        juce::MemoryBlock bytes;
    };

    std::vector<Saved> saved;

    for (const int moment : { 0, 3, 100, 205 })
    {
        while (host.blocks <= moment)
        {
            host.block (10);

            if (host.blocks <= moment)
                pump (5);
        }

        saved.push_back ({ moment, host.step - 1, {} });
        instance->getStateInformation (saved.back().bytes);
        pump (5);
    }

    host.play (600.0, 0);
    saved.push_back ({ -1, host.step - 1, {} });
    instance->getStateInformation (saved.back().bytes);

    for (const auto& s : saved)
    {
        SCOPED_TRACE (s.block < 0 ? std::string ("after the automation") : "after block " + std::to_string (s.block));
        auto fresh = load (*found[0]);
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (s.bytes.getData(), (int) s.bytes.getSize());
        pump (20);
        const auto tear = parameterNamed (*fresh, "Tear")->getValue();
        const auto hang = parameterNamed (*fresh, "Hang")->getValue();
        EXPECT_TRUE (sameBits (tear, tearAt (s.step))) << tear << " for " << tearAt (s.step);
        EXPECT_TRUE (sameBits (hang, hangAt (s.step))) << hang << " for " << hangAt (s.step);
        fresh->releaseResources();
    }

    instance->releaseResources();
}
