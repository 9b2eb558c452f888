// Drawing a layer while leaving out its clear pixels must give the
// framework's own picture, pixel for pixel, whatever the clip, transform,
// opacity or target format.
#include "EditorTestSupport.h"

#include "SparseImageDraw.h"

using namespace editortest;

namespace
{
    // Transparent margins, a clear hole, soft (half-transparent) edges and a
    // few lone pixels, so that covered and clear areas meet in every way.
    juce::Image makeLayer()
    {
        auto image = makeCanvas (120, 90);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xffc08040));
        g.fillEllipse (20.0f, 12.0f, 80.0f, 66.0f);
        g.setColour (juce::Colour (0x8040a0ff));
        g.fillRect (50.5f, 3.3f, 30.0f, 20.0f);
        g.setColour (juce::Colours::transparentBlack);
        g.getInternalContext().fillRect ({ 50, 40, 20, 15 }, true);
        image.setPixelAt (2, 2, juce::Colours::white);
        image.setPixelAt (117, 88, juce::Colours::red);
        return image;
    }

    juce::Image makeBackground (juce::Image::PixelFormat format)
    {
        juce::Image image (format, 260, 200, true, juce::SoftwareImageType());

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) ((x + y) * 3), (juce::uint8) 255));

        return image;
    }

    struct Clip
    {
        const char* name;
        std::function<void (juce::Graphics&)> apply;
    };

    const Clip clips[] = {
        { "none", [] (juce::Graphics&) {} },
        { "rectangle", [] (juce::Graphics& g) { g.reduceClipRegion (7, 5, 150, 170); } },
        { "two rectangles", [] (juce::Graphics& g)
          {
              juce::RectangleList<int> list;
              list.add ({ 0, 0, 90, 200 });
              list.add ({ 120, 30, 100, 60 });
              g.reduceClipRegion (list);
          } },
        { "ellipse", [] (juce::Graphics& g)
          {
              juce::Path p;
              p.addEllipse (10.3f, 8.7f, 200.0f, 150.0f);
              g.reduceClipRegion (p);
          } },
    };

    // Image to target, as paint builds them: scale about a point, then a
    // shift; and plain moves, whole or not.
    const juce::AffineTransform transforms[] = {
        juce::AffineTransform::scale (1.0093f, 1.0093f, 60.0f, 45.0f).translated (31.37f, 20.52f),
        juce::AffineTransform::scale (0.9871f, 0.9871f, 61.0f, 40.0f).translated (29.6f, 17.1f),
        juce::AffineTransform::scale (2.0f).translated (10.0f, 9.0f),
        juce::AffineTransform::scale (1.3f, 0.8f).translated (-12.25f, 140.5f),
        juce::AffineTransform::translation (40.0f, 30.0f),
        juce::AffineTransform::translation (40.06f, 30.1f),
        juce::AffineTransform::translation (40.4f, 30.7f),
        juce::AffineTransform::translation (-30.0f, -20.0f),
    };

    // Which of them the framework draws as a pixel copy at a device scale of
    // 1: a move by whole pixels, or by less than an eighth of a pixel more
    // (40.06 and 30.1 are 15 and 25 256ths past a whole pixel).
    const bool copiedAtScale1[] = { false, false, false, false, true, true, false, true };
}

TEST (SparseImageDraw, GivesTheFrameworksPixels)
{
    const auto layer = makeLayer();
    ImageCoverage coverage;
    coverage.update (layer, 0.0f);

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& clip : clips)
            for (const float opacity : { 1.0f, 0.6f })
                for (const float deviceScale : { 1.0f, 1.5f })
                    for (size_t i = 0; i < std::size (transforms); ++i)
                    {
                        auto plain = makeBackground (format);
                        auto sparse = makeBackground (format);
                        bool drew = false, copies = false;

                        for (auto* canvas : { &plain, &sparse })
                        {
                            juce::Graphics g (*canvas);
                            g.addTransform (juce::AffineTransform::scale (deviceScale));
                            clip.apply (g);
                            copies = copiedAtScale1[i] && deviceScale == 1.0f;
                            g.setOpacity (opacity);

                            if (canvas == &plain)
                                g.drawImageTransformed (layer, transforms[i]);
                            else if (! (drew = drawImageSkippingClearPixels (g, layer, transforms[i], coverage)))
                                g.drawImageTransformed (layer, transforms[i]);
                        }

                        // A pixel copy below full opacity is left to the framework.
                        const auto difference = compare (plain, sparse);
                        EXPECT_EQ (drew, ! copies || opacity == 1.0f) << "transform " << i;
                        EXPECT_EQ (difference.count, 0)
                            << (format == juce::Image::RGB ? "RGB" : "ARGB") << ", clip " << clip.name << ", opacity "
                            << opacity << ", scale " << deviceScale << ", transform " << i << ": first at "
                            << difference.first.toString();
                    }
}

TEST (SparseImageDraw, DeclinesWhatItCannotMatchAndDrawsNothingThen)
{
    const auto layer = makeLayer();
    ImageCoverage coverage;
    coverage.update (layer, 0.0f);

    ImageCoverage stale;
    stale.update (makeLayer(), 0.0f);

    struct Case { const char* name; juce::AffineTransform transform; const ImageCoverage* coverage; bool lowQuality; };
    const Case cases[] = {
        { "turned", juce::AffineTransform::rotation (0.2f).translated (50.0f, 10.0f), &coverage, false },
        { "mirrored", juce::AffineTransform::scale (-1.0f, 1.0f).translated (200.0f, 10.0f), &coverage, false },
        { "lowest quality", juce::AffineTransform::scale (1.5f), &coverage, true },
        { "a copy at part opacity", juce::AffineTransform::translation (40.0f, 30.0f), &coverage, false },
        { "another image's coverage", juce::AffineTransform::scale (1.5f), &stale, false },
    };

    for (const auto& c : cases)
    {
        auto canvas = makeBackground (juce::Image::ARGB);
        const auto before = canvas.createCopy();
        {
            juce::Graphics g (canvas);

            if (c.lowQuality)
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

            if (c.transform.isOnlyTranslation())
                g.setOpacity (0.5f);

            EXPECT_FALSE (drawImageSkippingClearPixels (g, layer, c.transform, *c.coverage)) << c.name;
        }
        EXPECT_EQ (compare (canvas, before).count, 0) << c.name;
    }
}

TEST (SparseImageDraw, Coverage)
{
    const auto layer = makeLayer();
    ImageCoverage coverage;
    coverage.update (layer, 0.0f);

    EXPECT_EQ (coverage.bounds, juce::Rectangle<int> (2, 2, 116, 87)) << "from one lone pixel to the other";
    EXPECT_EQ (coverage.rows[2], juce::Range<int> (2, 3)) << "the lone pixel alone";
    EXPECT_TRUE (coverage.rows[89].isEmpty());

    // A new version of the same pixels is scanned again; the same is not.
    EXPECT_TRUE (coverage.describes (layer, 0.0f));
    EXPECT_FALSE (coverage.describes (layer, 1.0f));

}
