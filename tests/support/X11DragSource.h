#pragma once

// Another application dragging something over a window (XdndEnter, then
// XdndPosition, sent from a window of its own) and closing that window in the
// middle of the drag. Kept apart from the tests so Xlib's macros never meet
// JUCE or GoogleTest.
namespace x11test
{
    // Sends both messages to the target window, then destroys the source
    // window, and returns once the server has done all of it: whoever
    // answers the drag then names a window that is gone. The source offers
    // text/uri-list among more types than the message holds (so the target
    // reads the list from the source's window), at the given place on the
    // screen. False when it could not connect.
    bool dragFromAWindowThatGoes (unsigned long target, int x, int y);
}
