#include "EditorBase.h"
#include "Palette.h"

#include <algorithm>

namespace qw
{

EditorBase::LogoBadge::LogoBadge()
    : juce::Button ("Quenwick")
{
}

EditorBase::LogoBadge::~LogoBadge() = default;

void EditorBase::LogoBadge::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                         bool shouldDrawButtonAsDown)
{
    if (kit == nullptr)
        return;

    auto* logo = kit->findImage ("logo");

    if (logo == nullptr || logo->maxScale < 1)
        return;

    auto r = getLocalBounds().toFloat();

    // Pressed, the logo sinks in by 4 % of the width on every side; the
    // width sets both insets so a round logo stays round.
    if (shouldDrawButtonAsDown)
    {
        const auto inset = 0.04f * r.getWidth();
        r = { r.getX() + inset, r.getY() + inset,
              std::max (0.0f, r.getWidth() - 0.08f * r.getWidth()),
              std::max (0.0f, r.getHeight() - 0.08f * r.getWidth()) };
    }

    // ArtImage::draw skips an empty area and a picture that won't decode;
    // the tint and the ring are drawn either way.
    logo->draw (g, r, kit->getDisplayScale (g), juce::RectanglePlacement::stretchToFit);

    if (shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillEllipse (r);
    }

    if (hasKeyboardFocus (false))
    {
        g.setColour (Palette::accent);
        g.drawEllipse (r.getX() + 1.0f, r.getY() + 1.0f,
                       std::max (0.0f, r.getWidth() - 2.0f), std::max (0.0f, r.getHeight() - 2.0f), 1.5f);
    }
}

} // namespace qw
