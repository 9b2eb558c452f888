#pragma once

#include <juce_core/juce_core.h>

namespace qw
{

/** Where an editor's art comes from: a compiled-in resource table.

    The names and the bytes behind them are constant data that live for the
    whole process, so anything may keep pointers into them. The address of the
    name list also identifies the table: the shared store cache keys its stores
    by it.

    A source whose names are null, whose count is below 1 or whose lookup is
    null is empty: an editor without art, which draws its vector fallbacks.
*/
struct ArtSource
{
    const char* const* resourceNames = nullptr;
    int numResources = 0;
    const char* (*getResource) (const char* name, int& size) = nullptr;
};

/** Splits a resource name such as "cone2x_png" into its base name ("cone"),
    its scale (2, or 1 when the name carries none) and its extension after the
    last underscore, lower-cased ("png").

    Returns false without touching the outputs when the name has no
    underscore or begins with its only underscore. Returns false with all
    three outputs written when the base name comes out empty ("_2x_png").
    Only "1x", "2x" and "3x" with a lower-case x mark a scale, and a bare
    two-character base such as "2x" is never stripped.
*/
bool parseResourceName (const juce::String& resourceName,
                        juce::String& baseName,
                        int& scale,
                        juce::String& extension);

} // namespace qw
