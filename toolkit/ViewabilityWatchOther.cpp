// ViewabilityWatch where there is no X11: the window system itself stops
// painting hidden windows, so every window counts as viewable.
#include "ViewabilityWatch.h"

#if ! defined(__linux__)

namespace qw
{

struct ViewabilityWatch::Connection
{
};

ViewabilityWatch::ViewabilityWatch() : fromFramework (true) {}
ViewabilityWatch::ViewabilityWatch (std::string name) : displayName (std::move (name)) {}
ViewabilityWatch::~ViewabilityWatch() = default;

void ViewabilityWatch::setTestSeams (TestSeams testSeams)
{
    seams = std::move (testSeams);
}

void ViewabilityWatch::readPending() {}

bool ViewabilityWatch::isWindowViewable (unsigned long)
{
    return true;
}

} // namespace qw

#endif
