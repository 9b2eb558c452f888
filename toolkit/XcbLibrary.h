#pragma once

// The XCB calls the toolkit makes on X11, taken from the process's own
// libxcb and libX11-xcb through dlopen, so that the plug-in gains no link
// dependency (every libX11 loads libxcb already). Loaded once per process,
// on first use, and never unloaded. Linux only.
//
// Every caller speaks XCB rather than Xlib for one reason: a request that
// names another client's window (a host's, a window manager's frame) may
// meet a window that is gone, and through Xlib the error would go to Xlib's
// error handler, one per process and in a plug-in the host's. Through XCB
// the error comes back to the caller.

#if defined(__linux__)

 #include <xcb/xcb.h>

 #include <cstdlib>
 #include <memory>

struct _XDisplay;

namespace qw
{

struct XcbLibrary
{
    decltype (&xcb_connect) connect = nullptr;
    decltype (&xcb_disconnect) disconnect = nullptr;
    decltype (&xcb_connection_has_error) connectionHasError = nullptr;
    decltype (&xcb_flush) flush = nullptr;
    decltype (&xcb_poll_for_event) pollForEvent = nullptr;
    decltype (&xcb_request_check) requestCheck = nullptr;
    decltype (&xcb_change_window_attributes) changeWindowAttributes = nullptr;
    decltype (&xcb_query_tree) queryTree = nullptr;
    decltype (&xcb_query_tree_reply) queryTreeReply = nullptr;
    decltype (&xcb_get_window_attributes) getWindowAttributes = nullptr;
    decltype (&xcb_get_window_attributes_reply) getWindowAttributesReply = nullptr;
    decltype (&xcb_get_input_focus) getInputFocus = nullptr;
    decltype (&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
    decltype (&xcb_set_input_focus_checked) setInputFocusChecked = nullptr;
    decltype (&xcb_query_tree_children) queryTreeChildren = nullptr;
    decltype (&xcb_query_tree_children_length) queryTreeChildrenLength = nullptr;
    decltype (&xcb_intern_atom) internAtom = nullptr;
    decltype (&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype (&xcb_get_property) getProperty = nullptr;
    decltype (&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype (&xcb_get_property_value) getPropertyValue = nullptr;
    decltype (&xcb_get_property_value_length) getPropertyValueLength = nullptr;
    decltype (&xcb_send_event_checked) sendEventChecked = nullptr;
    decltype (&xcb_change_property_checked) changePropertyChecked = nullptr;
    decltype (&xcb_get_setup) getSetup = nullptr;

    /** From libX11-xcb, which may be missing where libxcb is there: the XCB
        side of an Xlib connection (the framework's own). Null without it. */
    xcb_connection_t* (*getXCBConnection) (_XDisplay*) = nullptr;

    /** From libX11, which the framework has loaded already; null where a
        call is missing. XESetWireToEvent: the procedure that turns an event
        read from one connection into Xlib's form (the XEvent and wire event
        are passed through as pointers), set for one event type, the one
        set before returned. XEventsQueued: hands Xlib the events its
        connection holds (mode 1, QueuedAfterReading, never waits). */
    using WireToEvent = int (*) (_XDisplay*, void* xlibEvent, void* wireEvent);
    WireToEvent (*setWireToEvent) (_XDisplay*, int eventType, WireToEvent) = nullptr;
    WireToEvent defaultWireToEvent = nullptr;   // _XWireToEvent: Xlib's own, for core events
    int (*eventsQueued) (_XDisplay*, int mode) = nullptr;

    /** The library, or null when libxcb or any of its calls above is
        missing. Any thread. */
    static const XcbLibrary* get();
};

/** Replies, events and errors are XCB's to allocate and ours to free. */
struct FreeXcb
{
    void operator() (void* p) const { std::free (p); }
};

template <typename T>
using XcbOwned = std::unique_ptr<T, FreeXcb>;

} // namespace qw

#endif
