/*
 * The constructor turns off clicks (its own and its children's), accessibility and visibility, and
 * paint draws nothing.
 */
#include "DevReadout.h"

namespace qw
{

DevReadout::DevReadout()
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setVisible (false);
}

DevReadout::~DevReadout() = default;

void DevReadout::paint (juce::Graphics&)
{
}

} // namespace qw
