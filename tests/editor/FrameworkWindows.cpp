#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "FrameworkWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editortest
{
    bool FrameworkWindows::isParentWindowOf (unsigned long window, unsigned long possibleChild)
    {
        return juce::XWindowSystem::getInstance()->isParentWindowOf ((::Window) window, (::Window) possibleChild);
    }
}
