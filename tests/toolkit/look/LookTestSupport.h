#pragma once

#include <ArtStore.h>
#include <Palette.h>
#include <TestImages.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <vector>

namespace looktest
{

using testsupport::makeCanvas;
using testsupport::makeStrip;
using testsupport::savePng;

/** Distinct opaque colours for frames and glyph cells. */
inline juce::Colour cellColour (int i)
{
    return juce::Colour ((juce::uint8) (40 + 13 * i), (juce::uint8) (200 - 7 * i), (juce::uint8) (90 + 5 * (i % 7)));
}

inline std::vector<juce::Colour> cellColours (int n)
{
    std::vector<juce::Colour> colours;

    for (int i = 0; i < n; ++i)
        colours.push_back (cellColour (i));

    return colours;
}

/** An art store filled by hand: images encoded to PNG in memory and JSON
    documents, and kits made from it, as the shared cache would make them. */
class TestArt
{
public:
    TestArt() : store (qw::ArtSource {}) {}

    void addImage (const juce::String& name, int scale, const juce::Image& image)
    {
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        addBytes (name, scale, block);
    }

    /** Any bytes as one scale of an image, e.g. ones that do not decode. */
    void addBytes (const juce::String& name, int scale, const juce::MemoryBlock& bytes)
    {
        auto block = std::make_unique<juce::MemoryBlock> (bytes);
        auto& slot = store.images[name.toStdString()];

        if (slot == nullptr)
            slot = std::make_unique<qw::ArtImage>();

        slot->addScale (scale, block->getData(), (int) block->getSize());
        blocks.push_back (std::move (block));
    }

    void addJson (const juce::String& json)
    {
        const auto utf8 = json.toStdString();
        store.documents.addJson (utf8.c_str(), (int) utf8.size());
    }

    qw::ArtKit makeKit()    { return store.makeKit(); }

    qw::ArtStore store;

private:
    std::vector<std::unique_ptr<juce::MemoryBlock>> blocks;
};

/** Whether two colours differ by at most tolerance in every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance
        && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0)
{
    const auto actual = image.getPixelAt (x, y);

    if (near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** Whether any pixel inside r differs from the colour. */
inline bool anyPixelDiffers (const juce::Image& image, juce::Rectangle<int> r, juce::Colour colour, int tolerance = 0)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (! near (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

/** Whether every pixel inside r has the colour. */
inline bool allPixelsAre (const juce::Image& image, juce::Rectangle<int> r, juce::Colour colour, int tolerance = 0)
{
    return ! anyPixelDiffers (image, r, colour, tolerance);
}

/** Whether some pixel in r is within tolerance of the colour. */
inline bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> r, juce::Colour colour, int tolerance)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

/** Bounds of every pixel that differs from the colour (empty when none). */
inline juce::Rectangle<int> boundsDiffering (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> r;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != colour)
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });

    return r;
}

/** Bounds of every pixel that is not fully transparent (empty when none). */
inline juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    return boundsDiffering (image, juce::Colours::transparentBlack);
}

} // namespace looktest
