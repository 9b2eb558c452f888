// The X11 side of ViewabilityWatch, on a connection of its own to the X server
// through XCB.
//
// Why XCB and not Xlib: a window the watch names may be gone by the time the
// server reads the request (a window manager destroys its frame when a host
// withdraws its window, and a host destroys its own windows), and the server
// answers with an error. Through Xlib that error goes to Xlib's error handler,
// and a lost connection to its I/O error handler: one each per process, and
// in a plug-in they are the host's. Xlib's default error handler exits, and
// so does GTK 2's (Ardour is built on GTK 2); GTK 3's ignores errors on
// displays it did not open itself, such as the framework's. Every I/O error handler
// ends the process.
// Through XCB an error comes back to the caller, with the reply or as an event
// on this connection, and is dealt with here. Nothing here touches Xlib or its
// handlers, which other threads of the host use.
//
// libxcb is reached through dlopen (XcbLibrary).
#include "ViewabilityWatch.h"

#if defined(__linux__)

 #include "XcbLibrary.h"

 #include <algorithm>
 #include <chrono>
 #include <vector>

namespace qw
{

namespace
{
    bool contains (const std::vector<xcb_window_t>& windows, xcb_window_t w)
    {
        return std::find (windows.begin(), windows.end(), w) != windows.end();
    }
}

struct ViewabilityWatch::Connection
{
    Connection (const std::string& displayName, const TestSeams& testSeams) : seams (testSeams)
    {
        // A failed connect still gives a connection, one in error.
        if (xcb != nullptr && ! displayName.empty())
        {
            connection = xcb->connect (displayName.c_str(), nullptr);
            lost = xcb->connectionHasError (connection) != 0;
        }
    }

    ~Connection()
    {
        // The server forgets what this connection listened to. Sends
        // nothing on a connection in error; only frees it and closes its
        // socket.
        if (connection != nullptr)
            xcb->disconnect (connection);
    }

    bool isLost() const { return connection == nullptr || lost; }

    bool isViewable (xcb_window_t window, double now)
    {
        if (window != watched)
        {
            watched = window;
            watchedGone = false;
            stale = true;
            retryAt = 0.0;
            viewable = true;
        }

        readEvents (now);

        if (stale && ! lost && now >= retryAt)
            refresh (now);

        return lost || viewable;
    }

    // What happened to the watched windows since the last look, and the
    // errors of earlier requests, which arrive among the events. Only reads.
    void readEvents (double now)
    {
        if (lost)
            return;

        while (auto* next = xcb->pollForEvent (connection))
        {
            const XcbOwned<xcb_generic_event_t> event (next);

            switch (event->response_type & 0x7f)
            {
                case 0:
                {
                    const auto* error = reinterpret_cast<const xcb_generic_error_t*> (next);
                    failed (error->error_code, error->resource_id, now);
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
                    // ConfigureNotify for every move, resize or restack,
                    // GravityNotify, CirculateNotify: nothing to the answer.
                    break;
            }
        }

        checkConnection();
    }

private:
    // A request answered with an error. Only BadWindow says the window is
    // gone; anything else (BadAlloc when the server is short of memory, say)
    // says nothing about the windows, so the chain is walked again, but not
    // before a while has passed, and the last answer stands until then.
    void failed (uint8_t errorCode, xcb_window_t window, double now)
    {
        if (errorCode == XCB_WINDOW)
        {
            forget (window);
            return;
        }

        stale = true;
        retryAt = now + chainRetrySeconds;

        // The error may be a listen request's (those come back among the
        // events, and for most errors without the window's id): the next
        // walk asks every window of the chain again.
        listenAgain = true;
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

    // Gives a test its say before a request; an error code it returns is
    // taken as the server's answer to a request not sent.
    // Everything asked before is sent first, so that a change the test makes
    // meets this request and no earlier one.
    int before (Request request, xcb_window_t window)
    {
        if (seams.beforeRequest == nullptr)
            return 0;

        xcb->flush (connection);
        return seams.beforeRequest (request, window);
    }

    // A request with a reply, sent and waited for by `send`, or the error a
    // test gives in its place: the reply, or nothing and the error's code.
    template <typename Reply, typename Send>
    XcbOwned<Reply> ask (Request request, xcb_window_t window, uint8_t& errorCode, Send&& send)
    {
        if (const int fake = before (request, window))
        {
            errorCode = (uint8_t) fake;
            return {};
        }

        xcb_generic_error_t* error = nullptr;
        XcbOwned<Reply> reply (send (&error));
        errorCode = error != nullptr ? error->error_code : 0;
        std::free (error);
        return reply;
    }

    // Listens to the window and every window above it, then asks once
    // whether the window is viewable (mapped, with every window above it
    // mapped). Listening comes first, so that no change after the answer
    // goes unheard. A window joins `listening` as soon as it is asked to
    // send events, so that a walk cut short leaves none behind unknown.
    void refresh (double now)
    {
        stale = false;
        chain.clear();
        const bool listenToAll = listenAgain;
        listenAgain = false;

        for (xcb_window_t w = watchedGone ? 0 : watched; w != 0;)
        {
            if (listenToAll || ! contains (listening, w))
            {
                if (! contains (listening, w))
                    listening.push_back (w);

                if (const int fake = before (Request::listen, w))
                {
                    failed ((uint8_t) fake, w, now);
                }
                else
                {
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb->changeWindowAttributes (connection, w, XCB_CW_EVENT_MASK, &mask);
                }
            }

            uint8_t errorCode = 0;
            const auto tree = ask<xcb_query_tree_reply_t> (Request::queryTree, w, errorCode, [&] (xcb_generic_error_t** error)
            {
                return xcb->queryTreeReply (connection, xcb->queryTree (connection, w), error);
            });

            if (tree == nullptr)
            {
                if (checkConnection())
                    return;

                // Gone between the last events and now (its DestroyNotify is
                // still on the way): forgotten, not even told to stop sending
                // events. When it was above ours, ours has been moved out of
                // it or is going too; the events saying which are on their
                // way, and the next question walks again.
                if (errorCode == XCB_WINDOW)
                {
                    forget (w);
                    stale = true;
                    break;
                }

                // Any other failure: the walk is abandoned, the last answer
                // stands.
                failed (errorCode, w, now);
                return;
            }

            chain.push_back (w);
            w = tree->parent != tree->root ? tree->parent : 0;
        }

        // Windows no longer above ours. Each is still there as far as this
        // connection knows; if it went since, the error comes back as an
        // event and is dropped.
        for (const auto old : listening)
            if (! contains (chain, old) && before (Request::stopListening, old) == 0)
            {
                const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                xcb->changeWindowAttributes (connection, old, XCB_CW_EVENT_MASK, &none);
            }

        listening.swap (chain);

        if (watchedGone)
        {
            // A window that is gone can't be seen, but there is nothing left
            // to paint either: the answer is yes, as whenever it can't be had.
            viewable = true;
            xcb->flush (connection);
            checkConnection();
            return;
        }

        uint8_t errorCode = 0;
        const auto attributes = ask<xcb_get_window_attributes_reply_t> (Request::getAttributes, watched, errorCode,
                                                                        [&] (xcb_generic_error_t** error)
        {
            return xcb->getWindowAttributesReply (connection, xcb->getWindowAttributes (connection, watched), error);
        });

        if (checkConnection())
            return;

        if (attributes != nullptr)
        {
            viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        else if (errorCode == XCB_WINDOW)
        {
            forget (watched);
            viewable = true;
        }
        else
        {
            failed (errorCode, watched, now);
        }
    }

    bool checkConnection()
    {
        if (! lost && xcb->connectionHasError (connection) != 0)
            lost = true;

        return lost;
    }

    const XcbLibrary* xcb = XcbLibrary::get();
    const TestSeams& seams;
    xcb_connection_t* connection = nullptr;
    bool lost = false;
    xcb_window_t watched = 0;
    bool watchedGone = false;
    std::vector<xcb_window_t> listening, chain;
    bool stale = true;
    bool listenAgain = false;
    double retryAt = 0.0;
    bool viewable = true;
};

ViewabilityWatch::ViewabilityWatch() : fromFramework (true) {}
ViewabilityWatch::ViewabilityWatch (std::string name) : displayName (std::move (name)) {}
ViewabilityWatch::~ViewabilityWatch() = default;

void ViewabilityWatch::setTestSeams (TestSeams testSeams)
{
    seams = std::move (testSeams);
}

double ViewabilityWatch::now() const
{
    if (seams.clock != nullptr)
        return seams.clock();

    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A connection that failed or was lost is closed (that sends nothing), and a
// new one is tried on a question a few seconds on: the server may have
// refused this client only for now, as when its limit on clients was reached.
void ViewabilityWatch::dropIfLost()
{
    if (connection != nullptr && connection->isLost())
    {
        connection.reset();
        nextConnectAt = now() + connectRetrySeconds;
    }
}

void ViewabilityWatch::readPending()
{
    if (connection == nullptr)
        return;

    connection->readEvents (now());
    dropIfLost();
}

bool ViewabilityWatch::isWindowViewable (unsigned long window)
{
    if (window == 0)
        return true;

    // The connection is made when first needed: an editor never shown in a
    // window of its own needs none.
    if (connection == nullptr)
    {
        if (now() < nextConnectAt)
            return true;

        // The framework's display is looked up each time: it may only have
        // connected since.
        connection = std::make_unique<Connection> (fromFramework ? frameworkDisplayName() : displayName, seams);
        dropIfLost();

        if (connection == nullptr)
            return true;
    }

    const bool answer = connection->isViewable ((xcb_window_t) window, now());
    dropIfLost();
    return connection == nullptr || answer;
}

} // namespace qw

#endif
