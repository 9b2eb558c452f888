/*
 * Interns the window-manager atoms, making any the server lacks. It syncs so they exist before the
 * constructor returns, and only then keeps the connection, so isMade turns true only once the
 * atoms are made.
 */
#include "X11WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace x11test
{
    WindowManagerAtoms::WindowManagerAtoms()
    {
        auto* d = XOpenDisplay (nullptr);

        if (d == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN" })
            XInternAtom (d, name, False);

        XSync (d, False);
        display = d;
    }

    WindowManagerAtoms::~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (static_cast<Display*> (display));
    }
}
