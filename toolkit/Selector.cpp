/*
 * A combo box that paints one frame of an art strip, chosen by the selected item, and falls back
 * to the framework's own painting when the strip has no image data or the frame does not draw.
 * setArt stores the kit and strip name and picks the text colour once, while paint asks hasArt
 * again each time. In mode 1 a left click on a non-empty box steps the selection instead of
 * opening the menu.
 */
#include "Selector.h"
#include "Palette.h"

namespace qw
{

Selector::Selector (const juce::String& title, int cyclingMode)
    : mode (cyclingMode)
{
    // The title also serves as the description, so assistive technology has a name and a
    // description.
    setTitle (title);
    setDescription (title);
}

Selector::~Selector() = default;

void Selector::setArt (const ArtKit* newKit, const juce::String& newArtName)
{
    kit = newKit;
    artName = newArtName;

    // Over the art the framework's text would show through the strip.
    setColour (juce::ComboBox::textColourId, hasArt() ? juce::Colours::transparentBlack : Palette::text);
    repaint();
}

bool Selector::hasArt() const
{
    if (kit == nullptr || kit->store == nullptr)
        return false;

    const auto* image = kit->findImage (artName);
    // A strip found with a maxScale of zero counts as no art.
    return image != nullptr && image->maxScale > 0;
}

void Selector::mouseDown (const juce::MouseEvent& e)
{
    const int numItems = getNumItems();

    if (mode == 1 && ! e.mods.isRightButtonDown() && numItems > 0)
    {
        // From nothing selected (-1) this lands on the first item.
        setSelectedItemIndex ((getSelectedItemIndex() + 1) % numItems, juce::sendNotificationSync);
        return;
    }

    juce::ComboBox::mouseDown (e);
}

void Selector::paint (juce::Graphics& g)
{
    if (hasArt())
    {
        auto* image = kit->findImage (artName);
        const int numFrames = kit->documents.getFrames (artName, juce::jmax (getNumItems(), 1));
        // With nothing selected (-1), frame 0 is drawn.
        const int selected = juce::jmax (getSelectedItemIndex(), 0);

        // A selection past the last frame is held at the last one: item 4 of 5 with 3 frames draws
        // frame 2. If drawFrame returns false, the framework paints instead.
        if (image->drawFrame (g, getLocalBounds().toFloat(), kit->getDisplayScale (g),
                              juce::jmin (selected, numFrames - 1), numFrames))
            return;
    }

    juce::ComboBox::paint (g);
}

} // namespace qw
