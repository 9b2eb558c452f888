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
#include "HostFocus.h"

#if defined(__linux__)

 // The framework's own X connection is declared with the X headers only.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

 #include "XcbLibrary.h"

 #include <algorithm>
 #include <cstring>
 #include <deque>
 #include <vector>

namespace qw
{

namespace
{
    // Guards against a tree deeper or wider than any real one: never met.
    constexpr int deepestTree = 256;
    constexpr int mostWindowsLookedAt = 4096;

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

            if (auto* display = windowSystem->getDisplay())
            {
                if (auto* c = xcb->getXCBConnection (display); c != nullptr && xcb->connectionHasError (c) == 0)
                {
                    connection = c;
                    own = (xcb_window_t) (juce::pointer_sized_uint) peer->getNativeHandle();
                }
            }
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
        xcb_atom_t atom (const char* name) const
        {
            xcb_generic_error_t* error = nullptr;
            const auto cookie = xcb->internAtom (connection, 1, (uint16_t) std::strlen (name), name);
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
            the error ends here. */
        bool setFocus (xcb_window_t w) const
        {
            const XcbOwned<xcb_generic_error_t> error (xcb->requestCheck (connection,
                xcb->setInputFocusChecked (connection, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME)));
            return error == nullptr;
        }

        /** WM_TAKE_FOCUS as a window manager sends it: to the client that
            made the window, no event mask. There is no event's time to give
            here; CurrentTime is what the toolkit then focuses with. */
        void askToTakeFocus (xcb_window_t w, xcb_atom_t protocols, xcb_atom_t takeFocus) const
        {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = protocols;
            event.data.data32[0] = takeFocus;
            event.data.data32[1] = XCB_CURRENT_TIME;

            const XcbOwned<xcb_generic_error_t> error (xcb->requestCheck (connection,
                xcb->sendEventChecked (connection, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&event))));
        }

        /** The first viewable window of the top-level, breadth first (the
            host's focus window is a child of its top-level), that is none of
            the given ancestors and not the component's own or inside it. */
        xcb_window_t windowBeside (xcb_window_t topLevel, const std::vector<xcb_window_t>& ancestors) const
        {
            std::deque<xcb_window_t> toVisit { topLevel };

            for (int looked = 0; ! toVisit.empty() && looked < mostWindowsLookedAt; ++looked)
            {
                const auto w = toVisit.front();
                toVisit.pop_front();

                const bool isAncestor = std::find (ancestors.begin(), ancestors.end(), w) != ancestors.end();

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
        xcb_connection_t* connection = nullptr;
        xcb_window_t own = XCB_NONE;
    };
}

void HostFocus::giveBack (const juce::Component& component)
{
    const Session session (component);

    if (session.connection == nullptr)
        return;

    // The focus went elsewhere while the panel was open (to another
    // application, say) and the Close came without a click into the panel:
    // where the focus is now is the user's choice.
    if (! session.isOwn (session.focus()))
        return;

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
        session.askToTakeFocus (topLevel, protocols, takeFocus);
        return;
    }

    // Only the top-level and the windows inside it are the host's own: the
    // chain above it is the window manager's frame.
    const std::vector<xcb_window_t> ancestors (chain.begin() + 1, std::find (chain.begin(), chain.end(), topLevel) + 1);

    if (const auto beside = session.windowBeside (topLevel, ancestors); beside != XCB_NONE && session.setFocus (beside))
        return;

    session.setFocus (topLevel);
}

} // namespace qw

#endif
