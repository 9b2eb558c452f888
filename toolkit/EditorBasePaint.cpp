#include "EditorBase.h"
#include "GlyphText.h"
#include "Palette.h"
#include "ProductIdentity.h"

#include <algorithm>
#include <cmath>

namespace qw
{

namespace
{
    bool isPresent (const ArtImage* image)
    {
        return image != nullptr && image->maxScale > 0;
    }
}

void EditorBase::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto design = getDesignBounds();
    const auto d = design.toFloat();

    if (hasPanelArt())
    {
        const auto displayScale = kit.getDisplayScale (g);

        paintBackdrop (g);

        // ArtImage::draw skips an empty area and a picture that won't decode.
        kit.panel->draw (g, d, displayScale, juce::RectanglePlacement::stretchToFit);

        if (isPresent (kit.lettering))
            kit.lettering->draw (g, d, displayScale, juce::RectanglePlacement::stretchToFit);

        return;
    }

    // No panel art: a title bar with the product's name and version across
    // the top of the design, the version stopping short of the logo badge.
    const auto s = designWidth > 0 ? d.getWidth() / (float) designWidth : 1.0f;
    const auto barHeight = std::max (0, std::min (juce::roundToInt (30.0f * s), design.getHeight()));
    const auto pad = juce::roundToInt (12.0f * s);

    const juce::Rectangle<int> title (design.getX() + pad, design.getY(),
                                      std::max (0, design.getWidth() - 2 * pad), barHeight);

    g.setColour (Palette::text);
    g.setFont (boldFont (16.0f * s));
    g.drawText (identity::productName, title, juce::Justification::centredLeft, true);

    auto versionArea = title;

    if (logoBadge.isVisible())
    {
        const auto right = logoBadge.getX() - juce::roundToInt (6.0f * s);
        const auto left = std::min (title.getX(), right);
        versionArea = { left, design.getY(), right - left, barHeight };
    }

    g.setColour (Palette::textDim);
    g.setFont (plainFont (12.0f * s));
    g.drawText (juce::String ("v") + identity::version, versionArea, juce::Justification::centredRight, true);

    g.setColour (Palette::outline);
    g.drawHorizontalLine (design.getY() + barHeight, (float) versionArea.getX(), (float) versionArea.getRight());
}

void EditorBase::paintBackdrop (juce::Graphics& g)
{
    auto* backdrop = kit.findImage ("backdrop");

    if (! isPresent (backdrop))
        return;

    const auto& picture = backdrop->getImageForScale (kit.getDisplayScale (g));

    if (! picture.isValid())
        return;

    // Tiled from the editor's top-left corner, one picture pixel per
    // component pixel whichever scale was chosen.
    g.setTiledImageFill (picture, 0, 0, 1.0f);
    g.fillAll();

    // The vignette: clear over the circle that holds the fitted design,
    // darkening beyond it to 30 % black at the window's corners. Only a
    // window whose diagonal is over 2 % longer than the design's gets one.
    const auto d = getDesignBounds().toFloat();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto innerRadius = 0.5f * std::hypot (d.getWidth(), d.getHeight());
    const auto outerRadius = 0.5f * std::hypot (w, h);

    if (innerRadius * 1.02f >= outerRadius)
        return;

    const auto cx = w * 0.5f;
    const auto cy = h * 0.5f;
    juce::ColourGradient vignette (juce::Colours::transparentBlack, cx, cy,
                                   juce::Colour (0x4d000000), cx + outerRadius, cy, true);
    vignette.addColour (juce::jlimit (0.001, 0.999, (double) innerRadius / (double) outerRadius),
                        juce::Colours::transparentBlack);

    g.setGradientFill (vignette);
    g.fillAll();
}

} // namespace qw
