#pragma once

// Windows nested in one another, each inside the one before, made on a
// connection of their own as another client (a host, a window manager) makes
// them. Kept apart from the tests so Xlib's macros never meet JUCE or
// GoogleTest.
namespace x11test
{
    class WindowChain
    {
    public:
        // The outermost window is a child of the root window, or of the
        // window inside; the rest are nested in it, mapped. Fails quietly:
        // check isOpen().
        explicit WindowChain (int length, unsigned long inside = 0);
        ~WindowChain();

        WindowChain (const WindowChain&) = delete;
        WindowChain& operator= (const WindowChain&) = delete;

        bool isOpen() const { return display != nullptr; }

        // 0 is the outermost.
        unsigned long window (int index) const;
        unsigned long innermost() const { return window (length - 1); }

        // Destroys the outermost window, and with it every window of the
        // chain, then waits until the server has done it.
        void destroy();

    private:
        void* display = nullptr;
        int length = 0;
        unsigned long windows[8] {};
        bool destroyed = false;
    };
}
