// Brak.clap's editor in a host's window that the host unmaps and maps again
// (what a host does when the user closes a plug-in window it keeps), with
// audio playing, on a table of host loops: one that watches the framework's
// descriptors, and on timers only, hosts that answer request_callback from
// their loop, late, at once from inside it, from another thread, or never.
// The host walks its live tables as it calls the plug-in and fails the test
// on any change made from inside on_timer or on_fd, an on_main_thread it
// called at once from there included; it fires a timer only when its period
// has passed. However the host answers, the plug-in asks once until it
// does, at most once in any one call, and asks again after an answer that
// gave it no turn to work in.
// Shown again, the face must be back on screen soon enough, by the host's
// schedule, to be so within 300 ms, and move on at the display's rate. Run
// under Xvfb only, with the other editor cases.
#include "ClapAudioThread.h"
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "ClapEditorInWindow.h"
#include "X11WindowLook.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>

using namespace claptest;
using x11test::WindowLook;

namespace
{
    using Answer = TestHost::Answer;

    // One row of the table: whether the host watches the descriptors, how
    // it answers request_callback, and after how many answers it answers
    // from its loop instead.
    struct HostLoop
    {
        bool descriptors;
        Answer answer;
        int answersBeforeLater = INT_MAX;
        bool threadCheck = true;

        // No on_main_thread ever comes on the main thread outside the
        // host's other calls: the plug-in never has a turn to change its
        // timer in.
        bool neverAGoodTurn() const
        {
            return answersBeforeLater == INT_MAX
                && (answer == Answer::never || answer == Answer::atOnce || answer == Answer::fromAnotherThread);
        }

        // Answers that give no turn, which the plug-in must follow with
        // another request.
        bool answersWithoutATurn() const { return answer == Answer::atOnce || answer == Answer::fromAnotherThread; }
    };

    // The display's rate while the face is shown, five times a second at
    // most while it is hidden.
    constexpr uint32_t longestShownPeriodMs = 16;
    constexpr uint32_t shortestHiddenPeriodMs = 200;

    // Back on screen within 300 ms of the host showing the window, of which
    // the host's schedule of calls may take 250 (see below).
    constexpr uint32_t maxScheduledMsToFaceShown = 250;

    // One frame at the display's rate, and four calls spare (see below).
    constexpr int maxCallsToNextFrame = 5;

    void hiddenAndShownAgain (HostLoop loop)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

        const x11test::XErrorCount xErrors;
        WindowLook look;
        ASSERT_TRUE (look.isOpen());

        TestHost host;
        host.offerFdSupport = loop.descriptors;
        host.answer = loop.answer;
        host.answersBeforeLater = loop.answersBeforeLater;
        host.offerThreadCheck = loop.threadCheck;

        // A host that watches the descriptors gets no timer at all; on
        // timers only there is one while the editor is open.
        const auto expectOneTimerWithin = [&host, loop] (uint32_t shortest, uint32_t longest, const char* when)
        {
            if (loop.descriptors)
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
            EditorInWindow shown;
            ASSERT_TRUE (showEditorInAWindow (instance, shown));
            const auto* gui = shown.gui;
            auto& window = *shown.window;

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
                const int requestsWhenHidden = host.callbackRequests;
                const int answersWhenHidden = host.answers;

                for (int step = 0; step < 15; ++step)
                {
                    pump (100);

                    if (step < 5)
                        continue;

                    SCOPED_TRACE (testing::Message() << step * 100 << " ms after the host hid the window");

                    if (loop.neverAGoodTurn())
                        EXPECT_EQ (host.timers, shownTimers);
                    else
                        expectOneTimerWithin (shortestHiddenPeriodMs, 1000, "hidden");
                }

                // Hidden, the loop may run slower: on timers only the
                // plug-in asks for its turn. An answer that gave it none
                // (inside request_callback, or on another thread) is
                // followed by another request from a later call, so at
                // least one more than the answers that came before it.
                if (! loop.descriptors && loop.answersWithoutATurn())
                {
                    EXPECT_GT (host.answers.load(), answersWhenHidden) << "hidden: the host answered";
                    EXPECT_GT (host.callbackRequests, requestsWhenHidden + 1) << "hidden: asked again after the answer";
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

                    if (! firstCallSeen && host.timerCalls > callsBefore && host.answerNow() == Answer::later)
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

                if (! loop.descriptors)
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

        // One request until the host answers (a host that answers late
        // would otherwise hear one from every call meanwhile), none from
        // inside an answer, at most one in any call of the host's loop.
        std::cout << "request_callback " << host.callbackRequests << " times, on_main_thread " << host.answers.load()
                  << " times, over " << host.timerCalls << " on_timer calls" << std::endl;
        EXPECT_EQ (host.requestsWhileAsked, 0);
        EXPECT_EQ (host.requestsInsideAnAnswer, 0);
        EXPECT_LE (host.mostRequestsInOneCall, 1);
        EXPECT_EQ (host.changesInsideCallbacks, 0);
        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    }
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostWithDescriptorsAndTimers)
{
    hiddenAndShownAgain ({ true, Answer::later });
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostWithTimersOnly)
{
    hiddenAndShownAgain ({ false, Answer::later });
}

// The host answers each request 40 ms after it, two or three of the shown
// timer's calls later.
TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostThatAnswersLate)
{
    hiddenAndShownAgain ({ false, Answer::late });
}

TEST (ClapEditor, HiddenByTheHostItKeepsItsTimerAndMovesWhenShownOnAHostThatNeverCallsOnMainThread)
{
    hiddenAndShownAgain ({ false, Answer::never });
}

TEST (ClapEditor, HiddenByTheHostItKeepsItsTimerAndMovesWhenShownOnAHostThatAnswersAtOnce)
{
    hiddenAndShownAgain ({ false, Answer::atOnce });
}

TEST (ClapEditor, HiddenByTheHostItKeepsItsTimerAndMovesWhenShownOnAHostThatAnswersFromAnotherThread)
{
    hiddenAndShownAgain ({ false, Answer::fromAnotherThread });
}

// Nor where the host offers no thread-check to tell its threads apart: the
// plug-in knows its main thread as the one its framework runs on.
TEST (ClapEditor, HiddenByTheHostItKeepsItsTimerAndMovesWhenShownOnAHostWithoutThreadCheckThatAnswersFromAnotherThread)
{
    hiddenAndShownAgain ({ false, Answer::fromAnotherThread, INT_MAX, false });
}

// The first answer gives no turn, the next ones do: the plug-in must ask
// again after the first, and then change its timer as on any host.
TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostThatFirstAnswersAtOnce)
{
    hiddenAndShownAgain ({ false, Answer::atOnce, 1 });
}

TEST (ClapEditor, HiddenByTheHostItKeepsNoFastTimerAndMovesWhenShownOnAHostThatFirstAnswersFromAnotherThread)
{
    hiddenAndShownAgain ({ false, Answer::fromAnotherThread, 1 });
}
