/*
 * Opens its own Xlib connection, makes a small unmapped window on it, and lets a test write
 * properties there and read them back with XGetWindowProperty itself. set narrows the caller's
 * longs to the layout each format needs. read copies Xlib's block into a PropertyRead, then frees
 * it. Each call that changes or queries the server ends with XSync, so its effect has reached the
 * server before the method returns. destroy and the destructor share the destroyed flag, so the
 * window is destroyed at most once.
 */
#include "X11PropertyWindow.h"

#include <X11/Xlib.h>

namespace x11test
{
    std::vector<unsigned char> PropertyRead::copyOf (const unsigned char* block, int format, unsigned long items)
    {
        if (block == nullptr)
            return {};

        // Xlib hands format 16 back as shorts and format 32 as longs, so an item's size is that of
        // the C type, not format / 8. The extra byte takes in the trailing zero. Where long is 8
        // bytes, two format-32 items copy 17 bytes, and three format-8 items copy 4.
        const size_t unit = format == 32 ? sizeof (long) : format == 16 ? sizeof (short) : 1;
        return { block, block + items * unit + 1 };
    }

    PropertyWindow::PropertyWindow()
    {
        auto* d = XOpenDisplay (nullptr);

        if (d == nullptr)
            return;

        display = d;
        handle = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 10, 10, 0, 0, 0);
        XSync (d, False);
    }

    PropertyWindow::~PropertyWindow()
    {
        if (display == nullptr)
            return;

        auto* d = static_cast<Display*> (display);

        // The id of a window already destroyed no longer names anything on the server, so it is
        // not passed again.
        if (! destroyed)
            XDestroyWindow (d, handle);

        XCloseDisplay (d);
    }

    unsigned long PropertyWindow::atom (const std::string& name)
    {
        return XInternAtom (static_cast<Display*> (display), name.c_str(), False);
    }

    void PropertyWindow::set (const std::string& property, const std::string& type, int format, const std::vector<long>& items)
    {
        auto* d = static_cast<Display*> (display);
        // The narrowed copies live at function scope because data points into them until
        // XChangeProperty has run.
        std::vector<unsigned char> bytes;
        std::vector<short> shorts;
        const unsigned char* data = nullptr;

        if (format == 8)
        {
            for (const auto item : items)
                bytes.push_back ((unsigned char) item);
            data = bytes.data();
        }
        else if (format == 16)
        {
            for (const auto item : items)
                shorts.push_back ((short) item);
            data = reinterpret_cast<const unsigned char*> (shorts.data());
        }
        else
        {
            // Any format other than 8 or 16 passes the longs as they stand, the layout Xlib takes
            // for format 32.
            data = reinterpret_cast<const unsigned char*> (items.data());
        }

        // The count is in items, not bytes; Xlib works out the byte size from the format.
        XChangeProperty (d, handle, atom (property), atom (type), format, PropModeReplace, data, (int) items.size());
        XSync (d, False);
    }

    PropertyRead PropertyWindow::read (unsigned long property, long offset, long length, unsigned long type)
    {
        auto* d = static_cast<Display*> (display);
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long items = 0, bytesAfter = 0;
        unsigned char* data = nullptr;

        const auto result = XGetWindowProperty (d, handle, property, offset, length, False,
                                                type != 0 ? type : AnyPropertyType, &actualType, &actualFormat,
                                                &items, &bytesAfter, &data);
        XSync (d, False);

        PropertyRead read;
        read.succeeded = result == Success && data != nullptr;
        read.type = actualType;
        read.format = actualFormat;
        read.items = items;
        read.bytesAfter = bytesAfter;
        read.hasData = data != nullptr;
        // With no block from Xlib, copyOf gives an empty vector, so data stays empty exactly when
        // hasData is false.
        read.data = PropertyRead::copyOf (data, actualFormat, items);

        if (data != nullptr)
            XFree (data);

        return read;
    }

    void PropertyWindow::destroy()
    {
        if (display == nullptr || destroyed)
            return;

        auto* d = static_cast<Display*> (display);
        XDestroyWindow (d, handle);
        XSync (d, False);
        destroyed = true;
    }
}
