// The X11 side of ViewabilityWatch. Kept apart from the framework's headers,
// whose names Xlib's macros would clash with. Xlib is reached through
// dlopen, as the framework reaches it, so the plug-in needs no link to it.
#include "ViewabilityWatch.h"

#if defined(__linux__)
 #include <X11/Xlib.h>
 #include <dlfcn.h>

 #include <algorithm>
 #include <cstdlib>
 #include <vector>
#endif

namespace qw
{

#if defined(__linux__)

namespace
{
    /** The few Xlib calls the watch makes, from the process's libX11. */
    struct Xlib
    {
        decltype (&XOpenDisplay) openDisplay = nullptr;
        decltype (&XCloseDisplay) closeDisplay = nullptr;
        decltype (&XSelectInput) selectInput = nullptr;
        decltype (&XQueryTree) queryTree = nullptr;
        decltype (&XGetWindowAttributes) getWindowAttributes = nullptr;
        decltype (&XPending) pending = nullptr;
        decltype (&XNextEvent) nextEvent = nullptr;
        decltype (&XFree) free = nullptr;

        bool loaded() const
        {
            return openDisplay != nullptr && closeDisplay != nullptr && selectInput != nullptr && queryTree != nullptr
                && getWindowAttributes != nullptr && pending != nullptr && nextEvent != nullptr && free != nullptr;
        }

        /** Loaded once per process and never unloaded. */
        static const Xlib* get()
        {
            static const Xlib xlib = []
            {
                Xlib x;

                if (void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
                {
                    const auto find = [library] (auto& fn, const char* name)
                    {
                        fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (library, name));
                    };

                    find (x.openDisplay, "XOpenDisplay");
                    find (x.closeDisplay, "XCloseDisplay");
                    find (x.selectInput, "XSelectInput");
                    find (x.queryTree, "XQueryTree");
                    find (x.getWindowAttributes, "XGetWindowAttributes");
                    find (x.pending, "XPending");
                    find (x.nextEvent, "XNextEvent");
                    find (x.free, "XFree");
                }

                return x;
            }();

            return xlib.loaded() ? &xlib : nullptr;
        }
    };
}

struct ViewabilityWatch::X11Connection
{
    X11Connection()
    {
        if (xlib == nullptr)
            return;

        // The display the framework's windows are on: $DISPLAY, else the
        // first local one.
        const char* name = std::getenv ("DISPLAY");
        display = xlib->openDisplay (name != nullptr && *name != 0 ? name : ":0.0");
    }

    ~X11Connection()
    {
        // The server forgets what this connection listened to.
        if (display != nullptr)
            xlib->closeDisplay (display);
    }

    bool isViewable (Window window)
    {
        if (display == nullptr || window == 0)
            return true;

        if (window != watched)
        {
            watched = window;
            stale = true;
        }

        // What happened to the watched windows since the last question.
        while (xlib->pending (display) > 0)
        {
            XEvent event;
            xlib->nextEvent (display, &event);

            switch (event.type)
            {
                case MapNotify:
                case UnmapNotify:
                case ReparentNotify:
                case DestroyNotify:
                    stale = true;
                    break;

                default:
                    break;
            }
        }

        if (stale)
            refresh();

        return viewable;
    }

private:
    // Listens to the window and every window above it, then asks once
    // whether the window is viewable (mapped, with every window above it
    // mapped). Listening comes first, so that no change after the answer
    // goes unheard.
    void refresh()
    {
        stale = false;
        std::vector<Window> chain;

        for (Window w = watched; w != 0;)
        {
            xlib->selectInput (display, w, StructureNotifyMask);
            chain.push_back (w);

            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            if (xlib->queryTree (display, w, &root, &parent, &children, &count) == 0)
                break;

            if (children != nullptr)
                xlib->free (children);

            w = parent != root ? parent : 0;
        }

        // Windows no longer above ours (an error for one that is gone is the
        // framework's error handler's to ignore).
        for (const Window old : listening)
            if (std::find (chain.begin(), chain.end(), old) == chain.end())
                xlib->selectInput (display, old, NoEventMask);

        listening = std::move (chain);

        // When the window cannot be asked about (it is being destroyed), the
        // answer stays yes: a needless repaint is better than a stale face.
        XWindowAttributes attributes {};
        viewable = xlib->getWindowAttributes (display, watched, &attributes) == 0 || attributes.map_state == IsViewable;
    }

    const Xlib* xlib = Xlib::get();
    Display* display = nullptr;
    Window watched = 0;
    std::vector<Window> listening;
    bool stale = true;
    bool viewable = true;
};

ViewabilityWatch::ViewabilityWatch() = default;
ViewabilityWatch::~ViewabilityWatch() = default;

bool ViewabilityWatch::isWindowViewable (unsigned long window)
{
    // The connection is made when first needed: an editor never shown in a
    // window of its own needs none.
    if (x11 == nullptr)
        x11 = std::make_unique<X11Connection>();

    return x11->isViewable ((Window) window);
}

#else

struct ViewabilityWatch::X11Connection
{
};

ViewabilityWatch::ViewabilityWatch() = default;
ViewabilityWatch::~ViewabilityWatch() = default;

bool ViewabilityWatch::isWindowViewable (unsigned long)
{
    return true;
}

#endif

} // namespace qw
