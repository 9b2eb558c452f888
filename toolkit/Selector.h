#pragma once

#include "ArtKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** A combo box drawn as one frame of an art strip, the frame chosen by the
    selected item; without the art the look-and-feel paints the framework's
    own combo box.

    In cycling mode (mode 1) a left click steps to the next item, wrapping
    after the last, instead of opening the menu; a right click and an empty
    selector still get the framework's handling. Message thread only.
*/
class Selector : public juce::ComboBox
{
public:
    /** mode 1 cycles on click; any other value opens the popup menu. */
    Selector (const juce::String& title, int mode);
    ~Selector() override;

    /** Draws from the strip artName of kit (not owned; the owner keeps it
        alive while the selector may paint). The combo box's own text is made
        invisible when that art exists now, and palette text otherwise; a
        later change to the kit does not revisit that choice. */
    void setArt (const ArtKit* newKit, const juce::String& newArtName);

    /** Whether the kit holds the strip with image data. */
    bool hasArt() const;

    const ArtKit* getKit() const noexcept            { return kit; }
    const juce::String& getArtName() const noexcept  { return artName; }
    int getMode() const noexcept                     { return mode; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    const ArtKit* kit = nullptr;
    juce::String artName { "selector" };
    int mode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selector)
};

} // namespace qw
