#pragma once

#include "ArtButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qw
{

/** A row or column of radio ArtButtons, one per value text of a parameter
    of a processor's parameter tree, kept in step with the parameter both
    ways: a click sets the parameter as one complete gesture, and a change of
    the parameter (from the host on any thread, delivered here on the message
    thread) turns the matching button on without sending anything back.

    Button i stands for the plain value i. That fits choice parameters (one
    button per choice) and bool parameters ("Off", "On"). Parameters that are
    not discrete have no value texts and give a group without buttons.

    A parameter ID the tree lacks gives an empty group that does nothing.
    The group must not outlive the tree. Message thread only, apart from the
    process-wide radio-group id counter.
*/
class ButtonGroup : public juce::Component
{
public:
    ButtonGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                 const juce::String& title);
    ~ButtonGroup() override;

    /** A radio-group id never used before in this process; the first is
        39680. Safe from any thread. */
    static int nextRadioGroupId();

    /** Forces a vertical layout (otherwise vertical only when taller than
        wide) and lays the buttons out again. */
    void setVertical (bool shouldBeVertical);
    bool isVertical() const noexcept                 { return vertical; }

    /** Hands kit (not owned) to every button. */
    void setKit (const ArtKit* kit);

    /** Sets the help text of the group and of every button. */
    void setHelpText (const juce::String& text);

    /** The attachment's callback: turns on the button whose index is the
        rounded value (in the parameter's own range) and every other off,
        without notification. A value naming no button turns all off. */
    void updateButtons (float value);

    juce::RangedAudioParameter* getParameter() const noexcept   { return parameter; }
    int getNumButtons() const noexcept                          { return buttons.size(); }
    ArtButton* getButton (int index) const noexcept             { return buttons[index]; }

    void resized() override;

private:
    void buttonClicked (int index);

    juce::RangedAudioParameter* parameter = nullptr;
    juce::OwnedArray<ArtButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool vertical = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonGroup)
};

} // namespace qw
