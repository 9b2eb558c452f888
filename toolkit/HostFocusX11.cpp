// The X11 side of HostFocus, on the framework's own X connection through XCB.
//
// Why XCB and not Xlib: every window asked about or focused here but the
// component's own is the host's, which may destroy it at any moment; a
// request naming a gone window (or focusing an unmapped one) is answered with
// an error. Through Xlib that error would go to Xlib's error handler, one per
// process and in a plug-in the host's, and GTK 2's and Xlib's default end the
// process. A request with a reply, or a checked one, brings the error back
// here instead. The framework's connection is used (libX11 runs on XCB), so
// the requests follow every request the framework has made before them: Xlib
// hands its buffered requests to the server before XCB writes.
//
// libX11-xcb and libxcb are reached through dlopen (XcbLibrary), as the
// framework's own checked requests reach them.
//
// The time of the click. The framework hands a component the time of a mouse
// event on its own clock (the first event's arrival), never the X server's,
// and keeps no X event once it has handled it. So the server's times are
// noted as Xlib turns events read from the framework's connection into its
// own form: a wire-to-event procedure for button releases and property
// changes, chained to the one Xlib had, which notes the event's window and
// time after that one has converted it (noteTime). It runs wherever Xlib
// reads the connection, under Xlib's lock of it; the framework reads it on
// the message thread. The time of now, where no click pressed Close, is the
// server's stamp on a change of a property of the component's own window
// (appending nothing changes nothing), read back through the same procedure.
#include "HostFocus.h"

#if defined(__linux__)

 // The framework's own X connection is declared with the X headers only.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

 #include "XcbLibrary.h"

 #include <algorithm>
 #include <array>
 #include <cstring>
 #include <deque>
 #include <mutex>
 #include <optional>
 #include <vector>

namespace qw
{

namespace
{
    // Guards against a tree deeper or wider than any real one: never met.
    constexpr int deepestTree = 256;
    constexpr int mostWindowsLookedAt = 4096;

    /** The server times noted on each connection hooked (one per framework:
        a new one only after the framework closed its last). Guarded by its
        mutex, which is never held across a call into Xlib. */
    struct NotedTimes
    {
        struct Stamp
        {
            xcb_window_t window = XCB_NONE;
            xcb_timestamp_t time = 0;
            bool sent = false;   // by a client (SendEvent): its time is the sender's say
        };

        struct Connection
        {
            _XDisplay* display = nullptr;
            XcbLibrary::WireToEvent releaseBefore = nullptr, propertyBefore = nullptr;
            xcb_atom_t stampAtom = XCB_NONE;

            // The last few button releases, newest last: the one being
            // handled, and any that Xlib read after it in the same pass.
            std::array<Stamp, 8> releases {};
            size_t releaseCount = 0;

            Stamp lastStamp;
            uint64_t stampCount = 0;
        };

        std::mutex mutex;
        std::array<Connection, 4> connections {};
        size_t hooked = 0;

        Connection* find (_XDisplay* display)
        {
            for (auto& c : connections)
                if (c.display == display && display != nullptr)
                    return &c;

            return nullptr;
        }
    };

    NotedTimes& notedTimes()
    {
        static NotedTimes times;
        return times;
    }

    int noteTime (_XDisplay* display, void* xlibEvent, void* wireEvent)
    {
        // A wire event's first byte is its type, the top bit marking one
        // sent by a client.
        const auto type = *static_cast<const uint8_t*> (wireEvent) & 0x7f;
        XcbLibrary::WireToEvent before = nullptr;
        auto& times = notedTimes();

        {
            const std::lock_guard<std::mutex> guard (times.mutex);

            if (auto* c = times.find (display))
                before = type == XCB_BUTTON_RELEASE ? c->releaseBefore : c->propertyBefore;
        }

        // Null only for a connection whose entry went to a later one (never
        // with one framework connection at a time): Xlib's own conversion,
        // which the hook replaced there. The entry is filled under the
        // framework's lock of the connection, before any event is read.
        if (before == nullptr)
            if (const auto* xcb = XcbLibrary::get())
                before = xcb->defaultWireToEvent;

        if (before == nullptr || before (display, xlibEvent, wireEvent) == 0)
            return 0;

        const auto& event = *static_cast<const XEvent*> (xlibEvent);
        const std::lock_guard<std::mutex> guard (times.mutex);
        auto* c = times.find (display);

        if (c == nullptr)
            return 1;

        if (event.type == XCB_BUTTON_RELEASE)
        {
            c->releases[c->releaseCount++ % c->releases.size()] = { (xcb_window_t) event.xbutton.window, (xcb_timestamp_t) event.xbutton.time,
                                                                     event.xbutton.send_event != 0 };
        }
        else if (event.type == XCB_PROPERTY_NOTIFY && c->stampAtom != XCB_NONE && (xcb_atom_t) event.xproperty.atom == c->stampAtom)
        {
            c->lastStamp = { (xcb_window_t) event.xproperty.window, (xcb_timestamp_t) event.xproperty.time };
            ++c->stampCount;
        }

        return 1;
    }

    /** The framework's connection as XCB sees it, and the component's window
        on it; the connection is null where nothing can be asked. Holds the
        framework's display lock for as long as it lives. */
    struct Session
    {
        explicit Session (const juce::Component& component)
        {
            auto* peer = component.getPeer();
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            xcb = XcbLibrary::get();

            if (peer == nullptr || windowSystem == nullptr || xcb == nullptr || xcb->getXCBConnection == nullptr)
                return;

            if (auto* d = windowSystem->getDisplay())
            {
                if (auto* c = xcb->getXCBConnection (d); c != nullptr && xcb->connectionHasError (c) == 0)
                {
                    display = d;
                    connection = c;
                    own = (xcb_window_t) (juce::pointer_sized_uint) peer->getNativeHandle();
                }
            }
        }

        /** Hooks the conversion of button releases and property changes on
            this connection, once per connection; false where Xlib offers no
            hook. Under
            the framework's lock of the connection, so no other thread reads
            it meanwhile, and nothing here reads it. */
        bool hookTimes() const
        {
            if (xcb->setWireToEvent == nullptr || xcb->eventsQueued == nullptr)
                return false;

            // Set each time: what was there tells whether this connection is
            // the one hooked before, or a new one the framework made since
            // (which may have the old one's address, and its windows' ids).
            const auto stampAtom = atom ("_QW_TIMESTAMP", false);
            const auto releaseBefore = xcb->setWireToEvent (display, XCB_BUTTON_RELEASE, &noteTime);
            const auto propertyBefore = xcb->setWireToEvent (display, XCB_PROPERTY_NOTIFY, &noteTime);
            auto& times = notedTimes();
            const std::lock_guard<std::mutex> guard (times.mutex);
            auto* c = times.find (display);

            if (c != nullptr && releaseBefore == &noteTime && propertyBefore == &noteTime)
                return true;

            // A connection the framework has closed leaves its entry; where
            // there is no room, the oldest goes.
            if (c == nullptr)
                c = &times.connections[times.hooked++ % times.connections.size()];

            *c = {};
            c->display = display;
            c->releaseBefore = releaseBefore != &noteTime ? releaseBefore : nullptr;
            c->propertyBefore = propertyBefore != &noteTime ? propertyBefore : nullptr;
            c->stampAtom = stampAtom;
            return true;
        }

        /** The server's time of the last button release read in the
            component's window; none for one another client sent. */
        std::optional<xcb_timestamp_t> lastRelease() const
        {
            auto& times = notedTimes();
            const std::lock_guard<std::mutex> guard (times.mutex);
            const auto* c = times.find (display);

            if (c == nullptr)
                return {};

            for (size_t i = 0; i < std::min (c->releaseCount, c->releases.size()); ++i)
            {
                const auto& r = c->releases[(c->releaseCount - 1 - i) % c->releases.size()];

                // A release another client sent has no time of the server's.
                if (r.window == own)
                    return r.sent ? std::optional<xcb_timestamp_t>() : r.time;
            }

            return {};
        }

        /** The server's time now: its stamp on a change of a property of the
            component's window. The change's event is in XCB's queue once the
            checked request has come back (the server sends it before
            answering what follows), and Xlib converts it, through noteTime,
            when asked what it holds. */
        std::optional<xcb_timestamp_t> serverTime() const
        {
            if (! hookTimes())
                return {};

            auto& times = notedTimes();
            xcb_atom_t stampAtom = XCB_NONE;
            uint64_t stampsBefore = 0;

            {
                const std::lock_guard<std::mutex> guard (times.mutex);

                if (const auto* c = times.find (display))
                {
                    stampAtom = c->stampAtom;
                    stampsBefore = c->stampCount;
                }
            }

            if (stampAtom == XCB_NONE)
                return {};

            const XcbOwned<xcb_generic_error_t> error (xcb->requestCheck (connection,
                xcb->changePropertyChecked (connection, XCB_PROP_MODE_APPEND, own, stampAtom, XCB_ATOM_INTEGER, 8, 0, nullptr)));

            if (error != nullptr)
                return {};

            xcb->eventsQueued (display, 1 /* QueuedAfterReading */);

            const std::lock_guard<std::mutex> guard (times.mutex);
            const auto* c = times.find (display);

            if (c == nullptr || c->stampCount == stampsBefore || c->lastStamp.window != own)
                return {};

            return c->lastStamp.time;
        }

        /** Whether the window was made by the same client as the other: the
            protocol gives a client's resources its base ORed with bits of
            the mask only, and the server gives every client the same mask
            (ours, from the connection's setup; X.Org's keeps the client's
            index above it). */
        bool sameClient (xcb_window_t a, xcb_window_t b) const
        {
            const auto mask = xcb->getSetup (connection)->resource_id_mask;
            return (a & ~mask) == (b & ~mask);
        }

        /** The window holding the focus (or XCB_NONE, or PointerRoot). */
        xcb_window_t focus() const
        {
            xcb_generic_error_t* error = nullptr;
            const XcbOwned<xcb_get_input_focus_reply_t> reply (xcb->getInputFocusReply (connection, xcb->getInputFocus (connection), &error));
            const XcbOwned<xcb_generic_error_t> ownedError (error);
            return reply != nullptr ? reply->focus : (xcb_window_t) XCB_NONE;
        }

        /** The window's tree: its parent and children; null when it is gone. */
        XcbOwned<xcb_query_tree_reply_t> tree (xcb_window_t w) const
        {
            xcb_generic_error_t* error = nullptr;
            XcbOwned<xcb_query_tree_reply_t> reply (xcb->queryTreeReply (connection, xcb->queryTree (connection, w), &error));
            const XcbOwned<xcb_generic_error_t> ownedError (error);
            return reply;
        }

        /** The window and its ancestors up to the root window's child, in
            that order; empty when a window on the way is gone. */
        std::vector<xcb_window_t> ancestry (xcb_window_t w) const
        {
            std::vector<xcb_window_t> chain;

            for (int depth = 0; depth < deepestTree && w != XCB_NONE; ++depth)
            {
                const auto reply = tree (w);

                if (reply == nullptr)
                    return {};

                if (reply->parent == XCB_NONE)   // w is the root window
                    return chain;

                chain.push_back (w);

                if (reply->parent == reply->root)
                    return chain;

                w = reply->parent;
            }

            return {};
        }

        /** Whether the window is the component's own or lies inside it. A
            window gone on the way up is not. */
        bool isOwn (xcb_window_t w) const
        {
            if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT)
                return false;

            const auto chain = ancestry (w);
            return std::find (chain.begin(), chain.end(), own) != chain.end();
        }

        /** The atom of that name, XCB_NONE when the server has none (no
            client has ever named it, so no window can carry it). */
        xcb_atom_t atom (const char* name, bool onlyIfExists = true) const
        {
            xcb_generic_error_t* error = nullptr;
            const auto cookie = xcb->internAtom (connection, onlyIfExists ? 1 : 0, (uint16_t) std::strlen (name), name);
            const XcbOwned<xcb_intern_atom_reply_t> reply (xcb->internAtomReply (connection, cookie, &error));
            const XcbOwned<xcb_generic_error_t> ownedError (error);
            return reply != nullptr ? reply->atom : (xcb_atom_t) XCB_NONE;
        }

        /** The window's 32-bit property of that type (atoms, say); empty when
            it has none or is gone. */
        std::vector<uint32_t> property32 (xcb_window_t w, xcb_atom_t name, xcb_atom_t type) const
        {
            if (name == XCB_NONE)
                return {};

            xcb_generic_error_t* error = nullptr;
            const auto cookie = xcb->getProperty (connection, 0, w, name, type, 0, 64);
            const XcbOwned<xcb_get_property_reply_t> reply (xcb->getPropertyReply (connection, cookie, &error));
            const XcbOwned<xcb_generic_error_t> ownedError (error);

            if (reply == nullptr || reply->type != type || reply->format != 32)
                return {};

            const auto* values = static_cast<const uint32_t*> (xcb->getPropertyValue (reply.get()));
            return { values, values + xcb->getPropertyValueLength (reply.get()) / 4 };
        }

        bool hasProperty (xcb_window_t w, xcb_atom_t name) const
        {
            if (name == XCB_NONE)
                return false;

            xcb_generic_error_t* error = nullptr;
            const auto cookie = xcb->getProperty (connection, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
            const XcbOwned<xcb_get_property_reply_t> reply (xcb->getPropertyReply (connection, cookie, &error));
            const XcbOwned<xcb_generic_error_t> ownedError (error);
            return reply != nullptr && reply->type != XCB_NONE;
        }

        bool isViewable (xcb_window_t w) const
        {
            xcb_generic_error_t* error = nullptr;
            const auto cookie = xcb->getWindowAttributes (connection, w);
            const XcbOwned<xcb_get_window_attributes_reply_t> reply (xcb->getWindowAttributesReply (connection, cookie, &error));
            const XcbOwned<xcb_generic_error_t> ownedError (error);
            return reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        }

        /** Checked: a window gone or unmapped by now refuses the focus, and
            the error ends here. A time older than the focus's last change
            is no error: the server drops the request. */
        bool setFocus (xcb_window_t w, xcb_timestamp_t time) const
        {
            const XcbOwned<xcb_generic_error_t> error (xcb->requestCheck (connection,
                xcb->setInputFocusChecked (connection, XCB_INPUT_FOCUS_PARENT, w, time)));
            return error == nullptr;
        }

        /** WM_TAKE_FOCUS as a window manager sends it: to the client that
            made the window, no event mask, with the time of the event that
            asks, which the toolkit then focuses with. */
        void askToTakeFocus (xcb_window_t w, xcb_atom_t protocols, xcb_atom_t takeFocus, xcb_timestamp_t time) const
        {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = protocols;
            event.data.data32[0] = takeFocus;
            event.data.data32[1] = time;

            const XcbOwned<xcb_generic_error_t> error (xcb->requestCheck (connection,
                xcb->sendEventChecked (connection, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&event))));
        }

        /** The first viewable window of the top-level, breadth first (the
            host's focus window is a child of its top-level), that its client
            made, and that is none of the given ancestors and not the
            component's own or inside it. */
        xcb_window_t windowBeside (xcb_window_t topLevel, const std::vector<xcb_window_t>& ancestors) const
        {
            std::deque<xcb_window_t> toVisit { topLevel };

            for (int looked = 0; ! toVisit.empty() && looked < mostWindowsLookedAt; ++looked)
            {
                const auto w = toVisit.front();
                toVisit.pop_front();

                const bool isAncestor = std::find (ancestors.begin(), ancestors.end(), w) != ancestors.end();

                // Another client's window (a bridged plug-in's, say) is not
                // the host's to be given keys, nor is anything inside it.
                if (! isAncestor && ! sameClient (w, topLevel))
                    continue;

                if (! isAncestor && isViewable (w))
                    return w;

                // The component's own windows are never looked into, nor a
                // window that is not viewable: nothing in it can take the
                // focus.
                if (! isAncestor)
                    continue;

                if (const auto reply = tree (w))
                {
                    const auto* children = xcb->queryTreeChildren (reply.get());

                    for (int i = 0; i < xcb->queryTreeChildrenLength (reply.get()); ++i)
                        if (children[i] != own)
                            toVisit.push_back (children[i]);
                }
            }

            return XCB_NONE;
        }

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        const XcbLibrary* xcb = nullptr;
        _XDisplay* display = nullptr;
        xcb_connection_t* connection = nullptr;
        xcb_window_t own = XCB_NONE;
    };
}

std::function<void()> HostFocus::afterTheLook;

void HostFocus::noteInputTimes (const juce::Component& component)
{
    const Session session (component);

    if (session.connection != nullptr)
        session.hookTimes();
}

void HostFocus::giveBack (const juce::Component& component, Press press)
{
    const Session session (component);

    if (session.connection == nullptr)
        return;

    // The focus went elsewhere while the panel was open (to another
    // application, say) and the Close came without a click into the panel:
    // where the focus is now is the user's choice.
    if (! session.isOwn (session.focus()))
        return;

    // The click's time; where Close came otherwise, or its release was not
    // noted, the server's now. CurrentTime only where neither can be had
    // (an Xlib without the hook): the keys still go back, but a click into
    // another application just before may lose to this request.
    std::optional<xcb_timestamp_t> time;

    if (press == Press::pointer)
        time = session.lastRelease();

    if (! time)
        time = session.serverTime();

    const auto when = time.value_or ((xcb_timestamp_t) XCB_CURRENT_TIME);

    if (afterTheLook)
        afterTheLook();

    const auto chain = session.ancestry (session.own);

    if (chain.empty())
        return;

    // The top-level is the client window a window manager manages, marked
    // with WM_STATE, inside the manager's frame; with no manager, the root
    // window's child. The highest so marked, should two be.
    auto topLevel = chain.back();
    const auto wmState = session.atom ("WM_STATE");

    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (session.hasProperty (*it, wmState))
        {
            topLevel = *it;
            break;
        }
    }

    // The standalone's window is a top-level of its own.
    if (topLevel == session.own)
        return;

    const auto protocols = session.atom ("WM_PROTOCOLS");
    const auto takeFocus = session.atom ("WM_TAKE_FOCUS");
    const auto spoken = session.property32 (topLevel, protocols, XCB_ATOM_ATOM);

    if (takeFocus != XCB_NONE && std::find (spoken.begin(), spoken.end(), takeFocus) != spoken.end())
    {
        session.askToTakeFocus (topLevel, protocols, takeFocus, when);
        return;
    }

    // Only the top-level and the windows inside it are the host's own: the
    // chain above it is the window manager's frame.
    const std::vector<xcb_window_t> ancestors (chain.begin() + 1, std::find (chain.begin(), chain.end(), topLevel) + 1);

    if (const auto beside = session.windowBeside (topLevel, ancestors); beside != XCB_NONE && session.setFocus (beside, when))
        return;

    session.setFocus (topLevel, when);
}

} // namespace qw

#endif
