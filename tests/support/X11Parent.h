#pragma once

// A host-side X11 window to embed the plug-in's editor in, as a host does.
// Kept apart from the tests so Xlib's macros never meet JUCE or GoogleTest.
namespace claptest
{
    class X11Parent
    {
    public:
        // A mapped window at the top left of the screen, or of the window
        // inside (a host's own window holding ours). Fails quietly: check
        // isOpen().
        X11Parent (int width, int height, unsigned long inside = 0);
        ~X11Parent();

        X11Parent (const X11Parent&) = delete;
        X11Parent& operator= (const X11Parent&) = delete;

        bool isOpen() const { return display != nullptr; }
        unsigned long window() const { return handle; }

        // Child windows the plug-in put into ours, and whether any is mapped.
        int childCount() const;
        bool anyChildMapped() const;
        bool childSize (int& width, int& height) const; // of the first child

        // Hides or shows this window as a host hides a plug-in window it
        // keeps: every window inside it stops or starts being viewable.
        void unmap();
        void map();

    private:
        void* display = nullptr;
        unsigned long handle = 0;
    };
}
