// Each tick repaints the face region alone, so whatever the animation moves
// must never draw outside it: a pixel drawn there would stay behind on screen.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
    struct Motion
    {
        const char* name;
        float shiftX, shiftY, scale, tongueAngle;
        // Scraps that overhang the region's edges: centre inside, picture not.
        std::vector<juce::Point<float>> scraps;
    };
}

TEST (FaceRegionClip, NothingTheAnimationMovesDrawsOutsideTheFaceRegion)
{
    // Full Tear opens the jaw and full Hang stretches the tongue 1.45 times.
    // The product's tongue then ends just above the region's bottom edge; a
    // longer one (as new art may draw it) hangs below it.
    BrakProcessor processor;
    setPercent (processor, "tear", 100.0f);
    setPercent (processor, "hang", 100.0f);
    const auto longTongue = ArtTable().editArtJson ({ { "\"tongue\": [156.9, 283.4, 97.0, 104.6]",
                                                        "\"tongue\": [156.9, 283.4, 97.0, 150.0]" } }).source();
    BrakEditor product (processor), longer (processor, longTongue);

    // The largest shake: |w| <= 2.2, |v| <= 0.6, so a shift of up to 2.27.
    const Motion motions[] = {
        { "swing right", 2.27f, 0.6f, 1.012f, 0.13f, {} },
        { "swing left", -2.27f, 0.6f, 1.012f, -0.13f, {} },
        { "scraps on the edges", -2.0f, -0.5f, 0.988f, 0.1f,
          { { 1.0f, 300.0f }, { 344.9f, 120.0f }, { 150.0f, 0.5f }, { 60.0f, 469.9f } } },
    };

    struct Window { int width, height; };
    const Window windows[] = { { 520, 520 }, { 1040, 1040 }, { 700, 560 }, { 610, 640 } };

    for (auto* editor : { &product, &longer })
    {
        editor->animator.stopTimer();
        const char* art = editor == &product ? "" : "long tongue, ";

        for (const auto& window : windows)
        {
            editor->setSize (window.width, window.height);
            const auto region = editor->getFaceRegionBounds();

            for (auto& scrap : editor->scraps)
                scrap = {};
            editor->coneShiftX = editor->coneShiftY = editor->tongueAngle = 0.0f;
            editor->coneScale = 1.0f;
            const auto atRest = render (*editor);

            for (const auto& motion : motions)
            {
                editor->coneShiftX = motion.shiftX;
                editor->coneShiftY = motion.shiftY;
                editor->coneScale = motion.scale;
                editor->tongueAngle = motion.tongueAngle;

                for (size_t i = 0; i < motion.scraps.size(); ++i)
                {
                    auto& scrap = editor->scraps[i];
                    scrap.alive = true;
                    scrap.x = motion.scraps[i].x;
                    scrap.y = motion.scraps[i].y;
                    scrap.image = (int) i % 4;
                    scrap.size = 0.8f;
                    scrap.angle = 0.6f;
                }

                const auto moving = render (*editor);
                savePng (moving, juce::String ("face-moving-") + (editor == &product ? "" : "long-tongue-")
                                     + juce::String (motion.name).replaceCharacter (' ', '-') + "-"
                                     + juce::String (window.width) + "x" + juce::String (window.height));
                const auto outside = compare (atRest, moving, region);
                EXPECT_EQ (outside.count, 0) << art << motion.name << " at " << window.width << "x"
                                             << window.height << ", first at " << outside.first.toString();
                EXPECT_GT (compare (atRest, moving).count, 0) << art << motion.name << ": it moved";
            }
        }
    }
}
