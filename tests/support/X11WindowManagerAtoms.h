#pragma once

// The framework looks up the window-manager atoms it names on its windows
// once, when it first connects, without making them; a bare X server with no
// window manager has never made them, and naming a missing atom is an X
// error. A test that shows windows under a bare Xvfb makes them first, as a
// window manager would have, and keeps its connection open until the end (an
// X server that loses its last client resets, and its atoms go with it).
// Kept apart from the tests so Xlib's macros never meet JUCE or GoogleTest.
namespace x11test
{
    class WindowManagerAtoms
    {
    public:
        // On $DISPLAY. Fails quietly: check isMade().
        WindowManagerAtoms();
        ~WindowManagerAtoms();

        WindowManagerAtoms (const WindowManagerAtoms&) = delete;
        WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

        bool isMade() const { return display != nullptr; }

    private:
        void* display = nullptr;
    };
}
