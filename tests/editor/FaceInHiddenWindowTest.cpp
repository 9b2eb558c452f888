// The face in a real window embedded in a host's window, as a plug-in is: a
// host that hides the window instead of closing the editor (by unmapping its
// own window, or a window further up), or a window manager that withdraws it
// from its frame, must not keep the face painting, and nothing the face does
// about it may cause an X error: Xlib's handlers are the host's, and they end
// it. These cases need an X server; they run in their own Xvfb entry.
#include "EditorTestSupport.h"

#include <FrameworkDisplay.h>
#include <ThreadWakeups.h>
#include <X11ErrorCount.h>
#include <X11Parent.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

using namespace editortest;

namespace
{
    // The face shown in a host's window, ticked by the test rather than its
    // timer.
    struct FaceInHostWindow
    {
        explicit FaceInHostWindow (unsigned long hostWindow)
        {
            editor.animator.stopTimer();
            editor.addToDesktop (0, (void*) (juce::pointer_sized_int) hostWindow);
            editor.setVisible (true);
            pumpMessages (200);
        }

        ~FaceInHostWindow() { editor.removeFromDesktop(); }

        // Ticks as the animator would, about 60 a second, each after a new
        // audio block at the given level, with the message loop (and so the
        // window's painting) running between them.
        void drive (float level, int ticks)
        {
            for (int i = 0; i < ticks; ++i)
            {
                processor.publishedHangover.store (level);
                ++processor.blockCounter;
                editor.advanceAnimation();
                pumpMessages (16);
            }
        }

        // Shown, a loud face repaints on its ticks: ten paints come, however
        // many ticks a busy machine takes to paint them (up to 600).
        void expectPaintsWhileLoud()
        {
            editor.paints = 0;
            int ticks = 0;

            for (; ticks < 600 && editor.paints < 10; ++ticks)
                drive (1.0f, 1);

            EXPECT_GE (editor.paints, 10) << "in " << ticks << " ticks";
        }

        // Hidden: whatever was asked before is painted and then nothing,
        // through a second of loud ticks and the face coming to rest (the
        // hold falls to 0 within 15 ticks of silence, the last scrap lives at
        // most 1.3 s).
        void expectNothingPaintedWhileHidden()
        {
            pumpMessages (200);
            editor.paints = 0;
            drive (1.0f, 60);
            drive (0.0f, 90);
            EXPECT_EQ (editor.paints, 0);
            EXPECT_TRUE (editor.faceRepaintOwed);
            EXPECT_EQ (editor.peakHold, 0.0f);
        }

        // Shown again, the window system repaints what it exposes; then the
        // first tick repaints the face it owes (the paint comes when the
        // message loop gets to it, up to five seconds on a busy machine), and
        // the face at rest asks for nothing more.
        void expectTheFirstTickToRepaintOnceShown()
        {
            pumpMessages (300);
            editor.paints = 0;
            drive (0.0f, 1);
            EXPECT_FALSE (editor.faceRepaintOwed);

            for (int waited = 0; editor.paints == 0 && waited < 5000; waited += 5)
                pumpMessages (5);

            EXPECT_GE (editor.paints, 1);

            editor.paints = 0;
            drive (0.0f, 20);
            EXPECT_EQ (editor.paints, 0);
        }

        BrakProcessor processor;
        CountingEditor editor { processor };
    };

    // The number of the framework connection's last request so far: taken
    // just before the last face goes, it marks where its teardown began.
    unsigned long lastFrameworkRequest()
    {
        return x11test::XErrorCount::lastRequestSent (x11test::frameworkDisplay());
    }

    // Counted only after a round trip on the framework's connection, which
    // brings back the errors of every request it sent before, the teardown's
    // (destroying the editor's window) among them.
    void expectNoXErrorFromThePlugIn (const x11test::XErrorCount& xErrors, unsigned long teardownBegan)
    {
        const auto teardownEnded = lastFrameworkRequest();
        EXPECT_GT (teardownEnded, teardownBegan) << "the teardown sent requests on the framework's connection";
        xErrors.roundTrip (x11test::frameworkDisplay());
        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
        if (xErrors.frameworkAtomErrors() > 0)
            std::cout << xErrors.describe();
    }

    bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }
}

TEST (FaceOnScreen, AHiddenWindowPaintsNothingAndOneRepaintCatchesUpWhenShown)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;

    // The host's own window unmapped, and a window above that.
    unsigned long teardownBegan = 0;

    for (const bool hideOuter : { false, true })
    {
        SCOPED_TRACE (hideOuter ? "outer window hidden" : "host window hidden");

        x11test::X11Parent outer (520, 520);
        x11test::X11Parent host (520, 520, outer.window());
        ASSERT_TRUE (outer.isOpen() && host.isOpen());
        auto& hidden = hideOuter ? outer : host;

        FaceInHostWindow face (host.window());
        face.expectPaintsWhileLoud();

        hidden.unmap();
        face.expectNothingPaintedWhileHidden();

        hidden.map();
        face.expectTheFirstTickToRepaintOnceShown();
        teardownBegan = lastFrameworkRequest();
    }

    expectNoXErrorFromThePlugIn (xErrors, teardownBegan);
}

TEST (FaceOnScreen, AWindowManagerWithdrawingAndReframingTheHostsWindowCausesNoXError)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    // A reparenting window manager's frame around the host's window, which
    // holds the editor's.
    const x11test::XErrorCount xErrors;
    auto frame = std::make_unique<x11test::X11Parent> (520, 520);
    x11test::X11Parent host (520, 520, frame->window());
    ASSERT_TRUE (frame->isOpen() && host.isOpen());

    auto face = std::make_unique<FaceInHostWindow> (host.window());
    face->expectPaintsWhileLoud();

    for (const char* round : { "first withdrawal", "withdrawn again" })
    {
        SCOPED_TRACE (round);

        // Withdrawn, as a window manager does it: the host unmaps its window,
        // the window manager moves it out to the root window and destroys
        // the frame it had.
        host.unmap();
        host.reparent (0);
        frame.reset();
        face->expectNothingPaintedWhileHidden();

        // Shown again in a new frame.
        frame = std::make_unique<x11test::X11Parent> (520, 520);
        host.reparent (frame->window());
        host.map();
        face->expectTheFirstTickToRepaintOnceShown();
    }

    const auto teardownBegan = lastFrameworkRequest();
    face.reset();
    expectNoXErrorFromThePlugIn (xErrors, teardownBegan);
}

TEST (FaceOnScreen, AFaceAtRestWhileTheWindowAboveIsDraggedAboutHearsTheHostHideItOnTheFirstLoudTick)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;
    x11test::X11Parent outer (520, 520);
    x11test::X11Parent host (520, 520, outer.window());
    ASSERT_TRUE (outer.isOpen() && host.isOpen());

    auto face = std::make_unique<FaceInHostWindow> (host.window());
    face->expectPaintsWhileLoud();

    // At rest (the hold falls to 0 within 15 ticks of silence, the last
    // scrap lives at most 1.3 s, 78 ticks): no repaint asked for, and the
    // watch's question sends no request while the windows above keep their
    // places in the tree.
    face->drive (0.0f, 90);
    ASSERT_EQ (face->editor.peakHold, 0.0f);

    // The window above moved 40,000 times, 1,000 moves between two rest
    // ticks: 40,000 ConfigureNotify for the watch's connection, 1.25 MB,
    // far more than a socket holds.
    for (int round = 0; round < 40; ++round)
    {
        outer.moveBackAndForth (500);
        face->drive (0.0f, 1);
    }

    // The host hides its window; the face gets loud. Its first tick asks,
    // and the answer must already be no: nothing painted.
    host.unmap();
    pumpMessages (200);
    face->editor.paints = 0;
    face->drive (1.0f, 1);
    pumpMessages (100);
    EXPECT_EQ (face->editor.paints, 0);
    EXPECT_TRUE (face->editor.faceRepaintOwed);

    const auto teardownBegan = lastFrameworkRequest();
    face.reset();
    expectNoXErrorFromThePlugIn (xErrors, teardownBegan);
}

TEST (FaceOnScreen, TheWatchFollowsTheFrameworksDisplayNotADisplayVariableChangedSince)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;
    x11test::X11Parent host (520, 520);
    ASSERT_TRUE (host.isOpen());
    auto face = std::make_unique<FaceInHostWindow> (host.window());

    // The host points DISPLAY elsewhere (for a child process, say) after
    // the framework connected and before the face's first question: there
    // is no server on that display, and the face must go on asking the
    // framework's.
    const std::string display = std::getenv ("DISPLAY");
    setenv ("DISPLAY", ":4095", 1);
    face->expectPaintsWhileLoud();
    host.unmap();
    face->expectNothingPaintedWhileHidden();
    setenv ("DISPLAY", display.c_str(), 1);

    const auto teardownBegan = lastFrameworkRequest();
    face.reset();
    expectNoXErrorFromThePlugIn (xErrors, teardownBegan);
}

namespace
{
    // The framework's timer thread as patched sleeps until its first timer is
    // due, posts the message that calls the due timers and sleeps until the
    // next is due. A callback then costs it one wake-up. One whose message
    // the message thread runs late, by more than the period, costs one more
    // (the thread wakes for the next timer first, finds the message still
    // out and waits for it), and one more for every 300 ms it is late (the
    // message is sent again then). Late by d, a tick comes at least the
    // period plus d after the one before: the interval tells an upper bound
    // of what a tick may cost, on a busy machine too.
    long wakeupsATickMayCost (double interval, double period)
    {
        if (interval <= 1.5 * period)
            return 1;

        return 2 + (long) ((interval - period) / 300.0);
    }

    // The parameter tree's timer, at rest every 500 ms (it slows from 50 ms
    // by 20 ms a call while no parameter changes), may cost as much per
    // call, late or not: two wake-ups.
    long wakeupsTheParameterTreeMayCost (double milliseconds)
    {
        return 2 * (1 + (long) (milliseconds / 500.0));
    }

    // The timer thread's wake-ups in a while of the message loop with no
    // face at all: whatever else of the framework's runs in this process.
    long wakeupsWithoutTheFace (int milliseconds)
    {
        const auto before = std::max (0L, testsupport::threadWakeups ("JUCE Timer"));
        const testsupport::ThreadCpuWatch cpu ("JUCE Timer");
        pumpMessages (milliseconds);
        EXPECT_LE (cpu.cpuMs(), testsupport::cpuMsASleepingThreadMayUse (cpu.wallMs()))
            << "the timer thread's CPU time in " << cpu.wallMs() << " ms without the face";
        return std::max (0L, testsupport::threadWakeups ("JUCE Timer")) - before;
    }

    // The face shown in a host's window on its own animator, as in a host:
    // before each of the animator's ticks a new audio block publishes the
    // level, on the message thread, so that the tick that follows a change of
    // level is known exactly. Counts the ticks, and what each may cost the
    // timer thread.
    struct FaceOnItsOwnAnimator
    {
        explicit FaceOnItsOwnAnimator (unsigned long hostWindow)
        {
            const auto tick = editor.animator.onTimer;
            editor.animator.onTimer = [this, tick]
            {
                processor.publishedHangover.store (level);
                ++processor.blockCounter;
                ++ticks;

                const auto now = juce::Time::getMillisecondCounterHiRes();
                mayCost += wakeupsATickMayCost (now - lastTick, editor.animator.getTimerInterval());
                lastTick = now;
                tick();
            };

            editor.addToDesktop (0, (void*) (juce::pointer_sized_int) hostWindow);
            editor.setVisible (true);
        }

        ~FaceOnItsOwnAnimator() { editor.removeFromDesktop(); }

        // What happens in a while of the message loop: animator ticks,
        // paints, the wake-ups of the framework's timer thread and what the
        // ticks and the parameter tree's timer may have cost it.
        struct Counts
        {
            int ticks = 0, paints = 0;
            long timerWakeups = 0, ticksMayCost = 0, treeMayCost = 0;
            double milliseconds = 0;
        };

        Counts countFor (int milliseconds)
        {
            const auto wakeups = testsupport::threadWakeups ("JUCE Timer");
            const testsupport::ThreadCpuWatch cpu ("JUCE Timer");
            const auto start = juce::Time::getMillisecondCounterHiRes();
            ticks = 0;
            mayCost = 0;
            editor.paints = 0;
            pumpMessages (milliseconds);
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

            // A timer thread that spins is never counted as woken; its CPU
            // time shows it.
            EXPECT_LE (cpu.cpuMs(), testsupport::cpuMsASleepingThreadMayUse (cpu.wallMs()))
                << "the timer thread's CPU time in " << cpu.wallMs() << " ms";
            return { ticks, editor.paints, testsupport::threadWakeups ("JUCE Timer") - wakeups,
                     mayCost, wakeupsTheParameterTreeMayCost (elapsed), elapsed };
        }

        // Runs the message loop until the face has painted and ticked at
        // least that often, for up to ten seconds.
        Counts countUntil (int paints, int ticksAtLeast)
        {
            Counts counts;
            ticks = 0;
            editor.paints = 0;

            for (int waited = 0; (editor.paints < paints || ticks < ticksAtLeast) && waited < 10000; waited += 5)
                pumpMessages (5);

            counts.ticks = ticks;
            counts.paints = editor.paints;
            return counts;
        }

        BrakProcessor processor;
        CountingEditor editor { processor };
        float level = 1.0f;
        int ticks = 0;
        long mayCost = 0;
        double lastTick = juce::Time::getMillisecondCounterHiRes();
    };
}

TEST (FaceOnScreen, AHiddenFaceTicksOnlyToAskWhetherItIsShownAndMovesSoonAfterItIs)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;
    x11test::X11Parent host (520, 520);
    ASSERT_TRUE (host.isOpen());

    // What wakes the timer thread in two seconds without the face.
    const auto baseline = wakeupsWithoutTheFace (2000);

    {
        FaceOnItsOwnAnimator face (host.window());

        // Loud and shown: the face moves and paints on its ticks. Long
        // enough for the parameter tree's timer to slow down as it does
        // while no parameter changes (from 50 ms by 20 ms a call to 500 ms:
        // 6.2 s).
        const auto shown = face.countFor (6500);
        ASSERT_GT (shown.ticks, 0);
        EXPECT_GE (shown.paints, shown.ticks / 4) << "after " << shown.ticks << " ticks";
        ASSERT_GT (face.editor.peakHold, 0.0f);

        // Still loud, the host's window unmapped. After a moment to hear it
        // (one tick at 60 a second, then the slow ticks' own period), two
        // seconds: at 4 ticks a second one tick for every 250 ms, and one
        // more allowed at each end. Nothing is painted. The framework's
        // timer thread wakes for those ticks, for the parameter tree's timer
        // and for what wakes it without the face, and for nothing else.
        host.unmap();
        pumpMessages (500);
        const auto hidden = face.countFor (2000);
        EXPECT_LE (hidden.ticks, (int) (hidden.milliseconds / 250.0) + 2);
        EXPECT_EQ (hidden.paints, 0);
        ASSERT_GE (hidden.timerWakeups, 0) << "the framework's timer thread is named \"JUCE Timer\"";
        EXPECT_LE (hidden.timerWakeups, hidden.ticksMayCost + hidden.treeMayCost + baseline)
            << hidden.ticks << " ticks in " << hidden.milliseconds << " ms, " << baseline << " wake-ups without the face";

        // Shown again: the first tick (at most 250 ms away) hears it, and the
        // face is painted and moves on from where it was within the ticks
        // that follow at 60 a second.
        const auto coneX = face.editor.coneShiftX;
        const auto pupilX = face.editor.pupilShiftX;
        host.map();
        const auto shownAgain = face.countUntil (1, 2);
        EXPECT_GE (shownAgain.paints, 1);
        EXPECT_LE (shownAgain.ticks, 4) << "ticks before the first paint";
        face.countUntil (0, 2);
        EXPECT_TRUE (face.editor.coneShiftX != coneX || face.editor.pupilShiftX != pupilX);
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST (FaceOnScreen, AFaceAtRestLooksAtTheEngineOnlyAndWakesOnTheFirstLoudTick)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;
    x11test::X11Parent host (520, 520);
    ASSERT_TRUE (host.isOpen());
    const auto baseline = wakeupsWithoutTheFace (2000);

    {
        FaceOnItsOwnAnimator face (host.window());
        const auto loud = face.countFor (300);

        // Silence: the hold falls to 0 within 15 ticks, the last scrap lives
        // at most 1.3 s. Long enough too for the parameter tree's timer to
        // slow down as it does while no parameter changes (from 50 ms by
        // 20 ms a call to 500 ms: 6.2 s).
        face.level = 0.0f;
        face.countFor (6500);
        ASSERT_EQ (face.editor.peakHold, 0.0f);

        // At rest and shown for two seconds: the animator ticks as often as
        // when loud (half that rate allowed for a busy machine), looks at
        // the engine and paints nothing; the timer thread wakes for those
        // ticks, the parameter tree's timer and what wakes it without the
        // face, and for nothing else (no repaint timer).
        const auto atRest = face.countFor (2000);
        EXPECT_EQ (atRest.paints, 0);
        EXPECT_GE (atRest.ticks / atRest.milliseconds, 0.5 * loud.ticks / loud.milliseconds);
        EXPECT_LE (atRest.timerWakeups, atRest.ticksMayCost + atRest.treeMayCost + baseline)
            << atRest.ticks << " ticks in " << atRest.milliseconds << " ms, " << baseline << " wake-ups without the face";

        // Loud again: the very next tick takes the face out of rest.
        face.level = 1.0f;
        face.ticks = 0;

        for (int waited = 0; face.ticks == 0 && waited < 2000; waited += 5)
            pumpMessages (5);

        EXPECT_GT (face.editor.peakHold, 0.0f) << "after " << face.ticks << " tick(s)";
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
