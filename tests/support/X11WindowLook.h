#pragma once

// Reads what a window shows back from the X server, as a screenshot would:
// the window's own pixels with those of every window inside it (an embedded
// plug-in editor included). A test that wants to know whether a face on
// screen still moves compares what it sees from one look to the next. Kept
// apart from the tests so Xlib's macros never meet JUCE or GoogleTest.
#include <cstdint>
#include <functional>

namespace x11test
{
    class WindowLook
    {
    public:
        // On a connection of its own, to $DISPLAY. Fails quietly: check
        // isOpen().
        WindowLook();
        ~WindowLook();

        WindowLook (const WindowLook&) = delete;
        WindowLook& operator= (const WindowLook&) = delete;

        bool isOpen() const { return display != nullptr; }

        // A fingerprint of the pixels of the window's part on screen; 0 when
        // it shows nothing (not viewable, or off the screen). Names only a
        // window the caller knows to exist.
        std::uint64_t fingerprint (unsigned long window);

        // The same for the part of the window at (x, y), width by height in
        // the window's pixels: two windows that show the same there have
        // the same fingerprint.
        std::uint64_t fingerprint (unsigned long window, int x, int y, int width, int height);

        // The fingerprint of that part once the window has been painted
        // (painted() says so) and its pixels there have stayed the same over
        // three looks between 20 ms steps of the caller's pump: what a window
        // shows once its first paint is on the server, however long a busy
        // machine takes to get there. 0 if that does not come within the
        // time given.
        std::uint64_t settledFingerprint (unsigned long window, int x, int y, int width, int height,
                                          const std::function<bool()>& painted,
                                          const std::function<void (int)>& pump, int milliseconds);

        // How often the window's pixels changed over looks taken between
        // steps of the message loop (run by the caller's pump, for 20 ms a
        // step) for the given time. A face moving at 60 frames a second
        // changes on nearly every look, about 45 a second; a frozen one on
        // none.
        int changesOver (unsigned long window, int milliseconds, const std::function<void (int)>& pump);

        // Well under the 45 or so changes a second of a moving face, and
        // well over the none of a frozen one: a face that moves shows at
        // least this many in every second.
        static constexpr int movingChangesPerSecond = 10;

    private:
        void* display = nullptr;
    };
}
