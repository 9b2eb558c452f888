#pragma once

// A host-side X11 window to embed the plug-in's editor in. Kept apart from
// the tests so Xlib's macros never meet JUCE or GoogleTest.
namespace claptest
{
    class X11Parent
    {
    public:
        X11Parent (int width, int height); // fails quietly: check isOpen()
        ~X11Parent();

        bool isOpen() const { return display != nullptr; }
        unsigned long window() const { return handle; }

        // Child windows the plug-in put into ours, and whether any is mapped.
        int childCount() const;
        bool anyChildMapped() const;
        bool childSize (int& width, int& height) const; // of the first child

    private:
        void* display = nullptr;
        unsigned long handle = 0;
    };
}
