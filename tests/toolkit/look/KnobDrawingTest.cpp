// Rotary sliders through the look-and-feel: knob art as a strip or a turning
// picture, dimmed when disabled, and the vector knob without art.
#include "LookTestSupport.h"

#include <LookAndFeel.h>

#include <cmath>

using namespace looktest;
using qw::Palette;

namespace
{
    const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff);

    // The range a knob gets from the shared documents (-150 and 150 degrees
    // moved up by one turn): 210 to 510 degrees.
    constexpr float sharedStart = 3.6651917f, sharedEnd = 8.901179f;

    struct Knobs
    {
        qw::LookAndFeel lnf;
        juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

        juce::Image draw (int canvasW, int canvasH, juce::Rectangle<int> area, float pos,
                          float start = sharedStart, float end = sharedEnd, float scale = 1.0f)
        {
            auto canvas = makeCanvas (canvasW, canvasH);
            juce::Graphics g (canvas);

            if (scale != 1.0f)
                g.addTransform (juce::AffineTransform::scale (scale));

            lnf.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  pos, start, end, slider);
            return canvas;
        }
    };

    /** The point at a distance from the centre in the direction of an angle
        (clockwise from 12 o'clock), as the pixel that holds it. */
    juce::Point<int> at (float cx, float cy, float angle, float distance)
    {
        return { (int) std::floor (cx + distance * std::sin (angle)), (int) std::floor (cy - distance * std::cos (angle)) };
    }

    /** A picture that is red in its top half and blue in its bottom half. */
    juce::Image topRedBottomBlue (int w, int h)
    {
        auto image = makeCanvas (w, h);
        juce::Graphics g (image);
        g.fillAll (blue);
        g.setColour (red);
        g.fillRect (0, 0, w, h / 2);
        return image;
    }
}

TEST (KnobVector, HundredPixelKnobGeometry)
{
    // 100 x 100: R = 44 about (50, 50); t = 6.16; the arcs run at 40.92;
    // the body has radius 32.296 and the pointer (3.87552 wide) runs from
    // 28.296 to 28.296 - 14.5332 = 13.7628 px from the centre.
    Knobs k;
    const auto image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.5f);
    savePng (image, "knob-vector-1x");

    // Half way points straight up: the value arc covers the left side of the
    // track, the right side is still bare track, the gap is at the bottom.
    EXPECT_TRUE (pixelIs (image, 9, 50, Palette::accent));         // 50 - 40.92 = 9.08
    EXPECT_TRUE (pixelIs (image, 90, 50, Palette::accentDark));    // 50 + 40.92 = 90.92
    EXPECT_EQ (image.getPixelAt (50, 90).getAlpha(), 0);           // the gap at the bottom
    EXPECT_EQ (image.getPixelAt (50, 6).getAlpha(), 255);          // the arc's outer edge at 50 - 44 = 6
    EXPECT_EQ (image.getPixelAt (50, 5).getAlpha(), 0);

    // Between the track (inner edge 37.84) and the body (outer edge 33.05).
    EXPECT_EQ (image.getPixelAt (85, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (14, 50).getAlpha(), 0);
    // Body and its outline at 32.296.
    EXPECT_TRUE (pixelIs (image, 70, 60, Palette::surface));
    EXPECT_TRUE (pixelIs (image, 82, 50, Palette::outline, 60));

    // Pointer: rows 22 .. 35 lie wholly inside 21.704 .. 36.237.
    for (int row = 22; row <= 35; ++row)
        EXPECT_TRUE (pixelIs (image, 50, row, Palette::text)) << row;

    EXPECT_TRUE (pixelIs (image, 50, 20, Palette::surface));
    EXPECT_TRUE (pixelIs (image, 50, 37, Palette::surface));
    EXPECT_TRUE (pixelIs (image, 47, 30, Palette::surface));   // 1.94 either side of x 50
    EXPECT_TRUE (pixelIs (image, 52, 30, Palette::surface));
}

TEST (KnobVector, ValueArcPointerAndDisabledColours)
{
    Knobs k;

    // At the lowest value there is no value arc and the pointer turns to the
    // start angle (210 degrees: lower left).
    auto image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.0f);
    auto p = at (50.0f, 50.0f, sharedStart, 25.0f);
    EXPECT_TRUE (pixelIs (image, p.x, p.y, Palette::text));
    p = at (50.0f, 50.0f, sharedStart + 0.3f, 40.92f);
    EXPECT_TRUE (pixelIs (image, p.x, p.y, Palette::accentDark));

    // A tiny value still shows a value arc (its round cap) at the start.
    image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.001f);
    p = at (50.0f, 50.0f, sharedStart, 40.92f);
    EXPECT_TRUE (pixelIs (image, p.x, p.y, Palette::accent));

    // Disabled: track in outline, value arc in textDim; body and pointer keep
    // their colours. A colour id set on the slider changes nothing.
    juce::Component parent;
    parent.addAndMakeVisible (k.slider);
    parent.setEnabled (false);
    k.slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::hotpink);
    image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.5f);
    EXPECT_TRUE (pixelIs (image, 9, 50, Palette::textDim));
    EXPECT_TRUE (pixelIs (image, 90, 50, Palette::outline));
    EXPECT_TRUE (pixelIs (image, 50, 30, Palette::text));
    EXPECT_TRUE (pixelIs (image, 70, 60, Palette::surface));
    parent.removeChildComponent (&k.slider);
}

TEST (KnobVector, SmallKnobsLeaveOutWhatHasNoRoom)
{
    Knobs k;

    // 12 px or less: R = 0, and the arc radius is already negative.
    EXPECT_TRUE (paintedBounds (k.draw (12, 12, { 0, 0, 12, 12 }, 0.5f)).isEmpty());

    // 20 px: R = 4, t = 3, arcs at 2.5, body radius -1.7: arcs only, no body
    // or pointer turned inside out.
    const auto image = k.draw (20, 20, { 0, 0, 20, 20 }, 0.5f);
    EXPECT_FALSE (paintedBounds (image).isEmpty());

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            for (auto c : { Palette::surface, Palette::text, Palette::outline })
                EXPECT_FALSE (near (image.getPixelAt (x, y), c, 12)) << x << ", " << y;

    // 30 px: R = 9, body radius 9 - 5.7 = 3.3, so body and pointer are
    // drawn again.
    const auto bigger = k.draw (30, 30, { 0, 0, 30, 30 }, 0.5f);
    EXPECT_TRUE (anyPixelNear (bigger, { 10, 10, 10, 10 }, Palette::surface, 8));
    EXPECT_TRUE (anyPixelNear (bigger, { 10, 10, 10, 10 }, Palette::text, 8));
}

TEST (KnobArt, StripFrameFromThePosition)
{
    struct Case { int frames; float pos; int frame; };
    const Case cases[] = {
        { 2, 0.5f, 0 },    // (2 - 1) * 0.5 = 0.5 goes to the even neighbour
        { 2, 0.75f, 1 },
        { 3, 0.25f, 0 },   // 0.5 -> 0
        { 3, 0.75f, 2 },   // 1.5 -> 2
        { 3, 1.0f, 2 },
        { 5, 0.0f, 0 },
        { 5, 1.0f, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames at " + juce::String (c.pos));
        TestArt art;
        art.addImage ("dial", 1, makeStrip (cellColours (c.frames), 8, 8));
        art.addJson ("{\"frames\":{\"dial\":" + juce::String (c.frames) + "}}");
        const auto kit = art.makeKit();

        Knobs k;
        k.lnf.kit = &kit;
        k.slider.getProperties().set ("qwKnobArt", "dial");
        // Stretched over the area less 6 px per side, not kept square.
        const auto image = k.draw (100, 60, { 0, 0, 100, 60 }, c.pos);
        EXPECT_TRUE (allPixelsAre (image, { 6, 6, 86, 46 }, cellColour (c.frame)));
        EXPECT_EQ (image.getPixelAt (5, 30).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (50, 54).getAlpha(), 0);
    }
}

TEST (KnobArt, SinglePictureTurnsWithTheValue)
{
    // Single pictures: no frames entry, one frame, or text that reads as no
    // number. A quarter turn at the lowest value puts the picture's top half
    // on the right, three quarters at the highest puts it on the left.
    for (const char* frames : { "", R"({"frames":{"dial":1}})", R"({"frames":{"dial":"many"}})" })
    {
        SCOPED_TRACE (frames);
        TestArt art;
        art.addImage ("dial", 1, topRedBottomBlue (40, 40));
        art.addJson (frames);
        const auto kit = art.makeKit();

        Knobs k;
        k.lnf.kit = &kit;
        k.slider.getProperties().set ("qwKnobArt", "dial");
        const float quarter = juce::MathConstants<float>::halfPi;

        // The square is 88 px about (50, 50).
        auto image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.0f, quarter, 3.0f * quarter);
        EXPECT_TRUE (pixelIs (image, 80, 50, red));
        EXPECT_TRUE (pixelIs (image, 20, 50, blue));
        EXPECT_EQ (image.getPixelAt (3, 50).getAlpha(), 0);

        image = k.draw (100, 100, { 0, 0, 100, 100 }, 1.0f, quarter, 3.0f * quarter);
        EXPECT_TRUE (pixelIs (image, 20, 50, red));
        EXPECT_TRUE (pixelIs (image, 80, 50, blue));
    }
}

TEST (KnobArt, TallPictureKeepsItsAspectAndReachesBeyondTheSquare)
{
    TestArt art;
    art.addImage ("knob", 1, topRedBottomBlue (10, 20));
    const auto kit = art.makeKit();

    Knobs k;   // no qwKnobArt property: the image "knob"
    k.lnf.kit = &kit;

    // Rotary area (0, 50, 100, 100): square of 88 about (50, 100); the
    // picture is 88 wide and 176 tall, from y 12 to 188, unturned at angle 0.
    const auto image = k.draw (100, 200, { 0, 50, 100, 100 }, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (paintedBounds (image), juce::Rectangle<int> (6, 12, 88, 176));
    EXPECT_TRUE (pixelIs (image, 50, 20, red));
    EXPECT_TRUE (pixelIs (image, 50, 180, blue));
}

TEST (KnobArt, DisabledArtIsCoveredByAPlainRectangle)
{
    // A round picture: the corners of its square stay empty, but the dimming
    // rectangle covers them too.
    auto disc = makeCanvas (40, 40);
    {
        juce::Graphics g (disc);
        g.setColour (green);
        g.fillEllipse (0.0f, 0.0f, 40.0f, 40.0f);
    }

    TestArt art;
    art.addImage ("knob", 1, disc);
    const auto kit = art.makeKit();

    Knobs k;
    k.lnf.kit = &kit;
    k.slider.setEnabled (false);

    const auto image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.3f, 0.0f, 0.0f);
    // 0.55 of 255 rounds to 140: 0x8c1f1d1b over nothing in the corners.
    EXPECT_TRUE (pixelIs (image, 7, 7, juce::Colour (0x8c1f1d1bu), 1));
    EXPECT_TRUE (pixelIs (image, 50, 50, green.overlaidWith (juce::Colour (0x8c1f1d1bu)), 2));
    EXPECT_EQ (paintedBounds (image), juce::Rectangle<int> (6, 6, 88, 88));
}

TEST (KnobArt, MissingOrUndrawableArtFallsBackToTheVectorKnob)
{
    TestArt art;
    art.addImage ("other", 1, topRedBottomBlue (10, 10));
    art.addBytes ("broken", 1, juce::MemoryBlock ("not a png", 9));
    const auto kit = art.makeKit();

    for (const char* name : { "", "knob", "broken" })
    {
        SCOPED_TRACE (name);
        Knobs k;
        k.lnf.kit = &kit;

        if (*name != 0)
            k.slider.getProperties().set ("qwKnobArt", name);

        const auto image = k.draw (100, 100, { 0, 0, 100, 100 }, 0.5f);
        EXPECT_TRUE (pixelIs (image, 50, 30, Palette::text));
        EXPECT_TRUE (pixelIs (image, 9, 50, Palette::accent));
    }
}

TEST (KnobArt, DisplayScaleTwoDrawsTheTwoTimesPicture)
{
    TestArt art;
    art.addImage ("dial", 1, makeStrip ({ red }, 20, 20));
    art.addImage ("dial", 2, makeStrip ({ green }, 40, 40));
    const auto kit = art.makeKit();

    Knobs k;
    k.lnf.kit = &kit;
    k.slider.getProperties().set ("qwKnobArt", "dial");

    const auto one = k.draw (100, 100, { 0, 0, 100, 100 }, 0.0f, 0.0f, 1.0f);
    const auto two = k.draw (200, 200, { 0, 0, 100, 100 }, 0.0f, 0.0f, 1.0f, 2.0f);
    EXPECT_TRUE (pixelIs (one, 50, 50, red));
    EXPECT_TRUE (pixelIs (two, 100, 100, green));
    EXPECT_EQ (paintedBounds (two), juce::Rectangle<int> (12, 12, 176, 176));
}
