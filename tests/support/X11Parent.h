#pragma once

// A host-side X11 window to embed the plug-in's editor in, as a host does.
// Kept apart from the tests so Xlib's macros never meet JUCE or GoogleTest.
// It leaves Xlib's error handlers alone: a test that shows a window installs
// an XErrorCount (X11ErrorCount.h) as a host installs its own.
namespace x11test
{
    class X11Parent
    {
    public:
        // A mapped window at the top left of the screen, or of the window
        // inside (a host's own window holding ours), on $DISPLAY or the
        // display named. Fails quietly: check isOpen().
        X11Parent (int width, int height, unsigned long inside = 0, const char* displayName = nullptr);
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
        // keeps: every window inside it stops or starts being viewable. This
        // and reparent return once other clients have had a moment to
        // receive the events it causes.
        void unmap();
        void map();

        // Places this window at the given place in its parent, so that two
        // windows side by side both show all of what they hold.
        void moveTo (int x, int y);

        // Moves this window into another one (the root window for 0), at its
        // top left, as a reparenting window manager moves a client window
        // into its frame and back out of it; a mapped window stays mapped.
        void reparent (unsigned long newParent);

        // Sends the window (one of the plug-in's) an XEmbed message, as the
        // embedder does: XEMBED_FOCUS_IN is 4, XEMBED_FOCUS_OUT 5.
        void sendXEmbedMessage (unsigned long toWindow, long message);

        // Moves this window one pixel right and back, `times` times each
        // way, as a user drags a host's window about, then waits for the
        // server: every move is a ConfigureNotify to whoever listens.
        void moveBackAndForth (int times);

        // The events every client together has asked of this window (the
        // server's all-event-masks, an Xlib event mask), or -1 when the
        // window is gone. This side asks for none.
        long eventMasksOfAllClients() const;

        // Closes this side's connection and leaves the window to the server
        // (where it stays until the server ends): for a test that takes the
        // server away afterwards, since a connection to a server that is gone
        // can't even be closed without an I/O error.
        void disconnectLeavingTheWindow();

    private:
        void* display = nullptr;
        unsigned long handle = 0;
    };
}
