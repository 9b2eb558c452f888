// The lamp, the lane and the developer readout: their states and readings,
// what repaints, and what they draw (rendered at 1x and 2x) with art and
// without.
#include "WidgetTestSupport.h"

#include <DevReadout.h>
#include <Lamp.h>
#include <Lane.h>

#include <cmath>
#include <limits>

using namespace widgettest;

namespace
{
    // Expected colour wherever a widget leaves a pixel unpainted: the off lamp's halo area, lamp
    // pixels beyond the halo, a lane frame drawn from panel art alone, and every pixel of the
    // developer readout.
    const juce::Colour transparent = juce::Colours::transparentBlack;
    // Exact colour of the vector lane frame's fill. The bar and marker tests compare against it
    // for every pixel that the bar or a marker does not cover.
    const juce::Colour laneFill (0xff161413);   // background darkened by 0.4
}

//==============================================================================
TEST (Lamp, DescriptionFollowsTheStateAndOnlyChangesRepaint)
{
    // The constructor argument becomes the title, not the component name, and a lamp whose state
    // was never set reads as off.
    qw::Lamp lamp ("Power");
    EXPECT_EQ (lamp.getTitle(), "Power");
    EXPECT_EQ (lamp.getName(), "");
    EXPECT_EQ (lamp.getDescription(), "Power: off");
    EXPECT_EQ (clicksTaken (lamp), std::make_pair (false, false)) << "clicks pass through the lamp";
    EXPECT_EQ (lamp.createAccessibilityHandler()->getRole(), juce::AccessibilityRole::staticText);

    // take() is read after every step below, so each expectation counts only the repaints that
    // step caused.
    RepaintCounter repaints (lamp);

    // The steps run in order on one lamp, so each row is judged against the state the row before
    // left. A call repaints only when it changes the state number or the text, and an empty text
    // still describes the lamp as off.
    struct Step { int state; const char* text; bool repaints; const char* description; };
    const Step steps[] = {
        { 2, "",      true,  "Power: off" },    // a new state with no text still reads "off"
        { 2, "",      false, "Power: off" },    // the same call again: nothing
        { 2, "ready", true,  "Power: ready" },  // same state, new text
        { 2, "ready", false, "Power: ready" },
        { 5, "ready", true,  "Power: ready" },  // new state, same text
        { 0, "",      true,  "Power: off" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.state) + " '" + step.text + "'");
        lamp.setState (step.state, step.text);
        EXPECT_EQ (lamp.getState(), step.state);
        EXPECT_EQ (lamp.getDescription(), step.description);
        EXPECT_EQ (repaints.take(), step.repaints ? 1 : 0);
    }
}

TEST (Lamp, VectorFormCircleHaloAndOutlineAt100By50)
{
    // d = 50: the circle is (31, 6, 38, 38), radius 19 about (50, 25); the
    // outline is 3 thick, so it covers radii 17.5 to 20.5; the halo has
    // radius 26. Pixels are read along the row through the centre.
    const auto ring = qw::Palette::background.withAlpha (0.6f);

    struct Case { int state; juce::Colour colour; };
    // State 0 uses the outline colour, 1 amber and 2 green. Any higher state, and any negative
    // one, falls to the accent colour, as 5 and -1 show.
    const Case cases[] = {
        { 0,  qw::Palette::outline },
        { 1,  qw::Palette::statusAmber },
        { 2,  qw::Palette::statusGreen },
        { 5,  qw::Palette::accent },
        { -1, qw::Palette::accent },
    };

    // Each case is rendered at scale 1 and 2. pixelAt takes logical coordinates plus the scale, so
    // the same expectations hold at both scales.
    for (int s : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("state " + juce::String (c.state) + " at " + juce::String (s) + "x");
            qw::Lamp lamp ("Lamp");
            lamp.setBounds (0, 0, 100, 50);
            lamp.setState (c.state, {});
            const auto image = render (lamp, s, "lamp-vector-state" + juce::String (c.state));

            // Only state 0 lacks a halo. For it, the pixel just outside the fill reads as the
            // outline ring over nothing, and everything beyond reads as transparent.
            const auto halo = c.state != 0 ? c.colour.withAlpha (0.25f) : transparent;

            EXPECT_TRUE (near (pixelAt (image, 50, 25, s), c.colour));                       // centre
            EXPECT_TRUE (near (pixelAt (image, 65, 25, s), c.colour));                       // radius 15..16
            EXPECT_TRUE (near (pixelAt (image, 68, 25, s), c.colour.overlaidWith (ring), 8)); // 18..19: fill under outline
            EXPECT_TRUE (near (pixelAt (image, 30, 25, s), halo.overlaidWith (ring)));       // 19..20: outline outside the fill
            EXPECT_TRUE (near (pixelAt (image, 73, 25, s), halo));                           // 23..24: halo only
            // Row 0 spans 24..25 above the centre, inside the halo's radius of 26, so even the top
            // edge of the 50-tall lamp shows halo.
            EXPECT_TRUE (near (pixelAt (image, 50, 0, s), halo));                            // the halo's top is at y -1
            EXPECT_TRUE (near (pixelAt (image, 77, 25, s), transparent));                    // 27..28: outside
        }
}

TEST (Lamp, ArtShowsOneFramePerStateAndFallsBackWhenItCannotDraw)
{
    // Strip i has frames of solid colours (bright at 1x, dark at 2x), so the
    // middle pixel names the frame and the scale drawn.
    TestArt art;
    // This strip declares no frame count, unlike the one- and four-frame kits below, yet the cases
    // expect it to draw three frames.
    art.addStrip ("lamp", 3, 10, 10);
    auto threeFrames = art.makeKit();

    TestArt one;
    one.addStrip ("lamp", 1, 10, 10);
    one.addJson (R"({"frames":{"lamp":1}})");
    auto oneFrame = one.makeKit();

    TestArt four;
    four.addStrip ("lamp", 4, 10, 10);
    four.addJson (R"({"frames":{"lamp":4}})");
    auto fourFrames = four.makeKit();

    // Two pixels cannot hold three frames: drawing fails, the vector form shows.
    TestArt narrow;
    // The strip is two white columns, four pixels high, with no frame count. State 1 is expected
    // to show the vector form's amber, so a white centre would mean the art had been used.
    narrow.addImage ("lamp", 1, makeStrip ({ juce::Colours::white, juce::Colours::white }, 1, 4));
    auto tooNarrow = narrow.makeKit();

    struct Case { const qw::ArtKit* kit; int state; int frame; };   // frame -1: vector form
    // States 0 and 1 pick their own frames. A state past the last frame, or any negative state,
    // picks the last frame: 5 and -1 give frame 2 of three, and -4 gives frame 3 of four. A
    // single-frame kit shows frame 0 for every state.
    const Case cases[] = {
        { &threeFrames, 0, 0 }, { &threeFrames, 1, 1 }, { &threeFrames, 2, 2 },
        { &threeFrames, 5, 2 }, { &threeFrames, -1, 2 },
        { &oneFrame, 0, 0 }, { &oneFrame, 2, 0 }, { &oneFrame, 7, 0 },
        { &fourFrames, 2, 2 }, { &fourFrames, 5, 3 }, { &fourFrames, -4, 3 },
        { &tooNarrow, 1, -1 },
    };

    for (int s : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("state " + juce::String (c.state) + " frame " + juce::String (c.frame)
                          + " at " + juce::String (s) + "x");
            qw::Lamp lamp ("Lamp");
            lamp.setKit (c.kit);
            lamp.setBounds (0, 0, 40, 40);
            lamp.setState (c.state, {});
            // Only renders from the three-frame kit are given a name; every other kit passes an
            // empty string.
            const auto image = render (lamp, s, c.kit == &threeFrames ? "lamp-art-state" + juce::String (c.state) : juce::String());

            // frameColour differs by scale, so the centre pixel tells both which frame was drawn
            // and which scale's image it came from.
            const auto expected = c.frame >= 0 ? frameColour (c.frame, s) : qw::Palette::statusAmber;
            EXPECT_TRUE (near (pixelAt (image, 20, 20, s), expected));
        }
}

//==============================================================================
TEST (Lane, SetValueClampsIgnoresTinyChangesAndTreatsNonFiniteAsZero)
{
    qw::Lane lane ("Level");
    EXPECT_EQ (lane.getTitle(), "Level");
    // An empty text never replaces the description, so it stays empty until the first call with a
    // non-empty text.
    EXPECT_EQ (lane.getDescription(), "") << "no description before the first text";
    // Unlike the lamp, the lane reports true in the first member of clicksTaken.
    EXPECT_EQ (clicksTaken (lane), std::make_pair (true, false));
    EXPECT_EQ (lane.createAccessibilityHandler()->getRole(), juce::AccessibilityRole::staticText);

    RepaintCounter repaints (lane);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Step { float value; const char* text; float stored; bool repaints; const char* description; };
    // The steps share one lane. A change under 0.002 with no text is neither stored nor repainted.
    // Any non-empty text stores the exact value and repaints. Values clamp to 0..1, and NaN and
    // both infinities are stored as 0, so -inf after inf stores 0 again and causes no repaint.
    const Step steps[] = {
        { 0.5f,   "",     0.5f,   true,  "" },
        { 0.501f, "",     0.5f,   false, "" },             // below 0.002 and no text: ignored
        { 0.501f, "half", 0.501f, true,  "Level: half" },  // a text always lands
        { 0.5f,   "",     0.501f, false, "Level: half" },
        { 0.7f,   "",     0.7f,   true,  "Level: half" },  // an empty text keeps the description
        { 1.7f,   "",     1.0f,   true,  "Level: half" },
        { -3.0f,  "",     0.0f,   true,  "Level: half" },
        { 0.6f,   "",     0.6f,   true,  "Level: half" },
        { nan,    "",     0.0f,   true,  "Level: half" },  // not a number counts as 0
        { 0.6f,   "",     0.6f,   true,  "Level: half" },
        { inf,    "full", 0.0f,   true,  "Level: full" },
        { -inf,   "",     0.0f,   false, "Level: full" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.value) + " '" + step.text + "'");
        lane.setValue (step.value, step.text);
        EXPECT_EQ (lane.getValue(), step.stored);
        EXPECT_EQ (lane.getDescription(), step.description);
        EXPECT_EQ (repaints.take(), step.repaints ? 1 : 0);
    }
}

TEST (Lane, MarkersIgnoreBadIndicesClampAndClear)
{
    qw::Lane lane ("Level");
    RepaintCounter repaints (lane);

    // Indices 4, -1 and 100 change nothing, not even a repaint. Only indices 0 to 3 take markers
    // in this test.
    for (int index : { 4, -1, 100 })
        lane.setMarker (index, 0.5f, juce::Colours::white, "x");

    EXPECT_EQ (repaints.take(), 0);

    for (int i = 0; i < qw::Lane::numMarkers; ++i)
        EXPECT_FALSE (lane.getMarker (i).active);

    // Each of these three calls repaints once. Positions clamp to 0..1 as the value does: 1.5
    // stores 1, while -0.5 and NaN store 0. A marker set with NaN is still active.
    lane.setMarker (1, 1.5f, juce::Colours::white, "peak");
    lane.setMarker (2, -0.5f, juce::Colours::white, {});
    lane.setMarker (3, std::numeric_limits<float>::quiet_NaN(), juce::Colours::white, {});
    EXPECT_EQ (repaints.take(), 3);

    EXPECT_EQ (lane.getMarker (1).position, 1.0f);
    EXPECT_EQ (lane.getMarker (1).text, "peak");
    EXPECT_EQ (lane.getMarker (2).position, 0.0f);
    EXPECT_EQ (lane.getMarker (3).position, 0.0f);
    EXPECT_TRUE (lane.getMarker (3).active);
    EXPECT_FALSE (lane.getMarker (0).active);

    // Clearing repaints once for the whole set. Afterwards every marker is inactive, at position
    // 0, with a transparent colour and an empty text.
    lane.clearMarkers();
    EXPECT_EQ (repaints.take(), 1);

    for (int i = 0; i < qw::Lane::numMarkers; ++i)
    {
        const auto& m = lane.getMarker (i);
        EXPECT_FALSE (m.active);
        EXPECT_EQ (m.position, 0.0f);
        EXPECT_EQ (m.colour, transparent);
        EXPECT_EQ (m.text, "");
    }
}

TEST (Lane, BarRunsFromTheLeftOrTheCentreInsideTheBarArea)
{
    // 100 x 20: the bar area is (4.4, 4.4, 91.2, 11.2), centre x 50. Pixel
    // columns wholly inside [from, to] are bar, wholly outside are the frame's
    // fill; rows 5 to 14 lie wholly inside the bar's 4.4..15.6.
    struct Case { float value; bool bipolar; float from, to; };
    // Unipolar bars run from the area's left edge, 4.4, to 4.4 + v × 91.2, so 0.25 reaches 27.2.
    // Bipolar bars run from the centre at 50 to that same point, so 0.25 spans 27.2..50 and 0.5
    // has zero width.
    const Case cases[] = {
        { 0.25f, false, 4.4f, 27.2f },
        { 1.0f,  false, 4.4f, 95.6f },
        { 0.0f,  false, 4.4f, 4.4f },
        { 0.25f, true,  27.2f, 50.0f },
        { 0.75f, true,  50.0f, 72.8f },
        { 0.5f,  true,  50.0f, 50.0f },
    };

    const auto bar = juce::Colour (0xff10a0e0);

    for (int s : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.value) + (c.bipolar ? " bipolar" : "") + " at " + juce::String (s) + "x");
            qw::Lane lane ("Level");
            lane.setBounds (0, 0, 100, 20);
            lane.setBipolar (c.bipolar);
            lane.setBarColour (bar);
            lane.setValue (c.value, {});
            const auto image = render (lane, s, "lane-" + juce::String (c.value) + (c.bipolar ? "-bipolar" : ""));

            for (int x = 2; x < 98; ++x)
            {
                // Column x covers x..x+1. With from 4.4 and to 27.2, columns 5 to 26 are inside,
                // columns 3 and below and 28 onward are outside, and the partly covered columns 4
                // and 27 are not checked. When from and to are both 50, no column is inside and
                // every column is outside.
                const bool inside = x >= std::ceil (c.from) && x + 1 <= std::floor (c.to);
                const bool outside = x + 1 <= std::floor (c.from) || x >= std::ceil (c.to);

                for (int y : { 5, 14 })
                {
                    if (inside)
                    {
                        EXPECT_TRUE (near (pixelAt (image, x, y, s), bar)) << x << ", " << y;
                    }
                    else if (outside)
                    {
                        EXPECT_TRUE (near (pixelAt (image, x, y, s), laneFill)) << x << ", " << y;
                    }
                }

                // Rows 3 and 16 lie outside the bar area's 4.4..15.6, so they show fill at every
                // column whatever the value.
                EXPECT_TRUE (near (pixelAt (image, x, 3, s), laneFill)) << x;
                EXPECT_TRUE (near (pixelAt (image, x, 16, s), laneFill)) << x;
            }

            // Row 0 is the frame's edge, above its fill.
            EXPECT_TRUE (near (pixelAt (image, 50, 0, s), qw::Palette::outline)) << "the vector frame's outline";
        }
}

TEST (Lane, MarkerIsATwoPixelLineAcrossTheWholeHeight)
{
    // A marker at 1.5 is stored at 1: x = 4.4 + 91.2 - 1 = 94.6, 2 wide, so
    // column 95 is wholly covered, from the top row to the bottom one.
    const auto mark = juce::Colour (0xffe0e0e0);

    for (int s : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (s) + "x");
        qw::Lane lane ("Level");
        lane.setBounds (0, 0, 100, 20);
        lane.setMarker (0, 1.5f, mark, {});
        lane.setMarker (2, 0.5f, juce::Colour (0xff00c000), {});
        const auto image = render (lane, s, "lane-markers");

        // Checking rows 0 to 19 shows that a marker is drawn over the frame and its outline, not
        // only inside the bar area.
        for (int y = 0; y < 20; ++y)
        {
            EXPECT_TRUE (near (pixelAt (image, 95, y, s), mark)) << y;
            EXPECT_TRUE (near (pixelAt (image, 49, y, s), juce::Colour (0xff00c000))) << y;  // 48.6..50.6
        }

        // Column 93 ends at 94, before the first line starts at 94.6. Column 47 ends at 48, before
        // the second marker's line, so both keep the fill.
        EXPECT_TRUE (near (pixelAt (image, 93, 10, s), laneFill));
        EXPECT_TRUE (near (pixelAt (image, 47, 10, s), laneFill));
    }
}

TEST (Lane, FrameComesFromBezelArtPanelArtOrVectors)
{
    TestArt withBezel;
    withBezel.addStrip ("bezel", 1, 20, 4);
    withBezel.addStrip ("panel", 1, 4, 4);
    auto bezelKit = withBezel.makeKit();

    TestArt panelOnly;
    panelOnly.addStrip ("panel", 1, 4, 4);
    auto panelKit = panelOnly.makeKit();

    TestArt other;
    other.addStrip ("lamp", 3, 4, 4);
    auto otherKit = other.makeKit();

    enum Frame { bezel, none, vectors };
    struct Case { const char* name; const qw::ArtKit* kit; Frame frame; };
    // Bezel art is used when the kit has it. Panel art alone leaves the frame pixels transparent.
    // A kit with neither, or no kit at all, falls back to the vector frame.
    const Case cases[] = {
        { "no kit",         nullptr,    vectors },
        { "bezel art",      &bezelKit,  bezel },
        { "panel only",     &panelKit,  none },
        { "neither",        &otherKit,  vectors },
    };

    const auto bar = juce::Colour (0xff10a0e0);

    for (int s : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (s) + "x");
            qw::Lane lane ("Level");
            lane.setKit (c.kit);
            lane.setBarColour (bar);
            lane.setBounds (0, 0, 100, 20);
            lane.setValue (0.5f, {});
            const auto image = render (lane, s, "lane-frame-" + juce::String (c.name).replaceCharacter (' ', '-'));

            const auto frame = c.frame == bezel ? frameColour (0, s) : c.frame == none ? transparent : laneFill;
            // Points (2, 10) and (80, 2) lie left of and above the bar area, so they show only the
            // frame.
            EXPECT_TRUE (near (pixelAt (image, 2, 10, s), frame));
            EXPECT_TRUE (near (pixelAt (image, 80, 2, s), frame));
            // Point (20, 10) lies inside the bar, which for 0.5 runs from 4.4 to 50 and is
            // 4.4..15.6 tall.
            EXPECT_TRUE (near (pixelAt (image, 20, 10, s), bar)) << "the bar is drawn over every frame";
        }
}

TEST (Lane, TallLaneDrawsItsFrameButNoBarOrMarkers)
{
    // 40 wide, 100 tall: w - 0.44 h is negative, so there is no bar area.
    for (int s : { 1, 2 })
    {
        qw::Lane lane ("Level");
        lane.setBounds (0, 0, 40, 100);
        // A full value and an active marker would both draw if there were a bar area, yet every
        // inner pixel is still expected to be fill.
        lane.setValue (1.0f, {});
        lane.setMarker (0, 0.5f, juce::Colours::white, {});
        const auto image = render (lane, s, "lane-tall");

        // ASSERT ends the test at the first wrong pixel, so a failure reports one pixel rather
        // than thousands.
        for (int y = 2; y < 98; ++y)
            for (int x = 2; x < 38; ++x)
                ASSERT_TRUE (near (pixelAt (image, x, y, s), laneFill)) << x << ", " << y << " at " << s << "x";
    }
}

//==============================================================================
TEST (DevReadout, IsHiddenDeafUnspokenAndDrawsNothing)
{
    // The readout starts hidden, takes no clicks, is not exposed to accessibility and holds no
    // text.
    qw::DevReadout readout;
    EXPECT_FALSE (readout.isVisible());
    EXPECT_EQ (clicksTaken (readout), std::make_pair (false, false));
    EXPECT_FALSE (readout.isAccessible());
    EXPECT_EQ (readout.getText(), "");

    readout.setBounds (0, 0, 30, 10);
    // The render is made at 1x with no name. Pixels are compared exactly rather than with near,
    // because nothing at all should be drawn.
    const auto image = render (readout, 1);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), transparent);
}
