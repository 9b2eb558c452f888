#pragma once

#include "ArtKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qw
{

/** A horizontal value bar: a value from 0 to 1, drawn from the left edge or,
    when bipolar, from the centre, with up to four marker lines across it.

    The frame is the kit's "bezel" art stretched over the lane; with panel
    art but no bezel the panel carries the frame and none is drawn; without
    either a vector frame in palette colours is drawn.

    A caller may feed setValue as often as it likes: changes too small to
    see repaint nothing. Display only, but it swallows clicks so that nothing
    under it receives them. Message thread only.
*/
class Lane : public juce::Component
{
public:
    struct Marker
    {
        float position = 0.0f;   // 0 to 1 along the bar
        juce::Colour colour;     // transparent black until set
        juce::String text;       // kept with the marker; not drawn
        bool active = false;     // only active markers are drawn
    };

    static constexpr int numMarkers = 4;

    explicit Lane (const juce::String& title);
    ~Lane() override;

    /** Shows value, clamped to 0..1 (a value that is not a finite number
        counts as 0). A change below 0.002 without text is ignored; a
        non-empty text always takes effect and becomes the spoken reading. */
    void setValue (float newValue, const juce::String& text);

    /** Sets marker index (0 to 3; any other index is ignored) and makes it
        active. The position is clamped like a value. */
    void setMarker (int index, float position, juce::Colour colour, const juce::String& text);

    /** Returns every marker to its inactive, transparent initial state. */
    void clearMarkers();

    float getValue() const noexcept                     { return value; }
    const Marker& getMarker (int index) const           { return markers[(size_t) juce::jlimit (0, numMarkers - 1, index)]; }

    /** The editor's kit, not owned; the owner keeps it alive while the lane
        may paint. */
    void setKit (const ArtKit* newKit);
    const ArtKit* getKit() const noexcept               { return kit; }

    /** True: the bar runs from the centre to the value. */
    void setBipolar (bool shouldBeBipolar);
    bool isBipolar() const noexcept                     { return bipolar; }

    void setBarColour (juce::Colour newColour);
    juce::Colour getBarColour() const noexcept          { return barColour; }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const ArtKit* kit = nullptr;
    float value = 0.0f;
    bool bipolar = false;
    juce::Colour barColour;
    std::array<Marker, numMarkers> markers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lane)
};

} // namespace qw
