#include "StillLayerCache.h"

namespace
{
    bool sameSize (const StillLayerCache::Inputs& a, const StillLayerCache::Inputs& b)
    {
        return a.width == b.width && a.height == b.height;
    }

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

    const bool sameMapping = mapping.sameResampling (*now) && area == nowArea;

    if (! sameMapping || under.isNull() || ! sameSize (underInputs, inputs) || underInputs.ripAmount != inputs.ripAmount)
    {
        // Opaque all over (the editor base fills its background first): RGB
        // copies into either kind of target without blending.
        under = render (juce::Image::RGB, nowArea, *now, paintUnder);
        underInputs = inputs;
    }

    if (! sameMapping || front.isNull() || ! sameSize (frontInputs, inputs))
    {
        front = render (juce::Image::ARGB, nowArea, *now, paintFront);
        frontCoverage.update (front, 0.0f);
        frontInputs = inputs;
    }

    mapping = *now;
    area = nowArea;
    return true;
}

void StillLayerCache::drawUnder (juce::Graphics& g) const
{
    copyToDevice (g, mapping, under, area.getPosition());
}

void StillLayerCache::drawFront (juce::Graphics& g) const
{
    copyToDevice (g, mapping, front, area.getPosition(), &frontCoverage);
}

void StillLayerCache::release()
{
    under = {};
    front = {};
    frontCoverage = {};
}
