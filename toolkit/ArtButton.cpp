/*
 * Paints a text button from the kit's "button" strip, choosing the off, on or hover frame from the
 * toggle and mouse state, then captions it with one frame of the "words" strip or with its text in
 * glyph lettering. Without a kit or usable button art it hands painting back to the framework's
 * text button. setWord and setKit only store their values and repaint.
 */
#include "ArtButton.h"
#include "GlyphText.h"
#include "Palette.h"

namespace qw
{

ArtButton::ArtButton (const juce::String& title)
    : juce::TextButton (title)
{
    setTitle (title);
    setDescription (title);
}

ArtButton::~ArtButton() = default;

void ArtButton::setWord (int index, int count)
{
    wordIndex = index;
    wordCount = count;
    repaint();
}

void ArtButton::setKit (const ArtKit* newKit)
{
    kit = newKit;
    repaint();
}

void ArtButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A maxScale of 0 means the button image holds no bytes at any scale.
    if (kit == nullptr || kit->button == nullptr || kit->button->maxScale == 0)
    {
        juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto area = getLocalBounds().toFloat();
    const float displayScale = kit->getDisplayScale (g);
    const bool on = getToggleState();

    // Pressing wins over hovering; a hover frame exists only in strips of
    // three frames or more.
    const int numFrames = kit->documents.getFrames ("button", 2);
    // The frame count falls back to 2 when no document gives "frames.button".
    int frame = (shouldDrawButtonAsDown || on) ? 1 : 0;

    // With two frames, hovering keeps frame 0. The jmin below also pulls frame 1 back to 0 when a
    // document says the strip has one frame.
    if (numFrames > 2 && shouldDrawButtonAsHighlighted && frame == 0)
        frame = 2;

    // The caption goes on even when the strip cannot be drawn at this size.
    kit->button->drawFrame (g, area, displayScale, juce::jmin (frame, numFrames - 1), numFrames);

    if (wordIndex >= 0 && wordCount > 0)
    {
        // Without a "words" image the glyph caption below is drawn instead.
        if (auto* words = kit->findImage ("words"))
        {
            words->drawFrame (g, area, displayScale, wordIndex, wordCount);
            return;
        }
    }

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The caption takes the middle 80% of the width and 40% of the height, so a 100 x 50 button
    // gets (10, 15, 80, 20).
    const juce::Rectangle<float> caption (x + 0.1f * w, y + 0.3f * h,
                                          juce::jmax (0.8f * w, 0.0f), juce::jmax (0.4f * h, 0.0f));

    drawGlyphText (g, *kit, getButtonText(), caption, juce::Justification::centred, displayScale,
                   on ? Palette::background : Palette::text);
}

} // namespace qw
