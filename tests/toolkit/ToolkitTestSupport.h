#pragma once

#include <ArtSource.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace toolkittest
{

/** The product's compiled-in table, as the face editor hands it over. */
inline qw::ArtSource productSource()
{
    return { BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource };
}

/** An image in plain memory, so that drawing needs no display. */
inline juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** Encodes a picture of the given size as PNG bytes. */
inline juce::MemoryBlock makePng (int width, int height,
                                  const std::function<juce::Colour (int x, int y)>& colourAt)
{
    auto image = makeCanvas (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, colourAt (x, y));

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return block;
}

inline juce::MemoryBlock makeGreyPng (int width, int height)
{
    return makePng (width, height, [] (int, int) { return juce::Colour (0xff808080); });
}

} // namespace toolkittest
