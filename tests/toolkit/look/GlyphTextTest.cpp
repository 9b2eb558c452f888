// Lettering from a glyph sheet, its plain-font fallback, and the two fonts.
#include "LookTestSupport.h"

#include <GlyphText.h>

using namespace looktest;

namespace
{
    const juce::Colour white (0xffffffff);

    /** A sheet of n cells, each a solid colour of its own. */
    juce::Image makeSheet (int numCells, int cellWidth, int cellHeight)
    {
        return makeStrip (cellColours (numCells), cellWidth, cellHeight);
    }

    float draw (juce::Image& canvas, const qw::ArtKit& kit, const juce::String& text,
                juce::Rectangle<float> area, juce::Justification j = juce::Justification::centred,
                float scale = 1.0f)
    {
        juce::Graphics g (canvas);

        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (scale));

        return qw::drawGlyphText (g, kit, text, area, j, kit.getDisplayScale (g), white);
    }

    /** The cell index whose colour the pixel has, or -1 when transparent,
        -2 when it matches no cell. */
    int cellAt (const juce::Image& image, int x, int y, int numCells)
    {
        const auto c = image.getPixelAt (x, y);

        if (c.getAlpha() == 0)
            return -1;

        for (int i = 0; i < numCells; ++i)
            if (c == cellColour (i))
                return i;

        return -2;
    }
}

TEST (GlyphText, CentredRowStartsHalfTheSpareWidthIn)
{
    // 15 characters over 120 x 16 px: cells of 8 x 16. Three glyphs of 8 in
    // an area 100 wide start at 10 + (100 - 24) * 0.5 = 48.
    TestArt art;
    art.addImage ("glyphs", 1, makeSheet (15, 8, 16));
    art.addJson (R"({"glyphs":{"order":"0123456789.-+% "}})");
    const auto kit = art.makeKit();

    auto canvas = makeCanvas (130, 50);
    EXPECT_EQ (draw (canvas, kit, "21%", { 10, 20, 100, 16 }), 24.0f);

    EXPECT_EQ (paintedBounds (canvas), juce::Rectangle<int> (48, 20, 24, 16));
    EXPECT_TRUE (allPixelsAre (canvas, { 48, 20, 8, 16 }, cellColour (2)));
    EXPECT_TRUE (allPixelsAre (canvas, { 56, 20, 8, 16 }, cellColour (1)));
    EXPECT_TRUE (allPixelsAre (canvas, { 64, 20, 8, 16 }, cellColour (13)));
}

TEST (GlyphText, CharactersBeyondAsciiCountOnceInTheOrderAndInTheRow)
{
    // The digits, the degree sign (two bytes in UTF-8) and '%': an order of
    // 12 characters in 13 bytes over a sheet 96 px wide, so cells of
    // 96 / 12 = 8 x 16. "25", the degree sign and '%' are 4 characters in 5
    // bytes: 4 x 8 = 32 wide, centred in an area at x 10, 100 wide, from
    // 10 + (100 - 32) * 0.5 = 44. The degree sign is cell 10, '%' cell 11.
    TestArt art;
    art.addImage ("glyphs", 1, makeSheet (12, 8, 16));
    art.addJson (R"({"glyphs":{"order":"0123456789\u00b0%"}})");
    const auto kit = art.makeKit();
    ASSERT_EQ (kit.documents.getGlyphOrder ({}).length(), 12);

    const juce::String text (juce::CharPointer_UTF8 ("25\xc2\xb0%"));
    auto canvas = makeCanvas (130, 50);
    EXPECT_EQ (draw (canvas, kit, text, { 10, 20, 100, 16 }), 32.0f);

    EXPECT_EQ (paintedBounds (canvas), juce::Rectangle<int> (44, 20, 32, 16));
    EXPECT_TRUE (allPixelsAre (canvas, { 44, 20, 8, 16 }, cellColour (2)));
    EXPECT_TRUE (allPixelsAre (canvas, { 52, 20, 8, 16 }, cellColour (5)));
    EXPECT_TRUE (allPixelsAre (canvas, { 60, 20, 8, 16 }, cellColour (10)));
    EXPECT_TRUE (allPixelsAre (canvas, { 68, 20, 8, 16 }, cellColour (11)));
}

TEST (GlyphText, JustificationPlacesTheRowAndNothingIsClipped)
{
    TestArt art;
    art.addImage ("glyphs", 1, makeSheet (15, 8, 16));
    art.addJson (R"({"glyphs":{"order":"0123456789.-+% "}})");
    const auto kit = art.makeKit();

    struct Case { juce::Justification j; juce::String text; int left; };
    const Case cases[] = {
        { juce::Justification::centredLeft, "12", 40 },
        { juce::Justification::topLeft, "12", 40 },
        { juce::Justification::centredRight, "12", 40 + 30 - 16 },
        { juce::Justification::bottomRight, "12345", 40 + 30 - 40 },    // wider than the area: starts left of it
        { juce::Justification::centred, "1234567", 40 + (30 - 56) / 2 },  // runs out on both sides
        { juce::Justification (0), "12", 40 },                            // no horizontal flag: left
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + " flags " + juce::String (c.j.getFlags()));
        auto canvas = makeCanvas (120, 40);
        EXPECT_EQ (draw (canvas, kit, c.text, { 40, 10, 30, 16 }, c.j), 8.0f * (float) c.text.length());
        // Every glyph fills the area's height from its top, whatever the
        // vertical flags say.
        EXPECT_EQ (paintedBounds (canvas), juce::Rectangle<int> (c.left, 10, 8 * c.text.length(), 16));
    }
}

TEST (GlyphText, MissingCharactersLeaveBlankCellsAndLowerCaseUsesCapitals)
{
    // The shared order: digits, '.', '-', '+', '%', space, then A..Z.
    const juce::String order = "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    TestArt shared;
    shared.addImage ("glyphs", 1, makeSheet (order.length(), 4, 8));
    shared.addJson ("{\"glyphs\":{\"order\":\"" + order + "\"}}");

    // No order in the documents: "0123456789.-+ " (the space last), no '%'.
    TestArt fallback;
    fallback.addImage ("glyphs", 1, makeSheet (14, 4, 8));

    struct Case { TestArt* art; juce::String text; std::vector<int> cells; };
    const Case cases[] = {
        { &fallback, "35.0 %", { 3, 5, 10, 0, 13, -1 } },
        { &shared,   "35.0 %", { 3, 5, 10, 0, 14, 13 } },
        { &shared,   "ab?z",   { 15, 16, -1, 40 } },
        { &shared,   "AB",     { 15, 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto kit = c.art->makeKit();
        auto canvas = makeCanvas (100, 20);
        const int n = (int) c.cells.size();
        // Every character counts in the width and the centring, drawn or not.
        EXPECT_EQ (draw (canvas, kit, c.text, { 0, 0, 100, 8 }), 4.0f * (float) n);

        const int left = (100 - 4 * n) / 2;

        for (int i = 0; i < n; ++i)
        {
            const int expected = c.cells[(size_t) i];
            EXPECT_EQ (cellAt (canvas, left + 4 * i + 2, 4, c.art == &shared ? order.length() : 14), expected)
                << "character " << i;
        }
    }
}

TEST (GlyphText, SheetThatCannotServeFallsBackToThePlainFont)
{
    TestArt narrow;     // 10 px for 14 characters: cells 0 px wide
    narrow.addImage ("glyphs", 1, makeSheet (1, 10, 16));

    TestArt emptyOrder;
    emptyOrder.addImage ("glyphs", 1, makeSheet (15, 8, 16));
    emptyOrder.addJson (R"({"glyphs":{"order":""}})");

    TestArt none;       // no sheet at all
    none.addImage ("knob", 1, makeSheet (1, 8, 8));

    for (auto* art : { &narrow, &emptyOrder, &none })
    {
        const auto kit = art->makeKit();
        auto canvas = makeCanvas (120, 60);
        const juce::Rectangle<float> area (10, 10, 100, 40);

        // The font path answers the area's width and draws white text as
        // tall as the area, inside it; no sheet colour appears.
        EXPECT_EQ (draw (canvas, kit, "88", area), 100.0f);
        const auto painted = paintedBounds (canvas);
        EXPECT_FALSE (painted.isEmpty());
        EXPECT_TRUE (area.toNearestInt().contains (painted));
        EXPECT_GT (painted.getHeight(), 20);

        for (int y = 0; y < 60; ++y)
        {
            for (int x = 0; x < 120; ++x)
            {
                if (canvas.getPixelAt (x, y).getAlpha() == 255)
                {
                    ASSERT_EQ (canvas.getPixelAt (x, y), white);
                }
            }
        }
    }

    // The font path honours the vertical flags too: a short text at the top
    // of a tall area stays in its upper half.
    {
        const auto kit = none.makeKit();
        auto canvas = makeCanvas (120, 120);
        juce::Graphics g (canvas);
        g.setColour (juce::Colours::red);
        EXPECT_EQ (qw::drawGlyphText (g, kit, "8", { 0, 0, 120, 20 }, juce::Justification::topRight, 1.0f, white), 120.0f);
        EXPECT_GT (paintedBounds (canvas).getX(), 90);
    }

    // An empty text takes the font path and draws nothing.
    TestArt full;
    full.addImage ("glyphs", 1, makeSheet (15, 8, 16));
    const auto kit = full.makeKit();
    auto canvas = makeCanvas (50, 30);
    EXPECT_EQ (draw (canvas, kit, "", { 5, 5, 40, 16 }), 40.0f);
    EXPECT_TRUE (paintedBounds (canvas).isEmpty());
}

TEST (GlyphText, DisplayScaleTwoMeasuresCellsOnTheTwoTimesSheet)
{
    // The 2x sheet holds the same row at twice the size in other colours:
    // 14 cells of 8 x 16 px for 4 x 8 logical px.
    TestArt art;
    art.addImage ("glyphs", 1, makeStrip (std::vector<juce::Colour> (14, juce::Colours::red), 4, 8));
    art.addImage ("glyphs", 2, makeSheet (14, 8, 16));
    const auto kit = art.makeKit();

    auto canvas = makeCanvas (80, 40);
    EXPECT_EQ (draw (canvas, kit, "12", { 10, 5, 20, 8 }, juce::Justification::centred, 2.0f), 8.0f);

    // Logical x 16 .. 24, y 5 .. 13 become pixels 32 .. 48, 10 .. 26.
    EXPECT_EQ (paintedBounds (canvas), juce::Rectangle<int> (32, 10, 16, 16));
    EXPECT_TRUE (allPixelsAre (canvas, { 32, 10, 8, 16 }, cellColour (1)));
    EXPECT_TRUE (allPixelsAre (canvas, { 40, 10, 8, 16 }, cellColour (2)));
}

TEST (Fonts, PlainAndBoldDifferOnlyInStyle)
{
    for (float h : { 9.0f, 14.0f, 31.5f })
    {
        const auto plain = qw::plainFont (h);
        const auto bold = qw::boldFont (h);

        EXPECT_EQ (plain.getHeight(), h);
        EXPECT_EQ (bold.getHeight(), h);
        EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (bold.getTypefaceName(), plain.getTypefaceName());
        EXPECT_EQ (plain.getTypefaceStyle(), "Regular");
        EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
        EXPECT_EQ (plain.getHorizontalScale(), 1.0f);
        EXPECT_EQ (plain.getExtraKerningFactor(), 0.0f);
        EXPECT_FALSE (plain.isUnderlined());
        EXPECT_EQ (bold.withTypefaceStyle ("Regular"), plain);
    }
}
