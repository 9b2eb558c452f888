#pragma once

#include "ArtKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** A status lamp showing a small integer state: one frame of the kit's
    "lamp" strip, or a coloured circle in palette colours without that art.

    State 0 is "off"; 1 and 2 have their own frames and colours, every other
    state (negative ones too) shares the last. The accessibility description
    is the title, ": " and the state's text, so a screen reader hears it.

    Display only: clicks pass through to whatever lies beneath. Message
    thread only.
*/
class Lamp : public juce::Component
{
public:
    explicit Lamp (const juce::String& title);
    ~Lamp() override;

    /** Shows state with text as its spoken label ("off" when text is empty).
        Repaints and tells accessibility clients only when the state or the
        description actually changes. */
    void setState (int newState, const juce::String& text);

    int getState() const noexcept                { return state; }

    /** The editor's kit, not owned; null draws the vector form. The owner
        keeps it alive while the lamp may paint. */
    void setKit (const ArtKit* newKit);
    const ArtKit* getKit() const noexcept        { return kit; }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const ArtKit* kit = nullptr;
    int state = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lamp)
};

} // namespace qw
