/*
 * Builds a column of mapped 200 by 200 windows on its own Xlib connection, each the child of the
 * one before, as another client would. The asked length is clamped to 1..8 to fit the fixed array:
 * 12 gives 8, 0 gives 1. Destroying the outermost window takes every window inside it too, which
 * is why destroy and the destructor name windows[0] alone.
 */
#include "X11WindowChain.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace x11test
{
    WindowChain::WindowChain (int lengthWanted, unsigned long inside)
        : length (std::clamp (lengthWanted, 1, 8))
    {
        auto* d = XOpenDisplay (nullptr);

        if (d == nullptr)
            return;

        display = d;
        Window parent = inside != 0 ? inside : DefaultRootWindow (d);

        for (int i = 0; i < length; ++i)
        {
            windows[i] = XCreateSimpleWindow (d, parent, 0, 0, 200, 200, 0, 0, 0);
            XMapWindow (d, windows[i]);
            parent = windows[i];
        }

        XSync (d, False);
    }

    WindowChain::~WindowChain()
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);

        if (! destroyed)
            XDestroyWindow (d, windows[0]);

        XCloseDisplay (d);
    }

    unsigned long WindowChain::window (int index) const
    {
        return index >= 0 && index < length ? windows[index] : 0;
    }

    void WindowChain::destroy()
    {
        if (display == nullptr || destroyed)
            return;

        auto* d = static_cast<Display*> (display);
        XDestroyWindow (d, windows[0]);
        XSync (d, False);
        destroyed = true;
    }
}
