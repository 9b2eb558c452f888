#pragma once

namespace juce
{
    class Component;
}

namespace qw
{

/** Where the X input focus was before a panel of the editor took it, so that
    closing the panel can hand the keys back to the host.

    A plug-in's window sits inside its host's window, and the host keeps the
    X input focus on a window of its own, where its shortcuts work. A part of
    the editor that the user opens to use with the keys (the about panel)
    takes the focus into the plug-in's window; when it closes, nothing of the
    editor wants keys any more, and the focus goes back where it was.

    The requests go out on the framework's own X connection as checked XCB
    requests, so a noted window that is gone by the time the focus goes back
    answers with an error that ends here and never reaches the process's
    Xlib error handler (in a plug-in, the host's). Without libX11-xcb nothing
    is noted and nothing given back. Elsewhere than X11 both do nothing.

    Message thread only.
*/
class HostFocus
{
public:
    /** Notes the window that holds the X input focus now, unless it is the
        component's own window or one inside it (then an earlier note
        stays). Nothing while the component has no window. */
    void remember (const juce::Component& component);

    /** When the component's window, or one inside it, holds the X input
        focus, hands it to the noted window. Forgets the note either way. */
    void giveBack (const juce::Component& component);

    /** The noted window, 0 for none. */
    unsigned long noted() const { return window; }

private:
    unsigned long window = 0;
};

} // namespace qw
