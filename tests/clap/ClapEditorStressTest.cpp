// The editor opened, shown, resized, hidden and closed many times in a row
// while the host's own audio thread keeps processing, as in a session where
// the user keeps opening the plug-in window. Run under Xvfb only (with the
// other editor cases); under the sanitizers it also shows that nothing of an
// editor outlives it or is touched after it went.
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

using namespace claptest;
using x11test::X11Parent;

namespace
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

TEST (ClapEditor, ManyOpenResizeCloseRoundsWhileTheAudioThreadRuns)
{
    const x11test::XErrorCount xErrors;
    TestHost host;
    Instance inst (host);
    ASSERT_TRUE (inst.initialised);
    const auto* gui = inst.ext<clap_plugin_gui_t> ("clap.gui");
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (inst.plugin->activate (inst.plugin, 48000.0, 1, 256));

    {
        AudioThread audio (host, inst.plugin);

        for (int round = 0; round < 10; ++round)
        {
            ASSERT_TRUE (gui->create (inst.plugin, "x11", false)) << round;
            gui->set_scale (inst.plugin, 1.0);

            uint32_t w = 0, h = 0;
            ASSERT_TRUE (gui->get_size (inst.plugin, &w, &h));
            X11Parent parent ((int) w, (int) h);
            ASSERT_TRUE (parent.isOpen());
            clap_window_t window {};
            window.api = "x11";
            window.x11 = parent.window();
            ASSERT_TRUE (gui->set_parent (inst.plugin, &window));
            ASSERT_TRUE (gui->show (inst.plugin));
            host.pump (inst.plugin, round == 0 ? 200 : 40);

            if (gui->can_resize (inst.plugin))
            {
                for (const auto& [sw, sh] : { std::pair { 700u, 600u }, { 1040u, 1040u }, { 521u, 900u }, { 1u, 1u }, { w, h } })
                {
                    uint32_t aw = sw, ah = sh;
                    ASSERT_TRUE (gui->adjust_size (inst.plugin, &aw, &ah));
                    EXPECT_TRUE (gui->set_size (inst.plugin, aw, ah));
                    host.pump (inst.plugin, 15);
                }
            }

            // Closed in every state a host may leave it in: shown, hidden,
            // hidden and shown again.
            if (round % 3 != 0)
            {
                ASSERT_TRUE (gui->hide (inst.plugin));
                host.pump (inst.plugin, 10);
            }

            if (round % 3 == 2)
            {
                ASSERT_TRUE (gui->show (inst.plugin));
                host.pump (inst.plugin, 10);
            }

            gui->destroy (inst.plugin);
            host.pump (inst.plugin, 10);
            EXPECT_EQ (parent.childCount(), 0) << round;
        }

        EXPECT_GT (audio.blocks(), 0);
        EXPECT_TRUE (audio.allContinued());
    }

    EXPECT_TRUE (host.timers.empty()) << "the editor's timers go with it";
    inst.plugin->deactivate (inst.plugin);
    // The plug-in's X connection is its module's own (loaded RTLD_LOCAL,
    // with a framework of its own), out of reach for a round trip from here:
    // errors of its last requests reach the counter only once the module
    // reads that connection again or closes it.
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    if (xErrors.frameworkAtomErrors() > 0)
        std::cout << xErrors.describe();
}
