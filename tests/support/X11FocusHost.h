#pragma once

// A host's window as GTK 2 hosts make theirs (Ardour's among them): a
// top-level window that keeps the X input focus on a small focus window of
// its own inside it, so that keys reach the host wherever the pointer is, and
// an area inside it where the plug-in's window goes. The user's pointer and
// keys come through the XTEST extension, as real input: the server decides
// which window they reach. Kept apart from the tests so Xlib's macros never
// meet JUCE or GoogleTest.
namespace x11test
{
    class FocusHost
    {
    public:
        // Whether the top-level speaks WM_TAKE_FOCUS, as GTK 2's do, or
        // takes the focus only as a window manager sets it.
        enum class Protocols { takeFocus, none };

        // What else the top-level holds, so that a test can tell which way
        // the keys were given back.
        enum class Layout
        {
            plain,              // the focus window, then the area
            toolbarFirst,       // a viewable window of the host's (a toolbar) before
                                // the focus window: where a walk of the tree, not
                                // WM_TAKE_FOCUS, would put the focus
            foreignWindowFirst, // another client's window (a bridged plug-in's)
                                // lowest in the top-level, first in its children
            onConnection        // the top-level and the area made on the given
                                // connection (the plug-in's own, in process); the
                                // focus window only by placeFocusWindowInArea
        };

        // At (x, y) on the screen on $DISPLAY (where a window manager lets it
        // be): the area is width x height at the top-level's top left. Fails
        // quietly: check isOpen(). windowsOn is the Display (as void*) for
        // Layout::onConnection, not owned.
        FocusHost (int width, int height, int x = 0, int y = 0, Protocols protocols = Protocols::takeFocus,
                   Layout layout = Layout::plain, void* windowsOn = nullptr);
        ~FocusHost();

        FocusHost (const FocusHost&) = delete;
        FocusHost& operator= (const FocusHost&) = delete;

        // Open, with the XTEST extension on the server.
        bool isOpen() const { return display != nullptr && hasXTest; }

        unsigned long area() const { return areaWindow; }
        unsigned long focusWindow() const { return focus; }
        unsigned long toolbarWindow() const { return toolbar; }
        unsigned long foreignWindow() const { return foreign; }
        Protocols protocols() const { return spoken; }

        // Layout::onConnection: the focus window, made inside the area after
        // the plug-in's window (above it, so after it in the area's
        // children), then focused.
        void placeFocusWindowInArea();

        // The X server's time now, as its stamp on a change of a property of
        // a window of this side's.
        unsigned long serverTime();

        // The server's times just before and just after the last button
        // release (leftButton (false)): the release's own lies between.
        unsigned long releaseNotBefore() const { return releaseBefore; }
        unsigned long releaseNotAfter() const { return releaseAfter; }

        // The time the last WM_TAKE_FOCUS answered carried; 0 (CurrentTime)
        // until one came.
        unsigned long lastTakeFocusTime() const { return takeFocusTime; }

        // Puts the X input focus on the focus window, as the host does when
        // its window becomes active, and waits for the server.
        void takeFocus();

        // Puts it on the top-level itself, as a window manager does with a
        // window that takes the focus (before the host, if it is asked, moves
        // it to its focus window), and waits for the server.
        void focusTopLevel();

        // The window that holds the X input focus (0 for none, 1 for
        // PointerRoot), and whether it is the given window or lies inside it.
        unsigned long focused() const;
        bool focusIsIn (unsigned long window) const;

        // Real pointer input: the pointer to a point in the host's area
        // (wherever a window manager put the window), the left button down
        // or up. Each waits for the server to take it; what the plug-in makes
        // of it needs its message loop run afterwards.
        void movePointer (int x, int y);
        void leftButton (bool down);

        // Unmaps or maps the host's top-level again, as a host hides a
        // plug-in window it keeps (or a window manager minimises it): every
        // window inside it stops or starts being viewable. Show waits until
        // the area is viewable again.
        void hide();
        void show();

        // Presses and releases a key (the letter x, which nothing uses) as
        // the user would, and tells whether the host's focus window heard
        // the press; key events it heard before are dropped first.
        bool keyReachesHost();

        // Answers requests to take the focus (WM_TAKE_FOCUS, which a window
        // manager sends when the user clicks into the host's window, and the
        // plug-in when it gives the keys back) as GTK 2 does, by putting it on
        // the focus window. Call it between steps of the message loop.
        void answerWindowManager();

        // Waits until the given window (the plug-in's, say) is viewable, for
        // up to about five seconds (a window manager maps the host's window
        // in its own time); false if it never is.
        bool waitViewable (unsigned long window);

    private:
        // Waits, up to about five seconds, until the server has the window
        // another connection made (a child of parent): this side names it
        // only then.
        bool waitMade (unsigned long parent, unsigned long window);

        void* display = nullptr;
        void* windowsDisplay = nullptr;   // where the top-level and area are; display unless given
        void* foreignDisplay = nullptr;   // Layout::foreignWindowFirst's other client
        bool hasXTest = false;
        Protocols spoken = Protocols::takeFocus;
        unsigned long topLevel = 0, focus = 0, areaWindow = 0, toolbar = 0, foreign = 0, stampWindow = 0;
        unsigned long releaseBefore = 0, releaseAfter = 0, takeFocusTime = 0;
    };
}
