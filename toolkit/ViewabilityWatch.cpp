#include "ViewabilityWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

bool ViewabilityWatch::isViewable (const juce::Component& component)
{
    // Without a window of its own or above it, a repaint reaches no screen.
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return true;

    return isWindowViewable ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
}

} // namespace qw
