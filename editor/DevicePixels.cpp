// Pictures made once for a graphics context's mapping and copied one for one
// into its target on later paints. Message thread only, like painting.
#include "DevicePixels.h"
#include "SoftwareRendererState.h"
#include "SparseImageDraw.h"

#include <cmath>

std::optional<DeviceMapping> getDeviceMapping (juce::Graphics& g)
{
    auto* state = softwarerenderer::stateOf (g);

    // A gradient or image fill, or a colour below full alpha, gives no mapping, so the caller
    // draws the ordinary way.
    if (state == nullptr || state->fillType.colour.getAlpha() != 255 || ! state->fillType.isColour())
        return {};

    DeviceMapping mapping;
    mapping.format = state->image.getFormat();
    const auto& transform = state->transform;

    // With a pure translation the scale stays 1 and the fractions 0, so the whole offset is the
    // translation.
    if (transform.isOnlyTranslated)
    {
        mapping.whole = transform.offset;
        return mapping;
    }

    const auto& t = transform.complexTransform;

    // The negated comparisons also reject NaN scales; the finiteness and size limits keep the
    // floor below inside int range.
    if (transform.isRotated || t.mat01 != 0.0f || t.mat10 != 0.0f || ! (t.mat00 > 0.0f) || ! (t.mat11 > 0.0f)
        || ! std::isfinite (t.mat02) || ! std::isfinite (t.mat12) || std::abs (t.mat02) >= 1.0e7f || std::abs (t.mat12) >= 1.0e7f)
        return {};

    mapping.scaleX = t.mat00;
    mapping.scaleY = t.mat11;
    // Floor rather than truncation keeps each fraction in [0, 1) for negative translations too:
    // -2.25 gives whole -3 and fraction 0.75.
    mapping.whole = { (int) std::floor (t.mat02), (int) std::floor (t.mat12) };
    mapping.fractionX = t.mat02 - (float) mapping.whole.x;
    mapping.fractionY = t.mat12 - (float) mapping.whole.y;
    return mapping;
}

juce::Rectangle<int> DeviceMapping::anchoredArea (juce::Graphics& g, juce::Rectangle<int> componentArea) const
{
    // As the renderer itself clips to a rectangle: moved by the offset, or
    // the smallest whole-pixel rectangle holding the transformed one.
    auto* state = softwarerenderer::stateOf (g);

    if (state == nullptr)
        return {};

    const auto& transform = state->transform;
    // A device area (103, 52, 40, 20) with whole (100, 50) anchors to (3, 2, 40, 20), the same as
    // (203, 52, 40, 20) with whole (200, 50).
    const auto device = transform.isOnlyTranslated ? transform.translated (componentArea)
                                                   : transform.transformed (componentArea);
    return device - whole;
}

juce::AffineTransform DeviceMapping::transformInto (juce::Rectangle<int> anchored) const
{
    if (scaleX == 1.0f && scaleY == 1.0f && fractionX == 0.0f && fractionY == 0.0f)
        return juce::AffineTransform::translation ((float) -anchored.getX(), (float) -anchored.getY());

    // With scale 1.5, fraction 0.25 and anchored x 3, component x 0 lands at picture x -2.75.
    return { scaleX, 0.0f, fractionX - (float) anchored.getX(), 0.0f, scaleY, fractionY - (float) anchored.getY() };
}

std::optional<juce::Point<int>> DeviceMapping::wholeShiftTo (const DeviceMapping& other) const
{
    // Another scale or format would resample or store the picture differently, so no shift can
    // make it serve.
    if (scaleX != other.scaleX || scaleY != other.scaleY || format != other.format)
        return {};

    // The move along one axis, in device pixels; a fraction of 0.999 with
    // one whole pixel fewer is the same place as 0.0 with one more.
    const auto wholeMove = [] (int wholeFrom, float fractionFrom, int wholeTo, float fractionTo) -> std::optional<int>
    {
        // Double keeps the whole difference from overflowing; from whole 10, fraction 0.999 to
        // whole 12, fraction 0 the move is 1.001, within tolerance of 1.
        const double move = (double) wholeTo - (double) wholeFrom + ((double) fractionTo - (double) fractionFrom);
        const double nearest = std::round (move);

        if (std::abs (move - nearest) > resamplingTolerance)
            return {};

        return (int) nearest;
    };

    const auto x = wholeMove (whole.x, fractionX, other.whole.x, other.fractionX);
    const auto y = wholeMove (whole.y, fractionY, other.whole.y, other.fractionY);

    if (! x.has_value() || ! y.has_value())
        return {};

    return juce::Point<int> (*x, *y);
}

void copyToDevice (juce::Graphics& g, const juce::Image& picture, juce::Point<int> at, const ImageCoverage* coverage)
{
    auto* state = softwarerenderer::stateOf (g);

    // Without the software renderer, a clip or a valid picture nothing is drawn.
    if (state == nullptr || state->clip == nullptr || ! picture.isValid())
        return;

    if (coverage == nullptr)
    {
        // Clipping a clone leaves the context's own clip untouched; a null result means nothing of
        // the picture is visible.
        if (auto clip = state->clip->clone()->clipToRectangle (picture.getBounds() + at))
            clip->renderImageUntransformed (*state, picture, 255, at.x, at.y, false);

        return;
    }

    juce::RectangleList<int> covered;

    // Runs are in picture pixels; adding the position places them on the target.
    for (const auto& run : coverage->runs)
        covered.addWithoutMerging (run + at);

    // Clipping to the clip's bounds first lets a picture wholly outside it return before any
    // region is built.
    covered.clipTo (state->clip->getClipBounds());

    if (covered.isEmpty())
        return;

    if (auto clip = state->clip->applyClipTo (*new softwarerenderer::EdgeTableRegion (covered)))
        clip->renderImageUntransformed (*state, picture, 255, at.x, at.y, false);
}
