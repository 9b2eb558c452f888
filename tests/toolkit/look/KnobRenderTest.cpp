// Whole knobs with the product's compiled-in art and without art, rendered
// as an editor would show them at 1x and 2x (written out as PNG files when
// BRAK_WIDGET_RENDERS names a folder).
#include "LookTestSupport.h"
#include "../ToolkitTestSupport.h"

#include "TestProcessor.h"

#include <Knob.h>
#include <LookAndFeel.h>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace looktest;
using qw::Palette;

namespace
{
    juce::Image snapshot (juce::Component& c, float scale)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }
}

TEST (KnobRender, ProductArtKnobAtOneAndTwoTimes)
{
    OneParameterProcessor host;
    qw::ArtStore store (toolkittest::productSource());
    auto kit = store.makeKit();
    ASSERT_NE (kit.findImage ("tearKnob"), nullptr);

    qw::LookAndFeel lnf;
    lnf.kit = &kit;
    qw::Knob knob (host.state, "tear", "Tear");
    knob.setLookAndFeel (&lnf);
    knob.setArt (&kit, "tearKnob");
    knob.setBounds (0, 0, 102, 102);

    const auto one = snapshot (knob, 1.0f);
    const auto two = snapshot (knob, 2.0f);
    savePng (one, "knob-art-1x");
    savePng (two, "knob-art-2x");

    ASSERT_EQ (two.getWidth(), 204);
    // The picture turns about the centre of the square (6, 6, 90, 90); no
    // label or text box is drawn.
    for (const auto& [image, s] : { std::pair<const juce::Image&, int> { one, 1 }, { two, 2 } })
    {
        EXPECT_EQ (image.getPixelAt (51 * s, 51 * s).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (51 * s, 2 * s).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (51 * s, 99 * s).getAlpha(), 0);
    }

    // Hovered, the value window (no bezel, panel art: text only) shows the
    // value over the lower face.
    knob.mouseEnter (pointerOn (knob));
    ASSERT_TRUE (knob.valueWindow.isVisible());
    savePng (snapshot (knob, 2.0f), "knob-art-hover-2x");

    // Disabled: the whole square dimmed.
    knob.setEnabled (false);
    const auto disabled = snapshot (knob, 1.0f);
    savePng (disabled, "knob-art-disabled-1x");
    EXPECT_LT (disabled.getPixelAt (51, 51).getBrightness(), one.getPixelAt (51, 51).getBrightness());

    knob.setLookAndFeel (nullptr);
}

TEST (KnobRender, VectorKnobWithLabelAndTextBoxAtOneAndTwoTimes)
{
    OneParameterProcessor host;
    qw::LookAndFeel lnf;
    qw::Knob knob (host.state, "tear", "Tear");
    knob.setLookAndFeel (&lnf);
    knob.setBounds (0, 0, 100, 136);

    const auto one = snapshot (knob, 1.0f);
    const auto two = snapshot (knob, 2.0f);
    savePng (one, "knob-vector-component-1x");
    savePng (two, "knob-vector-component-2x");

    // The slider (0, 18, 100, 118) keeps 18 px for its text box, so its
    // rotary area is 100 x 100 at y 18: body centre (50, 68), pointer at
    // 35 % (a little left of the bottom-left start towards the top).
    EXPECT_TRUE (pixelIs (one, 50, 68, Palette::surface));
    EXPECT_TRUE (pixelIs (two, 100, 136, Palette::surface));
    // Label text in the top strip, the value text in the box below.
    EXPECT_FALSE (paintedBounds (one.getClippedImage ({ 0, 0, 100, 18 })).isEmpty());
    EXPECT_FALSE (paintedBounds (one.getClippedImage ({ 0, 118, 100, 18 })).isEmpty());

    knob.setLookAndFeel (nullptr);
}

TEST (KnobRender, RotaryAreaLowerThanWideTakesItsRadiusFromTheHeight)
{
    // Without panel art a knob keeps 18 px at the top for its label and,
    // without knob art, 18 px at the bottom for its text box: a knob a wide
    // and a - 18 or a tall gets a rotary area of a x (a - 36). At a = 100
    // both knobs below draw in a rotary area of 100 x 64 at y 18. Less 6 px
    // per side the knob area is (6, 24, 88, 52): R = min (88, 52) / 2 = 26,
    // centre (6 + 44, 24 + 26) = (50, 50).
    const juce::Rectangle<int> rotaryArea (0, 18, 100, 64);
    OneParameterProcessor host;

    {
        SCOPED_TRACE ("vector knob, label and text box");
        // t = max (0.14 x 26, 3) = 3.64, arcs at 26 - 1.82 = 24.18 (the track
        // from 22.36 to 26 off the centre), body radius 24.18 - 1.4 x 3.64 =
        // 19.084 (its outline to 19.834). The slider's own range, 1.2 pi to
        // 2.8 pi, at 35 %: the value arc runs from 216 to 316.8 degrees,
        // clockwise from 12 o'clock, the bare track on to 504.
        qw::LookAndFeel lnf;
        qw::Knob knob (host.state, "tear", "Tear");
        knob.setLookAndFeel (&lnf);
        knob.setBounds (0, 0, 100, 100);
        ASSERT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 18, 100, 82));

        const auto one = snapshot (knob, 1.0f);
        savePng (one, "knob-vector-100x64-1x");
        savePng (snapshot (knob, 2.0f), "knob-vector-100x64-2x");

        // The track's outer edge touches x 24 and 76 and y 24; a radius from
        // the wider side (44) would reach x 6 and 94.
        const auto painted = paintedBounds (one.getClippedImage (rotaryArea)).translated (0, 18);
        EXPECT_NEAR (painted.getX(), 24, 1);
        EXPECT_NEAR (painted.getRight(), 76, 1);
        EXPECT_NEAR (painted.getY(), 24, 1);

        EXPECT_TRUE (pixelIs (one, 50, 50, Palette::surface));        // the body at the centre
        EXPECT_TRUE (pixelIs (one, 25, 50, Palette::accent));         // 9 o'clock, 24 .. 25 off: value arc
        EXPECT_TRUE (pixelIs (one, 74, 50, Palette::accentDark));     // 3 o'clock, 24 .. 25 off: bare track
        EXPECT_EQ (one.getPixelAt (71, 50).getAlpha(), 0);            // 21 .. 22 off: between body and track
        EXPECT_EQ (one.getPixelAt (50, 22).getAlpha(), 0);            // above the track's top at 24

        knob.setLookAndFeel (nullptr);
    }

    {
        SCOPED_TRACE ("turning picture, label only");
        // The square d = 2R = 52, centred in the knob area:
        // (6 + (88 - 52) / 2, 24 + (52 - 52) / 2) = (24, 24), 52 x 52. Angles 0
        // to 300 degrees at the lowest value leave the picture upright: its
        // red top half on y 24 .. 50, its blue bottom half on 50 .. 76.
        TestArt art;
        auto picture = makeCanvas (20, 20);
        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colours::blue);
            g.setColour (juce::Colours::red);
            g.fillRect (0, 0, 20, 10);
        }
        art.addImage ("tearKnob", 1, picture);
        art.addJson (R"({"knob":{"startDegrees":0,"endDegrees":300}})");
        const auto kit = art.makeKit();

        qw::LookAndFeel lnf;
        lnf.kit = &kit;
        qw::Knob knob (host.state, "tear", "Tear");
        knob.setLookAndFeel (&lnf);
        knob.setArt (&kit, "tearKnob");
        knob.slider.setValue (0.0, juce::sendNotificationSync);
        knob.setBounds (0, 0, 100, 82);
        ASSERT_TRUE (knob.label.isVisible());
        ASSERT_EQ (knob.slider.getBounds(), rotaryArea);

        const auto one = snapshot (knob, 1.0f);
        savePng (one, "knob-picture-100x64-1x");
        savePng (snapshot (knob, 2.0f), "knob-picture-100x64-2x");

        // From the wider side the square would be 88 and reach past the
        // slider's top and bottom: (6, 6, 88, 88).
        EXPECT_EQ (paintedBounds (one.getClippedImage (rotaryArea)).translated (0, 18),
                   juce::Rectangle<int> (24, 24, 52, 52));
        EXPECT_TRUE (pixelIs (one, 50, 30, juce::Colours::red));
        EXPECT_TRUE (pixelIs (one, 50, 70, juce::Colours::blue));
        EXPECT_TRUE (pixelIs (one, 26, 40, juce::Colours::red));
        EXPECT_TRUE (pixelIs (one, 73, 60, juce::Colours::blue));

        knob.setLookAndFeel (nullptr);
    }
}
