#pragma once

#include "ArtKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** A small read-out: one line of text in a frame. The frame is the kit's
    "bezel" image, else a dark rounded box when the kit has no panel art,
    else nothing; the text comes from the glyph sheet or the plain font.

    It handles no input and tells nobody about anything except assistive
    technology: its description is the title, ": " and the text, and a change
    sends a value-changed event. Message thread only; the owner keeps the
    kit alive while the window may paint.
*/
class ValueWindow : public juce::Component
{
public:
    explicit ValueWindow (const juce::String& title);
    ~ValueWindow() override;

    /** Shows text; assistive technology hears accessibleText instead when it
        is not empty. Does nothing when neither the text nor the description
        would change. */
    void setText (const juce::String& newText, const juce::String& accessibleText = {});

    /** Font-path text in the dimmer palette colour. */
    void setDimmed (bool shouldBeDimmed);

    /** The art to draw with, not owned; may be null. */
    void setKit (const ArtKit* newKit);

    const juce::String& getText() const noexcept   { return text; }
    bool isDimmed() const noexcept                 { return dimmed; }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const ArtKit* kit = nullptr;
    juce::String text;
    float textHeightRatio = 0.62f;  // the text row's share of the window's height
    bool dimmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueWindow)
};

} // namespace qw
