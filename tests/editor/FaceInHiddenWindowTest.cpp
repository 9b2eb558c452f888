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
#include <functional>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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
        //
        // Every tick of a moving face asks for a repaint of its region, and
        // the window paints what was asked at its next frame: two ticks
        // share a paint only when no frame came between them. The frames
        // come at the display's rate, the ticks at 60 a second and up to an
        // eighth early (the timer thread calls a timer due that soon with
        // the one it woke for), up to 68 a second; the window skips a frame
        // while its last paint is still with the server. A busy machine
        // makes ticks and frames late alike: both are timers of the same
        // thread, run by the same message loop. Here about four ticks in
        // five get a paint of their own, idle or on two busy cores; at
        // least one in two must, and a face that paints at 15 frames a
        // second (on every fourth tick) gets a quarter.
        const auto shown = face.countFor (6500);
        ASSERT_GT (shown.ticks, 0);
        EXPECT_GE (shown.paints, shown.ticks / 2) << "after " << shown.ticks << " ticks in " << shown.milliseconds << " ms";
        std::cout << "shown and loud: " << shown.paints << " paints in " << shown.ticks << " ticks, "
                  << shown.milliseconds << " ms" << std::endl;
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

namespace
{
    // Runs the message loop until done() or for up to three seconds (room
    // for a busy machine), and prints how long it took.
    bool waitFor (const char* what, const std::function<bool()>& done)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (! done() && juce::Time::getMillisecondCounterHiRes() - start < 3000.0)
            pumpMessages (1);

        std::cout << what << " after " << juce::Time::getMillisecondCounterHiRes() - start << " ms" << std::endl;
        return done();
    }
}

// A paint of the hidden window (a repaint asked for before the window was
// found hidden comes after; the framework paints a window whether or not it
// can be seen) must leave the animator on its slow ticks: only a window that
// can be seen puts it back at 60 a second. Looked at as each paint ends,
// before the next tick could undo what the paint did.
TEST (FaceOnScreen, APaintOfTheHiddenWindowLeavesTheAnimatorSlow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;
    x11test::X11Parent host (520, 520);
    ASSERT_TRUE (host.isOpen());

    {
        FaceOnItsOwnAnimator face (host.window());
        auto& editor = face.editor;
        ASSERT_TRUE (waitFor ("shown and painted", [&] { return editor.paints > 0; }));

        host.unmap();
        ASSERT_TRUE (waitFor ("found hidden", [&] { return editor.animatorSlowed; }));
        EXPECT_EQ (editor.animator.getTimerInterval(), 1000 / BrakEditor::hiddenAnimatorHz);

        struct AtPaint
        {
            bool slowed;
            int interval;
        };

        std::vector<AtPaint> atPaints;
        editor.afterPaint = [&] { atPaints.push_back ({ editor.animatorSlowed, editor.animator.getTimerInterval() }); };

        for (const bool whole : { true, false })
        {
            SCOPED_TRACE (whole ? "the whole window" : "the face region");
            atPaints.clear();

            if (whole)
                editor.repaint();
            else
                editor.repaint (editor.getFaceRegionBounds());

            ASSERT_TRUE (waitFor ("the hidden window painted", [&] { return ! atPaints.empty(); }));

            // 4 ticks a second: every 250 ms.
            for (const auto& at : atPaints)
            {
                EXPECT_TRUE (at.slowed);
                EXPECT_EQ (at.interval, 250);
            }
        }

        editor.afterPaint = nullptr;
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

namespace
{
    // What a window that keeps its pixels shows (on a server with backing
    // store, or under a compositor): what was drawn before, and anew only
    // where the editor asks for a repaint. The areas it asks for are caught
    // here and declined, so that the framework paints none of them itself;
    // the window system's own exposures, which a window that keeps its
    // pixels does not get, never come here.
    struct AskedRepaints final : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { whole = true; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
        void releaseResources() override {}

        juce::RectangleList<int> areas;
        bool whole = false;
    };

    // The editor with its knobs, drawn where the clip allows on screen.
    void paintOnto (juce::Image& screen, juce::Component& editor, const juce::RectangleList<int>& clip)
    {
        juce::Graphics g (screen);
        g.reduceClipRegion (clip);
        editor.paintEntireComponent (g, false);
    }

    juce::Image paintWhole (juce::Component& editor)
    {
        auto screen = makeCanvas (editor.getWidth(), editor.getHeight());
        paintOnto (screen, editor, editor.getLocalBounds());
        return screen;
    }
}

// Shown again after the host changed Tear or Hang while the window was
// hidden, the whole window must be drawn at the new values before any tick
// runs: the knobs and the first tick's face region are not all of what was
// drawn at the old ones (the panel's rip reaches beyond the face region).
// The ticks are the test's; the window is taken to keep its pixels, so that
// only what the editor asks to repaint changes on screen. With neither
// changed, showing asks no repaint at all.
TEST (FaceOnScreen, ShownAgainAfterTearOrHangChangedTheWholeWindowIsDrawnAtTheNewValuesBeforeAnyTick)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the FaceOnScreenUnderXvfb entry runs this under xvfb-run)";

    const x11test::XErrorCount xErrors;

    const struct
    {
        const char* what;
        float tear, hang;   // percent, set while hidden; the defaults are 35 and 40
    } rows[] = {
        { "Tear changed", 90.0f, 40.0f },
        { "Hang changed", 35.0f, 100.0f },
        { "both changed", 5.0f, 0.0f },
        { "neither changed", 35.0f, 40.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        x11test::X11Parent host (520, 520);
        ASSERT_TRUE (host.isOpen());

        BrakProcessor processor;
        CountingEditor editor (processor);
        editor.animator.stopTimer();
        editor.addToDesktop (0, (void*) (juce::pointer_sized_int) host.window());
        editor.setVisible (true);
        ASSERT_TRUE (waitFor ("shown and painted", [&] { return editor.paints > 0; }));
        auto* asked = new AskedRepaints();
        editor.setCachedComponentImage (asked);
        auto screen = paintWhole (editor);

        // Hidden: the first tick hears it.
        host.unmap();
        ASSERT_TRUE (waitFor ("found hidden", [&] { editor.advanceAnimation(); return editor.animatorSlowed; }));

        asked->areas.clear();
        asked->whole = false;
        auto* tear = processor.parameters.getParameter ("tear");
        auto* hang = processor.parameters.getParameter ("hang");
        tear->setValueNotifyingHost (tear->convertTo0to1 (row.tear));
        hang->setValueNotifyingHost (hang->convertTo0to1 (row.hang));
        pumpMessages (50);

        // Shown: the exposure's paint hears it, and no tick runs.
        host.map();
        ASSERT_TRUE (waitFor ("found shown", [&] { return ! editor.animatorSlowed; }));
        pumpMessages (50);

        if (asked->whole)
            asked->areas = editor.getLocalBounds();

        paintOnto (screen, editor, asked->areas);

        CountingEditor fresh (processor);
        fresh.animator.stopTimer();
        ASSERT_EQ (fresh.getBounds(), editor.getBounds());
        const auto expected = paintWhole (fresh);

        if (row.tear == 35.0f && row.hang == 40.0f)
        {
            EXPECT_FALSE (asked->whole);
            EXPECT_TRUE (asked->areas.isEmpty()) << "asked to repaint " << asked->areas.getBounds().toString();
        }

        // A layer drawn over a clip that begins elsewhere may differ by one
        // level where the framework resamples it (a region painted alone
        // against the whole painted at once); a stale one differs by far
        // more.
        const auto difference = compareLevels (screen, expected, 1);
        EXPECT_EQ (difference.beyond, 0) << "the first at " << difference.first.toString()
                                         << ", by up to " << difference.largest << " levels";

        if (difference.beyond != 0)
        {
            savePng (screen, std::string ("shown-again-") + row.what);
            savePng (expected, std::string ("fresh-") + row.what);
        }

        editor.removeFromDesktop();
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
