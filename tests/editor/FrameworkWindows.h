#pragma once

// The framework's X11 window system, for the tests that watch it deal with
// other clients' windows. Its header brings in Xlib's macros, so it is
// reached through here and never meets GoogleTest.
namespace editortest
{
    struct FrameworkWindows
    {
        // The framework's own answer: is window an ancestor of possibleChild
        // (or the same window)? It walks up the tree from possibleChild.
        static bool isParentWindowOf (unsigned long window, unsigned long possibleChild);
    };
}
