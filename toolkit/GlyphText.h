#pragma once

#include "ArtKit.h"

#include <juce_graphics/juce_graphics.h>

namespace qw
{

/** Draws text from the kit's glyph sheet: one horizontal row of equal cells,
    one per character of the documents' "glyphs.order". Each glyph is as tall
    as the area and keeps its cell's aspect ratio; only the horizontal flags of
    the justification place the row, and nothing is clipped. A character that
    has no cell, in its own case or upper-cased, leaves a blank cell.

    The sheet's own pixels are drawn: colour is used only by the plain-font
    path, taken when the kit has no usable sheet or the text is empty. That
    path leaves the colour and font set on g.

    Returns the width the row takes (glyph path) or the area's width (font
    path). A caller without art passes a default kit.
*/
float drawGlyphText (juce::Graphics& g, const ArtKit& kit, const juce::String& text,
                     juce::Rectangle<float> area, juce::Justification justification,
                     float displayScale, juce::Colour colour);

/** The toolkit's plain font: the default sans-serif at this height in
    logical pixels (not points). */
juce::Font plainFont (float height);

/** The same typeface and height in the "Bold" style. */
juce::Font boldFont (float height);

} // namespace qw
