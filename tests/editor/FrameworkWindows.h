#pragma once

// The framework's X11 window system, for the tests that watch it deal with
// other clients' windows. Its header brings in Xlib's macros, so it is
// reached through here and never meets GoogleTest.
#include <X11PropertyWindow.h>

namespace editortest
{
    struct FrameworkWindows
    {
        // The framework's own answer: is window an ancestor of possibleChild
        // (or the same window)? It walks up the tree from possibleChild.
        static bool isParentWindowOf (unsigned long window, unsigned long possibleChild);

        // The framework's own read of a window's property (its GetXProperty),
        // on its connection: offset and length in 32-bit units, type 0 for
        // any.
        static x11test::PropertyRead readProperty (unsigned long window, unsigned long property, long offset,
                                                   long length, unsigned long type);

        // About one of the framework's own windows, asked on its connection:
        // the window it is in, and whether it is viewable (mapped, and every
        // window above it too).
        static unsigned long parentOf (unsigned long window);
        static bool isViewable (unsigned long window);

        // The root window of the framework's screen.
        static unsigned long root();
    };
}
