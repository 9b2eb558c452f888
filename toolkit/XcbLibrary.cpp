#include "XcbLibrary.h"

#if defined(__linux__)

 #include <dlfcn.h>

 #include <type_traits>

namespace qw
{

const XcbLibrary* XcbLibrary::get()
{
    // A function-local static: made once, thread-safe, and never unloaded,
    // since replies and errors may outlive any one caller.
    static const XcbLibrary library = []
    {
        XcbLibrary x;

        const auto find = [] (void* handle, auto& fn, const char* name)
        {
            fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (handle, name));
        };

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
        }

        if (void* xlibXcb = dlopen ("libX11-xcb.so.1", RTLD_LAZY | RTLD_LOCAL))
            find (xlibXcb, x.getXCBConnection, "XGetXCBConnection");

        return x;
    }();

    const bool complete = library.connect != nullptr && library.disconnect != nullptr
                       && library.connectionHasError != nullptr && library.flush != nullptr
                       && library.pollForEvent != nullptr && library.requestCheck != nullptr
                       && library.changeWindowAttributes != nullptr && library.queryTree != nullptr
                       && library.queryTreeReply != nullptr && library.getWindowAttributes != nullptr
                       && library.getWindowAttributesReply != nullptr && library.getInputFocus != nullptr
                       && library.getInputFocusReply != nullptr && library.setInputFocusChecked != nullptr;

    return complete ? &library : nullptr;
}

} // namespace qw

#endif
