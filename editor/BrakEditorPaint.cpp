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
    qw::EditorBase::paint (g);

    if (hasFaceArt())
        paintFace (g);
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

void BrakEditor::paintFace (juce::Graphics& g)
{
    const float d = kit.getDisplayScale (g);
    const float s = getDesignScale();
    const auto design = getDesignBounds().toFloat();
    const float ox = design.getX(), oy = design.getY();
    const float amount = ripAmount (tearValue());
    const auto& documents = kit.documents;

    auto* cone = kit.findImage ("cone");
    const auto& coneImage = cone->getImageForScale (d);
    const bool warpOn = ! mouthPoints.empty() && ripArea.getWidth() > 0.0f && ripArea.getHeight() > 0.0f;

    if (warpOn)
    {
        const auto& panelImage = kit.panel->getImageForScale (d);
        warpLayer (panelWarp, panelImage, amount);
        warpLayer (coneWarp, coneImage, amount);

        // A cache left from another scale or amount (its layer would not
        // decode now, say) is not drawn: the panel stays as the base drew it.
        if (cacheMatches (panelWarp, panelImage, amount))
            g.drawImage (panelWarp.image, designToComponent (panelWarp.area), stretch);
    }

    const auto coneArea = documents.getLayoutRect ("cone", {});
    const auto coneTransform = juce::AffineTransform::scale (coneScale, coneScale,
                                                             s * coneArea.getX() + ox + s * coneArea.getWidth() / 2.0f,
                                                             s * coneArea.getY() + oy + s * coneArea.getHeight() / 2.0f)
                                   .translated (s * coneShiftX, s * coneShiftY);
    // Each animation tick repaints the face region alone, so the layers that
    // move are clipped to it: whatever they drew beyond it (a long tongue
    // swung low, a scrap overhanging the edge) would stay on screen.
    const auto faceRegion = getFaceRegionBounds();

    {
        juce::Graphics::ScopedSaveState coneGroup (g);
        g.reduceClipRegion (faceRegion);
        g.addTransform (coneTransform);

        if (warpOn && cacheMatches (coneWarp, coneImage, amount))
            g.drawImage (coneWarp.image, designToComponent (coneWarp.area), stretch);
        else
            cone->draw (g, design, d, stretch);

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

    if (auto* front = presentImage (kit, "front"))
        front->draw (g, design, d, stretch);

    juce::Graphics::ScopedSaveState scrapsInFace (g);
    g.reduceClipRegion (faceRegion);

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
        const float x = s * scrap.x + ox;
        const float y = s * scrap.y + oy;

        // Opaque for the first half of its life, then fading out.
        const float opacity = juce::jlimit (0.0f, 1.0f, 2.0f * (1.0f - scrap.age / scrap.life));

        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (opacity);
        g.addTransform (juce::AffineTransform::rotation (scrap.angle, x, y));
        image->draw (g, { x - w / 2.0f, y - h / 2.0f, w, h }, d, stretch);
    }
}
