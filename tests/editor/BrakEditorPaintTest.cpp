// Painting the face: the layers as drawn at the defaults, the shortcuts that
// must not change a pixel, and caches that must not be drawn stale.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
    // The face in motion: cone shaken and swollen, pupil shrunk and moved,
    // tongue swung, a few scraps in flight at various ages.
    void setInMotion (BrakEditor& editor)
    {
        editor.coneShiftX = -1.73f;
        editor.coneShiftY = 0.41f;
        editor.coneScale = 1.0093f;
        editor.pupilShiftX = 0.8f;
        editor.pupilShiftY = -0.6f;
        editor.pupilScale = 0.71f;
        editor.tongueAngle = 0.07f;

        for (int i = 0; i < 5; ++i)
        {
            auto& scrap = editor.scraps[(size_t) (3 * i + 1)];
            scrap.alive = true;
            scrap.image = i % 4;
            scrap.x = 40.0f + 37.0f * (float) i;
            scrap.y = 230.0f - 21.0f * (float) i;
            scrap.angle = 0.9f * (float) i;
            scrap.size = 0.35f + 0.1f * (float) i;
            scrap.age = 0.2f * (float) i;
            scrap.life = 1.0f;
        }
    }

    juce::Rectangle<int> faceRegion (BrakEditor& editor)
    {
        return editor.designToComponent ({ 0.0f, 0.0f, 345.0f, 470.0f }).getSmallestIntegerContainer();
    }
}

TEST (FacePaint, AtTheDefaultsTheFaceIsItsLayersUnwarped)
{
    BrakProcessor processor;
    BrakEditor warped (processor), unwarped (processor);
    unwarped.mouthPoints.clear();

    for (const int size : { 520, 1040 })
    {
        warped.setSize (size, size);
        unwarped.setSize (size, size);
        const auto difference = compare (render (warped), render (unwarped));
        EXPECT_EQ (difference.count, 0) << size << " first at " << difference.first.toString();
        EXPECT_NE (warped.panelWarp.image.getPixelData(), nullptr) << "the warp ran";
    }

    // Away from the default the mouth moves.
    setPercent (processor, "tear", 100.0f);
    EXPECT_GT (compare (render (warped), render (unwarped)).count, 1000);
}

TEST (FacePaint, SkippingHiddenWorkDrawsThePlainPicture)
{
    BrakProcessor processor;
    BrakEditor editor (processor);

    struct Case { int width, height; float physicalScale; };
    const Case cases[] = { { 520, 520, 1.0f }, { 1040, 1040, 1.0f }, { 520, 520, 2.0f },
                           { 700, 650, 1.0f }, { 1000, 560, 1.0f }, { 600, 600, 1.5f } };

    for (const float tear : { 35.0f, 0.0f, 100.0f })
    {
        setPercent (processor, "tear", tear);

        for (const bool moving : { false, true })
        {
            if (moving)
                setInMotion (editor);

            for (const auto& c : cases)
            {
                editor.setSize (c.width, c.height);

                // The whole window, the face region a tick repaints, and that
                // region together with a knob's, as one paint may get them.
                juce::RectangleList<int> faceAndKnob (faceRegion (editor));
                faceAndKnob.add (editor.tearKnob.getBounds());
                faceAndKnob.add (editor.hangKnob.getBounds().translated (7, -30));

                for (const auto& clip : { juce::RectangleList<int>(), juce::RectangleList<int> (faceRegion (editor)), faceAndKnob })
                {
                    const bool clipped = ! clip.isEmpty();
                    editor.skipHiddenWork = false;
                    const auto plain = render (editor, c.physicalScale, clip);
                    editor.skipHiddenWork = true;
                    const auto quick = render (editor, c.physicalScale, clip);

                    const auto difference = compare (plain, quick);
                    EXPECT_EQ (difference.count, 0) << "tear " << tear << (moving ? " moving " : " still ")
                                                    << c.width << "x" << c.height << " at " << c.physicalScale
                                                    << (clipped ? " clipped" : "") << ", first at "
                                                    << difference.first.toString();
                }
            }
        }
    }
}

TEST (FacePaint, AStaleWarpCacheIsNotDrawn)
{
    // The layer's 2x picture does not decode. After painting at 1x, a paint
    // at 2x must not draw the 1x warped layer its cache still holds: the
    // layer is drawn as for an editor that never painted at 1x.
    BrakProcessor processor;
    setPercent (processor, "tear", 100.0f);

    for (const char* broken : { "cone2x_png", "panel2x_png" })
    {
        const auto art = ArtTable().replace (broken, "not a picture").source();

        BrakEditor painted (processor, art), fresh (processor, art);
        render (painted);
        ASSERT_TRUE (painted.coneWarp.image.isValid());
        ASSERT_TRUE (painted.panelWarp.image.isValid());

        painted.setSize (1040, 1040);
        fresh.setSize (1040, 1040);
        const auto difference = compare (render (painted), render (fresh));
        EXPECT_EQ (difference.count, 0) << broken << ": first at " << difference.first.toString();
    }
}

TEST (FacePaint, AScrapIsDrawnAtItsSizeAboutItsCentre)
{
    // At 1040 x 1040 (s = 2), scrap image 0 ("layout.scrap0" is 21.8 x 25.9)
    // at size 0.5 covers 21.8 x 25.9 window pixels centred on the particle.
    BrakProcessor processor;
    BrakEditor editor (processor);
    editor.setSize (1040, 1040);
    const auto without = render (editor);

    auto& scrap = editor.scraps[5];
    scrap.alive = true;
    scrap.image = 0;
    scrap.size = 0.5f;
    scrap.x = 60.0f;
    scrap.y = 70.0f;
    scrap.age = 0.25f;
    const auto with = render (editor);

    juce::Rectangle<int> changed;
    const juce::Image::BitmapData a (without, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (with, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < 1040; ++y)
        for (int x = 0; x < 1040; ++x)
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });

    const auto expected = juce::Rectangle<float> (120.0f - 10.9f, 140.0f - 12.95f, 21.8f, 25.9f);
    EXPECT_TRUE (expected.getSmallestIntegerContainer().contains (changed)) << changed.toString();
    EXPECT_GT (changed.getWidth(), 15);
    EXPECT_GT (changed.getHeight(), 18);

    // It fades out over the second half of its life: at its end nothing of it
    // is drawn.
    scrap.age = 1.0f;
    EXPECT_EQ (compare (render (editor), without).count, 0);
}

TEST (FacePaint, TearRipsTheMouthInTheWholeEditor)
{
    // The whole editor, knobs and badge included, at 1x and at a display
    // scale of 2. With BRAK_WIDGET_RENDERS set to a folder the pictures are
    // also written there as PNG, to look at.
    BrakProcessor processor;
    BrakEditor editor (processor);
    const auto mouth = editor.designToComponent (editor.ripArea).getSmallestIntegerContainer();

    for (const float scale : { 1.0f, 2.0f })
    {
        std::map<int, juce::Image> pictures;

        for (const int tear : { 0, 35, 100 })
        {
            // Through the parameter, so that the knob turns with it.
            auto* parameter = processor.parameters.getParameter ("tear");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) tear));
            auto canvas = makeCanvas (juce::roundToInt (520 * scale), juce::roundToInt (520 * scale));
            {
                juce::Graphics g (canvas);
                g.addTransform (juce::AffineTransform::scale (scale));
                editor.paintEntireComponent (g, false);
            }
            pictures[tear] = canvas;
            savePng (canvas, "face-tear" + juce::String (tear) + "@" + juce::String ((int) scale) + "x");
        }

        const auto scaledMouth = (mouth.toFloat() * scale).getSmallestIntegerContainer();

        for (const int tear : { 0, 100 })
        {
            EXPECT_GT (compare (pictures[tear].getClippedImage (scaledMouth), pictures[35].getClippedImage (scaledMouth)).count,
                       (int) (2000 * scale * scale)) << tear << " at " << scale;
        }
    }
}
