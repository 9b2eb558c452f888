#pragma once

// A window of another client's with properties on it, read back through
// Xlib's own XGetWindowProperty, for tests that hold the framework's property
// reads against Xlib's. Kept apart from the tests so Xlib's macros never meet
// JUCE or GoogleTest.
#include <string>
#include <vector>

namespace x11test
{
    // One property read as XGetWindowProperty answers it.
    struct PropertyRead
    {
        bool succeeded = false; // Success, and data given
        unsigned long type = 0;
        int format = 0;
        unsigned long items = 0, bytesAfter = 0;
        bool hasData = false;

        // The data block as Xlib lays it out (format 16 as shorts, format 32
        // as longs) with the zero byte Xlib puts after it.
        std::vector<unsigned char> data;

        // The bytes of a block of that layout: the items, then the zero.
        static std::vector<unsigned char> copyOf (const unsigned char* block, int format, unsigned long items);
    };

    class PropertyWindow
    {
    public:
        // An unmapped window on a connection of its own to $DISPLAY. Fails
        // quietly: check isOpen().
        PropertyWindow();
        ~PropertyWindow();

        PropertyWindow (const PropertyWindow&) = delete;
        PropertyWindow& operator= (const PropertyWindow&) = delete;

        bool isOpen() const { return display != nullptr; }
        unsigned long window() const { return handle; }

        // The atom of that name on the server (made if need be).
        unsigned long atom (const std::string& name);

        // Replaces a property: items of format 8, 16 or 32, given as longs
        // as Xlib takes format 32.
        void set (const std::string& property, const std::string& type, int format, const std::vector<long>& items);

        // Xlib's own read of a property of the window, with the given
        // offset and length (in 32-bit units) and type (0 for any). Outputs
        // start as a read of nothing: Xlib leaves them alone on an error.
        PropertyRead read (unsigned long property, long offset, long length, unsigned long type);

        // Destroys the window and waits until the server has done it.
        void destroy();

    private:
        void* display = nullptr;
        unsigned long handle = 0;
        bool destroyed = false;
    };
}
