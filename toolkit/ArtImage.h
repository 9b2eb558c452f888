#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace qw
{

/** One named piece of art at up to three scales (1x, 2x, 3x).

    Each scale keeps a pointer to its compiled-in PNG bytes and is decoded the
    first time it is asked for; the decoded image then stays in its slot for
    as long as the owning art store lives. The address of an image returned
    here names one art image at one scale and stays valid just as long.

    Images are decoded and drawn on the message thread only; the on-demand
    decode writes its slot without a lock.
*/
class ArtImage
{
public:
    struct Slot
    {
        const void* data = nullptr;  // not owned: the resource table's constant bytes
        int size = 0;
        juce::Image image;           // null until decoded, and after a failed decode
    };

    ArtImage() = default;

    /** Records the PNG bytes of one scale (1 to 3). Anything else, null data
        or a size below 1 is ignored. A second call for a scale replaces it. */
    void addScale (int scale, const void* data, int size);

    /** The image to draw for a display that wants displayScale image pixels
        per design pixel: the smallest present scale that covers it, else the
        largest present scale below it. A display scale up to 0.001 above a
        whole number counts as that number. Gives a null image when there is
        no art or the chosen scale does not decode. */
    const juce::Image& getImageForScale (float displayScale);

    /** The decoded image of one slot (1 to 3); null when it has no data. */
    const juce::Image& getImage (int scale);

    /** The size in design pixels (width, height): the largest scale's pixel
        size divided by that scale. 0 x 0 without art or when it won't decode. */
    std::pair<int, int> getLogicalSize();

    /** Draws the whole image into area with the given placement. */
    bool draw (juce::Graphics& g, const juce::Rectangle<float>& area, float displayScale,
               juce::RectanglePlacement placement);

    /** Draws frame frameIndex (clamped into range) of a horizontal strip of
        numFrames equal frames, stretched to fill area. */
    bool drawFrame (juce::Graphics& g, const juce::Rectangle<float>& area, float displayScale,
                    int frameIndex, int numFrames);

    /** Draws the image with its width filling area's width, rotated by angle
        (radians, clockwise on screen) about area's centre. */
    bool drawRotated (juce::Graphics& g, const juce::Rectangle<float>& area, float displayScale,
                      float angle);

    /** Indexed directly by scale; slot 0 is never filled. */
    Slot slots[4];

    /** The largest scale added so far, 0 while there is no art. Other code
        takes a value above 0 to mean that the art exists. */
    int maxScale = 0;

private:
    const juce::Image& decodedSlot (int scale);

    JUCE_DECLARE_NON_COPYABLE (ArtImage)
};

} // namespace qw
