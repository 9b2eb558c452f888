#include "ViewabilityWatch.h"

#if defined(__linux__)
 // The framework's own X connection is declared with the X headers only.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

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

std::string ViewabilityWatch::frameworkDisplayName()
{
   #if defined(__linux__)
    // The name the framework's connection was opened with, as Xlib keeps it
    // (DisplayString reads it from the Display; nothing is sent). Never
    // makes the framework connect.
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
            if (const char* name = DisplayString (display))
                return name;
   #endif

    return {};
}

} // namespace qw
