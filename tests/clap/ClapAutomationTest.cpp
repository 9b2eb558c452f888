// Brak.clap with no editor while the host plays and automates Tear and Hang
// with the audio, as value events in process. Nobody reads the parameter
// tree meanwhile, so the automation must cost the framework's timer thread
// and the host's main thread (its on_fd calls, each a wake-up of the host's
// loop) hardly more than the same playing without it; and a state saved at
// any moment of it must hold the values last sent. The wrapper is linked
// into the test, so that the framework's threads are this process's.
#include "InProcessPlugin.h"

#include <ThreadWakeups.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace claptest;

namespace
{
    // The values of the automation's n-th step: whole percents, which every
    // conversion on the way (to 0..1, the 0.1 % grid, the saved text and
    // back) keeps exactly, so the host can compare bit for bit.
    double tearAt (int step) { return 20 + step % 60; }
    double hangAt (int step) { return 79 - step % 53; }

    // The host's audio thread: quiet blocks of 256 frames on a fixed 5 ms
    // schedule, as an audio device clocks them; every `blocksPerValue`-th
    // block (0: never) carries the automation's next Tear and Hang. After
    // each block named in `pauses` it waits until the test lets it go on.
    class Player
    {
    public:
        Player (InProcessPlugin& p, int blocksPerValue, std::set<int> pauseAfter = {})
            : instance (p), every (blocksPerValue), pauses (std::move (pauseAfter))
        {
            thread = std::thread ([this] { run(); });
        }

        ~Player() { stop(); }

        void stop()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
            }

            resumed.notify_all();

            if (thread.joinable())
                thread.join();
        }

        // The block the thread is paused after, or -1.
        int pausedAfter() const { return paused.load(); }

        void resume()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                paused = -1;
            }

            resumed.notify_all();
        }

        // The last values sent (read while paused or stopped); -1 when none.
        int lastStep() const { return step - 1; }

    private:
        void run()
        {
            instance.host.audioThread = std::this_thread::get_id();
            instance.plugin->start_processing (instance.plugin);
            constexpr uint32_t frames = 256;
            std::vector<float> left (frames, 0.0f), right (frames, 0.0f);
            float* channels[] = { left.data(), right.data() };
            clap_audio_buffer_t in { channels, nullptr, 2, 0, 0 };
            clap_audio_buffer_t out { channels, nullptr, 2, 0, 0 };
            EventsOut events;
            auto due = std::chrono::steady_clock::now();

            for (int block = 0; ! stopping; ++block)
            {
                EventsIn values;

                if (every > 0 && block % every == 0)
                {
                    values.addValue (instance.tearId, tearAt (step));
                    values.addValue (instance.hangId, hangAt (step));
                    ++step;
                }

                clap_process_t p {};
                p.frames_count = frames;
                p.audio_inputs = &in;
                p.audio_outputs = &out;
                p.audio_inputs_count = p.audio_outputs_count = 1;
                p.in_events = &values.list;
                p.out_events = &events.list;
                instance.plugin->process (instance.plugin, &p);
                events.events.clear();

                if (pauses.count (block) > 0)
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    paused = block;
                    resumed.wait (lock, [this] { return paused < 0 || stopping; });
                    due = std::chrono::steady_clock::now();
                }

                due += std::chrono::milliseconds (5);
                std::this_thread::sleep_until (due);
            }

            instance.plugin->stop_processing (instance.plugin);
        }

        InProcessPlugin& instance;
        const int every;
        const std::set<int> pauses;
        int step = 0;
        std::atomic<int> paused { -1 };
        bool stopping = false;
        std::mutex mutex;
        std::condition_variable resumed;
        std::thread thread;
    };

    struct Wakeups
    {
        long timerThread = 0;
        int onFd = 0;
    };

    // What two seconds of the host's loop cost, after a moment to settle.
    Wakeups measure (InProcessPlugin& instance)
    {
        instance.pump (300);
        const auto timerBefore = testsupport::threadWakeups ("JUCE Timer");
        const auto fdBefore = instance.host.fdCalls;
        instance.pump (2000);
        return { testsupport::threadWakeups ("JUCE Timer") - timerBefore, instance.host.fdCalls - fdBefore };
    }

    std::vector<char> save (InProcessPlugin& instance)
    {
        const auto* state = static_cast<const clap_plugin_state_t*> (instance.plugin->get_extension (instance.plugin, "clap.state"));
        OutStream out;
        EXPECT_TRUE (state != nullptr && state->save (instance.plugin, &out.stream));
        return out.bytes;
    }

    bool load (InProcessPlugin& instance, const std::vector<char>& bytes)
    {
        const auto* state = static_cast<const clap_plugin_state_t*> (instance.plugin->get_extension (instance.plugin, "clap.state"));
        InStream in (bytes);
        return state != nullptr && state->load (instance.plugin, &in.stream);
    }

    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
}

// With a value 20 and 50 times a second, after the parameter tree's timer
// has slowed down as it does while nothing changes (from 100 ms by 20 ms a
// call to 500 ms: 6.3 s). Playing, its calls then cost each thread a few
// wake-ups a second. Automation may add at most 8 a second to either (16 in
// the two seconds); a tree flushed at 50 Hz while values change adds some
// 100 to each.
TEST (ClapAutomation, NoEditorTheHostsAutomationCostsNoMoreWakeupsThanPlaying)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    InProcessPlugin instance;
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_NE (instance.hangId, CLAP_INVALID_ID);
    ASSERT_FALSE (instance.host.fds.empty()) << "the framework's loop runs on the host's descriptors";

    Wakeups playing;
    {
        Player player (instance, 0);
        instance.pump (6500);
        playing = measure (instance);
    }

    ASSERT_GE (playing.timerThread, 0) << "the framework's timer thread is named \"JUCE Timer\"";

    for (const int valuesPerSecond : { 20, 50 })
    {
        SCOPED_TRACE (std::to_string (valuesPerSecond) + " values a second");
        Player player (instance, 200 / valuesPerSecond);
        const auto automated = measure (instance);

        std::cout << valuesPerSecond << " values a second, 2 s: timer thread " << playing.timerThread << " playing, "
                  << automated.timerThread << " automated; host's on_fd calls " << playing.onFd << " playing, "
                  << automated.onFd << " automated" << std::endl;
        EXPECT_LE (automated.timerThread, playing.timerThread + 16);
        EXPECT_LE (automated.onFd, playing.onFd + 16);
        // The tree's slow calls still come: the loop runs.
        EXPECT_GT (automated.onFd, 0);
    }
}

// A state saved at any moment of the automation holds the values the host
// sent last, to the bit, and a fresh instance loaded from it reads them back
// and saves the same bytes. The moments, in 5 ms blocks with a value every
// tenth: right after the first value (block 0, before the tree's timer ever
// ran for it); 15 ms after a value (block 3); right after a value half a
// second in (block 100, between two of the tree's slow calls); between two
// values a second in (block 205); and once the automation stopped and the
// tree's timer had time to run.
TEST (ClapAutomation, AStateSavedDuringTheAutomationHoldsTheValuesLastSent)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    InProcessPlugin instance;
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_NE (instance.hangId, CLAP_INVALID_ID);

    struct Saved
    {
        int block;
        int step;
        std::vector<char> bytes;
    };

    std::vector<Saved> saved;
    const std::set<int> moments { 0, 3, 100, 205 };
    int lastStep = -1;
    {
        Player player (instance, 10, moments);

        while (saved.size() < moments.size())
        {
            instance.pump (1);

            if (const auto block = player.pausedAfter(); block >= 0)
            {
                saved.push_back ({ block, player.lastStep(), save (instance) });
                instance.pump (20); // the tree's timer may run meanwhile
                player.resume();
            }
        }

        instance.pump (100);
        player.stop();
        lastStep = player.lastStep();
    }

    instance.pump (600);
    saved.push_back ({ -1, lastStep, save (instance) });

    for (const auto& s : saved)
    {
        SCOPED_TRACE (s.block < 0 ? std::string ("after the automation") : "after block " + std::to_string (s.block));
        ASSERT_GE (s.step, 0);
        InProcessPlugin fresh;
        ASSERT_NE (fresh.plugin, nullptr);
        ASSERT_TRUE (load (fresh, s.bytes));
        fresh.pump (20);
        EXPECT_TRUE (sameBits (fresh.value (fresh.tearId), tearAt (s.step))) << fresh.value (fresh.tearId) << " for " << tearAt (s.step);
        EXPECT_TRUE (sameBits (fresh.value (fresh.hangId), hangAt (s.step))) << fresh.value (fresh.hangId) << " for " << hangAt (s.step);
        EXPECT_EQ (save (fresh), s.bytes);
    }
}
