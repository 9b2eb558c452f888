#pragma once

#include <memory>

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

    On X11 the watch keeps its own connection to the X server and listens
    there for the window and every window above it being mapped, unmapped,
    reparented or destroyed; a question costs a look at that connection's
    queue and, only after such an event, one round trip. Elsewhere the
    window system itself stops painting hidden windows, and the answer is
    always yes.

    Message thread only.
*/
class ViewabilityWatch
{
public:
    ViewabilityWatch();
    ~ViewabilityWatch();

    ViewabilityWatch (const ViewabilityWatch&) = delete;
    ViewabilityWatch& operator= (const ViewabilityWatch&) = delete;

    /** False only when the component's window is known not to be viewable:
        it or a window above it unmapped, which is also how a minimised
        window is hidden. True when the component has no window, and
        whenever the answer cannot be had. */
    bool isViewable (const juce::Component&);

private:
    /** The same for a native window (an X11 Window id). */
    bool isWindowViewable (unsigned long window);

    struct X11Connection;
    std::unique_ptr<X11Connection> x11;
};

} // namespace qw
