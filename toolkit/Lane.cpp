/*
 * Implements the value bar. setValue and setMarker pass numbers through toUnitRange before storing
 * them, and every setter repaints only on a change. paint draws the frame (bezel art, nothing
 * under panel art, or a vector box), then the bar inside an inset of the height, then each active
 * marker as a full-height line.
 */
#include "Lane.h"
#include "Palette.h"

#include <cmath>

namespace qw
{

namespace
{
    // NaN or an infinity would otherwise be stored and reach the bar's
    // geometry; such a value counts as 0.
    float toUnitRange (float v)
    {
        return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
    }
}

Lane::Lane (const juce::String& title)
    : barColour (Palette::accent)
{
    setTitle (title);
    setInterceptsMouseClicks (true, false);

    // Shown, not used with the keys: a click gives the focus to nothing.
    setMouseClickGrabsKeyboardFocus (false);
}

Lane::~Lane() = default;

void Lane::setValue (float newValue, const juce::String& text)
{
    const float clamped = toUnitRange (newValue);

    // The comparison is against the stored value, which a skipped call leaves unchanged: from 0.5,
    // calls with 0.501 and then 0.5015 are both skipped, and 0.503 is the first to land.
    if (std::abs (clamped - value) < 0.002f && text.isEmpty())
        return;

    value = clamped;

    // An empty text keeps the previous spoken description while the value changes.
    if (text.isNotEmpty())
        setDescription (getTitle() + ": " + text);

    repaint();
}

void Lane::setMarker (int index, float position, juce::Colour colour, const juce::String& text)
{
    // An out-of-range index changes and repaints nothing.
    if (index < 0 || index >= numMarkers)
        return;

    auto& marker = markers[(size_t) index];
    marker.position = toUnitRange (position);
    marker.colour = colour;
    marker.text = text;
    marker.active = true;
    repaint();
}

void Lane::clearMarkers()
{
    for (auto& marker : markers)
        marker = Marker();

    repaint();
}

void Lane::setKit (const ArtKit* newKit)
{
    if (newKit != kit)
    {
        kit = newKit;
        repaint();
    }
}

void Lane::setBipolar (bool shouldBeBipolar)
{
    if (shouldBeBipolar != bipolar)
    {
        bipolar = shouldBeBipolar;
        repaint();
    }
}

void Lane::setBarColour (juce::Colour newColour)
{
    if (newColour != barColour)
    {
        barColour = newColour;
        repaint();
    }
}

void Lane::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const bool hasBezel = kit != nullptr && kit->bezel != nullptr && kit->bezel->maxScale > 0;
    const juce::Image* bezel = nullptr;

    // The bezel is used only when the area is non-empty and the image for the current display
    // scale is valid; otherwise the panel test below decides.
    if (hasBezel && w > 0.0f && h > 0.0f)
        if (const auto& image = kit->bezel->getImageForScale (kit->getDisplayScale (g)); image.isValid())
            bezel = &image;

    if (bezel != nullptr)
    {
        g.drawImage (*bezel, area, juce::RectanglePlacement::stretchToFit);
    }
    else if (kit == nullptr || kit->panel == nullptr || kit->panel->maxScale == 0)
    {
        // With panel art but no bezel the panel carries the frame.
        g.setColour (Palette::background.darker (0.4f));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) },
                                3.0f, 1.0f);
    }

    // The inset is a fraction of the height on all four sides.
    const float inset = 0.22f * h;
    // With w 100 and h 20, the inset is 4.4, so the bar area is 91.2 by 11.2 starting at (4.4,
    // 4.4).
    const float barX = x + inset, barY = y + inset;
    const float barW = juce::jmax (w - 0.44f * h, 0.0f);
    const float barH = juce::jmax (h - 0.44f * h, 0.0f);

    // A lane narrower than 0.44 of its height has no bar area; it returns before drawing the bar
    // or any marker.
    if (barW <= 0.0f || barH <= 0.0f)
        return;

    juce::Rectangle<float> bar;

    if (bipolar)
    {
        const float centre = barX + barW * 0.5f;
        // Value 0.25 with barW 100 gives offset -25: the bar runs from 25 left of the centre to
        // the centre. Value 0.5 gives a zero-width bar.
        const float offset = (value - 0.5f) * barW;
        bar = { juce::jmin (centre + offset, centre), barY, std::abs (offset), barH };
    }
    else
    {
        // Value 0 gives a zero-width bar, and 1 fills the whole inset width.
        bar = { barX, barY, juce::jmax (value * barW, 0.0f), barH };
    }

    g.setColour (barColour);
    g.fillRect (bar);

    for (const auto& marker : markers)
    {
        if (! marker.active)
            continue;

        g.setColour (marker.colour);
        // Each marker is 2 px wide, centred on its position along the bar, and spans the full lane
        // height, frame included.
        g.fillRect (juce::Rectangle<float> (barX + marker.position * barW - 1.0f, y, 2.0f, h));
    }
}

std::unique_ptr<juce::AccessibilityHandler> Lane::createAccessibilityHandler()
{
    // A static-text role: screen readers read the title and description that setValue sets.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

} // namespace qw
