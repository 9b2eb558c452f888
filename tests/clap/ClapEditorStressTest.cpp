// The editor opened, shown, resized, hidden and closed many times in a row
// while the host's own audio thread keeps processing, as in a session where
// the user keeps opening the plug-in window. Run under Xvfb only (with the
// other editor cases); under the sanitizers it also shows that nothing of an
// editor outlives it or is touched after it went.
#include "ClapAudioThread.h"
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
