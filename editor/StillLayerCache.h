#pragma once

#include "DevicePixels.h"
#include "SparseImageDraw.h"

#include <functional>

/** The face's layers that do not move between animation ticks, resampled
    once into pictures of the face region in the target's own pixels, and
    copied one for one on every frame after: what lies under the cone group
    (background, panel with its warped mouth, lettering) and the front above
    it.

    A picture is made again when the window's size, the display's mapping or
    the rip amount (the under picture only) changes. The mapping changes when
    the scale does or the editor moves by a visible fraction of a device
    pixel (see DeviceMapping::wholeShiftTo); a move by whole pixels only
    moves the pictures. A picture differs from
    drawing its layers directly only where the framework's resampling
    depends on where a span of the clip begins and ends, by a level (two at
    a picture's far edge in a paint of the whole window). The pictures take
    7 bytes per pixel of the face region (the under picture is opaque, so it
    keeps no alpha); a face region larger than maxPixels is drawn directly,
    and so is anything the pictures can't serve (another renderer, part
    opacity, a turned or mirrored drawing).

    Message thread only, like painting.
*/
class StillLayerCache
{
public:
    /** What the pictures show, besides the mapping. */
    struct Inputs
    {
        int width = 0, height = 0;
        float ripAmount = 0.0f;
    };

    using Painter = std::function<void (juce::Graphics&)>;

    /** Brings the pictures up to date for painting the face region into g,
        drawing what is missing with the painters (each draws its layers as
        paint would), and returns true; or returns false, holding nothing,
        when they can't serve g. */
    bool prepare (juce::Graphics& g, juce::Rectangle<int> faceRegion, const Inputs&,
                  const Painter& paintUnder, const Painter& paintFront);

    /** Copy the pictures into g, within its clip: the under picture over
        whatever is there, the front blended over it. Only after prepare
        returned true for g. */
    void drawUnder (juce::Graphics& g) const;
    void drawFront (juce::Graphics& g) const;

    /** The largest face region, in target pixels, kept as pictures. */
    static constexpr int maxPixels = 2048 * 2048;

    juce::Image under, front;

private:
    void release();

    // The mapping the pictures were made for and the anchored area they
    // cover; where their top left lands in the target of the latest prepare.
    DeviceMapping mapping;
    juce::Rectangle<int> area;
    juce::Point<int> devicePosition;
    Inputs underInputs, frontInputs;
    ImageCoverage frontCoverage;
};
