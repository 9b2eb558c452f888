#pragma once

#include <juce_graphics/juce_graphics.h>

// The framework's software renderer keeps its current state (clip, transform,
// fill, resampling quality, target image) in a protected stack. The face's
// shortcuts work on that state directly, so that each pixel they draw comes
// out as the framework would draw it. Message thread only, like painting.
namespace softwarerenderer
{
    using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using EdgeTableRegion = juce::RenderingHelpers::ClipRegions<SavedState>::EdgeTableRegion;

    /** The current state of g's renderer, or null when g draws with
        another. */
    inline SavedState* stateOf (juce::Graphics& g)
    {
        struct Access : public juce::LowLevelGraphicsSoftwareRenderer
        {
            static SavedState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
            {
                return *(renderer.*(&Access::stack));
            }
        };

        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        return renderer != nullptr ? &Access::of (*renderer) : nullptr;
    }
}
