// The X11 side of ViewabilityWatch, on a connection of its own to the X server
// through XCB.
//
// Why XCB and not Xlib: a window the watch names may be gone by the time the
// server reads the request (a window manager destroys its frame when a host
// withdraws its window, and a host destroys its own windows), and the server
// answers with an error. Through Xlib that error goes to Xlib's error handler,
// and a lost connection to its I/O error handler: one each per process, and
// in a plug-in they are the host's. GTK's treats an X error it did not expect
// as fatal, Xlib's own exits, and every I/O error handler ends the process.
// Through XCB an error comes back to the caller, with the reply or as an event
// on this connection, and is dealt with here. Nothing here touches Xlib or its
// handlers, which other threads of the host use.
//
// libxcb is reached through dlopen (every libX11 loads it already), so the
// plug-in gains no link dependency.
#include "ViewabilityWatch.h"

#if defined(__linux__)

 #include <xcb/xcb.h>
 #include <dlfcn.h>

 #include <algorithm>
 #include <cstdlib>
 #include <memory>
 #include <type_traits>
 #include <vector>

namespace qw
{

namespace
{
    /** The few XCB calls the watch makes, from the process's libxcb. */
    struct Xcb
    {
        decltype (&xcb_connect) connect = nullptr;
        decltype (&xcb_disconnect) disconnect = nullptr;
        decltype (&xcb_connection_has_error) connectionHasError = nullptr;
        decltype (&xcb_flush) flush = nullptr;
        decltype (&xcb_poll_for_event) pollForEvent = nullptr;
        decltype (&xcb_change_window_attributes) changeWindowAttributes = nullptr;
        decltype (&xcb_query_tree) queryTree = nullptr;
        decltype (&xcb_query_tree_reply) queryTreeReply = nullptr;
        decltype (&xcb_get_window_attributes) getWindowAttributes = nullptr;
        decltype (&xcb_get_window_attributes_reply) getWindowAttributesReply = nullptr;

        bool loaded() const
        {
            return connect != nullptr && disconnect != nullptr && connectionHasError != nullptr && flush != nullptr
                && pollForEvent != nullptr && changeWindowAttributes != nullptr && queryTree != nullptr
                && queryTreeReply != nullptr && getWindowAttributes != nullptr && getWindowAttributesReply != nullptr;
        }

        /** Loaded once per process and never unloaded. */
        static const Xcb* get()
        {
            static const Xcb xcb = []
            {
                Xcb x;

                if (void* library = dlopen ("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL))
                {
                    const auto find = [library] (auto& fn, const char* name)
                    {
                        fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (library, name));
                    };

                    find (x.connect, "xcb_connect");
                    find (x.disconnect, "xcb_disconnect");
                    find (x.connectionHasError, "xcb_connection_has_error");
                    find (x.flush, "xcb_flush");
                    find (x.pollForEvent, "xcb_poll_for_event");
                    find (x.changeWindowAttributes, "xcb_change_window_attributes");
                    find (x.queryTree, "xcb_query_tree");
                    find (x.queryTreeReply, "xcb_query_tree_reply");
                    find (x.getWindowAttributes, "xcb_get_window_attributes");
                    find (x.getWindowAttributesReply, "xcb_get_window_attributes_reply");
                }

                return x;
            }();

            return xcb.loaded() ? &xcb : nullptr;
        }
    };

    /** Replies, events and errors are XCB's to allocate and ours to free. */
    struct FreeXcb
    {
        void operator() (void* p) const { std::free (p); }
    };

    template <typename T>
    using XcbOwned = std::unique_ptr<T, FreeXcb>;

    bool contains (const std::vector<xcb_window_t>& windows, xcb_window_t w)
    {
        return std::find (windows.begin(), windows.end(), w) != windows.end();
    }
}

struct ViewabilityWatch::Connection
{
    explicit Connection (const std::string& displayName)
    {
        if (xcb == nullptr)
            return;

        // The display the framework's windows are on: $DISPLAY, else the
        // first local one.
        std::string name = displayName;

        if (name.empty())
        {
            const char* env = std::getenv ("DISPLAY");
            name = env != nullptr && *env != 0 ? env : ":0.0";
        }

        // A failed connect still gives a connection, one in error.
        connection = xcb->connect (name.c_str(), nullptr);
        lost = xcb->connectionHasError (connection) != 0;
    }

    ~Connection()
    {
        // The server forgets what this connection listened to. Sends
        // nothing on a connection in error; only frees it.
        if (connection != nullptr)
            xcb->disconnect (connection);
    }

    bool isViewable (xcb_window_t window)
    {
        // Once the connection is lost the answer is yes for good, and
        // nothing more is asked of it.
        if (connection == nullptr || lost || window == 0)
            return true;

        if (window != watched)
        {
            watched = window;
            watchedGone = false;
            stale = true;
        }

        readEvents();

        if (stale && ! lost)
            refresh();

        return lost || viewable;
    }

private:
    // What happened to the watched windows since the last question, and the
    // errors of earlier requests, which arrive among the events.
    void readEvents()
    {
        while (auto* next = xcb->pollForEvent (connection))
        {
            const XcbOwned<xcb_generic_event_t> event (next);

            switch (event->response_type & 0x7f)
            {
                case 0:
                {
                    const auto* error = reinterpret_cast<const xcb_generic_error_t*> (next);

                    if (error->error_code == XCB_WINDOW)
                        forget (error->resource_id);

                    break;
                }

                case XCB_DESTROY_NOTIFY:
                    forget (reinterpret_cast<const xcb_destroy_notify_event_t*> (next)->window);
                    break;

                case XCB_MAP_NOTIFY:
                case XCB_UNMAP_NOTIFY:
                case XCB_REPARENT_NOTIFY:
                    stale = true;
                    break;

                default:
                    break;
            }
        }

        checkConnection();
    }

    // A window that is gone is named by no later request; the answer comes
    // from the windows that are left.
    void forget (xcb_window_t window)
    {
        const auto known = std::find (listening.begin(), listening.end(), window);

        if (known != listening.end())
        {
            listening.erase (known);
            stale = true;
        }

        if (window == watched && ! watchedGone)
        {
            watchedGone = true;
            stale = true;
        }
    }

    // Listens to the window and every window above it, then asks once
    // whether the window is viewable (mapped, with every window above it
    // mapped). Listening comes first, so that no change after the answer
    // goes unheard.
    void refresh()
    {
        stale = false;
        chain.clear();

        for (xcb_window_t w = watchedGone ? 0 : watched; w != 0;)
        {
            if (! contains (listening, w))
            {
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb->changeWindowAttributes (connection, w, XCB_CW_EVENT_MASK, &mask);
            }

            xcb_generic_error_t* error = nullptr;
            const XcbOwned<xcb_query_tree_reply_t> tree (xcb->queryTreeReply (connection, xcb->queryTree (connection, w), &error));
            std::free (error);

            // Gone between the last events and now (its DestroyNotify is
            // still on the way), or the connection was lost. Not even told
            // to stop sending events.
            if (tree == nullptr)
            {
                listening.erase (std::remove (listening.begin(), listening.end(), w), listening.end());

                if (w == watched)
                    watchedGone = true;

                break;
            }

            chain.push_back (w);
            w = tree->parent != tree->root ? tree->parent : 0;
        }

        if (checkConnection())
            return;

        // Windows no longer above ours. Each is still there as far as this
        // connection knows; if it went since, the error comes back as an
        // event and is dropped.
        for (const auto old : listening)
            if (! contains (chain, old))
            {
                const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                xcb->changeWindowAttributes (connection, old, XCB_CW_EVENT_MASK, &none);
            }

        listening.swap (chain);

        // A window that is gone can't be seen, but there is nothing left to
        // paint either: the answer is yes, as whenever it can't be had.
        viewable = true;

        if (watchedGone)
        {
            xcb->flush (connection);
        }
        else
        {
            xcb_generic_error_t* error = nullptr;
            const XcbOwned<xcb_get_window_attributes_reply_t> attributes (
                xcb->getWindowAttributesReply (connection, xcb->getWindowAttributes (connection, watched), &error));
            std::free (error);

            if (attributes != nullptr)
                viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            else
                forget (watched);
        }

        checkConnection();
    }

    bool checkConnection()
    {
        if (! lost && xcb->connectionHasError (connection) != 0)
            lost = true;

        return lost;
    }

    const Xcb* xcb = Xcb::get();
    xcb_connection_t* connection = nullptr;
    bool lost = false;
    xcb_window_t watched = 0;
    bool watchedGone = false;
    std::vector<xcb_window_t> listening, chain;
    bool stale = true;
    bool viewable = true;
};

ViewabilityWatch::ViewabilityWatch (std::string name) : displayName (std::move (name)) {}
ViewabilityWatch::~ViewabilityWatch() = default;

bool ViewabilityWatch::isWindowViewable (unsigned long window)
{
    // The connection is made when first needed: an editor never shown in a
    // window of its own needs none.
    if (connection == nullptr)
        connection = std::make_unique<Connection> (displayName);

    return connection->isViewable ((xcb_window_t) window);
}

} // namespace qw

#endif
