#pragma once

#include <memory>
#include <string>

namespace juce
{
    class Component;
}

namespace qw
{

/** Tells whether a component's native window can be seen at all.

    A host may hide a plug-in window instead of closing its editor, or
    unmap the window it embeds the editor in. On X11 the framework takes no
    notice: the editor goes on painting into a window nobody can see. An
    animation asks this before each repaint and keeps the repaint for later
    while the answer is no.

    On X11 the watch keeps its own connection to the X server, through XCB,
    and listens there for the window and every window above it being mapped,
    unmapped, reparented or destroyed; a question costs a look at that
    connection's queue and, only after such an event, a round trip for each
    window up the chain and one more. Whatever the server answers (a window
    gone, the connection lost) stays with the watch and never reaches the
    process's Xlib error handlers, which are the host's. Elsewhere the window
    system itself stops painting hidden windows, and the answer is always
    yes.

    Message thread only.
*/
class ViewabilityWatch
{
public:
    /** Watches windows on the X display named as XOpenDisplay names it; by
        default the display the framework's windows are on ($DISPLAY, else
        ":0.0"). Connects on the first question. */
    explicit ViewabilityWatch (std::string displayName = {});
    ~ViewabilityWatch();

    ViewabilityWatch (const ViewabilityWatch&) = delete;
    ViewabilityWatch& operator= (const ViewabilityWatch&) = delete;

    /** False only when the component's window is known not to be viewable:
        it or a window above it unmapped, which is also how a minimised
        window is hidden. True when the component has no window, when the
        window is gone, and whenever the answer cannot be had: from the
        moment the connection to the X server is lost, always. */
    bool isViewable (const juce::Component&);

    /** The same for a native window (an X11 Window id) on the watch's
        display. */
    bool isWindowViewable (unsigned long window);

private:
    std::string displayName;

    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace qw
