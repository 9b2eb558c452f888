#pragma once

// Where the user clicks on the face editor in a host's window, and what must
// become of the host's keys: one table for every plug-in format. Needs an X
// server; the host's window is an x11test::FocusHost.
#include "X11FocusHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace faceclicks
{
    struct Point
    {
        int x, y;
    };

    enum class Keys
    {
        stayWithHost,    // the X focus stays on the host's focus window, and a key reaches the host
        goToThePlugIn,   // the X focus moves into the plug-in's window, and a key no longer reaches the host
        comeBackToHost,  // the X focus is back on the host's focus window, and a key reaches the host
        stayWithAnother  // the X focus stays on another client's window that took it later
    };

    // Where the X focus is before the click, and how it got there.
    enum class Before
    {
        asLeft,              // where the click before left it
        hostFocused,         // the host takes the focus (its focus window)
        hostTopLevelFocused, // a window manager focuses the host's top-level itself
        anotherClientFirst   // another client's window has it as the pointer comes to
                             // the press, and the host is activated before the press
    };

    // What happens between the release and the host's answer to what the
    // plug-in asked of it while handling the release.
    enum class Meanwhile
    {
        nothing,
        anotherClientClicks   // another client takes the focus (as a click into it
                              // makes its window manager do), at the server's time
                              // then: later than the release's
    };

    struct Click
    {
        const char* what;
        Point press, release;   // a drag where they differ
        Keys keys;
        Before before;
        Meanwhile meanwhile = Meanwhile::nothing;
    };

    // In the editor at its design size, 520 x 520 at scale 1, the points
    // worked from the face's layout (art/art.json, in design pixels): the
    // Tear knob's square (388, 210.7, 101.6, 101.6) has its centre at
    // (439, 261), the Hang knob's (67, 408.8, 55.9, 55.9) at (95, 437), the
    // logo badge's (470, 470, 44, 44) at (492, 492). (200, 150) is on the
    // face, away from every control. The about panel's "Close" button at
    // 520 x 520 is (110, 315, 300, 28): its centre is (260, 329). The drag
    // goes 60 pixels up, which turns the knob. After each Close the pointer
    // stays on it: a key then reaches the host only if the focus is on a
    // window of the host's that does not hold the editor.
    inline constexpr Point badge { 492, 492 }, close { 260, 329 };

    inline constexpr Click clicks[] = {
        { "a click on the face",               { 200, 150 }, { 200, 150 }, Keys::stayWithHost,   Before::hostFocused },
        { "a drag on the Tear knob",           { 439, 261 }, { 439, 201 }, Keys::stayWithHost,   Before::hostFocused },
        { "a click on the Hang knob",          { 95, 437 },  { 95, 437 },  Keys::stayWithHost,   Before::hostFocused },
        { "a click on the logo badge",         badge,        badge,        Keys::goToThePlugIn,  Before::hostFocused },
        { "Close on the about panel",          close,        close,        Keys::comeBackToHost, Before::asLeft },
        { "the badge, another client's window focused as the pointer came onto it",
                                               badge,        badge,        Keys::goToThePlugIn,  Before::anotherClientFirst },
        { "Close, another client's window focused as the pointer came onto the badge",
                                               close,        close,        Keys::comeBackToHost, Before::asLeft },
        { "the badge, the host's top-level focused itself",
                                               badge,        badge,        Keys::goToThePlugIn,  Before::hostTopLevelFocused },
        { "Close, the host's top-level focused itself before the badge",
                                               close,        close,        Keys::comeBackToHost, Before::asLeft },

        // The user clicks Close, then into another application before the
        // host has done what it was asked. A GTK 2 host answers WM_TAKE_FOCUS
        // with SetInputFocus at the message's time; the server ignores a
        // SetInputFocus older than the focus's last change, which the other
        // application's later click made: asked with the release's time, the
        // host's answer is dropped and the other application keeps the keys
        // (asked with CurrentTime, the host's late answer would win). A host
        // not asked was focused during the release's handling, before the
        // other client's click, which then takes the focus as usual.
        { "the badge, before a click into another application",
                                               badge,        badge,        Keys::goToThePlugIn,  Before::hostFocused },
        { "Close, then a click into another application before the host answers",
                                               close,        close,        Keys::stayWithAnother, Before::asLeft, Meanwhile::anotherClientClicks },
    };

    // Puts the focus where the click wants it, then presses, moves and
    // releases as the user does (the points in the host's area, where the
    // plug-in's view sits at the top left), running the plug-in's message
    // loop (pump, for about the given milliseconds) between the steps, each
    // followed by the host answering what it was asked. whilePressed, when
    // given, runs once the press has been handled.
    inline void perform (x11test::FocusHost& host, x11test::FocusHost& another, const Click& click,
                         const std::function<void (int)>& loop, const std::function<void()>& whilePressed = {})
    {
        const auto pump = [&] (int milliseconds)
        {
            loop (milliseconds);
            host.answerWindowManager();
        };

        switch (click.before)
        {
            case Before::asLeft:              break;
            case Before::hostFocused:         host.takeFocus(); break;
            case Before::hostTopLevelFocused: host.focusTopLevel(); break;
            case Before::anotherClientFirst:  another.takeFocus(); break;
        }

        pump (50);
        host.movePointer (click.press.x, click.press.y);
        pump (100);

        if (click.before == Before::anotherClientFirst)
        {
            host.takeFocus();
            pump (50);
        }

        host.leftButton (true);
        pump (100);

        if (whilePressed)
            whilePressed();

        // A drag goes in steps, as a hand moves.
        constexpr int steps = 6;

        for (int i = 1; i <= steps && (click.release.x != click.press.x || click.release.y != click.press.y); ++i)
        {
            host.movePointer (click.press.x + (click.release.x - click.press.x) * i / steps,
                              click.press.y + (click.release.y - click.press.y) * i / steps);
            pump (30);
        }

        host.leftButton (false);

        if (click.meanwhile == Meanwhile::anotherClientClicks)
        {
            // The release handled, the host not yet answering; the other
            // client's focus at least 200 ms after the release.
            loop (200);
            another.takeFocus();
            host.answerWindowManager();
            pump (100);
            return;
        }

        pump (200);
    }

    // What the host sees of its keys after the click.
    inline void expectKeys (x11test::FocusHost& host, x11test::FocusHost& another, const Click& click, unsigned long pluginWindow)
    {
        switch (click.keys)
        {
            case Keys::comeBackToHost:
                // A host asked to take the focus was asked with the time of
                // the release that pressed Close, which the server's times
                // taken just before and after the release bracket (a time
                // taken at the hand-back, 20 ms and more later, would not).
                if (host.protocols() == x11test::FocusHost::Protocols::takeFocus)
                {
                    EXPECT_GE (host.lastTakeFocusTime(), host.releaseNotBefore()) << "WM_TAKE_FOCUS without the click's time";
                    EXPECT_LE (host.lastTakeFocusTime(), host.releaseNotAfter()) << "WM_TAKE_FOCUS with a time later than the click's";
                }

                [[fallthrough]];

            case Keys::stayWithHost:
                EXPECT_EQ (host.focused(), host.focusWindow()) << "the X focus is not on the host's focus window";
                EXPECT_TRUE (host.keyReachesHost()) << "a key pressed afterwards did not reach the host";
                break;

            case Keys::stayWithAnother:
                EXPECT_EQ (another.focused(), another.focusWindow()) << "the other client's window lost the focus to a late hand-back";
                break;

            case Keys::goToThePlugIn:
                EXPECT_TRUE (host.focusIsIn (pluginWindow)) << "the X focus is not in the plug-in's window";
                EXPECT_FALSE (host.keyReachesHost()) << "a key pressed afterwards went to the host";
                break;
        }
    }

    // Hosts whose window tree tells which way Close gave the keys back: the
    // badge, then Close, on each. Where a wrong way would put them is worked
    // from the tree: the walk takes the first viewable window in the
    // top-level, breadth first, children in stacking order from the lowest.
    struct HostKind
    {
        const char* what;
        x11test::FocusHost::Protocols protocols;
        x11test::FocusHost::Layout layout;
    };

    inline constexpr HostKind handBackHosts[] = {
        // The toolbar is the top-level's lowest child: the walk would focus
        // it. Only WM_TAKE_FOCUS, answered by the host, reaches the focus
        // window.
        { "a GTK 2-like host with a toolbar below its focus window",
          x11test::FocusHost::Protocols::takeFocus, x11test::FocusHost::Layout::toolbarFirst },
        // Not asked: the walk meets the other client's window first, passes
        // it (not the host's), and focuses the host's focus window next.
        { "a host not asked to take the focus, another client's window lowest in its top-level",
          x11test::FocusHost::Protocols::none, x11test::FocusHost::Layout::foreignWindowFirst },
    };

    inline constexpr Click openThePanel { "the badge", badge, badge, Keys::goToThePlugIn, Before::hostFocused };
    inline constexpr Click closeThePanel { "Close", close, close, Keys::comeBackToHost, Before::asLeft };
}
