#pragma once

// The host's audio thread for the editor tests: processes loud bursts through
// one instance from start_processing to stop_processing, until stopped.
#include "ClapTestHost.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace claptest
{
    // Processes loud stereo blocks with bursts on a thread of its own, from
    // start_processing to stop_processing, until stopped.
    class AudioThread
    {
    public:
        AudioThread (TestHost& host, const clap_plugin_t* plugin)
            : thread ([this, &host, plugin] { run (host, plugin); })
        {
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

        int blocks() const { return done.load(); }
        bool allContinued() const { return ! failed.load(); }

    private:
        void run (TestHost& host, const clap_plugin_t* plugin)
        {
            host.audioThread = std::this_thread::get_id();

            if (! plugin->start_processing (plugin))
            {
                failed = true;
                return;
            }

            constexpr uint32_t frames = 256;
            std::vector<float> left (frames), right (frames);
            float* channels[] = { left.data(), right.data() };
            clap_audio_buffer_t in { channels, nullptr, 2, 0, 0 };
            clap_audio_buffer_t out { channels, nullptr, 2, 0, 0 };
            EventsIn none;
            EventsOut events;

            clap_process_t p {};
            p.frames_count = frames;
            p.audio_inputs = &in;
            p.audio_outputs = &out;
            p.audio_inputs_count = p.audio_outputs_count = 1;
            p.in_events = &none.list;
            p.out_events = &events.list;

            for (uint32_t block = 0; ! stop; ++block)
            {
                // A loud burst every eighth block, silence between: the face
                // has a level to follow and a rattle to let go of.
                const float level = block % 8 == 0 ? 0.9f : 0.0f;
                for (uint32_t i = 0; i < frames; ++i)
                {
                    left[i] = level * std::sin (0.05f * (float) i);
                    right[i] = -left[i];
                }

                if (plugin->process (plugin, &p) != CLAP_PROCESS_CONTINUE)
                    failed = true;

                events.events.clear();
                ++done;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }

            plugin->stop_processing (plugin);
        }

        std::atomic<bool> stop { false }, failed { false };
        std::atomic<int> done { 0 };
        std::thread thread;
    };
}
