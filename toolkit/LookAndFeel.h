#pragma once

#include "ArtKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** The toolkit's look-and-feel, one per editor base, installed on the editor
    so that every child draws through it.

    It maps the framework's colour ids for sliders, labels, buttons, combo
    boxes and menus onto the palette (those ids serve only the framework's own
    drawing), draws text buttons, toggle buttons and rotary sliders from the
    editor's art when the kit has it, and falls back to palette-coloured
    vector shapes when it does not. Message thread only.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Label
    juce::Font getLabelFont (juce::Label&) override;

    // Slider
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** The owning editor base's kit, not owned and only read; null draws
        every control as if the kit had none of its images. Read at every
        paint, so a new kit scale shows at the next paint. */
    const ArtKit* kit = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace qw
