// The mouth rip: the displacement law and the warp of the panel and cone.
#include "EditorTestSupport.h"
#include "PlainWarp.h"

#include <cmath>
#include <limits>

using namespace editortest;

namespace
{
    struct RipWarp : ::testing::Test
    {
        BrakProcessor processor;
        BrakEditor editor { processor };

        const juce::Image& layer (const char* name, int scale)
        {
            return editor.kit.findImage (name)->getImage (scale);
        }

        static bool samePixels (const juce::Image& a, const juce::Image& b)
        {
            return compare (a, b).count == 0;
        }
    };

    // The shipped mouth at x = 150 lies between mouth2 (127.0, 261.5, 22.9)
    // and mouth3 (177.7, 266.6, 27.9): t = 23 / 50.7, centre 263.81, half-height
    // 25.17; the fade is full there.
    constexpr float x150 = 150.0f;
    const float centre150 = 261.5f + (266.6f - 261.5f) * ((150.0f - 127.0f) / (177.7f - 127.0f));
    const float half150 = 22.9f + (27.9f - 22.9f) * ((150.0f - 127.0f) / (177.7f - 127.0f));
}

TEST_F (RipWarp, WorkedValuesAtX150)
{
    ASSERT_NEAR (centre150, 263.81f, 0.005f);
    ASSERT_NEAR (half150, 25.17f, 0.005f);

    const float lower = centre150 + half150, upper = centre150 - half150;

    // 1.9: the reach is 0.9 x 25.17 = 22.65, times 1.45 below (32.84) and 0.55
    // above (12.46); at the lip the profile is 1. Halfway down the lower fall
    // (71.1 / 2 = 35.55 below the lip) the smoothstep gives 0.5.
    // 0.25: the reach is -0.75 x 25.17 = -18.88 at either lip, no share.
    struct Case { float amount, y, expected; };
    const Case cases[] = {
        { 1.9f,  lower,           32.84f },
        { 1.9f,  upper,          -12.46f },
        { 1.9f,  centre150,        0.0f  },
        { 1.9f,  lower + 35.55f,  16.42f },
        { 0.25f, lower,          -18.88f },
        { 0.25f, upper,           18.88f },
        { 0.25f, centre150 + 10.0f, -7.5f },  // inside the lips: -0.75 x dy
    };

    for (const auto& c : cases)
        EXPECT_NEAR (editor.ripShift (c.amount, x150, c.y), c.expected, 0.01f) << c.amount << " at y " << c.y;
}

TEST_F (RipWarp, NothingMovesOnTheCentreLineOutsideTheFadeOrBeyondTheFall)
{
    for (const float amount : { 0.25f, 0.6f, 1.0f, 1.2f, 1.9f })
    {
        EXPECT_EQ (editor.ripShift (amount, x150, centre150), 0.0f);
        EXPECT_EQ (editor.ripShift (amount, 63.5f, 250.0f), 0.0f) << "left of the fade";
        EXPECT_EQ (editor.ripShift (amount, 293.5f, 320.0f), 0.0f) << "right of the fade";
        EXPECT_EQ (editor.ripShift (amount, x150, centre150 + half150 + 71.1f), 0.0f) << "end of the lower fall";
        EXPECT_EQ (editor.ripShift (amount, x150, centre150 - half150 - 28.0f), 0.0f) << "beyond the upper fall";
        EXPECT_EQ (editor.ripShift (1.0f, x150, centre150 + 5.0f * amount), 0.0f) << "amount 1";
    }

    // At an interior point the mouth is that point's own: mouth3's centre
    // line stays, and its lower lip moves by 0.9 x 27.9 x 1.45 at 1.9.
    EXPECT_EQ (editor.ripShift (1.9f, 177.7f, 266.6f), 0.0f);
    EXPECT_NEAR (editor.ripShift (1.9f, 177.7f, 266.6f + 27.9f), 0.9f * 27.9f * 1.45f, 1e-4f);
}

TEST_F (RipWarp, RegionAndWholeLayerFormsAtBothScales)
{
    // The rip rectangle (20.3, 193, 294.5, 193) at 1x covers columns 20..314
    // and rows 193..385; at 2x columns 40..629 and rows 386..771.
    struct Case { int scale, width, height; };

    for (const auto& c : { Case { 1, 295, 193 }, Case { 2, 590, 386 } })
    {
        BrakEditor fresh (processor);
        fresh.warpLayer (fresh.panelWarp, layer ("panel", c.scale), 1.5f);
        EXPECT_EQ (fresh.panelWarp.image.getWidth(), c.width);
        EXPECT_EQ (fresh.panelWarp.image.getHeight(), c.height);
        EXPECT_EQ (fresh.panelWarp.area, juce::Rectangle<float> (20.0f, 193.0f, 295.0f, 193.0f));
        EXPECT_EQ (fresh.panelWarp.source, &layer ("panel", c.scale));
        EXPECT_EQ (fresh.panelWarp.amount, 1.5f);

        fresh.warpLayer (fresh.coneWarp, layer ("cone", c.scale), 1.5f);
        EXPECT_EQ (fresh.coneWarp.image.getWidth(), 520 * c.scale);
        EXPECT_EQ (fresh.coneWarp.area, juce::Rectangle<float> (0.0f, 0.0f, 520.0f, 520.0f));
    }
}

TEST_F (RipWarp, AmountOneGivesTheSourcePixelForPixelAndOtherAmountsKeepTheEdges)
{
    for (const int scale : { 1, 2 })
    {
        const auto& panel = layer ("panel", scale);
        const auto& cone = layer ("cone", scale);
        const juce::Rectangle<int> region (20 * scale, 193 * scale, 295 * scale, 193 * scale);
        const auto regionOfPanel = panel.getClippedImage (region);

        editor.warpLayer (editor.panelWarp, panel, 1.0f);
        editor.warpLayer (editor.coneWarp, cone, 1.0f);
        EXPECT_TRUE (samePixels (editor.panelWarp.image, regionOfPanel)) << scale;
        EXPECT_TRUE (samePixels (editor.coneWarp.image, cone)) << scale;

        // Ripped open or shut, the warp has faded out before the region's
        // edges, so the warped region meets the picture without a seam; and
        // the cone's copy keeps every pixel outside the region.
        for (const float amount : { 0.25f, 1.9f })
        {
            editor.warpLayer (editor.panelWarp, panel, amount);
            editor.warpLayer (editor.coneWarp, cone, amount);
            const auto& warped = editor.panelWarp.image;
            const int w = warped.getWidth(), h = warped.getHeight();

            EXPECT_FALSE (samePixels (warped, regionOfPanel)) << amount;
            EXPECT_TRUE (samePixels (warped.getClippedImage ({ 0, 0, w, 1 }), regionOfPanel.getClippedImage ({ 0, 0, w, 1 })));
            EXPECT_TRUE (samePixels (warped.getClippedImage ({ 0, h - 1, w, 1 }), regionOfPanel.getClippedImage ({ 0, h - 1, w, 1 })));
            EXPECT_TRUE (samePixels (warped.getClippedImage ({ 0, 0, 1, h }), regionOfPanel.getClippedImage ({ 0, 0, 1, h })));
            EXPECT_TRUE (samePixels (warped.getClippedImage ({ w - 1, 0, 1, h }), regionOfPanel.getClippedImage ({ w - 1, 0, 1, h })));

            EXPECT_EQ (compare (editor.coneWarp.image, cone, region).count, 0) << "outside the region at " << amount;
        }
    }
}

TEST_F (RipWarp, TheCacheIsReusedAndRewrittenInPlace)
{
    const auto& panel = layer ("panel", 1);
    editor.warpLayer (editor.panelWarp, panel, 1.9f);

    const auto pixelData = editor.panelWarp.image.getPixelData();
    const auto copy = editor.panelWarp.image.createCopy();

    editor.warpLayer (editor.panelWarp, panel, 1.9f);
    EXPECT_EQ (editor.panelWarp.image.getPixelData(), pixelData);
    EXPECT_TRUE (samePixels (editor.panelWarp.image, copy));

    editor.warpLayer (editor.panelWarp, panel, 0.25f);
    EXPECT_EQ (editor.panelWarp.image.getPixelData(), pixelData) << "a new amount keeps the image object";
    EXPECT_EQ (editor.panelWarp.area, juce::Rectangle<float> (20.0f, 193.0f, 295.0f, 193.0f));
    EXPECT_EQ (editor.panelWarp.amount, 0.25f);
    EXPECT_FALSE (samePixels (editor.panelWarp.image, copy));

    // The two layers share one map, built from either; the result does not
    // depend on which layer came first.
    BrakEditor other (processor);
    other.warpLayer (other.coneWarp, layer ("cone", 1), 0.25f);
    other.warpLayer (other.panelWarp, panel, 0.25f);
    EXPECT_TRUE (samePixels (other.panelWarp.image, editor.panelWarp.image));
}

TEST_F (RipWarp, ASourceOfAnotherSizeAtTheSameAddressRemakesTheCache)
{
    // One image object whose contents change from the 1x to the 2x layer: the
    // cache must not write 2x rows into the 1x-sized image it kept.
    for (auto* cache : { &editor.panelWarp, &editor.coneWarp })
    {
        const char* name = cache == &editor.panelWarp ? "panel" : "cone";
        juce::Image source = layer (name, 1);
        editor.warpLayer (*cache, source, 1.9f);
        ASSERT_EQ (cache->image.getWidth(), cache == &editor.panelWarp ? 295 : 520);

        source = layer (name, 2);
        editor.warpLayer (*cache, source, 1.9f);

        BrakEditor fresh (processor);
        auto& expected = cache == &editor.panelWarp ? fresh.panelWarp : fresh.coneWarp;
        fresh.warpLayer (expected, layer (name, 2), 1.9f);

        EXPECT_EQ (cache->image.getBounds(), expected.image.getBounds()) << name;
        EXPECT_EQ (cache->area, expected.area) << name;
        EXPECT_TRUE (samePixels (cache->image, expected.image)) << name;
    }
}

TEST_F (RipWarp, NothingToWorkOnLeavesBothCachesUntouched)
{
    const juce::Image none;
    editor.warpLayer (editor.panelWarp, none, 1.9f);
    editor.warpLayer (editor.coneWarp, none, 1.9f);

    BrakEditor noMouth (processor);
    noMouth.mouthPoints.clear();
    noMouth.warpLayer (noMouth.panelWarp, layer ("panel", 1), 1.9f);
    EXPECT_EQ (noMouth.ripShift (1.9f, x150, centre150 + half150), 0.0f);

    BrakEditor noArea (processor);
    noArea.ripArea.setWidth (0.0f);
    noArea.warpLayer (noArea.coneWarp, layer ("cone", 1), 1.9f);

    for (const auto* cache : { &editor.panelWarp, &editor.coneWarp, &noMouth.panelWarp, &noArea.coneWarp })
    {
        EXPECT_TRUE (cache->image.isNull());
        EXPECT_EQ (cache->amount, -1.0f);
        EXPECT_EQ (cache->source, nullptr);
        EXPECT_TRUE (cache->area.isEmpty());
    }
}

TEST (RipWarpOddLayout, TeethAtZeroAndAFoldingFallStayWithinTheImage)
{
    BrakProcessor processor;

    // Teeth start 0: the band between the lips moves rigidly (profile 1).
    BrakEditor noTeeth (processor, ArtTable().editArtJson ({ { "\"ripShape\": [0.55,", "\"ripShape\": [0," } }).source());
    ASSERT_EQ (noTeeth.ripShape[0], 0.0f);

    for (const float dy : { 0.5f, 5.0f, 20.0f })
    {
        const float shift = noTeeth.ripShift (1.9f, x150, centre150 + dy);
        EXPECT_TRUE (std::isfinite (shift));
        EXPECT_NEAR (shift, 0.9f * half150 * 1.45f, 1e-3f) << dy;
    }

    EXPECT_EQ (noTeeth.ripShift (1.9f, x150, centre150), 0.0f);

    // A fall of half a pixel folds the picture at amount 1.9 (the content
    // just past the lip moves by 33 pixels over less than one). The warp
    // still fills the region from pixels of the region's own columns.
    BrakEditor folding (processor, ArtTable().editArtJson ({ { "\"ripFall\": [27.9, 71.1,", "\"ripFall\": [0.5, 0.5," } }).source());
    ASSERT_FALSE (folding.mouthPoints.empty());

    for (const int scale : { 1, 2 })
    {
        const auto& panel = folding.kit.panel->getImage (scale);
        folding.warpLayer (folding.panelWarp, panel, 1.9f);
        folding.warpLayer (folding.coneWarp, folding.kit.findImage ("cone")->getImage (scale), 1.9f);
        EXPECT_EQ (folding.panelWarp.image.getWidth(), 295 * scale);
        EXPECT_EQ (folding.panelWarp.image.getHeight(), 193 * scale);
        EXPECT_EQ (folding.coneWarp.image.getWidth(), 520 * scale);
    }
}

TEST (RipWarpOddLayout, APlaceOrMouthPointThatIsNotANumberKeepsTheSearchInsideTheMouth)
{
    // The documents read "nan" as a number that compares with nothing. The
    // search for the mouth at x must still end at the last point: each list
    // here is allocated to its exact length, so a step past it leaves the
    // allocation (and, for an x that is not a number, never stops).
    BrakProcessor processor;
    BrakEditor editor (processor);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { std::vector<BrakEditor::MouthPoint> points; float x; };
    const Case cases[] = {
        { { { 50.8f, 264.1f, 20.3f }, { 127.0f, 261.5f, 22.9f }, { 292.0f, 299.6f, 2.5f } }, nan },
        { { { 50.8f, 264.1f, 20.3f }, { 127.0f, 261.5f, 22.9f }, { nan, 299.6f, 2.5f } }, 150.0f },
    };

    for (const auto& c : cases)
    {
        editor.mouthPoints = std::vector<BrakEditor::MouthPoint> (c.points);
        ASSERT_EQ (editor.mouthPoints.capacity(), c.points.size());
        EXPECT_FALSE (std::isinf (editor.ripShift (1.9f, c.x, 280.0f)));
    }

    // The warp stays within its region and the source.
    const auto& panel = editor.kit.panel->getImage (1);
    editor.warpLayer (editor.panelWarp, panel, 1.9f);
    EXPECT_EQ (editor.panelWarp.image.getBounds(), juce::Rectangle<int> (0, 0, 295, 193));
}

TEST_F (RipWarp, GivesThePlainReadingOfTheLawPixelForPixel)
{
    for (const int scale : { 1, 2 })
        for (const float amount : { 0.25f, 0.7f, 1.15f, 1.6f, 1.9f })
            for (const char* name : { "panel", "cone" })
            {
                const auto& source = layer (name, scale);
                auto& cache = juce::String (name) == "panel" ? editor.panelWarp : editor.coneWarp;
                editor.warpLayer (cache, source, amount);

                const auto region = cache.image.getWidth() == source.getWidth()
                                        ? cache.image.getClippedImage ({ 20 * scale, 193 * scale, 295 * scale, 193 * scale })
                                        : cache.image;
                const auto difference = compare (region, editortest::plainWarp (editor, source, amount));
                EXPECT_EQ (difference.count, 0) << name << " at " << scale << "x, amount " << amount
                                                << ", first at " << difference.first.toString();
            }
}
