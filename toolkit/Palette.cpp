/*
 * Defines the nine palette colours as ARGB constants. They are namespace-scope statics, so another
 * file's static initialiser that reads them depends on initialisation order.
 */
#include "Palette.h"

namespace qw
{

const juce::Colour Palette::background  { 0xff1f1d1bu };
const juce::Colour Palette::surface     { 0xff2a2724u };
const juce::Colour Palette::outline     { 0xff4a453fu };
const juce::Colour Palette::text        { 0xfff2e9dcu };
const juce::Colour Palette::textDim     { 0xff9a918au };
const juce::Colour Palette::accent      { 0xffff7a3du };
const juce::Colour Palette::accentDark  { 0xff8a4a2au };
const juce::Colour Palette::statusGreen { 0xff7ed07eu };
const juce::Colour Palette::statusAmber { 0xffffc857u };

} // namespace qw
