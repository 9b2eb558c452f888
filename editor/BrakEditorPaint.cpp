// The face, drawn in layers over what the editor base paints: the panel with
// its mouth ripped open, the cone group (cone, pupil, tongue), the fixed front
// and the paper scraps. Message thread only.
#include "BrakEditor.h"

#include <algorithm>
#include <cmath>

float BrakEditor::ripAmount (float tear)
{
    if (tear <= 0.35f)
        return 0.25f + tear * 0.75f / 0.35f;

    return 1.0f + (tear - 0.35f) * 0.9f / 0.65f;
}

float BrakEditor::tongueStretch (float hang)
{
    if (hang <= 0.4f)
        return 0.75f + 0.25f * hang / 0.4f;

    return 1.0f + (hang - 0.4f) / 0.6f * (1.45f - 1.0f);
}

void BrakEditor::paint (juce::Graphics& g)
{
    // A paint comes when the window is shown again, but also for a repaint
    // asked for before it was found hidden: only a window that can be seen
    // puts the animator back to its full rate.
    showIfViewable();

    if (! hasFaceArt())
    {
        qw::EditorBase::paint (g);
        return;
    }

    const float amount = ripAmount (tearValue());
    // Each animation tick repaints the face region alone, so the layers that
    // move are clipped to it: whatever they drew beyond it (a long tongue
    // swung low, a scrap overhanging the edge) would stay on screen.
    const auto faceRegion = getFaceRegionBounds();

    if (skipHiddenWork
        && stillLayers.prepare (g, faceRegion, { getWidth(), getHeight(), amount },
                                [this, amount] (juce::Graphics& still) { paintUnderFace (still, amount); },
                                [this] (juce::Graphics& still) { paintFront (still); }))
    {
        // Beyond the face region (a knob's area, the whole window after a
        // resize) the still layers are drawn as they are; inside it they are
        // copied from their pictures.
        if (! faceRegion.contains (g.getClipBounds()))
        {
            juce::Graphics::ScopedSaveState outside (g);
            g.excludeClipRegion (faceRegion);
            paintUnderFace (g, amount);
            paintFront (g);
        }

        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (faceRegion);
        stillLayers.drawUnder (g);
        paintConeGroup (g, amount);
        stillLayers.drawFront (g);
        paintScraps (g);
        return;
    }

    paintUnderFace (g, amount);

    {
        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (faceRegion);
        paintConeGroup (g, amount);
    }

    paintFront (g);

    juce::Graphics::ScopedSaveState inside (g);
    g.reduceClipRegion (faceRegion);
    paintScraps (g);
}

namespace
{
    const auto stretch = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit);

    qw::ArtImage* presentImage (const qw::ArtKit& kit, const juce::String& name)
    {
        auto* image = kit.findImage (name);
        return image != nullptr && image->maxScale > 0 ? image : nullptr;
    }

    bool cacheMatches (const BrakEditor::WarpCache& cache, const juce::Image& source, float amount)
    {
        return cache.image.isValid() && source.isValid() && cache.source == &source && cache.amount == amount;
    }
}

// Draws a whole layer picture stretched into area, as juce::Graphics::drawImage
// does. With skipHiddenWork the pixels that the picture leaves as they are
// (its fully transparent margins and holes) are not visited; version tells a
// warped picture, rewritten in place, from its earlier contents.
void BrakEditor::drawLayer (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                            ImageCoverage& coverage, float version)
{
    if (image.isNull() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    if (skipHiddenWork)
    {
        coverage.update (image, version);

        if (drawImageSkippingClearPixels (g, image, stretch.getTransformToFit (image.getBounds().toFloat(), area), coverage))
            return;
    }

    g.drawImage (image, area, stretch);
}

bool BrakEditor::warpIsOn() const
{
    return ! mouthPoints.empty() && ripArea.getWidth() > 0.0f && ripArea.getHeight() > 0.0f;
}

// What lies under the cone group and stays still between ticks: the editor
// base's background and panel, and the panel's ripped mouth.
void BrakEditor::paintUnderFace (juce::Graphics& g, float amount)
{
    qw::EditorBase::paint (g);

    if (! warpIsOn())
        return;

    const auto& panelImage = kit.panel->getImageForScale (kit.getDisplayScale (g));
    warpLayer (panelWarp, panelImage, amount);
    composeWarpedPanel (panelImage);

    // The whole panel with the warped region in it is drawn over the region
    // alone: resampled as one picture with its neighbours, the region meets
    // the rest of the panel without a seam. A picture left from another
    // scale or amount (its layer would not decode now, say) is not drawn:
    // the panel stays as the base drew it.
    if (! (cacheMatches (panelWarp, panelImage, amount) && cacheMatches (warpedPanel, panelImage, amount)))
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (designToComponent (panelWarp.area).getSmallestIntegerContainer());
    g.drawImage (warpedPanel.image, designToComponent (warpedPanel.area), stretch);
}

// The cone with the pupil and the tongue, shaken and swollen together.
void BrakEditor::paintConeGroup (juce::Graphics& g, float amount)
{
    const float d = kit.getDisplayScale (g);
    const float s = getDesignScale();
    const auto design = getDesignBounds().toFloat();
    const float ox = design.getX(), oy = design.getY();
    const auto& documents = kit.documents;

    const auto& coneImage = kit.findImage ("cone")->getImageForScale (d);
    const bool warpOn = warpIsOn();

    if (warpOn)
        warpLayer (coneWarp, coneImage, amount);

    const auto coneArea = documents.getLayoutRect ("cone", {});
    const auto coneTransform = juce::AffineTransform::scale (coneScale, coneScale,
                                                             s * coneArea.getX() + ox + s * coneArea.getWidth() / 2.0f,
                                                             s * coneArea.getY() + oy + s * coneArea.getHeight() / 2.0f)
                                   .translated (s * coneShiftX, s * coneShiftY);

    juce::Graphics::ScopedSaveState coneGroup (g);
    g.addTransform (coneTransform);

    if (warpOn && cacheMatches (coneWarp, coneImage, amount))
        drawLayer (g, coneWarp.image, designToComponent (coneWarp.area), coneCoverage, coneWarp.amount);
    else
        drawLayer (g, coneImage, design, coneCoverage, -1.0f);

    if (auto* pupil = presentImage (kit, "pupil"))
    {
        const auto r = designToComponent (documents.getLayoutRect ("pupil", { 216.8f, 178.2f, 17.3f, 19.3f }));
        const float w = pupilScale * r.getWidth();
        const float h = pupilScale * r.getHeight();
        pupil->draw (g,
                     { r.getX() + r.getWidth() / 2.0f + s * pupilShiftX - w / 2.0f,
                       r.getY() + r.getHeight() / 2.0f + s * pupilShiftY - h / 2.0f, w, h },
                     d, stretch);
    }

    if (auto* tongue = presentImage (kit, "tongue"))
    {
        // The tongue rides the lower jaw as the mouth opens.
        const auto pivot = documents.getLayoutRect ("tonguePivot", { 209.2f, 289.5f, 0.0f, 0.0f });
        const float shift = warpOn ? ripShift (amount, pivot.getX(), pivot.getY()) : 0.0f;
        const auto r = documents.getLayoutRect ("tongue", { 147.8f, 283.4f, 106.1f, 104.6f });
        const juce::Rectangle<float> area (s * r.getX() + ox, s * (r.getY() + shift) + oy,
                                           s * r.getWidth(), s * r.getHeight());
        const float px = s * pivot.getX() + ox;
        const float py = s * (pivot.getY() + shift) + oy;
        const float k = tongueStretch (hangValue());

        juce::Graphics::ScopedSaveState swing (g);
        g.addTransform (juce::AffineTransform::scale (1.0f, k, px, py).rotated (tongueAngle, px, py));
        tongue->draw (g, area, d, stretch);
    }
}

// The fixed front, over the cone group; it never moves.
void BrakEditor::paintFront (juce::Graphics& g)
{
    if (auto* front = presentImage (kit, "front"))
        drawLayer (g, front->getImageForScale (kit.getDisplayScale (g)), getDesignBounds().toFloat(), frontCoverage, -1.0f);
}

// The paper scraps in flight, in the picture's own coordinates.
void BrakEditor::paintScraps (juce::Graphics& g)
{
    const float d = kit.getDisplayScale (g);
    const float s = getDesignScale();
    const auto origin = getDesignBounds().getPosition().toFloat();
    const auto& documents = kit.documents;

    for (const auto& scrap : scraps)
    {
        if (! scrap.alive)
            continue;

        const auto name = "scrap" + juce::String (scrap.image);
        auto* image = presentImage (kit, name);

        if (image == nullptr)
            continue;

        const auto r = documents.getLayoutRect (name, {});

        if (! (r.getWidth() > 0.0f && r.getHeight() > 0.0f))
            continue;

        const float w = s * scrap.size * r.getWidth();
        const float h = s * scrap.size * r.getHeight();
        const float x = s * scrap.x + origin.x;
        const float y = s * scrap.y + origin.y;

        // Opaque for the first half of its life, then fading out.
        const float opacity = juce::jlimit (0.0f, 1.0f, 2.0f * (1.0f - scrap.age / scrap.life));

        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (opacity);
        g.addTransform (juce::AffineTransform::rotation (scrap.angle, x, y));
        image->draw (g, { x - w / 2.0f, y - h / 2.0f, w, h }, d, stretch);
    }
}
