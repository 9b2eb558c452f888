/*
 * Acts as the drag source of another application on a separate X connection. It makes a throwaway
 * window, puts the offered types on it, sends XdndEnter and XdndPosition to the target, and then
 * destroys the window. The connection is opened and closed inside the one call, so nothing is kept
 * between calls.
 */
#include "X11DragSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11test
{
    namespace
    {
        // Builds a 32-bit ClientMessage. With no propagation and an empty event mask, the X
        // protocol delivers it to the client that created the target window.
        void sendDragMessage (Display* d, Window target, Atom type, const long (&data)[5])
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.display = d;
            event.xclient.window = target;
            event.xclient.message_type = type;
            event.xclient.format = 32;

            for (int i = 0; i < 5; ++i)
                event.xclient.data.l[i] = data[i];

            XSendEvent (d, target, False, NoEventMask, &event);
        }
    }

    bool dragFromAWindowThatGoes (unsigned long target, int x, int y)
    {
        // A null name makes Xlib use the DISPLAY environment variable, so the target must be on
        // that display.
        auto* d = XOpenDisplay (nullptr);

        if (d == nullptr)
            return false;

        const auto intern = [d] (const char* name) { return XInternAtom (d, name, False); };
        const Window source = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 10, 10, 0, 0, 0);

        // Four types: more than the three an XdndEnter holds, so the list is
        // on the source's window (XdndTypeList) and bit 0 says so.
        const long types[] = { (long) intern ("text/uri-list"), (long) intern ("text/plain"),
                               (long) intern ("UTF8_STRING"), (long) intern ("STRING") };
        XChangeProperty (d, source, intern ("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (types), 4);

        // Xdnd version 3 (the framework's) in the top byte of the second item.
        constexpr long version = 3;
        // Bit 0 says more than three types are offered, so the target is expected to read
        // XdndTypeList. The last three items still carry the first three types.
        sendDragMessage (d, target, intern ("XdndEnter"), { (long) source, (version << 24) | 1, types[0], types[1], types[2] });
        // Root coordinates are packed as x in the high 16 bits and y in the low 16 bits: x=100 and
        // y=50 give 6553600 + 50 = 6553650.
        sendDragMessage (d, target, intern ("XdndPosition"),
                         { (long) source, 0, ((long) x << 16) | (long) y, CurrentTime, (long) intern ("XdndActionCopy") });

        XDestroyWindow (d, source);
        // Waits until the server has handled every request, the destroy included, before the call
        // returns.
        XSync (d, False);
        XCloseDisplay (d);
        return true;
    }
}
