#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where an image has pixels that are not fully transparent, row by row.

    Made for an image once and kept while the image stays the same: the
    pixel data and a caller's version number (the warp amount of a warped
    layer, which is rewritten in place) say which image it describes.
    Message thread only, like the painting that uses it.
*/
struct ImageCoverage
{
    /** Rescans the image unless it already describes this pixel data at this
        version. */
    void update (const juce::Image& image, float version);

    bool describes (const juce::Image& image, float version) const noexcept;

    // Held, so that no other image can turn up at its address while this
    // describes it.
    juce::ImagePixelData::Ptr pixels;
    float version = 0.0f;
    int width = 0, height = 0;

    /** Per row, the columns [first, end) that hold every pixel of the row
        whose alpha is not 0; first == end for a clear row. */
    std::vector<juce::Range<int>> rows;

    /** The same pixels as one-row rectangles, in row order; gaps of a few
        clear pixels are bridged, so that a row holds few of them. */
    std::vector<juce::Rectangle<int>> runs;

    /** The smallest rectangle holding every such pixel. */
    juce::Rectangle<int> bounds;
};

/** Draws an ARGB image as juce::Graphics::drawImageTransformed (image,
    transform) does, pixel for pixel, when g draws with the framework's
    software renderer, but leaves out the destination pixels whose samples
    could only come from fully transparent source pixels: drawing those
    changes nothing.

    It works on the renderer's own clip, transform and pixel spans, so that
    every pixel it does draw comes out exactly as the framework's would (the
    framework's resampling depends on where each span of the clip starts and
    ends, so a smaller clip would shift samples by a 256th of a pixel).

    Returns false, having drawn nothing, when it cannot promise the same
    pixels: another renderer, a turned, sheared or mirrored transform, the
    lowest resampling quality, a pixel copy below full opacity, an image that
    is not ARGB or a coverage made for another image. The caller then draws
    the image itself.
*/
bool drawImageSkippingClearPixels (juce::Graphics& g, const juce::Image& image,
                                   const juce::AffineTransform& transform, const ImageCoverage& coverage);
