// Paint's shortcut (skipHiddenWork) leaves out the pixels a layer leaves
// clear. The warped cone is rewritten in place whenever Tear moves, and its
// clear pixels move with the warp; what the shortcut knows of them must move
// too, or it skips pixels that now show (or visits ones that no longer do).
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
    /** The product's cone at scale n with its rows in [top, bottom) (design
        pixels) cleared across the whole layer: a clear gap through the mouth,
        which the rip opens and shuts. */
    std::string coneWithGap (int n, int top, int bottom)
    {
        const auto name = "cone" + std::to_string (n) + "x_png";
        int size = 0;
        const char* bytes = BinaryData::getNamedResource (name.c_str(), size);
        auto image = juce::ImageFileFormat::loadFrom (bytes, (size_t) size).convertedToFormat (juce::Image::ARGB);
        image.clear ({ 0, top * n, image.getWidth(), (bottom - top) * n });
        return testsupport::pngBytes (image);
    }
}

TEST (FastDrawing, FollowsTheWarpedConesClearPixelsThroughChangesOfTear)
{
    // The gap, rows 262..271, lies on the mouth's centre line at its middle
    // (263.8 at x = 150) and inside the lips along it, where the warp moves
    // the most: at Tear 100 % it gapes, at 0 % it closes to a slit.
    BrakProcessor processor;
    BrakEditor editor (processor, ArtTable().replace ("cone1x_png", coneWithGap (1, 262, 272))
                                            .replace ("cone2x_png", coneWithGap (2, 262, 272))
                                            .source());
    editor.animator.stopTimer();

    struct Window { int size; float physicalScale; };
    const Window windows[] = { { 520, 1.0f }, { 1040, 1.0f }, { 520, 2.0f } };

    for (const auto& window : windows)
    {
        editor.setSize (window.size, window.size);

        // Each fast paint follows one at another Tear; the plain picture is
        // painted after it, at the same Tear.
        for (const float tear : { 35.0f, 100.0f, 0.0f, 60.0f, 20.0f, 35.0f })
        {
            SCOPED_TRACE (juce::String (window.size) + " at " + juce::String (window.physicalScale) + ", tear " + juce::String (tear));
            setPercent (processor, "tear", tear);

            editor.skipHiddenWork = true;
            const auto quick = render (editor, window.physicalScale);
            editor.skipHiddenWork = false;
            const auto plain = render (editor, window.physicalScale);
            editor.skipHiddenWork = true;

            const auto difference = compare (plain, quick);
            EXPECT_EQ (difference.count, 0) << "first at " << difference.first.toString();
        }
    }
}
