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

TEST (FacePaint, SkippingHiddenWorkDrawsThePlainPictureWithinALevel)
{
    // The layers that stay still between ticks come from two pictures made
    // once for the face region: what lies under the cone group, and the
    // front over it. The framework steps its resampling positions in 256ths
    // of a pixel along each span of the clip, from where the span begins to
    // where it ends; a picture's spans are the face region's, so a paint of
    // the face region (what every tick asks for) matches the plain drawing
    // within one level. A paint of the whole window resamples the plain
    // layers along longer spans, a pixel at a picture's far edge may then
    // differ by two. At the design sizes every layer is copied pixel for
    // pixel and the pictures are the plain drawing's own.
    BrakProcessor processor;
    BrakEditor editor (processor);

    struct Case { int width, height; float physicalScale; bool designSize; };
    const Case cases[] = { { 520, 520, 1.0f, true }, { 1040, 1040, 1.0f, true }, { 520, 520, 2.0f, true },
                           { 700, 650, 1.0f, false }, { 1000, 560, 1.0f, false }, { 600, 600, 1.5f, false },
                           { 520, 520, 1.25f, false }, { 777, 901, 1.25f, false } };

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

                // The face region a tick repaints, the whole window, and that
                // region together with a knob's, as one paint may get them.
                juce::RectangleList<int> faceAndKnob (faceRegion (editor));
                faceAndKnob.add (editor.tearKnob.getBounds());
                faceAndKnob.add (editor.hangKnob.getBounds().translated (7, -30));

                struct Clip { const char* name; juce::RectangleList<int> area; int tolerance; };
                const Clip clips[] = { { "face region", juce::RectangleList<int> (faceRegion (editor)), 1 },
                                       { "whole window", {}, 2 },
                                       { "face and knobs", faceAndKnob, 2 } };

                for (const auto& clip : clips)
                {
                    editor.skipHiddenWork = false;
                    const auto plain = render (editor, c.physicalScale, clip.area);
                    editor.skipHiddenWork = true;
                    const auto quick = render (editor, c.physicalScale, clip.area);

                    const auto difference = compareLevels (plain, quick, c.designSize ? 0 : clip.tolerance);
                    EXPECT_EQ (difference.beyond, 0) << "tear " << tear << (moving ? " moving " : " still ") << c.width
                                                     << "x" << c.height << " at " << c.physicalScale << ", " << clip.name
                                                     << ", by up to " << difference.largest << ", first at "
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

TEST (FacePaint, TheWarpedMouthMeetsThePanelWithoutASeam)
{
    // At Tear 35 % the rip amount is 1 and the warp moves nothing, so the
    // face must equal the face with the warp off. At other amounts it moves
    // only the band the mouth's fall and fade reach, worked out from the
    // shipped layout: left of ripFade x0 = 63.5 and right of x3 = 293.5 the
    // fade is 0; above, the highest lip is mouth2's 261.5 - 22.9 = 238.6 and
    // the fall above 27.9 ends at 210.7; below, the lowest lip is mouth7's
    // 294.5 + 12.7 = 307.2 and the fall below 71.1 ends at 378.3. Every pixel
    // outside that band (grown by 2 design pixels, which a sample of either
    // art scale reaches across) must equal the unwarped face within a level.
    // The tongue rides the jaw by the rip's shift, so it is left out here.
    BrakProcessor processor;
    const auto tongueless = ArtTable().remove ("tongue1x_png").remove ("tongue2x_png").source();
    BrakEditor warped (processor, tongueless), unwarped (processor, tongueless);
    unwarped.mouthPoints.clear();

    const juce::Rectangle<float> band = juce::Rectangle<float>::leftTopRightBottom (63.5f, 210.7f, 293.5f, 378.3f).expanded (2.0f);

    struct Case { int width, height; float physicalScale; };
    const Case cases[] = { { 520, 520, 1.0f }, { 520, 520, 1.25f }, { 520, 520, 1.5f }, { 520, 520, 2.0f },
                           { 650, 650, 1.0f }, { 1000, 560, 1.0f }, { 1301, 1301, 1.0f }, { 700, 700, 1.5f } };

    for (const auto& c : cases)
    {
        warped.setSize (c.width, c.height);
        unwarped.setSize (c.width, c.height);
        const auto moved = (warped.designToComponent (band) * c.physicalScale).getSmallestIntegerContainer().expanded (1);

        for (const float tear : { 35.0f, 0.0f, 100.0f })
        {
            setPercent (processor, "tear", tear);
            const auto difference = compareLevels (render (warped, c.physicalScale), render (unwarped, c.physicalScale), 1,
                                                   tear == 35.0f ? juce::Rectangle<int>() : moved);
            EXPECT_EQ (difference.beyond, 0) << c.width << "x" << c.height << " at " << c.physicalScale << ", tear " << tear
                                             << ": by up to " << difference.largest << ", first at " << difference.first.toString();
        }

        // The band does move away from the default.
        setPercent (processor, "tear", 100.0f);
        EXPECT_GT (compare (render (warped, c.physicalScale), render (unwarped, c.physicalScale)).count, 1000);
    }
}

TEST (FacePaint, TheNextFrameAfterAResizeATearOrAScaleChangeIsRight)
{
    // One editor painted through a sequence of changes, each frame compared
    // with the plain drawing of the same state: a picture of the still
    // layers kept from before the change would show the old mouth, size or
    // resolution.
    BrakProcessor processor;
    BrakEditor editor (processor);
    setInMotion (editor);

    struct Step { const char* name; int width, height; float physicalScale; float tear; };
    const Step steps[] = { { "first", 520, 520, 1.0f, 35.0f }, { "Tear", 520, 520, 1.0f, 100.0f },
                           { "resize", 700, 650, 1.0f, 100.0f }, { "Tear again", 700, 650, 1.0f, 10.0f },
                           { "display scale", 700, 650, 1.5f, 10.0f }, { "back to 1", 700, 650, 1.0f, 10.0f },
                           { "design size", 1040, 1040, 1.0f, 10.0f } };

    for (const auto& step : steps)
    {
        editor.setSize (step.width, step.height);
        setPercent (processor, "tear", step.tear);
        const juce::RectangleList<int> face (faceRegion (editor));

        editor.skipHiddenWork = true;
        const auto quick = render (editor, step.physicalScale, face);
        editor.skipHiddenWork = false;
        const auto plain = render (editor, step.physicalScale, face);
        editor.skipHiddenWork = true;

        const auto difference = compareLevels (plain, quick, 1);
        EXPECT_EQ (difference.beyond, 0) << step.name << ": by up to " << difference.largest << ", first at "
                                         << difference.first.toString();
    }
}

TEST (FacePaint, AFaceRegionBeyondTheBoundIsDrawnDirectly)
{
    // At 6000 x 6000 the face region is 3981 x 5424 window pixels, above the
    // bound of 2048 x 2048: no picture is kept, and the face is the plain
    // drawing itself (a small part of it is painted, to keep the test quick).
    BrakProcessor processor;
    setPercent (processor, "tear", 100.0f);
    BrakEditor editor (processor);
    setInMotion (editor);
    render (editor, 1.0f, juce::RectangleList<int> (faceRegion (editor)));
    ASSERT_TRUE (editor.stillLayers.under.isValid());

    editor.setSize (6000, 6000);
    const juce::RectangleList<int> part (juce::Rectangle<int> (1200, 2700, 300, 200));
    const auto quick = render (editor, 1.0f, part);
    EXPECT_TRUE (editor.stillLayers.under.isNull());
    EXPECT_TRUE (editor.stillLayers.front.isNull());

    editor.skipHiddenWork = false;
    const auto plain = render (editor, 1.0f, part);
    EXPECT_EQ (compare (plain, quick).count, 0);
}


namespace
{
    // Paints a dirty area of the window (device pixels) as the framework's
    // Linux window does: into an image of that area with the renderer's
    // origin at minus its corner, then the display's scale, then the editor's
    // place in its window (component pixels, a fraction for a parent that
    // is itself scaled), clipped to the face region as a tick's repaint is.
    juce::Image paintDirtyArea (BrakEditor& editor, float scale, juce::Point<float> place, juce::Rectangle<int> dirty)
    {
        juce::Image image (juce::Image::RGB, dirty.getWidth(), dirty.getHeight(), true, juce::SoftwareImageType());
        juce::LowLevelGraphicsSoftwareRenderer context (image, -dirty.getPosition(), juce::RectangleList<int> (dirty.withZeroOrigin()));
        context.addTransform (juce::AffineTransform::scale (scale));
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::translation (place));
        g.reduceClipRegion (faceRegion (editor));
        editor.paint (g);
        return image;
    }

    // Counts the still-layer pictures made: a picture made anew is a new
    // image, allocated while the one it replaces is still held.
    struct PictureMakes
    {
        void after (const BrakEditor& editor)
        {
            const auto* under = editor.stillLayers.under.getPixelData();
            const auto* front = editor.stillLayers.front.getPixelData();
            makes += (under != lastUnder || front != lastFront) ? 1 : 0;
            lastUnder = under;
            lastFront = front;
        }

        int makes = 0;
        const void* lastUnder = nullptr;
        const void* lastFront = nullptr;
    };
}

TEST (FacePaint, PicturesAreMadeOnceForPaintsOfManyAreasAtAnOddPlaceAndAgainAfterAMoveOfHalfAPixel)
{
    // At a display scale that is no power of two, with the editor at a
    // fraction of a pixel in its window, the translation each paint hands
    // the renderer is that fraction times the scale less the dirty area's
    // corner, rounded to single precision: its fraction changes in the last
    // bits from one dirty area to the next. That is not a change of the
    // picture (far below what resampling can show); a move of half a device
    // pixel is. 13.37 px lands 14.707, 16.7125 and 20.055 device px in at
    // the three scales, nowhere near a pixel's edge. (At 13.3 px the product
    // at 1.25 is 16.625, short enough to survive the subtraction exactly.)
    BrakProcessor processor;
    BrakEditor editor (processor);
    setInMotion (editor);

    for (const float scale : { 1.1f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        juce::Random random (12345);
        PictureMakes pictures;

        for (const float move : { 0.0f, 0.5f })
        {
            const juce::Point<float> place (13.37f + move / scale, 13.37f + move / scale);
            const auto face = faceRegion (editor).toFloat().translated (place.x, place.y)
                                  .transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();

            for (int paint = 0; paint < 50; ++paint)
            {
                // The face region as a tick repaints it, then areas of other
                // places and sizes across it (an expose, a knob's repaint
                // merged with the face's).
                auto dirty = face;

                if (paint > 0)
                {
                    const int x = face.getX() - 40 + random.nextInt (face.getWidth());
                    const int y = face.getY() - 40 + random.nextInt (face.getHeight());
                    dirty = { x, y, 41 + random.nextInt (face.getWidth()), 41 + random.nextInt (face.getHeight()) };
                }

                const auto quick = paintDirtyArea (editor, scale, place, dirty);
                pictures.after (editor);

                // Kept pictures land where the plain drawing does. The
                // plain drawing itself changes by a few levels with where
                // the dirty area begins and ends (the framework steps its
                // resampling from a span's start to its end); a picture a
                // pixel out would be off by far more at every edge of the
                // art.
                if (paint % 10 == 0)
                {
                    editor.skipHiddenWork = false;
                    const auto plain = paintDirtyArea (editor, scale, place, dirty);
                    editor.skipHiddenWork = true;
                    const auto difference = compareLevels (plain, quick, 3);
                    EXPECT_EQ (difference.beyond, 0) << "paint " << paint << " of " << dirty.toString() << ": by up to "
                                                     << difference.largest << ", first at " << difference.first.toString();
                }
            }

            EXPECT_EQ (pictures.makes, move == 0.0f ? 1 : 2) << "moved by " << move << " device px";
        }
    }
}

TEST (FacePaint, PlacesAThousandthOfAPixelEitherSideOfAPixelsEdgeShareThePictures)
{
    // At display scale 1.5 a 520 editor's face region is 517.5 x 705 device
    // px. Placed 0.4995 or 0.5005 device px across and 0.9995 or 1.0005 down,
    // its right edge lands at 517.9995 or 518.0005 (the last column it
    // touches is 517 or 518) and its top at 0.9995 or 1.0005, which is the
    // same place as far as resampling goes, on either side of a whole pixel
    // (0 and 0.9995, or 1 and 0.0005). Painting the two places in turn, the
    // pictures are made once, then once more to take in column 518, and
    // serve both from then on, each where the plain drawing is.
    BrakProcessor processor;
    BrakEditor editor (processor);
    setInMotion (editor);
    constexpr float scale = 1.5f;
    const juce::Point<float> places[] = { { 0.4995f / scale, 0.9995f / scale }, { 0.5005f / scale, 1.0005f / scale } };
    const juce::Rectangle<int> dirty (0, 0, 560, 720);
    PictureMakes pictures;

    for (int paint = 0; paint < 20; ++paint)
    {
        const auto place = places[paint % 2];
        const auto quick = paintDirtyArea (editor, scale, place, dirty);
        pictures.after (editor);

        editor.skipHiddenWork = false;
        const auto plain = paintDirtyArea (editor, scale, place, dirty);
        editor.skipHiddenWork = true;
        // Within 2 levels: at the first place the plain drawing's spans end
        // at column 517 and the pictures' at 518, which moves the
        // framework's resampling steps in that column.
        const auto difference = compareLevels (plain, quick, 2);
        EXPECT_EQ (difference.beyond, 0) << "paint " << paint << ": by up to " << difference.largest << ", first at "
                                         << difference.first.toString();
    }

    EXPECT_EQ (pictures.makes, 2);
}
