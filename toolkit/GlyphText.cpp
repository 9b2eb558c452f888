#include "GlyphText.h"

namespace qw
{

namespace
{
    // The order of a sheet whose documents give none: digits, point, signs
    // and a space.
    const char* const fallbackGlyphOrder = "0123456789.-+ ";

    float drawWithFont (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (plainFont (area.getHeight()));
        g.drawText (text, area, justification, false);
        return area.getWidth();
    }
}

float drawGlyphText (juce::Graphics& g, const ArtKit& kit, const juce::String& text,
                     juce::Rectangle<float> area, juce::Justification justification,
                     float displayScale, juce::Colour colour)
{
    if (kit.glyphs == nullptr || kit.glyphs->maxScale <= 0 || text.isEmpty())
        return drawWithFont (g, text, area, justification, colour);

    // Looked up once per call, not per character.
    const auto order = kit.documents.getGlyphOrder (fallbackGlyphOrder);
    const auto& sheet = kit.glyphs->getImageForScale (displayScale);

    if (! sheet.isValid() || order.isEmpty())
        return drawWithFont (g, text, area, justification, colour);

    // Measured on the sheet chosen for this scale; pixels left over at the
    // right end of the sheet belong to no cell.
    const int cellWidth = sheet.getWidth() / order.length();
    const int cellHeight = sheet.getHeight();

    if (cellWidth <= 0 || cellHeight <= 0)
        return drawWithFont (g, text, area, justification, colour);

    const float advance = area.getHeight() / (float) cellHeight * (float) cellWidth;
    const float total = (float) text.length() * advance;

    float x = area.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getX() + (area.getWidth() - total) * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getX() + area.getWidth() - total;

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        auto index = order.indexOfChar (c);

        if (index < 0)
            index = order.indexOfChar (juce::CharacterFunctions::toUpperCase (c));

        if (index >= 0)
        {
            // A view onto the decoded sheet, not a copy.
            const auto cell = sheet.getClippedImage ({ index * cellWidth, 0, cellWidth, cellHeight });
            g.drawImage (cell, { x, area.getY(), advance, area.getHeight() },
                         juce::RectanglePlacement::stretchToFit, false);
        }

        // A character without a cell still takes its place in the row.
        x += advance;
    }

    return total;
}

juce::Font plainFont (float height)
{
    return juce::Font (height);
}

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

} // namespace qw
