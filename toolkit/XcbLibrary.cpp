/*
 * Loads libxcb, libX11-xcb and libX11 at run time with dlopen and fills one XcbLibrary table with
 * function pointers looked up by name, so none of these libraries needs to be linked. get builds
 * the table once, on its first call. It returns the table only when every listed libxcb function
 * was found. The three Xlib-side entries and XGetXCBConnection are not part of that test and may
 * be null in the table returned.
 */
#include "XcbLibrary.h"

#if defined(__linux__)

 #include <dlfcn.h>

 #include <type_traits>

namespace qw
{

// Returns null when libxcb.so.1 cannot be opened or any of the libxcb functions it checks is
// absent. The same null answer then comes back on every call.
const XcbLibrary* XcbLibrary::get()
{
    // A function-local static: made once, thread-safe, and never unloaded,
    // since replies and errors may outlive any one caller.
    static const XcbLibrary library = []
    {
        XcbLibrary x;

        // fn is deduced as a reference to a table member. Removing the reference gives the
        // member's function-pointer type, which dlsym's void pointer is cast to. A symbol that is
        // not found leaves the member null.
        const auto find = [] (void* handle, auto& fn, const char* name)
        {
            fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (handle, name));
        };

        // RTLD_LAZY resolves each function on its first call. RTLD_LOCAL keeps this library's
        // symbols from resolving lookups made by other code in the process.
        if (void* xcb = dlopen ("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL))
        {
            find (xcb, x.connect, "xcb_connect");
            find (xcb, x.disconnect, "xcb_disconnect");
            find (xcb, x.connectionHasError, "xcb_connection_has_error");
            find (xcb, x.flush, "xcb_flush");
            find (xcb, x.pollForEvent, "xcb_poll_for_event");
            find (xcb, x.requestCheck, "xcb_request_check");
            find (xcb, x.changeWindowAttributes, "xcb_change_window_attributes");
            find (xcb, x.queryTree, "xcb_query_tree");
            find (xcb, x.queryTreeReply, "xcb_query_tree_reply");
            find (xcb, x.getWindowAttributes, "xcb_get_window_attributes");
            find (xcb, x.getWindowAttributesReply, "xcb_get_window_attributes_reply");
            find (xcb, x.getInputFocus, "xcb_get_input_focus");
            find (xcb, x.getInputFocusReply, "xcb_get_input_focus_reply");
            find (xcb, x.setInputFocusChecked, "xcb_set_input_focus_checked");
            find (xcb, x.queryTreeChildren, "xcb_query_tree_children");
            find (xcb, x.queryTreeChildrenLength, "xcb_query_tree_children_length");
            find (xcb, x.internAtom, "xcb_intern_atom");
            find (xcb, x.internAtomReply, "xcb_intern_atom_reply");
            find (xcb, x.getProperty, "xcb_get_property");
            find (xcb, x.getPropertyReply, "xcb_get_property_reply");
            find (xcb, x.getPropertyValue, "xcb_get_property_value");
            find (xcb, x.getPropertyValueLength, "xcb_get_property_value_length");
            find (xcb, x.sendEventChecked, "xcb_send_event_checked");
            find (xcb, x.changePropertyChecked, "xcb_change_property_checked");
            find (xcb, x.getSetup, "xcb_get_setup");
        }

        // Missing either of these libraries leaves its entries null without failing get.
        if (void* xlibXcb = dlopen ("libX11-xcb.so.1", RTLD_LAZY | RTLD_LOCAL))
            find (xlibXcb, x.getXCBConnection, "XGetXCBConnection");

        if (void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        {
            find (xlib, x.setWireToEvent, "XESetWireToEvent");
            find (xlib, x.eventsQueued, "XEventsQueued");
            find (xlib, x.defaultWireToEvent, "_XWireToEvent");
        }

        return x;
    }();

    // Only the libxcb entries are checked here, on every call. If dlopen of libxcb failed, all of
    // them are null and the table is withheld.
    const bool complete = library.connect != nullptr && library.disconnect != nullptr
                       && library.connectionHasError != nullptr && library.flush != nullptr
                       && library.pollForEvent != nullptr && library.requestCheck != nullptr
                       && library.changeWindowAttributes != nullptr && library.queryTree != nullptr
                       && library.queryTreeReply != nullptr && library.getWindowAttributes != nullptr
                       && library.getWindowAttributesReply != nullptr && library.getInputFocus != nullptr
                       && library.getInputFocusReply != nullptr && library.setInputFocusChecked != nullptr
                       && library.queryTreeChildren != nullptr && library.queryTreeChildrenLength != nullptr
                       && library.internAtom != nullptr && library.internAtomReply != nullptr
                       && library.getProperty != nullptr && library.getPropertyReply != nullptr
                       && library.getPropertyValue != nullptr && library.getPropertyValueLength != nullptr
                       && library.sendEventChecked != nullptr && library.changePropertyChecked != nullptr
                       && library.getSetup != nullptr;

    return complete ? &library : nullptr;
}

} // namespace qw

#endif
