#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qw
{

/** The toolkit's nine named colours (ARGB).

    Widgets take their fixed colours from here and the look-and-feel maps the
    framework's colour ids onto them. Each is set once during static
    initialisation and never written afterwards, so any thread may read them.
*/
struct Palette
{
    static const juce::Colour background;   // window, text on an accent face, dark overlays
    static const juce::Colour surface;      // face of a control, knob body
    static const juce::Colour outline;      // outlines and idle marks
    static const juce::Colour text;         // normal text, knob pointer
    static const juce::Colour textDim;      // secondary text, disabled value arc
    static const juce::Colour accent;       // highlights, rotary fill, button on
    static const juce::Colour accentDark;   // dim accent: knob track, separators
    static const juce::Colour statusGreen;  // lamp state 2
    static const juce::Colour statusAmber;  // lamp state 1
};

} // namespace qw
