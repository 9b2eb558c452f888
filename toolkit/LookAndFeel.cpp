/*
 * Implements the look-and-feel's colour ids and its buttons, labels and slider text boxes. The
 * constructor loads the palette into the framework's colour ids. drawButtonBackground and
 * drawToggleButton draw frames of the kit's "button" and "toggle" strips when present, and palette
 * shapes otherwise. A toggle without usable art is drawn through drawButtonBackground, so it takes
 * the button strip or box for its toggle state.
 */
#include "LookAndFeel.h"
#include "GlyphText.h"
#include "Palette.h"

namespace qw
{

LookAndFeel::LookAndFeel()
{
    // The framework's own drawing (text-button text, labels, combo boxes,
    // menus, the slider text box) reads these; the overrides below take the
    // palette directly.
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, Palette::accentDark);
    setColour (juce::Slider::thumbColourId, Palette::text);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::PopupMenu::backgroundColourId, Palette::surface);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::background);
}

LookAndFeel::~LookAndFeel() = default;

// The colour passed in is ignored; the fill comes from the toggle state and the palette.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool over, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // The face is inset 1 px on every side, clamped so that a tiny button gives an empty area, not
    // a negative one.
    const juce::Rectangle<float> area (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                       juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                       juce::jmax (0.0f, bounds.getHeight() - 2.0f));
    const bool on = button.getToggleState();

    if (kit != nullptr && kit->button != nullptr)
    {
        // Frame 0 off, 1 on or pressed, 2 hovered (pressing wins over hovering).
        const int numFrames = kit->documents.getFrames ("button", 2);
        int frame = (down || on) ? 1 : 0;

        // Hover uses frame 2 only when the strip has one and the button is neither on nor pressed.
        // With 3 frames, hovered off gives 2 and hovered on gives 1; with 2 frames, hovered off
        // stays 0.
        if (numFrames > 2 && over && frame == 0)
            frame = 2;

        frame = juce::jmin (frame, numFrames - 1);

        // When drawFrame returns false, the vector face below is drawn.
        if (kit->button->drawFrame (g, area, kit->getDisplayScale (g), frame, numFrames))
            return;
    }

    auto fill = on ? Palette::accent : Palette::surface;

    // Pressing wins over hovering: a pressed button only darkens, never brightens.
    if (down)
        fill = fill.darker (0.2f);
    else if (over)
        fill = fill.brighter (0.08f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool over, bool down)
{
    const auto area = button.getLocalBounds().toFloat();
    const bool on = button.getToggleState();

    if (kit != nullptr && kit->toggle != nullptr)
    {
        // A toggle strip without a frame count is taken to have 2 frames: off, then on.
        const int numFrames = kit->documents.getFrames ("toggle", 2);
        const int frame = juce::jmin (on ? 1 : 0, numFrames - 1);
        const float displayScale = kit->getDisplayScale (g);

        if (kit->toggle->drawFrame (g, area, displayScale, frame, numFrames))
        {
            // The hover tint is faint and is skipped while the toggle is pressed.
            if (over && ! down)
            {
                g.setColour (Palette::text.withAlpha (0.08f));
                g.fillRoundedRectangle (area, 4.0f);
            }

            // Panel art carries the lettering itself.
            if (kit->panel != nullptr)
                return;

            // The lettering band is the middle 40 % of the height, inset 2 px on each side.
            const juce::Rectangle<float> band (area.getX() + 2.0f,
                                               area.getY() + 0.3f * area.getHeight(),
                                               juce::jmax (0.0f, area.getWidth() - 4.0f),
                                               juce::jmax (0.0f, 0.4f * area.getHeight()));
            drawGlyphText (g, *kit, button.getButtonText(), band, juce::Justification::centred,
                           displayScale, Palette::text);
            return;
        }
    }

    // The button strip or box for the toggle state, with plain centred text;
    // no tick box.
    drawButtonBackground (g, button, juce::Colours::transparentBlack, over, down);

    // On, the face is accent-filled, so the text switches to the background colour to contrast
    // with it.
    g.setColour (on ? Palette::background : Palette::text);
    g.setFont (plainFont (14.0f));
    // The last argument lets text too long for the button end in an ellipsis rather than be cut
    // off.
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Each label keeps the font set on it, not a font chosen by the look-and-feel.
    return label.getFont();
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the text box; only its font and centring are changed here, after it is
    // made.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (plainFont (14.0f));
    label->setJustificationType (juce::Justification::centred);
    return label;
}

} // namespace qw
