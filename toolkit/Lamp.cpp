/*
 * Implements the status lamp. The constructor gives it an "off" description and lets clicks
 * through. setState changes the state and spoken description together and repaints only when one
 * of them differs. paint draws one frame of the kit's "lamp" strip, and uses palette circles when
 * that art is missing or drawFrame returns false.
 */
#include "Lamp.h"
#include "Palette.h"

namespace qw
{

Lamp::Lamp (const juce::String& title)
{
    setTitle (title);
    // This is the description that setState (0, "") would build, so that first call finds nothing
    // changed and sends no event.
    setDescription (title + ": off");
    setInterceptsMouseClicks (false, false);
}

Lamp::~Lamp() = default;

void Lamp::setState (int newState, const juce::String& text)
{
    // An empty text is spoken as "off" whatever the state; setState (2, "") gives "title: off".
    const auto label = text.isEmpty() ? juce::String ("off") : text;
    const auto description = getTitle() + ": " + label;

    // Only an identical state and description skip the work. A new text with the same state still
    // notifies, and a new state with the same text still repaints.
    if (newState == state && description == getDescription())
        return;

    state = newState;
    setDescription (description);

    // When no handler exists the description still changes but no event is sent.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    repaint();
}

void Lamp::setKit (const ArtKit* newKit)
{
    if (newKit != kit)
    {
        kit = newKit;
        repaint();
    }
}

void Lamp::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    // States outside 0..2 share the strip's fourth frame (or its last).
    const int frame = (state >= 0 && state <= 2) ? state : 3;

    if (kit != nullptr && kit->lamp != nullptr && kit->lamp->maxScale > 0)
    {
        // A strip without a frame count in the documents is taken to have 3 frames.
        const int numFrames = kit->documents.getFrames ("lamp", 3);

        // The frame is clamped to the strip: state 5 maps to frame 3, and with 3 frames to frame
        // 2. A false return falls through to the vector lamp.
        if (kit->lamp->drawFrame (g, area, kit->getDisplayScale (g), juce::jmin (frame, numFrames - 1), numFrames))
            return;
    }

    const auto colour = state == 0 ? Palette::outline
                      : state == 1 ? Palette::statusAmber
                      : state == 2 ? Palette::statusGreen
                                   : Palette::accent;

    // d is the shorter side, and the circle is that square centred, then shrunk by 0.12 d per
    // side; 20 by 30 gives d 20 and a 15.2 wide circle.
    const float d = juce::jmin (area.getWidth(), area.getHeight());
    const auto circle = juce::Rectangle<float> (d, d).withCentre (area.getCentre()).reduced (0.12f * d);

    g.setColour (colour);
    g.fillEllipse (circle);

    // Every state except 0 gets a translucent halo 0.14 d wider on each side.
    if (state != 0)
    {
        g.setColour (colour.withAlpha (0.25f));
        g.fillEllipse (circle.expanded (0.14f * d));
    }

    g.setColour (Palette::background.withAlpha (0.6f));
    // The rim is at least 1 px wide, even for tiny lamps.
    g.drawEllipse (circle, juce::jmax (0.06f * d, 1.0f));
}

std::unique_ptr<juce::AccessibilityHandler> Lamp::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

} // namespace qw
