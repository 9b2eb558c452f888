#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** A press under way (a knob being dragged) in a window that becomes
    hidden. The X server ends the pointer grab that sent the window the
    press's motion and release, so the release reaches the window only if
    it is made over it once it can be seen again; made anywhere else, the
    framework never hears it and thinks the button down until the next
    press in the window: the drag, and the gesture it began at the host,
    would go on that long.

    windowHidden notes such a press; check, while it is noted and the
    framework still has the button down, asks the X server whether it is
    (one round trip), and once it is up tells the framework the release,
    where the pointer last was in the window, so that the drag ends as a
    release ends it. A press that ends on its own is forgotten. Costs
    nothing while no press is noted. Message thread only. */
class StrandedPress
{
public:
    /** The window (a top-level component with a peer) was found hidden:
        notes a press under way in it. */
    void windowHidden (juce::Component& window);

    /** Ends a noted press whose button is up. */
    void check (juce::Component& window);

    bool isNoted() const { return noted; }

private:
    bool noted = false;
};

} // namespace qw
