#pragma once

// Another client on a thread and a connection of its own, moving the input
// focus to windows that live for an instant: over and over it makes a frame
// (override-redirect, as a window manager's is) with two windows nested in
// it, maps them, gives the innermost the focus and destroys the frame. A
// window that asks the server about the focused window and walks up from it
// meets windows vanishing under it, as it does under a window manager that
// destroys frames while a host moves the focus. Kept apart from the tests so
// Xlib's macros never meet JUCE or GoogleTest.
#include <atomic>
#include <thread>

namespace x11test
{
    class FocusChurn
    {
    public:
        // Starts at once, on $DISPLAY. Fails quietly: check isRunning().
        FocusChurn();
        ~FocusChurn();

        FocusChurn (const FocusChurn&) = delete;
        FocusChurn& operator= (const FocusChurn&) = delete;

        bool isRunning() const { return display != nullptr; }

        // Frames made and destroyed so far.
        int rounds() const { return roundsDone.load(); }

    private:
        void run();

        void* display = nullptr;
        std::atomic<bool> stopping { false };
        std::atomic<int> roundsDone { 0 };
        std::thread thread;
    };
}
