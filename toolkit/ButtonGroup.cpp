#include "ButtonGroup.h"

#include <atomic>

namespace qw
{

namespace
{
    // Shared by every group of every editor in the process, so that two
    // groups never share an id; 0x9B00 keeps clear of small ids other code
    // may hand out.
    std::atomic<int> radioGroupIdCounter { 39680 };
}

int ButtonGroup::nextRadioGroupId()
{
    return radioGroupIdCounter.fetch_add (1);
}

ButtonGroup::ButtonGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                          const juce::String& title)
{
    setTitle (title);
    setDescription (title);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    // A click between the buttons gives the focus to nothing; a button
    // clicked takes it as a button does.
    setMouseClickGrabsKeyboardFocus (false);

    parameter = state.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    const auto choices = parameter->getAllValueStrings();
    const int count = choices.size();
    const int radioGroupId = nextRadioGroupId();

    for (int i = 0; i < count; ++i)
    {
        const auto& choice = choices[i];
        auto* button = buttons.add (new ArtButton (choice));

        button->setButtonText (choice);
        button->setTitle (choice);
        button->setDescription (title + ": " + choice);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (radioGroupId, juce::dontSendNotification);

        // Left and right even when stacked: the look-and-feel reads them.
        int edges = 0;

        if (i < count - 1)
            edges |= juce::Button::ConnectedOnRight;

        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;

        button->setConnectedEdges (edges);
        button->onClick = [this, i] { buttonClicked (i); };
        addAndMakeVisible (button);
    }

    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float value) { updateButtons (value); }, state.undoManager);

    attachment->sendInitialUpdate();
}

ButtonGroup::~ButtonGroup()
{
    // The attachment stops listening to the parameter before the buttons it
    // updates go; the buttons go from the last to the first.
    attachment.reset();
    buttons.clear (true);
}

void ButtonGroup::buttonClicked (int index)
{
    // A click that turns a button on also turns the previous one off and
    // runs its handler; that one is off now and sends nothing.
    if (attachment != nullptr && buttons[index]->getToggleState())
        attachment->setValueAsCompleteGesture ((float) index);
}

void ButtonGroup::updateButtons (float value)
{
    const int on = juce::roundToInt (value);

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == on, juce::dontSendNotification);
}

void ButtonGroup::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    resized();
}

void ButtonGroup::setKit (const ArtKit* kit)
{
    for (auto* button : buttons)
        button->setKit (kit);
}

void ButtonGroup::setHelpText (const juce::String& text)
{
    juce::Component::setHelpText (text);

    for (auto* button : buttons)
        button->setHelpText (text);
}

void ButtonGroup::resized()
{
    const int n = buttons.size();

    if (n == 0)
        return;

    const bool stacked = vertical || getHeight() > getWidth();
    auto remaining = getLocalBounds();

    // Integer shares: the pixels lost to truncation gather in the last button.
    for (int i = 0; i < n; ++i)
    {
        const int size = (stacked ? remaining.getHeight() : remaining.getWidth()) / (n - i);
        buttons[i]->setBounds (stacked ? remaining.removeFromTop (size) : remaining.removeFromLeft (size));
    }
}

} // namespace qw
