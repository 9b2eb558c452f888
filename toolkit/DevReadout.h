#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** The developer readout, kept inert: hidden, deaf to the mouse, skipped by
    accessibility clients, and it paints nothing. Nothing in the toolkit
    fills its text; it stays for developers to wire up while working. */
class DevReadout : public juce::Component
{
public:
    DevReadout();
    ~DevReadout() override;

    const juce::String& getText() const noexcept    { return text; }

    void paint (juce::Graphics&) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevReadout)
};

} // namespace qw
