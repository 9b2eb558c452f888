#include "X11FocusHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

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

    FocusHost::FocusHost (int width, int height, int x, int y, Protocols protocols)
    {
        auto* d = XOpenDisplay (nullptr);

        if (d == nullptr)
            return;

        display = d;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        hasXTest = XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor) != 0;

        const auto root = DefaultRootWindow (d);
        topLevel = XCreateSimpleWindow (d, root, x, y, (unsigned) width, (unsigned) height, 0, 0, 0);

        // GTK 2's focus window: one pixel, just outside the top-level's
        // visible part, so the pointer is never in it and every key goes to it.
        focus = XCreateSimpleWindow (d, topLevel, -1, -1, 1, 1, 0, 0, 0);
        XSelectInput (d, focus, KeyPressMask | KeyReleaseMask);

        areaWindow = XCreateSimpleWindow (d, topLevel, 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);

        // As GTK 2 asks a window manager: the focus goes to the top-level
        // only by the WM_TAKE_FOCUS request, which the host answers by
        // focusing its focus window, never by the manager setting it. The
        // other kind takes it as the manager sets it.
        XWMHints hints {};
        hints.flags = InputHint;
        hints.input = protocols == Protocols::takeFocus ? False : True;
        XSetWMHints (d, topLevel, &hints);

        if (protocols == Protocols::takeFocus)
        {
            Atom protocol = XInternAtom (d, "WM_TAKE_FOCUS", False);
            XSetWMProtocols (d, topLevel, &protocol, 1);
        }

        XMapWindow (d, focus);
        XMapWindow (d, areaWindow);
        XMapWindow (d, topLevel);
        XSync (d, False);
        waitViewable (focus);
        takeFocus();
    }

    FocusHost::~FocusHost()
    {
        if (display == nullptr)
            return;

        auto* d = asDisplay (display);
        XDestroyWindow (d, topLevel);
        XCloseDisplay (d);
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
        XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime);
        XSync (d, False);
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
            if (event.xclient.message_type == protocols && (Atom) event.xclient.data.l[0] == takeFocusRequest)
                XSetInputFocus (d, focus, RevertToParent, (Time) event.xclient.data.l[1]);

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
