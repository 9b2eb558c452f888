#pragma once

#include "ArtKit.h"
#include "ValueWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qw
{

/** A parameter knob: a rotary slider attached to one parameter of a value
    tree state, a name label and a value window that pops up over the face
    while the pointer is over the knob.

    With art (the image named by the slider's "qwKnobArt" property) the
    look-and-feel draws the slider from it without a text box, and the label
    hides under panel art. Without art it is a vector knob with the name
    above and an editable text box below. Message thread only.
*/
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& name);
    ~Knob() override;

    /** The kit (not owned, may be null; the value window draws with it too)
        and the name of the knob's image in it. Re-applies the label, text
        box, value window and rotary range choices. */
    void setArt (const ArtKit* newKit, const juce::String& artName);

    /** Whether the value window should pop up on hover; it can only while
        the knob has art. */
    void setShowValue (bool shouldShow);

    void setLabelVisible (bool shouldBeVisible);

    /** Whether the slider follows its parameter (on by default). Off, it
        no longer listens: a value the host sets changes and repaints
        nothing here, which is what an editor nobody can see wants. On
        again, it takes the parameter's value at once. A drag under way
        keeps the slider attached until it ends, so that the host hears the
        rest of the gesture and its end: off while dragging, it lets go
        when the drag ends (and on while dragging, a slider the drag found
        let go is attached when it ends). */
    void setFollowsParameter (bool shouldFollow);

    /** Whether the slider is attached to its parameter now. */
    bool isAttached() const { return attachment != nullptr; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;

    // Members in construction order.
    juce::Slider slider;
    juce::Label label;
    ValueWindow valueWindow;

private:
    void refreshValueText();
    void applyFollowing();
    bool hasArt() const;

    const ArtKit* kit = nullptr;
    bool valueWindowEnabled = false;  // armed or shown
    bool wantsValueWindow = true;     // the owner's wish
    bool followsParameter = true;     // the owner's wish
    bool dragging = false;            // between the slider's drag start and end
    juce::AudioProcessorValueTreeState& state;
    const juce::String parameterID;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace qw
