#include "ArtImage.h"

#include <cmath>

namespace qw
{

void ArtImage::addScale (int scale, const void* data, int size)
{
    if (scale < 1 || scale > 3 || data == nullptr || size < 1)
        return;

    slots[scale].data = data;
    slots[scale].size = size;
    maxScale = juce::jmax (maxScale, scale);
}

const juce::Image& ArtImage::decodedSlot (int scale)
{
    auto& slot = slots[scale];

    // A failed decode leaves the image null, so the next request tries again.
    if (slot.image.isNull() && slot.data != nullptr)
        slot.image = juce::ImageFileFormat::loadFrom (slot.data, (size_t) slot.size);

    return slot.image;
}

const juce::Image& ArtImage::getImageForScale (float displayScale)
{
    // One process-wide null image, handed out by reference whenever there is
    // nothing to give.
    static const juce::Image sharedEmptyImage;

    if (maxScale == 0)
        return sharedEmptyImage;

    // The margin keeps a display scale that is a hair above a whole number
    // (1.0005 from a rounded transform) on that number's bitmap.
    const float wanted = std::ceil (displayScale - 0.001f);
    const int n = wanted >= 3.0f ? 3 : (wanted >= 2.0f ? 2 : 1);

    int chosen = 0;

    for (int s = n; s <= 3 && chosen == 0; ++s)
        if (slots[s].data != nullptr)
            chosen = s;

    for (int s = n - 1; s >= 1 && chosen == 0; --s)
        if (slots[s].data != nullptr)
            chosen = s;

    if (chosen == 0)
        return sharedEmptyImage;

    return decodedSlot (chosen);
}

const juce::Image& ArtImage::getImage (int scale)
{
    jassert (scale >= 1 && scale <= 3);
    return decodedSlot (juce::jlimit (1, 3, scale));
}

std::pair<int, int> ArtImage::getLogicalSize()
{
    if (maxScale == 0)
        return { 0, 0 };

    const auto& image = decodedSlot (maxScale);

    if (image.isNull())
        return { 0, 0 };

    return { image.getWidth() / maxScale, image.getHeight() / maxScale };
}

bool ArtImage::draw (juce::Graphics& g, const juce::Rectangle<float>& area, float displayScale,
                     juce::RectanglePlacement placement)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return false;

    const auto& image = getImageForScale (displayScale);

    if (image.isNull())
        return false;

    g.drawImage (image, area, placement, false);
    return true;
}

bool ArtImage::drawFrame (juce::Graphics& g, const juce::Rectangle<float>& area, float displayScale,
                          int frameIndex, int numFrames)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || numFrames < 1)
        return false;

    const auto& image = getImageForScale (displayScale);

    if (image.isNull())
        return false;

    const int frameWidth = image.getWidth() / numFrames;

    if (frameWidth < 1)
        return false;

    const int k = juce::jlimit (0, numFrames - 1, frameIndex);

    // A view onto the strip's pixels, not a copy.
    const auto frame = image.getClippedImage ({ k * frameWidth, 0, frameWidth, image.getHeight() });
    g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit, false);
    return true;
}

bool ArtImage::drawRotated (juce::Graphics& g, const juce::Rectangle<float>& area, float displayScale,
                            float angle)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return false;

    const auto& image = getImageForScale (displayScale);

    if (image.isNull() || image.getWidth() <= 0)
        return false;

    const auto imageWidth = (float) image.getWidth();
    const auto imageHeight = (float) image.getHeight();
    const float s = area.getWidth() / imageWidth;

    const auto transform = juce::AffineTransform::translation (-imageWidth * 0.5f, -imageHeight * 0.5f)
                               .scaled (s)
                               .rotated (angle)
                               .translated (area.getX() + area.getWidth() * 0.5f,
                                            area.getY() + area.getHeight() * 0.5f);

    // Rotated art is the only drawing that needs the better filter; the
    // caller's quality comes back with the saved state.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (image, transform, false);
    return true;
}

} // namespace qw
