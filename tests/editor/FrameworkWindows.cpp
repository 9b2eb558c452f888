// Runs each query on the framework's own X11 connection, through its XWindowSystem, its symbol
// table and its property reader, so tests can set the answer beside Xlib's on a connection of
// their own. The define must come before the include, which then brings in the X headers these
// calls use. The tree, attribute and root calls each hold the framework's display lock for the
// whole call.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "FrameworkWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editortest
{
    namespace
    {
        ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }
    }

    bool FrameworkWindows::isParentWindowOf (unsigned long window, unsigned long possibleChild)
    {
        return juce::XWindowSystem::getInstance()->isParentWindowOf ((::Window) window, (::Window) possibleChild);
    }

    x11test::PropertyRead FrameworkWindows::readProperty (unsigned long window, unsigned long property, long offset,
                                                          long length, unsigned long type)
    {
        // A type of 0 becomes AnyPropertyType; the false asks the read not to delete the property.
        const juce::XWindowSystemUtilities::GetXProperty prop (display(), (::Window) window, (Atom) property, offset,
                                                               length, false, type != 0 ? (Atom) type : AnyPropertyType);
        x11test::PropertyRead read;
        read.succeeded = prop.success;
        read.type = prop.actualType;
        read.format = prop.actualFormat;
        read.items = prop.numItems;
        read.bytesAfter = prop.bytesLeft;
        read.hasData = prop.data != nullptr;
        // The item count and format decide how many bytes are copied; prop's fields are read while
        // it is still in scope.
        read.data = x11test::PropertyRead::copyOf (prop.data, prop.actualFormat, prop.numItems);
        return read;
    }

    unsigned long FrameworkWindows::parentOf (unsigned long window)
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        ::Window rootWindow = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        // A failed query gives 0, which the tests treat as no parent.
        if (juce::X11Symbols::getInstance()->xQueryTree (display(), (::Window) window, &rootWindow, &parent, &children, &count) == 0)
            return 0;

        // Only the parent is wanted, so the child list Xlib allocated is freed at once.
        if (children != nullptr)
            juce::X11Symbols::getInstance()->xFree (children);

        return parent;
    }

    bool FrameworkWindows::isViewable (unsigned long window)
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XWindowAttributes attributes {};

        // A window whose attributes cannot be read counts as not viewable.
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display(), (::Window) window, &attributes) != 0
            && attributes.map_state == IsViewable;
    }

    unsigned long FrameworkWindows::root()
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        return juce::X11Symbols::getInstance()->xRootWindow (display(), juce::X11Symbols::getInstance()->xDefaultScreen (display()));
    }
}
