// HostFocus where there is no X11: the window system gives the keys back to
// the host's window itself when the plug-in's window stops wanting them.
#include "HostFocus.h"

#if ! defined(__linux__)

namespace qw
{

std::function<void()> HostFocus::afterTheLook;

void HostFocus::noteInputTimes (const juce::Component&) {}

void HostFocus::giveBack (const juce::Component&, Press) {}

} // namespace qw

#endif
