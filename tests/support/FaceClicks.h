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
        comeBackToHost   // the X focus is back on the host's focus window, and a key reaches the host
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

    struct Click
    {
        const char* what;
        Point press, release;   // a drag where they differ
        Keys keys;
        Before before;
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
    };

    // Puts the focus where the click wants it, then presses, moves and
    // releases as the user does (the points in the host's area, where the
    // plug-in's view sits at the top left), running the plug-in's message
    // loop (pump, for about the given milliseconds) between the steps.
    // whilePressed, when given, runs once the press has been handled.
    inline void perform (x11test::FocusHost& host, x11test::FocusHost& another, const Click& click,
                         const std::function<void (int)>& pump, const std::function<void()>& whilePressed = {})
    {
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
        pump (200);
    }

    // What the host sees of its keys after the click.
    inline void expectKeys (x11test::FocusHost& host, const Click& click, unsigned long pluginWindow)
    {
        switch (click.keys)
        {
            case Keys::stayWithHost:
            case Keys::comeBackToHost:
                EXPECT_EQ (host.focused(), host.focusWindow()) << "the X focus is not on the host's focus window";
                EXPECT_TRUE (host.keyReachesHost()) << "a key pressed afterwards did not reach the host";
                break;

            case Keys::goToThePlugIn:
                EXPECT_TRUE (host.focusIsIn (pluginWindow)) << "the X focus is not in the plug-in's window";
                EXPECT_FALSE (host.keyReachesHost()) << "a key pressed afterwards went to the host";
                break;
        }
    }
}
