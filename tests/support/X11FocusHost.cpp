#include "X11FocusHost.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace x11test
{
    namespace
    {
        Display* asDisplay (void* d) { return static_cast<Display*> (d); }

        // The server writes the events a request causes to other clients in
        // the same pass as the reply to this side's sync, in no set order: a
        // client asked right after the sync may not have them yet. A moment's
        // wait lets them arrive.
        void letOtherClientsHearIt()
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    FocusHost::FocusHost (int width, int height, int x, int y, Protocols protocols, Layout layout, void* windowsOn)
        : spoken (protocols)
    {
        auto* d = XOpenDisplay (nullptr);

        if (d == nullptr)
            return;

        display = d;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        hasXTest = XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor) != 0;

        const auto root = DefaultRootWindow (d);

        // The stamps of serverTime: a window of this side's that nobody sees.
        stampWindow = XCreateWindow (d, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, nullptr, 0, nullptr);
        XSelectInput (d, stampWindow, PropertyChangeMask);

        auto* w = d;

        if (layout == Layout::onConnection)
        {
            if (windowsOn == nullptr)
            {
                XCloseDisplay (d);
                display = nullptr;
                return;
            }

            w = asDisplay (windowsOn);
        }

        windowsDisplay = w;
        topLevel = XCreateSimpleWindow (w, root, x, y, (unsigned) width, (unsigned) height, 0, 0, 0);

        // A toolbar along the top, made first: lowest, so first among the
        // top-level's children.
        if (layout == Layout::toolbarFirst)
            toolbar = XCreateSimpleWindow (w, topLevel, 0, 0, (unsigned) width, 8, 0, 0, 0);

        // GTK 2's focus window: one pixel, just outside the top-level's
        // visible part, so the pointer is never in it and every key goes to it.
        if (layout != Layout::onConnection)
        {
            focus = XCreateSimpleWindow (w, topLevel, -1, -1, 1, 1, 0, 0, 0);
            XSelectInput (d, focus, KeyPressMask | KeyReleaseMask);
        }

        // The area lies over the toolbar, so the table's points stay the
        // plug-in's; the toolbar is viewable all the same.
        areaWindow = XCreateSimpleWindow (w, topLevel, 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);

        // As GTK 2 asks a window manager: the focus goes to the top-level
        // only by the WM_TAKE_FOCUS request, which the host answers by
        // focusing its focus window, never by the manager setting it. The
        // other kind takes it as the manager sets it.
        XWMHints hints {};
        hints.flags = InputHint;
        hints.input = protocols == Protocols::takeFocus ? False : True;
        XSetWMHints (w, topLevel, &hints);

        if (protocols == Protocols::takeFocus)
        {
            Atom protocol = XInternAtom (w, "WM_TAKE_FOCUS", False);
            XSetWMProtocols (w, topLevel, &protocol, 1);
        }

        if (toolbar != 0)
            XMapWindow (w, toolbar);

        if (focus != 0)
            XMapWindow (w, focus);

        XMapWindow (w, areaWindow);
        XMapWindow (w, topLevel);

        // The plug-in's own connection is only flushed: a sync would read
        // its events into a queue its owner does not look at until more
        // come. Nothing here names the windows before the server has them.
        if (w != d)
        {
            XFlush (w);
            waitMade (root, topLevel);
            waitMade (topLevel, areaWindow);
        }

        XSync (d, False);
        waitViewable (areaWindow);

        if (layout == Layout::foreignWindowFirst)
        {
            // Another client's window in the top-level, lowered below the
            // host's own: the first child a walk meets.
            if (auto* f = XOpenDisplay (nullptr))
            {
                foreignDisplay = f;
                foreign = XCreateSimpleWindow (f, topLevel, 10, 10, 20, 20, 0, 0, 0);
                XMapWindow (f, foreign);
                XLowerWindow (f, foreign);
                XSync (f, False);
                waitViewable (foreign);
            }
        }

        if (focus != 0)
        {
            waitViewable (focus);
            takeFocus();
        }
    }

    FocusHost::~FocusHost()
    {
        if (display == nullptr)
            return;

        if (foreignDisplay != nullptr)
            XCloseDisplay (asDisplay (foreignDisplay));

        auto* w = asDisplay (windowsDisplay);
        XDestroyWindow (w, topLevel);

        if (w != asDisplay (display))
            XFlush (w);

        auto* d = asDisplay (display);
        XDestroyWindow (d, stampWindow);
        XCloseDisplay (d);
    }

    void FocusHost::placeFocusWindowInArea()
    {
        auto* w = asDisplay (windowsDisplay);
        auto* d = asDisplay (display);
        focus = XCreateSimpleWindow (w, areaWindow, -1, -1, 1, 1, 0, 0, 0);
        XMapWindow (w, focus);

        if (w != d)
        {
            XFlush (w);
            waitMade (areaWindow, focus);
        }

        waitViewable (focus);
        XSelectInput (d, focus, KeyPressMask | KeyReleaseMask);
        takeFocus();
    }

    unsigned long FocusHost::serverTime()
    {
        auto* d = asDisplay (display);
        const auto stamp = XInternAtom (d, "_X11TEST_STAMP", False);
        XChangeProperty (d, stampWindow, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);

        // The server sends the change's event before the sync's reply.
        XSync (d, False);
        XEvent event;
        unsigned long time = 0;

        while (XCheckTypedWindowEvent (d, stampWindow, PropertyNotify, &event))
            time = event.xproperty.time;

        return time;
    }

    bool FocusHost::waitMade (unsigned long parent, unsigned long window)
    {
        auto* d = asDisplay (display);

        for (int i = 0; i < 250; ++i)
        {
            Window root = 0, itsParent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            bool found = false;

            if (XQueryTree (d, parent, &root, &itsParent, &children, &count) != 0 && children != nullptr)
            {
                found = std::find (children, children + count, (Window) window) != children + count;
                XFree (children);
            }

            if (found)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return false;
    }

    bool FocusHost::waitViewable (unsigned long window)
    {
        auto* d = asDisplay (display);

        for (int i = 0; i < 250; ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (d, window, &attributes) != 0 && attributes.map_state == IsViewable)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return false;
    }

    void FocusHost::takeFocus()
    {
        auto* d = asDisplay (display);
        XSetInputFocus (d, focus, RevertToParent, CurrentTime);
        XSync (d, False);
        letOtherClientsHearIt();
    }

    void FocusHost::focusTopLevel()
    {
        auto* d = asDisplay (display);
        XSetInputFocus (d, topLevel, RevertToParent, CurrentTime);
        XSync (d, False);
        letOtherClientsHearIt();
    }

    unsigned long FocusHost::focused() const
    {
        Window window = 0;
        int revert = 0;
        XGetInputFocus (asDisplay (display), &window, &revert);
        return window;
    }

    bool FocusHost::focusIsIn (unsigned long window) const
    {
        auto* d = asDisplay (display);

        for (Window w = focused(); w != None && w != PointerRoot;)
        {
            if (w == window)
                return true;

            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
                return false;

            if (children != nullptr)
                XFree (children);

            w = parent;
        }

        return false;
    }

    void FocusHost::movePointer (int x, int y)
    {
        auto* d = asDisplay (display);
        int screenX = x, screenY = y;
        Window child = 0;
        XTranslateCoordinates (d, areaWindow, DefaultRootWindow (d), x, y, &screenX, &screenY, &child);
        XTestFakeMotionEvent (d, DefaultScreen (d), screenX, screenY, CurrentTime);
        XSync (d, False);
        letOtherClientsHearIt();
    }

    void FocusHost::leftButton (bool down)
    {
        auto* d = asDisplay (display);

        if (! down)
            releaseBefore = serverTime();

        XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime);
        XSync (d, False);

        if (! down)
            releaseAfter = serverTime();

        letOtherClientsHearIt();
    }

    void FocusHost::hide()
    {
        auto* d = asDisplay (display);
        XUnmapWindow (d, topLevel);
        XSync (d, False);
        letOtherClientsHearIt();
    }

    void FocusHost::show()
    {
        auto* d = asDisplay (display);
        XMapWindow (d, topLevel);
        XSync (d, False);
        waitViewable (areaWindow);
        letOtherClientsHearIt();
    }

    void FocusHost::answerWindowManager()
    {
        auto* d = asDisplay (display);
        const auto protocols = XInternAtom (d, "WM_PROTOCOLS", False);
        const auto takeFocusRequest = XInternAtom (d, "WM_TAKE_FOCUS", False);
        XEvent event;

        while (XCheckTypedWindowEvent (d, topLevel, ClientMessage, &event))
        {
            if (event.xclient.message_type == protocols && (Atom) event.xclient.data.l[0] == takeFocusRequest)
            {
                takeFocusTime = (unsigned long) event.xclient.data.l[1];
                XSetInputFocus (d, focus, RevertToParent, (Time) takeFocusTime);
            }
        }

        XSync (d, False);
    }

    bool FocusHost::keyReachesHost()
    {
        auto* d = asDisplay (display);
        XEvent event;
        XSync (d, False);

        while (XCheckWindowEvent (d, focus, KeyPressMask | KeyReleaseMask, &event))
        {
        }

        const auto key = XKeysymToKeycode (d, XK_x);
        XTestFakeKeyEvent (d, key, True, CurrentTime);
        XTestFakeKeyEvent (d, key, False, CurrentTime);

        // The server sends this side its own events in order with the reply
        // to the sync: a press that came here has arrived by then.
        XSync (d, False);
        bool heard = false;

        while (XCheckWindowEvent (d, focus, KeyPressMask | KeyReleaseMask, &event))
            heard = heard || (event.type == KeyPress && event.xkey.keycode == key);

        return heard;
    }
}
