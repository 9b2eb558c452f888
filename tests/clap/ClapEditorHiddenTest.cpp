// Brak.clap's editor in a host's window that the host unmaps and maps again
// (what a host does when the user closes a plug-in window it keeps), with
// audio playing: while it is hidden no timer the plug-in keeps registered
// with the host may fire more often than five times a second, and shown
// again the face moves. Run under Xvfb only, with the other editor cases.
#include "ClapAudioThread.h"
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"
#include "X11WindowLook.h"

#include <cstdlib>
#include <memory>

using namespace claptest;
using x11test::X11Parent;

namespace
{
    // A face moving at 60 frames a second changes on about 45 looks a
    // second; a frozen one on none.
    constexpr int movingChangesPerSecond = 10;

    // Five times a second at most: 200 ms.
    constexpr uint32_t shortestHiddenPeriodMs = 200;

    void hiddenAndShownAgain (bool descriptors)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

        const x11test::XErrorCount xErrors;
        x11test::WindowLook look;
        ASSERT_TRUE (look.isOpen());

        TestHost host;
        host.offerFdSupport = descriptors;

        {
            Instance instance (host);
            ASSERT_TRUE (instance.initialised);
            const auto* plugin = instance.plugin;
            const auto* gui = instance.ext<clap_plugin_gui_t> ("clap.gui");
            ASSERT_NE (gui, nullptr);
            ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
            ASSERT_TRUE (gui->create (plugin, "x11", false));
            gui->set_scale (plugin, 1.0);
            uint32_t w = 0, h = 0;
            ASSERT_TRUE (gui->get_size (plugin, &w, &h));

            X11Parent window ((int) w, (int) h);
            ASSERT_TRUE (window.isOpen());
            clap_window_t parent {};
            parent.api = "x11";
            parent.x11 = window.window();
            ASSERT_TRUE (gui->set_parent (plugin, &parent));
            ASSERT_TRUE (gui->show (plugin));

            {
                AudioThread audio (host, plugin);
                const auto pump = [&] (int ms) { host.pump (plugin, ms); };
                pump (300);
                EXPECT_GE (look.changesOver (window.window(), 1000, pump), movingChangesPerSecond) << "shown";

                // Hidden by the host, the audio still loud: after a moment
                // to notice, and for a second more, every timer the
                // plug-in has registered fires at most five times a second.
                window.unmap();

                for (int step = 0; step < 15; ++step)
                {
                    pump (100);

                    if (step < 5)
                        continue;

                    for (const auto& [id, period] : host.timers)
                        EXPECT_GE (period, shortestHiddenPeriodMs) << "timer " << id << ", " << step * 100 << " ms after the host hid the window";
                }

                // Shown again, the face moves.
                window.map();
                pump (400);
                EXPECT_GE (look.changesOver (window.window(), 1000, pump), movingChangesPerSecond) << "shown again";
            }

            gui->destroy (plugin);
            plugin->deactivate (plugin);
            host.pump (plugin, 100);
            EXPECT_TRUE (host.timers.empty()) << "the editor's timer goes with it";
        }

        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    }
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostWithDescriptorsAndTimers)
{
    hiddenAndShownAgain (true);
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostWithTimersOnly)
{
    hiddenAndShownAgain (false);
}
