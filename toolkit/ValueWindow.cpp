/*
 * A one-line read-out component that draws its text over the kit's bezel image, over a drawn
 * rounded box, or over nothing, through drawGlyphText. setText keeps the accessible description in
 * step with the text and tells assistive technology of each change. setDimmed and setKit only
 * store their value and repaint. paint reads the kit, the text and the dimmed flag afresh each
 * time, so the setters may be called in any order.
 */
#include "ValueWindow.h"
#include "GlyphText.h"
#include "Palette.h"

namespace qw
{

ValueWindow::ValueWindow (const juce::String& title)
{
    setTitle (title);
    // The component takes clicks for itself but lets none reach children.
    setInterceptsMouseClicks (true, false);

    // Shown, not used with the keys: a click gives the focus to nothing.
    setMouseClickGrabsKeyboardFocus (false);
}

ValueWindow::~ValueWindow() = default;

void ValueWindow::setText (const juce::String& newText, const juce::String& accessibleText)
{
    // Built from the current title, so the same text after a new title still
    // brings the description up to date.
    const auto description = getTitle() + ": " + (accessibleText.isNotEmpty() ? accessibleText : newText);

    // Nothing is stored, announced or repainted when neither the text nor the description would
    // change.
    if (newText == text && description == getDescription())
        return;

    text = newText;
    setDescription (description);

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    repaint();
}

void ValueWindow::setDimmed (bool shouldBeDimmed)
{
    if (dimmed == shouldBeDimmed)
        return;

    dimmed = shouldBeDimmed;
    repaint();
}

void ValueWindow::setKit (const ArtKit* newKit)
{
    kit = newKit;
    repaint();
}

void ValueWindow::paint (juce::Graphics& g)
{
    // Without a kit the scale is 1.
    const float displayScale = kit != nullptr ? kit->getDisplayScale (g) : 1.0f;
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();

    bool framed = false;

    // A window of zero width or height skips the bezel, so the image is never stretched into an
    // empty rectangle.
    if (kit != nullptr && kit->bezel != nullptr && w > 0.0f && h > 0.0f)
    {
        const auto& bezel = kit->bezel->getImageForScale (displayScale);

        if (bezel.isValid())
        {
            // stretchToFit fills the whole bounds and ignores the image's aspect ratio.
            g.drawImage (bezel, bounds, juce::RectanglePlacement::stretchToFit, false);
            framed = true;
        }
    }

    // Panel art without a bezel means the panel carries the window's frame.
    const bool hasPanelArt = kit != nullptr && kit->panel != nullptr && kit->panel->maxScale > 0;

    // The drawn box appears only when neither a bezel drew nor panel art exists.
    if (! framed && ! hasPanelArt)
    {
        g.setColour (Palette::background.darker (0.4f));
        g.fillRoundedRectangle (bounds, 4.0f);
        g.setColour (Palette::outline);
        // The half-pixel inset keeps the 1-pixel outline inside the bounds. The sizes are clamped
        // at 0 for a window under a pixel across.
        g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                  juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) },
                                4.0f, 1.0f);
    }

    if (text.isEmpty())
        return;

    const float r = textHeightRatio;
    // The text row is inset 6% of the width on each side and centred vertically at textHeightRatio
    // of the height. Example: for w = 100, h = 20 and r = 0.62, the row is at x 6, width 88, y
    // 3.8, height 12.4.
    const juce::Rectangle<float> textArea (bounds.getX() + 0.06f * w,
                                           bounds.getY() + (1.0f - r) * h * 0.5f,
                                           juce::jmax (0.0f, w - 0.12f * w),
                                           juce::jmax (0.0f, h - (1.0f - r) * h));

    // drawGlyphText takes a kit by reference, so a default-constructed ArtKit is passed while none
    // is set.
    static const ArtKit noArt;
    drawGlyphText (g, kit != nullptr ? *kit : noArt, text, textArea, juce::Justification::centred,
                   displayScale, dimmed ? Palette::textDim : Palette::text);
}

// Static text with no actions, so assistive technology reads it but cannot press or edit it.
std::unique_ptr<juce::AccessibilityHandler> ValueWindow::createAccessibilityHandler()
{
    // Title and description come from the component.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText,
                                                         juce::AccessibilityActions {});
}

} // namespace qw
