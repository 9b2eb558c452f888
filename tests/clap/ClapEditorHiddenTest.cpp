// Brak.clap's editor in a host's window that the host unmaps and maps again
// (what a host does when the user closes a plug-in window it keeps), with
// audio playing, on three host loops: one that watches the framework's
// descriptors, one that runs it on timers only, and one on timers only that
// never answers request_callback. The host walks its live tables as it
// calls the plug-in and fails the test on any change made from inside
// on_timer or on_fd; it fires a timer only when its period has passed. Run
// under Xvfb only, with the other editor cases.
#include "ClapAudioThread.h"
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"
#include "X11WindowLook.h"

#include <cstdlib>
#include <memory>

using namespace claptest;
using x11test::X11Parent;
using x11test::WindowLook;

namespace
{
    enum class Loop { descriptors, timers, timersNeverOnMainThread };

    // The display's rate while the face is shown, five times a second at
    // most while it is hidden.
    constexpr uint32_t longestShownPeriodMs = 16;
    constexpr uint32_t shortestHiddenPeriodMs = 200;

    void hiddenAndShownAgain (Loop loop)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

        const x11test::XErrorCount xErrors;
        WindowLook look;
        ASSERT_TRUE (look.isOpen());

        TestHost host;
        host.offerFdSupport = loop == Loop::descriptors;
        host.answerCallbackRequests = loop != Loop::timersNeverOnMainThread;

        // A host that watches the descriptors gets no timer at all; on
        // timers only there is one while the editor is open.
        const auto expectOneTimerWithin = [&host, loop] (uint32_t shortest, uint32_t longest, const char* when)
        {
            if (loop == Loop::descriptors)
            {
                EXPECT_TRUE (host.timers.empty()) << when;
                return;
            }

            ASSERT_EQ (host.timers.size(), 1u) << when;
            const auto period = host.timers.begin()->second;
            EXPECT_GE (period, shortest) << when;
            EXPECT_LE (period, longest) << when;
        };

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
                EXPECT_GE (look.changesOver (window.window(), 1000, pump), WindowLook::movingChangesPerSecond) << "shown";
                expectOneTimerWithin (0, longestShownPeriodMs, "shown");
                const auto shownTimers = host.timers;

                // Hidden by the host, the audio still loud: after a moment
                // to notice, and for a second more, the timer runs at most
                // five times a second. A host that never gives the plug-in
                // its turn on the main thread keeps the timer it had.
                window.unmap();

                for (int step = 0; step < 15; ++step)
                {
                    pump (100);

                    if (step < 5)
                        continue;

                    SCOPED_TRACE (testing::Message() << step * 100 << " ms after the host hid the window");

                    if (loop == Loop::timersNeverOnMainThread)
                        EXPECT_EQ (host.timers, shownTimers);
                    else
                        expectOneTimerWithin (shortestHiddenPeriodMs, 1000, "hidden");
                }

                // Shown again: the hidden timer's next call (within one
                // hidden period, 250 ms) runs the framework's answer to the
                // window being shown and asks for the main thread, where the
                // timer goes back to the display's rate; from then on the
                // face moves.
                window.map();
                const int callsBefore = host.timerCalls;

                for (int waited = 0; ! host.timers.empty() && host.timerCalls == callsBefore && waited < 2000; waited += 5)
                    pump (5);

                pump (5); // the host's answer to a request made in that call
                expectOneTimerWithin (0, longestShownPeriodMs, "at the hidden timer's first call after being shown");
                EXPECT_GE (look.changesOver (window.window(), 1000, pump), WindowLook::movingChangesPerSecond) << "shown again";
            }

            gui->destroy (plugin);
            plugin->deactivate (plugin);
            host.pump (plugin, 100);
            EXPECT_TRUE (host.timers.empty()) << "the editor's timer goes with it";
        }

        EXPECT_EQ (host.changesInsideCallbacks, 0);
        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    }
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostWithDescriptorsAndTimers)
{
    hiddenAndShownAgain (Loop::descriptors);
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostWithTimersOnly)
{
    hiddenAndShownAgain (Loop::timers);
}

TEST (ClapEditor, HiddenByTheHostItKeepsItsTimerAndMovesWhenShownOnAHostThatNeverCallsOnMainThread)
{
    hiddenAndShownAgain (Loop::timersNeverOnMainThread);
}
