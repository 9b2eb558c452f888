// The X11 side of HostFocus, on the framework's own X connection through XCB.
//
// Why XCB and not Xlib: the noted window is the host's, which may destroy it
// at any moment, and setting the focus to a gone (or unmapped) window is
// answered with an error. Through Xlib that error would go to Xlib's error
// handler, one per process and in a plug-in the host's, and GTK 2's and
// Xlib's default end the process. A checked XCB request brings the error back
// here instead. The framework's connection is used (libX11 runs on XCB), so
// the request follows every request the framework has made before it: Xlib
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

namespace qw
{

namespace
{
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

        /** Whether the window is the component's own or lies inside it. A
            window gone on the way up is not. */
        bool isOwn (xcb_window_t w) const
        {
            // Deeper than any real window tree: a guard, not a limit met.
            for (int depth = 0; depth < 256 && w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth)
            {
                if (w == own)
                    return true;

                xcb_generic_error_t* error = nullptr;
                const XcbOwned<xcb_query_tree_reply_t> reply (xcb->queryTreeReply (connection, xcb->queryTree (connection, w), &error));
                const XcbOwned<xcb_generic_error_t> ownedError (error);

                if (reply == nullptr)
                    return false;

                w = reply->parent;
            }

            return false;
        }

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        const XcbLibrary* xcb = nullptr;
        xcb_connection_t* connection = nullptr;
        xcb_window_t own = XCB_NONE;
    };
}

void HostFocus::remember (const juce::Component& component)
{
    const Session session (component);

    if (session.connection == nullptr)
        return;

    // No focus at all is nothing to go back to.
    const auto now = session.focus();

    if (now != XCB_NONE && ! session.isOwn (now))
        window = now;
}

void HostFocus::giveBack (const juce::Component& component)
{
    const auto target = (xcb_window_t) window;
    window = 0;

    if (target == XCB_NONE)
        return;

    const Session session (component);

    if (session.connection == nullptr || ! session.isOwn (session.focus()))
        return;

    // A target gone or unmapped by now refuses the focus: the error ends
    // here, and the focus stays where it is.
    const XcbOwned<xcb_generic_error_t> error (session.xcb->requestCheck (session.connection,
        session.xcb->setInputFocusChecked (session.connection, XCB_INPUT_FOCUS_PARENT, target, XCB_CURRENT_TIME)));
}

} // namespace qw

#endif
