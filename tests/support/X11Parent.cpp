/*
 * Opens its own Xlib connection and makes one plain window on it for a plug-in to be embedded in,
 * then reads and changes that window from the outside: its children through XQueryTree, its map
 * state, place and parent, and its clients' event masks, and it sends XEmbed client messages to
 * the plug-in's windows. Every method first checks the connection, so after a failed open or
 * disconnectLeavingTheWindow each does nothing or returns 0, false or -1. Requests that change the
 * window end in XSync, and those whose events other clients must see also sleep briefly.
 */
#include "X11Parent.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace x11test
{
    namespace
    {
        template <typename Fn>
        void forEachChild (void* display, unsigned long handle, Fn&& fn)
        {
            auto* d = static_cast<Display*> (display);
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            // Makes this connection's earlier requests, such as an unmap or reparent, take effect
            // before the tree is read.
            XSync (d, False);

            // A failed query (the window is gone) leaves fn uncalled and nothing to free.
            if (XQueryTree (d, handle, &root, &parent, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count; ++i)
                fn (d, children[i]);

            if (children != nullptr)
                XFree (children);
        }
    }

    namespace
    {
        // The server writes the events a request causes to other clients in
        // the same pass as the reply to this side's sync, in no set order: a
        // client asked right after the sync may not have them yet, on a busy
        // machine above all. A moment's wait lets them arrive.
        void letOtherClientsHearIt()
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    X11Parent::X11Parent (int width, int height, unsigned long inside, const char* displayName)
    {
        auto* d = XOpenDisplay (displayName);

        if (d == nullptr)
            return;

        display = d;
        // An inside of 0 puts the window on the root window.
        handle = XCreateSimpleWindow (d, inside != 0 ? inside : DefaultRootWindow (d),
                                      0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
        XMapWindow (d, handle);
        // The sync makes the window exist on the server before its handle is given to another
        // connection, such as the plug-in's.
        XSync (d, False);
    }

    X11Parent::~X11Parent()
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);
        XDestroyWindow (d, handle);
        XCloseDisplay (d);
    }

    int X11Parent::childCount() const
    {
        int n = 0;
        if (display != nullptr)
            forEachChild (display, handle, [&n] (Display*, Window) { ++n; });
        return n;
    }

    bool X11Parent::anyChildMapped() const
    {
        bool mapped = false;
        if (display != nullptr)
            forEachChild (display, handle, [&mapped] (Display* d, Window w)
            {
                XWindowAttributes a {};
                // Anything but IsUnmapped counts, so a child that is mapped but not viewable
                // because this window was unmapped still counts as mapped.
                if (XGetWindowAttributes (d, w, &a) != 0 && a.map_state != IsUnmapped)
                    mapped = true;
            });
        return mapped;
    }

    bool X11Parent::childSize (int& width, int& height) const
    {
        bool found = false;
        if (display != nullptr)
            forEachChild (display, handle, [&] (Display* d, Window w)
            {
                XWindowAttributes a {};
                // XQueryTree lists children bottom of the stack first, so the size kept is that of
                // the lowest child; later children are still queried but ignored.
                if (! found && XGetWindowAttributes (d, w, &a) != 0)
                {
                    width = a.width;
                    height = a.height;
                    found = true;
                }
            });
        return found;
    }

    void X11Parent::unmap()
    {
        if (display == nullptr)
            return;

        XUnmapWindow (static_cast<Display*> (display), handle);
        XSync (static_cast<Display*> (display), False);
        letOtherClientsHearIt();
    }

    void X11Parent::map()
    {
        if (display == nullptr)
            return;

        XMapWindow (static_cast<Display*> (display), handle);
        XSync (static_cast<Display*> (display), False);
        letOtherClientsHearIt();
    }

    void X11Parent::moveTo (int x, int y)
    {
        if (display == nullptr)
            return;

        XMoveWindow (static_cast<Display*> (display), handle, x, y);
        XSync (static_cast<Display*> (display), False);
    }

    void X11Parent::reparent (unsigned long newParent)
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);
        // Places it at (0, 0) in the new parent.
        XReparentWindow (d, handle, newParent != 0 ? newParent : DefaultRootWindow (d), 0, 0);
        XSync (d, False);
        letOtherClientsHearIt();
    }

    void X11Parent::moveBackAndForth (int times)
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);
        XWindowAttributes a {};
        // x and y are relative to the parent, so each pass moves right by one pixel and back to
        // the starting spot.
        XGetWindowAttributes (d, handle, &a);

        // For times = 3 this queues six ConfigureWindow requests, and a single sync then waits for
        // all of them.
        for (int i = 0; i < times; ++i)
        {
            XMoveWindow (d, handle, a.x + 1, a.y);
            XMoveWindow (d, handle, a.x, a.y);
        }

        XSync (d, False);
    }

    long X11Parent::eventMasksOfAllClients() const
    {
        if (display == nullptr)
            return -1;

        XWindowAttributes a {};
        // all_event_masks is the OR of every client's selected events on this window.
        return XGetWindowAttributes (static_cast<Display*> (display), handle, &a) != 0 ? a.all_event_masks : -1;
    }

    void X11Parent::sendXEmbedMessage (unsigned long toWindow, long message)
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = toWindow;
        event.xclient.message_type = XInternAtom (d, "_XEMBED", False);
        event.xclient.format = 32;
        // data.l[0] carries the timestamp and data.l[1] the XEmbed message code.
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = message;
        // With no event mask the event goes to the client that created the window; the flush sends
        // it without waiting for the server.
        XSendEvent (d, toWindow, False, NoEventMask, &event);
        XFlush (d);
    }

    void X11Parent::disconnectLeavingTheWindow()
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);
        // RetainPermanent keeps the window on the server after the close, and nulling display
        // makes the destructor and every other method skip.
        XSetCloseDownMode (d, RetainPermanent);
        XCloseDisplay (d);
        display = nullptr;
    }
}
