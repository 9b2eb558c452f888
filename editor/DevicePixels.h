#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

struct ImageCoverage;

/** How a graphics context maps component pixels onto the pixels of its
    target image, when it draws with the framework's software renderer at
    full opacity with a scale on each axis and no turn, mirror or shear: the
    only mappings under which a picture made once can be copied one for one
    into later paints.

    The translation is split into its whole device pixels and the fraction
    left: two contexts whose mappings differ only by whole device pixels
    (a window painting a different dirty area, say) resample a picture the
    same way, shifted.
*/
struct DeviceMapping
{
    float scaleX = 1.0f, scaleY = 1.0f;
    float fractionX = 0.0f, fractionY = 0.0f;
    juce::Point<int> whole;
    juce::Image::PixelFormat format = juce::Image::UnknownFormat;

    /** The target pixels that clipping g to a component rectangle leaves,
        less the whole translation: the same for every context of this
        mapping. */
    juce::Rectangle<int> anchoredArea (juce::Graphics& g, juce::Rectangle<int> componentArea) const;

    /** The transform that draws into a picture of an anchored area as g
        draws into its target: picture pixel (0, 0) is the area's top left. */
    juce::AffineTransform transformInto (juce::Rectangle<int> anchoredArea) const;

    /** When pictures made for this mapping serve another: the same scale and
        target format, and translations that differ by whole device pixels
        give or take resamplingTolerance. Then the whole pixels the pictures
        move by, else nothing.

        Within that tolerance, not exactly: each paint hands the renderer
        its own dirty area's corner, and at a display scale that is no power
        of two the fraction left of the editor's place changes in its last
        bits from one area to the next. */
    std::optional<juce::Point<int>> wholeShiftTo (const DeviceMapping& other) const;

    /** Far below a difference resampling can show in 8-bit levels. */
    static constexpr double resamplingTolerance = 1.0 / 256.0;
};

/** g's mapping, or nothing when g draws with another renderer, below full
    opacity or with a turned, mirrored or sheared transform. */
std::optional<DeviceMapping> getDeviceMapping (juce::Graphics& g);

/** Draws a picture of an anchored area (made with transformInto) into g's
    target one for one, its top left at a target pixel, within g's clip; with
    a coverage of the picture, only the pixels it covers (a picture with
    clear pixels is blended, so those would change nothing). g must have a
    mapping the picture serves (wholeShiftTo). */
void copyToDevice (juce::Graphics& g, const juce::Image& picture, juce::Point<int> devicePosition,
                   const ImageCoverage* coverage = nullptr);
