/*
 * Looks up images through the kit's store and combines the context's pixel scale with the kit's
 * own scale.
 */
#include "ArtKit.h"
#include "ArtStore.h"

namespace qw
{

ArtImage* ArtKit::findImage (const juce::String& name) const
{
    return store != nullptr ? store->findImage (name) : nullptr;
}

float ArtKit::getDisplayScale (const juce::Graphics& g) const
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() * scale;
}

} // namespace qw
