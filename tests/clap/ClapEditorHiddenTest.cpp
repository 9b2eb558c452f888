// Brak.clap's editor in a host's window that the host unmaps and maps again
// (what a host does when the user closes a plug-in window it keeps), with
// audio playing, on three host loops: one that watches the framework's
// descriptors, one that runs it on timers only, and one on timers only that
// never answers request_callback. The host walks its live tables as it
// calls the plug-in and fails the test on any change made from inside
// on_timer or on_fd; it fires a timer only when its period has passed.
// Shown again, the face must be back on screen soon enough, by the host's
// schedule, to be so within 300 ms, and move on at the display's rate. Run
// under Xvfb only, with the other editor cases.
#include "ClapAudioThread.h"
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"
#include "X11WindowLook.h"

#include <cstdint>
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

    // Back on screen within 300 ms of the host showing the window, of which
    // the host's schedule of calls may take 250 (see below).
    constexpr uint32_t maxScheduledMsToFaceShown = 250;

    // One frame at the display's rate, and four calls spare (see below).
    constexpr int maxCallsToNextFrame = 5;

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

                // Shown again. The host tells the plug-in nothing: the
                // timer's first call after the map, within one hidden
                // period, hears it and asks for the main thread, where the
                // timer goes back to the display's rate; the face is painted
                // in one of the next calls at that rate and sent to the
                // server at its end. By the host's own schedule (the periods
                // the plug-in registered, not the clock of a machine that
                // may be busy) the call after which the face is on screen
                // comes at most one hidden period, plus one shown period for
                // each further call, after the map. For the face to be back
                // within 300 ms that must leave time for the plug-in's work
                // in those calls and the server's, a sixth of it here: at
                // most 250 ms. With 200 ms hidden and 16 ms shown that is up
                // to four calls; a 250 ms hidden period leaves room for none
                // after the one that hears the map. (A host that watches the
                // descriptors makes no calls to count: it hears the map at
                // once.)
                window.map();
                const auto background = look.fingerprint (window.window()); // what the server shows on the map
                const auto period = [&host] { return host.timers.empty() ? 0u : host.timers.begin()->second; };
                const uint32_t hiddenPeriod = period();
                const int callsBefore = host.timerCalls;
                uint32_t scheduledMs = 0;
                std::uint64_t face = 0;
                bool firstCallSeen = false;

                for (int waited = 0, counted = callsBefore; (face == 0 || face == background) && waited < 2000; waited += 5)
                {
                    pump (5);

                    for (; counted < host.timerCalls; ++counted)
                        scheduledMs += counted == callsBefore ? hiddenPeriod : period();

                    if (! firstCallSeen && host.timerCalls > callsBefore)
                    {
                        firstCallSeen = true;
                        expectOneTimerWithin (0, longestShownPeriodMs, "at the hidden timer's first call after being shown");
                    }

                    face = look.fingerprint (window.window());
                }

                ASSERT_TRUE (face != 0 && face != background) << "shown again";
                EXPECT_LE (scheduledMs, maxScheduledMsToFaceShown) << "after " << host.timerCalls - callsBefore << " calls";

                // And it moves on at the display's rate: the next change
                // comes with the next frame, one call at that rate later, or
                // a few calls more where the framework's timer thread posts
                // its tick just after a call. An animator left on its hidden
                // ticks would take a quarter of a second, some fifteen calls.
                const int callsWhenShown = host.timerCalls;
                bool moved = false;

                for (int waited = 0; ! moved && waited < 2000; waited += 5)
                {
                    pump (5);
                    const auto seen = look.fingerprint (window.window());
                    moved = seen != 0 && seen != face;
                }

                ASSERT_TRUE (moved) << "shown again";

                if (loop != Loop::descriptors)
                {
                    EXPECT_LE (host.timerCalls - callsWhenShown, maxCallsToNextFrame);
                }

                expectOneTimerWithin (0, longestShownPeriodMs, "once the face is on screen again");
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
