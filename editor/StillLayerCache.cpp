#include "StillLayerCache.h"

namespace
{
    juce::Image render (juce::Image::PixelFormat format, juce::Rectangle<int> area, const DeviceMapping& mapping,
                        const StillLayerCache::Painter& paint)
    {
        // Cleared, so that a transparent picture (the front) holds exactly
        // what drawing it over nothing leaves.
        juce::Image picture (format, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (picture);
        g.addTransform (mapping.transformInto (area));
        paint (g);
        return picture;
    }
}

bool StillLayerCache::prepare (juce::Graphics& g, juce::Rectangle<int> faceRegion, const Inputs& inputs,
                               const Painter& paintUnder, const Painter& paintFront)
{
    const auto now = getDeviceMapping (g);

    if (! now.has_value())
        return false;

    const auto nowArea = now->anchoredArea (g, faceRegion);

    if (nowArea.isEmpty() || (long long) nowArea.getWidth() * nowArea.getHeight() > maxPixels)
    {
        release();
        return false;
    }

    // The target pixels the face region covers now, and those the pictures
    // would cover if they still serve this mapping.
    const auto needed = nowArea + now->whole;
    const auto shift = under.isValid() && front.isValid() ? mapping.wholeShiftTo (*now) : std::nullopt;
    const bool sameSize = frontInputs.width == inputs.width && frontInputs.height == inputs.height;
    auto makeArea = nowArea;
    bool makeBoth = ! shift.has_value() || ! sameSize;

    if (! makeBoth)
    {
        const auto held = area + mapping.whole + *shift;

        // An edge of the face region within rounding of a pixel's edge may
        // take in that pixel in one paint and not the next; the pictures
        // made again cover both, and then serve either.
        if (! held.contains (needed))
        {
            makeArea = held.getUnion (needed) - now->whole;
            makeBoth = true;
        }
        else
        {
            devicePosition = area.getPosition() + mapping.whole + *shift;
        }
    }

    if (makeBoth)
    {
        mapping = *now;
        area = makeArea;
        devicePosition = area.getPosition() + mapping.whole;

        // Opaque all over (the editor base fills its background first): RGB
        // copies into either kind of target without blending.
        under = render (juce::Image::RGB, area, mapping, paintUnder);
        front = render (juce::Image::ARGB, area, mapping, paintFront);
        frontCoverage.update (front, 0.0f);
        underInputs = frontInputs = inputs;
    }
    else if (underInputs.ripAmount != inputs.ripAmount)
    {
        // Drawn for the mapping the front was made for, which still serves.
        under = render (juce::Image::RGB, area, mapping, paintUnder);
        underInputs = inputs;
    }

    return true;
}

void StillLayerCache::drawUnder (juce::Graphics& g) const
{
    copyToDevice (g, under, devicePosition);
}

void StillLayerCache::drawFront (juce::Graphics& g) const
{
    copyToDevice (g, front, devicePosition, &frontCoverage);
}

void StillLayerCache::release()
{
    under = {};
    front = {};
    frontCoverage = {};
}
