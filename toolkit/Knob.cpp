#include "Knob.h"
#include "ArtStore.h"
#include "GlyphText.h"

#include <cmath>
#include <tuple>

namespace qw
{

namespace
{
    const char* const knobArtProperty = "qwKnobArt";

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::Slider& slider)
    {
        // An unknown id leaves the slider free (the framework would assert).
        if (state.getParameter (parameterID) == nullptr)
            return {};

        return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
    }
}

Knob::Knob (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& parameterIDToUse, const juce::String& name)
    : valueWindow ("Value"),
      state (stateToUse),
      parameterID (parameterIDToUse),
      attachment (attach (state, parameterID, slider))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
    slider.setTitle (name);
    slider.setDescription (name);

    // Turning the knob wants no keys: a click on it, or beside it, gives the
    // keyboard focus to nothing. The text box, where there is one, still
    // takes the keys when it is edited.
    setMouseClickGrabsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (slider);

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (plainFont (14.0f));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // Last child, so it lies over the slider; the pointer passes through it.
    valueWindow.setTitle (name);
    valueWindow.setInterceptsMouseClicks (false, false);
    valueWindow.setVisible (false);
    addChildComponent (valueWindow);

    // Pointer events on the slider and its text box reach the hover handlers.
    slider.addMouseListener (this, true);

    // Also follows host changes, which the attachment delivers here.
    slider.onValueChange = [this] { refreshValueText(); };

    // The slider calls these after its listeners, the attachment among
    // them: at the end the attachment has ended the host's gesture before
    // a knob that no longer follows lets it go.
    slider.onDragStart = [this] { dragging = true; };
    slider.onDragEnd = [this]
    {
        dragging = false;
        applyFollowing();
    };
}

Knob::~Knob()
{
    // A drag under way goes with the knob (an editor closed mid-drag). The
    // attachment goes before the slider, which ends the drag as it goes,
    // too late for the attachment to end the host's gesture, and would call
    // back into this half-destroyed knob: the gesture is ended here.
    slider.onDragStart = nullptr;
    slider.onDragEnd = nullptr;

    if (dragging && attachment != nullptr)
        if (auto* parameter = state.getParameter (parameterID))
            parameter->endChangeGesture();

    slider.removeMouseListener (this);
}

void Knob::setArt (const ArtKit* newKit, const juce::String& artName)
{
    kit = newKit;
    slider.getProperties().set (knobArtProperty, artName);
    valueWindow.setKit (newKit);

    if (hasArt())
    {
        const bool hasPanelArt = kit->panel != nullptr && kit->panel->maxScale > 0;
        label.setVisible (! hasPanelArt);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        valueWindowEnabled = wantsValueWindow;

        const auto current = slider.getRotaryParameters();
        float start = current.startAngleRadians;
        float end = juce::jmax (current.endAngleRadians, start);
        std::tie (start, end) = kit->documents.getKnobAngles ({ start, end });

        // The framework takes angles from 0 up to 4 pi. Whole turns move a
        // negative start into range; angles that are not finite, a start too
        // large for a turn to move it, or a range that still leaves 0..4 pi
        // keep the range the slider has.
        constexpr float turn = 6.2831855f;
        bool usable = std::isfinite (start) && std::isfinite (end);

        while (usable && start < 0.0f)
        {
            const float next = start + turn;
            usable = next > start;
            start = next;
            end += turn;
        }

        if (usable && end > start && start >= 0.0f && end < juce::MathConstants<float>::pi * 4.0f)
            slider.setRotaryParameters (start, end, true);
    }
    else
    {
        label.setVisible (true);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
        valueWindowEnabled = false;
        valueWindow.setVisible (false);
    }

    resized();
    repaint();
}

bool Knob::hasArt() const
{
    if (kit == nullptr || kit->store == nullptr)
        return false;

    const auto name = slider.getProperties().getWithDefault (knobArtProperty, "knob").toString();
    const auto* image = kit->store->findImage (name);
    return image != nullptr && image->maxScale > 0;
}

void Knob::setShowValue (bool shouldShow)
{
    wantsValueWindow = shouldShow;

    if (shouldShow && hasArt())
    {
        // Armed: it shows at the next hover.
        valueWindowEnabled = true;
    }
    else
    {
        valueWindowEnabled = false;
        valueWindow.setVisible (false);
    }
}

void Knob::setLabelVisible (bool shouldBeVisible)
{
    label.setVisible (shouldBeVisible);
    resized();
}

void Knob::setFollowsParameter (bool shouldFollow)
{
    // The attachment listens to the parameter and posts each value the host
    // sets from another thread to the message thread, where it moves and
    // repaints the slider. Made again, it sets the slider to the value the
    // parameter has now, without sending it back to the host.
    //
    // The host was told that a gesture began when the drag did: the drag
    // keeps the attachment until it ends, or the rest of it and the end of
    // the gesture would never reach the host.
    followsParameter = shouldFollow;
    applyFollowing();
}

void Knob::applyFollowing()
{
    // Between a drag's start and end the attachment stays as the drag found
    // it: kept, the host hears the whole gesture; made in the middle of a
    // drag that began without it, it would end a gesture it never began.
    if (dragging)
        return;

    if (! followsParameter)
        attachment.reset();
    else if (attachment == nullptr)
        attachment = attach (state, parameterID, slider);
}

void Knob::resized()
{
    auto b = getLocalBounds();

    if (label.isVisible())
        label.setBounds (b.removeFromTop (juce::jmin (18, b.getHeight())));

    slider.setBounds (b);

    // Centred over the slider, then moved down by 22 % of its height.
    const float w = (float) b.getWidth();
    const float h = (float) b.getHeight();
    const float windowWidth = 0.62f * w;
    const float windowHeight = 0.24f * h;
    const float windowX = (float) b.getX() + (w - windowWidth) * 0.5f;
    const float windowY = (float) b.getY() + (h - windowHeight) * 0.5f + 0.22f * h;

    valueWindow.setBounds (juce::roundToInt (windowX), juce::roundToInt (windowY),
                           juce::roundToInt (windowWidth), juce::roundToInt (windowHeight));
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (! valueWindowEnabled)
        return;

    refreshValueText();
    valueWindow.setVisible (true);
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    // The framework moves the component under the pointer before the exit
    // arrives, so moving between the knob's parts keeps the window, and a
    // drag that started on the slider keeps it until release.
    if (! isMouseOverOrDragging (true))
        valueWindow.setVisible (false);
}

void Knob::refreshValueText()
{
    if (! valueWindowEnabled)
        return;

    valueWindow.setText (slider.getTextFromValue (slider.getValue()));
}

} // namespace qw
