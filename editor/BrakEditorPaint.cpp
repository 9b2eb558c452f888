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
    const bool face = hasFaceArt();

    if (face && skipHiddenWork)
    {
        // The warped panel region is drawn over the panel as an opaque copy;
        // what the base would paint under it cannot show.
        juce::Graphics::ScopedSaveState state (g);
        const auto hidden = panelAreaHiddenByWarp (g);

        if (! hidden.isEmpty())
            g.excludeClipRegion (hidden);

        qw::EditorBase::paint (g);
    }
    else
    {
        qw::EditorBase::paint (g);
    }

    if (face)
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

// The part of the window (component pixels) that the warped panel region
// will cover with opaque pixels copied one for one, while the base's panel is
// copied one for one too (so that leaving part of it out changes no other
// pixel of it); empty when that is not so. It brings the warp caches up to
// date, as paint does next.
juce::Rectangle<int> BrakEditor::panelAreaHiddenByWarp (juce::Graphics& g)
{
    if (mouthPoints.empty() || ripArea.getWidth() <= 0.0f || ripArea.getHeight() <= 0.0f)
        return {};

    const float d = kit.getDisplayScale (g);
    const float amount = ripAmount (tearValue());
    const auto& panelImage = kit.panel->getImageForScale (d);
    warpLayer (panelWarp, panelImage, amount);
    warpLayer (coneWarp, kit.findImage ("cone")->getImageForScale (d), amount);

    if (! cacheMatches (panelWarp, panelImage, amount))
        return {};

    panelWarpCoverage.update (panelWarp.image, panelWarp.amount);

    const auto target = designToComponent (panelWarp.area);
    const auto design = getDesignBounds().toFloat();

    if (! panelWarpCoverage.opaque
        || getPixelCopyArea (g, panelWarp.image, stretch.getTransformToFit (panelWarp.image.getBounds().toFloat(), target)).isEmpty()
        || getPixelCopyArea (g, panelImage, stretch.getTransformToFit (panelImage.getBounds().toFloat(), design)).isEmpty())
        return {};

    // A pixel in from each edge, so that rounding never leaves one undrawn.
    const int left = (int) std::ceil (target.getX()) + 1;
    const int top = (int) std::ceil (target.getY()) + 1;
    const int right = (int) std::floor (target.getRight()) - 1;
    const int bottom = (int) std::floor (target.getBottom()) - 1;

    if (right <= left || bottom <= top)
        return {};

    return { left, top, right - left, bottom - top };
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

    if (auto* front = presentImage (kit, "front"))
        drawLayer (g, front->getImageForScale (d), design, frontCoverage, -1.0f);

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
