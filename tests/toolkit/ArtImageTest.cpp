// Art images: scale choice, decoding on demand, logical size, and the three
// ways of drawing, checked on pixels rendered into memory images.
#include "ToolkitTestSupport.h"

#include <ArtImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace toolkittest;

namespace
{
    // addScale keeps the caller's pointer rather than a copy, as slots[1].data == bytesB shows
    // below, so the block must outlive the ArtImage.
    void addPng (qw::ArtImage& image, int scale, const juce::MemoryBlock& png)
    {
        image.addScale (scale, png.getData(), (int) png.getSize());
    }

    /** Each scale s is a 4s x 4s square, so the width tells which was picked. */
    struct ScaledArt
    {
        // The PNG blocks are declared before the images, so they are built first and destroyed
        // last, outliving the images that point into them.
        juce::MemoryBlock png1 = makeGreyPng (4, 4), png2 = makeGreyPng (8, 8), png3 = makeGreyPng (12, 12);
        qw::ArtImage twoScales, threeScales, only2x;

        ScaledArt()
        {
            addPng (twoScales, 1, png1);
            addPng (twoScales, 2, png2);
            addPng (threeScales, 1, png1);
            addPng (threeScales, 2, png2);
            addPng (threeScales, 3, png3);
            addPng (only2x, 2, png2);
        }
    };

    // Finds which slot the returned image lives in by its address. A width other than 4s gives -s,
    // so a wrong decode shows up. An image in no slot, such as the shared empty one, gives 0.
    int chosenScale (qw::ArtImage& art, float displayScale)
    {
        const auto& image = art.getImageForScale (displayScale);

        for (int s = 1; s <= 3; ++s)
            if (&image == &art.slots[s].image)
                return image.getWidth() == 4 * s ? s : -s;

        return 0;
    }

    uint8_t redAt (const juce::Image& image, int x, int y)     { return image.getPixelAt (x, y).getRed(); }
    uint8_t alphaAt (const juce::Image& image, int x, int y)   { return image.getPixelAt (x, y).getAlpha(); }

    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (alphaAt (image, x, y) != 0)
                    return false;
        return true;
    }

    /** A strip whose column x has red value x, opaque. */
    juce::MemoryBlock makeColumnStrip (int width, int height)
    {
        // Red is x cut to a byte, which stays exact for the 100-wide strips used here.
        return makePng (width, height, [] (int x, int) { return juce::Colour ((uint8_t) x, 0, 0, (uint8_t) 255); });
    }
}

TEST (ArtImageScale, ChoosesTheSmallestScaleThatCoversTheDisplay)
{
    ScaledArt art;

    struct Case { float displayScale; int withTwo, withThree; };
    // A scale just above a whole number still picks that scale (1.0005 gives 1x), while 1.002
    // moves up, so the choice allows a small margin. Scales past the largest slot give the
    // largest, and zero or negative scales give 1x.
    const Case cases[] = {
        { 0.0f, 1, 1 },    { 0.75f, 1, 1 },  { 1.0f, 1, 1 },   { 1.0005f, 1, 1 },
        { 1.002f, 2, 2 },  { 1.25f, 2, 2 },  { 2.0f, 2, 2 },   { 2.0005f, 2, 2 },
        { 2.002f, 2, 3 },  { 2.5f, 2, 3 },   { 3.5f, 2, 3 },   { -4.0f, 1, 1 },
        { 100.0f, 2, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayScale);
        EXPECT_EQ (chosenScale (art.twoScales, c.displayScale), c.withTwo);
        EXPECT_EQ (chosenScale (art.threeScales, c.displayScale), c.withThree);
    }

    // With a single slot filled, that slot answers every display scale, 0.5 included.
    for (float displayScale : { 0.5f, 1.0f, 2.0f, 3.5f })
        EXPECT_EQ (chosenScale (art.only2x, displayScale), 2) << displayScale;
}

TEST (ArtImageScale, DecodesOnlyTheScaleThatIsAskedFor)
{
    ScaledArt art;

    // maxScale is the largest scale with bytes, and no slot is decoded before it is asked for.
    EXPECT_EQ (art.threeScales.maxScale, 3);
    EXPECT_TRUE (art.threeScales.slots[1].image.isNull());

    // Decoding 1x leaves the other slots untouched.
    const auto* first = &art.threeScales.getImageForScale (1.0f);
    EXPECT_TRUE (art.threeScales.slots[1].image.isValid());
    EXPECT_TRUE (art.threeScales.slots[2].image.isNull());
    EXPECT_TRUE (art.threeScales.slots[3].image.isNull());

    // The decoded image stays in its slot: the same image comes back.
    EXPECT_EQ (&art.threeScales.getImageForScale (0.9f), first);
    // Same pixel data, not just the same address: the slot kept its decoded image.
    EXPECT_EQ (art.threeScales.getImageForScale (0.9f).getPixelData(), first->getPixelData());

    // getLogicalSize decodes the largest scale.
    EXPECT_EQ (art.threeScales.getLogicalSize(), std::make_pair (4, 4));
    // 12 px at 3x gives the logical 4 by 4; only slot 3 was decoded for it, so slot 2 stays empty.
    EXPECT_TRUE (art.threeScales.slots[3].image.isValid());
    EXPECT_TRUE (art.threeScales.slots[2].image.isNull());

    // twoScales has no bytes for 3x, so getImage gives a null image rather than the 2x one.
    EXPECT_EQ (art.twoScales.getImage (3).isNull(), true);
    EXPECT_EQ (art.twoScales.getImage (2).getWidth(), 8);
}

TEST (ArtImageScale, WithoutArtEveryCallGivesTheOneSharedEmptyImage)
{
    qw::ArtImage a, b;
    auto canvas = makeCanvas (8, 8);
    juce::Graphics g (canvas);

    // maxScale 0 marks an ArtImage that has no bytes for any scale.
    EXPECT_EQ (a.maxScale, 0);
    EXPECT_TRUE (a.getImageForScale (1.0f).isNull());
    // Two instances hand back the same address, so the empty image is one shared object.
    EXPECT_EQ (&a.getImageForScale (1.0f), &b.getImageForScale (3.0f));
    EXPECT_EQ (a.getLogicalSize(), std::make_pair (0, 0));
    EXPECT_FALSE (a.draw (g, { 0, 0, 8, 8 }, 1.0f, juce::RectanglePlacement::centred));
    EXPECT_FALSE (a.drawFrame (g, { 0, 0, 8, 8 }, 1.0f, 0, 1));
    EXPECT_FALSE (a.drawRotated (g, { 0, 0, 8, 8 }, 1.0f, 0.5f));
    EXPECT_TRUE (isBlank (canvas));
}

TEST (ArtImageScale, AddScaleIgnoresBadArgumentsAndReplacesBytes)
{
    const char bytesA[] = "first", bytesB[] = "second";
    qw::ArtImage art;
    art.addScale (1, bytesA, 5);

    // A scale outside 1 to 3, a null pointer or a size of zero or less is ignored, leaving
    // maxScale and every slot as they were.
    art.addScale (0, bytesB, 6);
    art.addScale (4, bytesB, 6);
    art.addScale (-1, bytesB, 6);
    art.addScale (2, nullptr, 6);
    art.addScale (2, bytesB, 0);
    art.addScale (3, bytesB, -3);

    EXPECT_EQ (art.maxScale, 1);
    for (int s : { 0, 2, 3 })
    {
        EXPECT_EQ (art.slots[s].data, nullptr) << s;
        EXPECT_EQ (art.slots[s].size, 0) << s;
    }

    // A second add for the same scale replaces the pointer and the size.
    art.addScale (1, bytesB, 6);
    EXPECT_EQ (art.slots[1].data, bytesB);
    EXPECT_EQ (art.slots[1].size, 6);
    EXPECT_EQ (art.maxScale, 1);

    // maxScale follows the largest scale added, whatever the order.
    art.addScale (3, bytesA, 5);
    art.addScale (2, bytesA, 5);
    EXPECT_EQ (art.maxScale, 3);
}

TEST (ArtImageScale, LogicalSizeDividesTheLargestScaleAndTruncates)
{
    const auto knob1 = makeGreyPng (102, 102), knob2 = makeGreyPng (203, 203);
    qw::ArtImage knob;
    addPng (knob, 1, knob1);
    addPng (knob, 2, knob2);
    // 203 / 2 = 101.5 is cut to 101. The 1x width of 102 plays no part, since only the largest
    // scale counts.
    EXPECT_EQ (knob.getLogicalSize(), std::make_pair (101, 101));

    const auto logo1 = makeGreyPng (44, 44), logo2 = makeGreyPng (88, 88), logo3 = makeGreyPng (132, 132);
    qw::ArtImage logo;
    addPng (logo, 1, logo1);
    addPng (logo, 2, logo2);
    addPng (logo, 3, logo3);
    // 132 / 3 = 44.
    EXPECT_EQ (logo.getLogicalSize(), std::make_pair (44, 44));
}

TEST (ArtImageDecode, FailureGivesNullWithoutFallbackAndIsRetried)
{
    const auto good1 = makeGreyPng (4, 4);
    const auto good2 = makeGreyPng (8, 8);

    // Bytes we can repair in place, to see that a later request decodes again.
    std::vector<char> bytes2 (good2.getSize(), 'z');

    qw::ArtImage art;
    addPng (art, 1, good1);
    // The 'z' bytes cannot decode. They match good2 in size, so good2 can later be copied over
    // them.
    art.addScale (2, bytes2.data(), (int) bytes2.size());

    auto canvas = makeCanvas (16, 16);
    juce::Graphics g (canvas);

    // Two passes give the same answers, so a failure changes nothing that the next call sees.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // No falling back to the good 1x bytes.
        EXPECT_TRUE (art.getImageForScale (2.0f).isNull());
        // The logical size comes from the largest scale, 2x here, so its failure gives 0 by 0 even
        // though 1x would decode.
        EXPECT_EQ (art.getLogicalSize(), std::make_pair (0, 0));
        EXPECT_FALSE (art.draw (g, { 0, 0, 16, 16 }, 2.0f, juce::RectanglePlacement::stretchToFit));
        EXPECT_FALSE (art.drawFrame (g, { 0, 0, 16, 16 }, 2.0f, 0, 1));
        EXPECT_FALSE (art.drawRotated (g, { 0, 0, 16, 16 }, 2.0f, 0.0f));
    }

    EXPECT_TRUE (isBlank (canvas));
    // The slot still points at the caller's bytes, so repairing them in place is what the next
    // decode reads.
    EXPECT_EQ (art.slots[2].data, bytes2.data());

    std::memcpy (bytes2.data(), good2.getData(), good2.getSize());
    // The failure was not kept: this call decodes again and succeeds, and 8 / 2 gives a logical
    // size of 4.
    EXPECT_EQ (art.getImageForScale (2.0f).getWidth(), 8);
    EXPECT_EQ (art.getLogicalSize(), std::make_pair (4, 4));

    EXPECT_EQ (art.getImageForScale (1.0f).getWidth(), 4);
}

TEST (ArtImageDraw, DrawFitsTheImageByPlacement)
{
    const auto png = makePng (10, 20, [] (int, int) { return juce::Colours::white; });
    qw::ArtImage art;
    addPng (art, 1, png);

    auto canvas = makeCanvas (40, 40);
    {
        juce::Graphics g (canvas);
        // centred keeps the aspect ratio: 10 by 20 in 40 by 40 scales by 2 to 20 by 40, leaving 10
        // columns on either side.
        EXPECT_TRUE (art.draw (g, { 0, 0, 40, 40 }, 1.0f, juce::RectanglePlacement::centred));
    }

    // Scaled to 20 x 40 and centred: columns 10 to 29.
    EXPECT_EQ (alphaAt (canvas, 9, 20), 0);
    // Probes sit a column inside each edge, so edge smoothing cannot change them.
    EXPECT_EQ (alphaAt (canvas, 11, 20), 255);
    EXPECT_EQ (alphaAt (canvas, 28, 20), 255);
    EXPECT_EQ (alphaAt (canvas, 30, 20), 0);
}

TEST (ArtImageDraw, FrameIndexIsClampedAndFramesAreEqualSlicesFromTheLeft)
{
    const auto png = makeColumnStrip (100, 4);
    qw::ArtImage strip;
    addPng (strip, 1, png);

    struct Case { int frameIndex, expectedFrame; };
    // Indices below 0 or past the last frame are clamped to 0 and 2.
    const Case cases[] = { { -1, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 7, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frameIndex);
        auto canvas = makeCanvas (33, 4);
        {
            juce::Graphics g (canvas);
            // 100 px over 3 frames gives 33 px each, so the 33 px canvas takes one frame at 1:1.
            ASSERT_TRUE (strip.drawFrame (g, { 0, 0, 33, 4 }, 1.0f, c.frameIndex, 3));
        }

        // Frames are 33 px wide at x = 0, 33 and 66; column 99 is never drawn.
        for (int x = 0; x < 33; ++x)
        {
            EXPECT_EQ (redAt (canvas, x, 2), 33 * c.expectedFrame + x) << "column " << x;
            EXPECT_EQ (alphaAt (canvas, x, 2), 255);
        }
    }
}

TEST (ArtImageDraw, FrameIsStretchedToFillTheArea)
{
    const auto png = makeColumnStrip (100, 4);
    qw::ArtImage strip;
    addPng (strip, 1, png);

    auto canvas = makeCanvas (100, 20);
    {
        juce::Graphics g (canvas);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // Low quality is nearest-neighbour, so a doubled column keeps its exact red. Frame 1
        // covers source columns 33 to 65 and is drawn 66 by 16 at (10, 2).
        ASSERT_TRUE (strip.drawFrame (g, { 10, 2, 66, 16 }, 1.0f, 1, 3));
    }

    // The frame fills columns 10 to 75 and rows 2 to 17, and nothing beyond them.
    EXPECT_EQ (alphaAt (canvas, 9, 10), 0);
    EXPECT_EQ (alphaAt (canvas, 10, 10), 255);
    EXPECT_EQ (alphaAt (canvas, 75, 10), 255);
    EXPECT_EQ (alphaAt (canvas, 76, 10), 0);
    EXPECT_EQ (alphaAt (canvas, 40, 1), 0);
    EXPECT_EQ (alphaAt (canvas, 40, 2), 255);
    EXPECT_EQ (alphaAt (canvas, 40, 17), 255);
    EXPECT_EQ (alphaAt (canvas, 40, 18), 0);

    // Twice as wide: each frame column covers two canvas columns.
    for (int x = 0; x < 66; ++x)
        EXPECT_NEAR (redAt (canvas, 10 + x, 10), 33 + x / 2, 1) << "column " << x;
}

TEST (ArtImageDraw, EmptyAreasAndImpossibleStripsDrawNothing)
{
    const auto wide = makeColumnStrip (100, 4), narrow = makeColumnStrip (2, 4);
    qw::ArtImage strip, thin;
    addPng (strip, 1, wide);
    addPng (thin, 1, narrow);

    auto canvas = makeCanvas (40, 40);
    {
        juce::Graphics g (canvas);

        // Zero width, zero height and negative width each count as an empty area.
        for (auto area : { juce::Rectangle<float> (0, 0, 0, 10), juce::Rectangle<float> (0, 0, 10, 0),
                           juce::Rectangle<float> (5, 5, -10, 10) })
        {
            EXPECT_FALSE (strip.draw (g, area, 1.0f, juce::RectanglePlacement::stretchToFit));
            EXPECT_FALSE (strip.drawFrame (g, area, 1.0f, 0, 3));
            EXPECT_FALSE (strip.drawRotated (g, area, 1.0f, 0.3f));
        }

        // A frame count of zero or less is refused.
        EXPECT_FALSE (strip.drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, 0));
        EXPECT_FALSE (strip.drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, -2));
        EXPECT_FALSE (thin.drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, 3));   // frame width 0
    }

    // Every refused call left the canvas untouched.
    EXPECT_TRUE (isBlank (canvas));
}

TEST (ArtImageDraw, RotatedFillsTheAreaWidthAboutItsCentre)
{
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    const auto png = makePng (50, 50, [] (int x, int y)
    {
        if (y < 25) return x < 25 ? juce::Colours::red : juce::Colour (0xff00ff00);
        return x < 25 ? juce::Colours::blue : juce::Colours::white;
    });

    qw::ArtImage art;
    addPng (art, 1, png);

    // A 100 x 40 area centred on (70, 70): the image is drawn 100 x 100,
    // reaching 30 px beyond the area's top and bottom.
    const juce::Rectangle<float> area (20, 50, 100, 40);

    // Each angle gets a fresh canvas, so the renders cannot mix.
    auto render = [&] (float angle)
    {
        auto canvas = makeCanvas (140, 140);
        juce::Graphics g (canvas);
        EXPECT_TRUE (art.drawRotated (g, area, 1.0f, angle));
        return canvas;
    };

    const auto upright = render (0.0f);
    // Each probe sits 40 px from the centre (70, 70), one in each quadrant.
    EXPECT_EQ (upright.getPixelAt (30, 30), juce::Colours::red);
    EXPECT_EQ (upright.getPixelAt (110, 30), juce::Colour (0xff00ff00));
    EXPECT_EQ (upright.getPixelAt (30, 110), juce::Colours::blue);
    EXPECT_EQ (upright.getPixelAt (110, 110), juce::Colours::white);

    // The square spans 20 to 120 on both axes: 22 and 117 fall inside, 17 and 122 outside. Its
    // height follows the area's width of 100, not the area's 40 px height.
    EXPECT_EQ (alphaAt (upright, 70, 22), 255);
    EXPECT_EQ (alphaAt (upright, 70, 117), 255);
    EXPECT_EQ (alphaAt (upright, 22, 70), 255);
    EXPECT_EQ (alphaAt (upright, 117, 70), 255);
    EXPECT_EQ (alphaAt (upright, 70, 17), 0);
    EXPECT_EQ (alphaAt (upright, 70, 122), 0);
    EXPECT_EQ (alphaAt (upright, 17, 70), 0);
    EXPECT_EQ (alphaAt (upright, 122, 70), 0);

    // A quarter turn clockwise on screen: the top left quadrant goes to the top right.
    const auto turned = render (juce::MathConstants<float>::halfPi);
    EXPECT_EQ (turned.getPixelAt (110, 30), juce::Colours::red);
    EXPECT_EQ (turned.getPixelAt (110, 110), juce::Colour (0xff00ff00));
    EXPECT_EQ (turned.getPixelAt (30, 30), juce::Colours::blue);
    EXPECT_EQ (turned.getPixelAt (30, 110), juce::Colours::white);

    // An eighth of a turn makes a diamond reaching 50 * sqrt 2 = 70.7 px from
    // the centre along the axes.
    const auto tilted = render (juce::MathConstants<float>::pi * 0.25f);
    // Inside the diamond, a point's x and y distances from the centre add up to at most 70.7. (70,
    // 10) adds to 60 and lies inside; (30, 30) adds to 80 and lies outside.
    EXPECT_EQ (alphaAt (tilted, 70, 10), 255);
    EXPECT_EQ (alphaAt (tilted, 10, 70), 255);
    EXPECT_EQ (alphaAt (tilted, 30, 30), 0);
    EXPECT_EQ (alphaAt (tilted, 110, 110), 0);
}

TEST (ArtImageDraw, RotatedKeepsTheImagesAspectRatio)
{
    const auto png = makePng (50, 20, [] (int, int) { return juce::Colours::white; });
    qw::ArtImage art;
    addPng (art, 1, png);

    auto canvas = makeCanvas (140, 140);
    {
        juce::Graphics g (canvas);
        // The 100 px width sets a scale of 2, so the 50 by 20 image is drawn 100 by 40, not
        // squared.
        ASSERT_TRUE (art.drawRotated (g, { 20, 50, 100, 60 }, 1.0f, 0.0f));
    }

    // Drawn 100 x 40 about the area's centre (70, 80): rows 60 to 99.
    EXPECT_EQ (alphaAt (canvas, 70, 57), 0);
    EXPECT_EQ (alphaAt (canvas, 70, 62), 255);
    EXPECT_EQ (alphaAt (canvas, 70, 97), 255);
    EXPECT_EQ (alphaAt (canvas, 70, 102), 0);
    // Across, it spans 20 to 120, so 22 lies inside and 17 outside.
    EXPECT_EQ (alphaAt (canvas, 22, 80), 255);
    EXPECT_EQ (alphaAt (canvas, 17, 80), 0);
}

TEST (ArtImageDraw, RotatedDrawingRestoresTheCallersResamplingQuality)
{
    const auto square = makeGreyPng (8, 8);
    // Two pixels, black then white, so any smoothing would show as greys between them.
    const auto pair = makePng (2, 1, [] (int x, int) { return x == 0 ? juce::Colours::black : juce::Colours::white; });
    qw::ArtImage art, stripes;
    addPng (art, 1, square);
    addPng (stripes, 1, pair);

    auto canvas = makeCanvas (40, 20);
    {
        juce::Graphics g (canvas);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // This draw comes first, so the stretched draw after it shows the quality it left set on
        // g.
        ASSERT_TRUE (art.drawRotated (g, { 0, 0, 8, 8 }, 1.0f, 0.3f));
        ASSERT_TRUE (stripes.draw (g, { 0, 10, 40, 4 }, 1.0f, juce::RectanglePlacement::stretchToFit));
    }

    // Still nearest-neighbour: only pure black or pure white, no blends.
    for (int x = 0; x < 40; ++x)
    {
        // Row 12 lies inside the stripe drawn over rows 10 to 13.
        const auto red = redAt (canvas, x, 12);
        EXPECT_TRUE (red == 0 || red == 255) << "column " << x << " red " << (int) red;
    }
}
