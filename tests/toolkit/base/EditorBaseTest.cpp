// The editor base, its logo badge and its about panel, on a real editor
// derived from qw::EditorBase over a plain processor, painted into images.
//
// Set BRAK_WIDGET_RENDERS to a folder to get the rendered editors as PNG
// files there, to look at.
#include "EditorBaseTestSupport.h"

#include <Palette.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace editorbasetest;

namespace
{
    using Rect = juce::Rectangle<int>;

    bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 0)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    }

    // How many pixels of an area differ from a colour.
    int countOtherThan (const juce::Image& image, Rect area, juce::Colour colour)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! sameColour (image.getPixelAt (x, y), colour))
                    ++count;

        return count;
    }

    int brightest (const juce::Image& image, Rect area)
    {
        int best = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getGreen());

        return best;
    }

    // In front of every sibling, apart from the framework's always-on-top
    // resize corner, which stays usable over the about panel.
    bool isInFront (juce::Component& parent, juce::Component& child)
    {
        const auto index = parent.getIndexOfChildComponent (&child);

        for (int i = index + 1; i < parent.getNumChildComponents(); ++i)
            if (! parent.getChildComponent (i)->isAlwaysOnTop())
                return false;

        return index >= 0;
    }
}

// ---------------------------------------------------------------------------
// Geometry

TEST (EditorBase, FitsTheDesignIntoTheWindowAndPlacesContentAndBadge)
{
    // s at 781 x 600 is 600 / 520 = 1.153846. Fallback content with panel
    // art, (12, 30, 496, 478) x s: 90 + 13.85 -> 104, 34.62 -> 35,
    // 572.31 -> 572, 551.54 -> 552. Trimmed design rectangle without panel
    // art: 35 off the top, then 14 all round. Fixed badge: 90 + 484 s
    // (558.46 -> 558) = 648, 3 s -> 3, 24 s -> 28. Product art's
    // "layout.logo" (470, 470, 44, 44) x s: 632, 542, 51, 51.
    //
    // Exact halves round to the even neighbour. 780 x 780: f = s = 1.5, the
    // badge at x 1.5 x 484 = 726, y 1.5 x 3 = 4.5 -> 4, side 36; the content
    // loses 45 at the top and 18 all round. 910 x 910: s = 1.75, the badge at
    // 1.75 x 484 = 847, 5.25 -> 5, side 42; the content loses 30 s = 52.5 -> 52
    // at the top (not 53), then 21 all round: (21, 73, 868, 816).
    //
    // Halvings truncate on their own. 1000 x 521: f = 521 / 520, the fitted
    // rectangle 521 x 521 at (1000 / 2 - 521 / 2, 521 / 2 - 521 / 2) =
    // (500 - 260, 260 - 260) = (240, 0), where (1000 - 521) / 2 would give 239.
    // Product art at s = 1.001923: the content (0, 0, 520, 520) x s is 521
    // square at (240, 0); the logo 470 x s = 470.9 -> 471 and 44 x s = 44.08
    // -> 44 gives (240 + 471, 471, 44, 44).
    const auto s781 = 600.0f / 520.0f;

    struct Case
    {
        const char* what;
        Art art;
        int width, height;
        Rect design;
        float scale;
        Rect content;
        std::optional<Rect> badge;
    };

    const Case cases[] = {
        { "product art at the design size", Art::product, 520, 520, { 0, 0, 520, 520 }, 1.0f, { 0, 0, 520, 520 }, Rect { 470, 470, 44, 44 } },
        { "product art, wide window", Art::product, 1000, 520, { 240, 0, 520, 520 }, 1.0f, { 240, 0, 520, 520 }, Rect { 710, 470, 44, 44 } },
        { "product art, larger window", Art::product, 781, 600, { 90, 0, 600, 600 }, s781, { 90, 0, 600, 600 }, Rect { 632, 542, 51, 51 } },
        { "product art, a little wider", Art::product, 531, 520, { 5, 0, 520, 520 }, 1.0f, { 5, 0, 520, 520 }, Rect { 475, 470, 44, 44 } },
        { "panel art without layout", Art::panelAndBackdrop, 520, 520, { 0, 0, 520, 520 }, 1.0f, { 12, 30, 496, 478 }, Rect { 484, 3, 24, 24 } },
        { "panel art without layout, larger", Art::panelAndBackdrop, 781, 600, { 90, 0, 600, 600 }, s781, { 104, 35, 572, 552 }, Rect { 648, 3, 28, 28 } },
        { "logo without panel", Art::logoOnly, 520, 520, { 0, 0, 520, 520 }, 1.0f, { 12, 42, 496, 466 }, Rect { 484, 3, 24, 24 } },
        { "logo without panel, larger", Art::logoOnly, 781, 600, { 90, 0, 600, 600 }, s781, { 104, 49, 572, 537 }, Rect { 648, 3, 28, 28 } },
        // Without panel art a "layout.content" still counts, "layout.logo" does not.
        { "layout entries without panel", Art::layoutOnly, 520, 520, { 0, 0, 520, 520 }, 1.0f, { 20, 40, 480, 400 }, Rect { 484, 3, 24, 24 } },
        { "no art at all", Art::none, 520, 520, { 0, 0, 520, 520 }, 1.0f, { 12, 42, 496, 466 }, std::nullopt },
        { "a half in the badge's top", Art::logoOnly, 780, 780, { 0, 0, 780, 780 }, 1.5f, { 18, 63, 744, 699 }, Rect { 726, 4, 36, 36 } },
        { "a half in the title bar's height", Art::logoOnly, 910, 910, { 0, 0, 910, 910 }, 1.75f, { 21, 73, 868, 816 }, Rect { 847, 5, 42, 42 } },
        { "product art, halves that truncate", Art::product, 1000, 521, { 240, 0, 521, 521 }, 521.0f / 520.0f, { 240, 0, 521, 521 }, Rect { 711, 471, 44, 44 } },
    };

    PlainProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto editor = makeEditor (processor, c.art);
        editor->setSize (c.width, c.height);

        EXPECT_EQ (editor->getDesignBounds(), c.design);
        EXPECT_FLOAT_EQ (editor->getDesignScale(), c.scale);
        EXPECT_FLOAT_EQ (editor->kit.scale, c.scale);
        EXPECT_EQ (editor->getContentBounds(), c.content);
        EXPECT_EQ (editor->lastContent, c.content);
        EXPECT_EQ (editor->logoBadge.isVisible(), c.badge.has_value());

        if (c.badge)
        {
            EXPECT_EQ (editor->logoBadge.getBounds(), *c.badge);
        }
    }
}

TEST (EditorBase, SizesTheWindowFromTheDesignAndLaysOutOncePerResize)
{
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::product);

    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 520, 520));
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 520);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 520);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 6000);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 6000);
    EXPECT_EQ (editor->getConstrainer()->getFixedAspectRatio(), 0.0);
    EXPECT_EQ (editor->layouts, 1);

    editor->setSize (781, 600);
    EXPECT_EQ (editor->layouts, 2);
}

TEST (EditorBase, LayoutEntriesRoundTheirSizesOnTheirOwn)
{
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::layoutOnly);

    // "layout.probe" (0.4, 0.6, 1.2, 1.2): the width rounds to 1 where the
    // rounded edges 0 and 2 would give 2. At 781 x 600 (s = 1.153846) the
    // size 1.38 still rounds to 1, after x 0.46 -> 0 and y 0.69 -> 1 past
    // the design's corner at (90, 0).
    EXPECT_EQ (editor->getLayoutBounds ("probe", {}), Rect (0, 1, 1, 1));

    editor->setSize (781, 600);
    EXPECT_EQ (editor->getLayoutBounds ("probe", {}), Rect (90, 1, 1, 1));

    // A missing entry maps the fallback.
    editor->setSize (1000, 520);
    EXPECT_EQ (editor->getLayoutBounds ("nothing", { 10.0f, 10.0f, 20.0f, 20.0f }), Rect (250, 10, 20, 20));
}

TEST (EditorBase, ADesignSizeOfZeroOrLessIsTheWholeWindowAtScaleOne)
{
    struct Case { int designWidth, designHeight; float scale; };

    // Only a positive width gives a scale of its own: 300 / 100.
    const Case cases[] = { { 0, 0, 1.0f }, { -5, 100, 1.0f }, { 100, 0, 3.0f }, { 0, 100, 1.0f } };

    PlainProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.designWidth) + " x " + juce::String (c.designHeight));
        TestEditor editor (processor, productSource(), c.designWidth, c.designHeight, false);
        editor.setSize (300, 200);

        EXPECT_EQ (editor.getDesignBounds(), Rect (0, 0, 300, 200));
        EXPECT_FLOAT_EQ (editor.getDesignScale(), c.scale);

        const auto snapshot = render (editor, 1.0f);
        EXPECT_TRUE (snapshot.isValid());
    }
}

// ---------------------------------------------------------------------------
// Painting

TEST (EditorBase, TitleBarShowsNameAndVersionAndStopsShortOfTheBadge)
{
    struct Case
    {
        const char* what;
        Art art;
        int width, height;
        Rect title;        // where the name is drawn
        Rect version;      // where the version is drawn; the line runs under it
    };

    // 781 x 600: bar 30 s = 34.62 -> 35, pad 13.85 -> 14. The version ends
    // 6 s = 6.92 -> 7 left of the badge at 648. 910 x 910: s = 1.75, bar
    // 52.5 -> 52 and 6 s = 10.5 -> 10, halves to even; pad 21, the badge at
    // 847, so the version ends at 837.
    const Case cases[] = {
        { "logo, larger window", Art::logoOnly, 781, 600, { 104, 0, 572, 35 }, { 104, 0, 537, 35 } },
        { "logo, halves in the bar", Art::logoOnly, 910, 910, { 21, 0, 868, 52 }, { 21, 0, 816, 52 } },
        { "logo, design size", Art::logoOnly, 520, 520, { 12, 0, 496, 30 }, { 12, 0, 466, 30 } },
        { "no art", Art::none, 520, 520, { 12, 0, 496, 30 }, { 12, 0, 496, 30 } },
    };

    PlainProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto editor = makeEditor (processor, c.art);
        editor->setSize (c.width, c.height);
        const auto image = render (*editor, 1.0f, juce::String ("titlebar-") + c.what);
        const auto& bg = qw::Palette::background;

        // The line: one pixel high, under the version rectangle exactly.
        const auto lineY = c.version.getBottom();
        EXPECT_EQ (countOtherThan (image, { c.version.getX(), lineY, c.version.getWidth(), 1 }, qw::Palette::outline), 0);
        EXPECT_TRUE (sameColour (image.getPixelAt (c.version.getX() - 1, lineY), bg));
        EXPECT_TRUE (sameColour (image.getPixelAt (c.version.getRight(), lineY), bg));
        EXPECT_EQ (countOtherThan (image, { c.title.getX(), lineY + 1, c.title.getWidth(), 4 }, bg), 0);

        // The name at the left in the text colour; the version at the right
        // in the dimmer colour, nothing between it and the badge.
        const auto nameArea = c.title.withWidth (c.title.getHeight() * 2);
        EXPECT_GT (countOtherThan (image, nameArea, bg), 0);
        EXPECT_NEAR (brightest (image, nameArea), qw::Palette::text.getGreen(), 12);

        const auto versionEnd = c.version.withTrimmedLeft (c.version.getWidth() - c.title.getHeight());
        EXPECT_GT (countOtherThan (image, versionEnd, bg), 0);
        EXPECT_LE (brightest (image, versionEnd), qw::Palette::textDim.getGreen() + 2);

        const auto gapEnd = editor->logoBadge.isVisible() ? editor->logoBadge.getX() : c.width;
        EXPECT_EQ (countOtherThan (image, { c.version.getRight(), 0, gapEnd - c.version.getRight(), c.version.getHeight() }, bg), 0);

        render (*editor, 2.0f, juce::String ("titlebar-") + c.what);
    }
}

TEST (EditorBase, TitleBarLettersTheProductsNameAndVersionInTheBoldAndPlainFonts)
{
    // 781 x 600: s1 = 600 / 520 = 1.153846. "Brak" in the bold font of
    // 16 s1 (about 18.46), left in the title rectangle (104, 0, 572, 35);
    // "v0.1.1" in the plain font of 12 s1 (about 13.85), right in the version
    // rectangle; the line under it at y 35. With the badge at (648, 3, 28, 28)
    // the version rectangle ends 7 short of it: (104, 0, 537, 35); without a
    // badge it is the title rectangle. The same texts drawn into the same
    // rectangles in this process must give the same pixels. The processor is
    // called "Plain": the bar never shows the processor's name.
    const float s1 = 600.0f / 520.0f;
    const Rect title (104, 0, 572, 35);

    struct Case { const char* what; Art art; Rect version; };
    const Case cases[] = {
        { "logo", Art::logoOnly, { 104, 0, 537, 35 } },
        { "no art", Art::none, title },
    };

    PlainProcessor processor;
    ASSERT_EQ (processor.getName(), "Plain");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto editor = makeEditor (processor, c.art);
        editor->setSize (781, 600);
        const auto image = render (*editor, 1.0f, juce::String ("titlebar-letters-") + c.what);

        juce::Image expected (juce::Image::ARGB, 781, 600, true, juce::SoftwareImageType());
        {
            juce::Graphics g (expected);
            g.fillAll (qw::Palette::background);
            g.setColour (qw::Palette::text);
            g.setFont (juce::Font (16.0f * s1, juce::Font::bold));
            g.drawText ("Brak", title, juce::Justification::centredLeft, true);
            g.setColour (qw::Palette::textDim);
            g.setFont (juce::Font (12.0f * s1, juce::Font::plain));
            g.drawText ("v0.1.1", c.version, juce::Justification::centredRight, true);
            g.setColour (qw::Palette::outline);
            g.drawHorizontalLine (35, (float) c.version.getX(), (float) c.version.getRight());
        }

        // The bar, the line and a little below it, around the badge.
        const auto badge = editor->logoBadge.isVisible() ? editor->logoBadge.getBounds() : Rect();
        int differing = 0;

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 781; ++x)
                if (! badge.contains (x, y) && ! sameColour (image.getPixelAt (x, y), expected.getPixelAt (x, y)))
                    ++differing;

        EXPECT_EQ (differing, 0);
    }
}

TEST (EditorBase, LetteringStaysInTheDesignRectangleOfAWiderWindow)
{
    // 1000 x 520: the design rectangle is (240, 0, 520, 520) at s = 1. The
    // lettering's spot (240, 240, 40, 40) lands at (480, 240, 40, 40) in the
    // window; stretched over the whole window it would run from
    // 240 x 1000 / 520 = 461.5 to 280 x 1000 / 520 = 538.5. The panel, drawn
    // the same way, covers x 240 .. 760 and no more.
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::panelAndBackdrop);
    editor->setSize (1000, 520);
    ASSERT_EQ (editor->getDesignBounds(), Rect (240, 0, 520, 520));

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = render (*editor, scale, "lettering-wide");
        const auto panel = scale > 1.0f ? panel2xColour : panel1xColour;
        const auto at = [&] (int x, int y) { return image.getPixelAt (juce::roundToInt ((float) x * scale), juce::roundToInt ((float) y * scale)); };

        // Inside the spot, clear of its edges, which the 2x drawing blends.
        int notLettering = 0;

        for (int y = 242; y < 278; ++y)
            for (int x = 482; x < 518; ++x)
                notLettering += sameColour (at (x, y), letteringColour) ? 0 : 1;

        EXPECT_EQ (notLettering, 0);

        // Beside and above and below the spot: the panel, where a stretched
        // lettering would still be.
        for (const auto& p : { juce::Point<int> (477, 260), juce::Point<int> (523, 260),
                               juce::Point<int> (500, 237), juce::Point<int> (500, 283) })
            EXPECT_TRUE (sameColour (at (p.x, p.y), panel)) << p.toString();

        // The panel itself spans the design rectangle only.
        EXPECT_TRUE (sameColour (at (241, 100), panel));
        EXPECT_TRUE (sameColour (at (758, 100), panel));
        EXPECT_FALSE (sameColour (at (238, 100), panel));
        EXPECT_FALSE (sameColour (at (761, 100), panel));
    }
}

TEST (EditorBase, PanelArtIsDrawnForTheDisplayScaleWithItsLetteringAndNoTitleBar)
{
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::panelAndBackdrop);

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = render (*editor, scale, "panel-art");
        const auto at = [&] (int x, int y) { return image.getPixelAt (juce::roundToInt ((float) x * scale), juce::roundToInt ((float) y * scale)); };

        EXPECT_TRUE (sameColour (at (100, 30), scale > 1.0f ? panel2xColour : panel1xColour));
        EXPECT_TRUE (sameColour (at (100, 100), scale > 1.0f ? panel2xColour : panel1xColour));
        EXPECT_TRUE (sameColour (at (260, 260), letteringColour));
    }

    editor->setSize (1000, 520);
    render (*editor, 1.0f, "panel-art-wide");
    render (*editor, 2.0f, "panel-art-wide");
}

TEST (EditorBase, VignetteIsClearOverTheDesignCircleAndDarkensToTheCorners)
{
    // Half-diagonals: 1000 x 520 -> 563.6, design 367.7, clear up to 0.6525;
    // 781 x 600 -> 492.4 and 424.3, 0.8616. At 531 x 520 the window's 371.6
    // is not 2 % over the design's 367.7, and at 520 x 520 they are equal.
    struct Case { Art art; int width, height; std::optional<double> clearTo; juce::Colour outside; };

    const Case cases[] = {
        { Art::panelAndBackdrop, 520, 520, std::nullopt, backdropColour },
        { Art::panelAndBackdrop, 531, 520, std::nullopt, backdropColour },
        { Art::panelAndBackdrop, 1000, 520, 0.6525, backdropColour },
        { Art::panelAndBackdrop, 781, 600, 0.8616, backdropColour },
        // The product's art has no backdrop: no vignette either.
        { Art::product, 1000, 520, std::nullopt, qw::Palette::background },
    };

    PlainProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        auto editor = makeEditor (processor, c.art);
        editor->setSize (c.width, c.height);
        const auto image = render (*editor, 1.0f, c.art == Art::product ? "vignette-product" : "vignette");
        const auto design = editor->getDesignBounds();

        // The framework's resize corner draws over the bottom-right corner.
        ASSERT_NE (editor->resizableCorner, nullptr);
        const auto resizer = editor->resizableCorner->getBounds();

        const auto cx = c.width * 0.5, cy = c.height * 0.5;
        const auto outer = 0.5 * std::hypot ((double) c.width, (double) c.height);
        int wrongClear = 0, wrongDark = 0, darkChecked = 0;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                if (design.contains (x, y) || resizer.contains (x, y))
                    continue;

                const auto p = std::hypot (x + 0.5 - cx, y + 0.5 - cy) / outer;
                const auto pixel = image.getPixelAt (x, y);

                if (! c.clearTo || p < *c.clearTo - 0.01)
                    wrongClear += sameColour (pixel, c.outside) ? 0 : 1;
                else if (p > *c.clearTo + 0.03)
                {
                    ++darkChecked;
                    wrongDark += pixel.getGreen() < c.outside.getGreen() ? 0 : 1;
                }
            }

        EXPECT_EQ (wrongClear, 0);
        EXPECT_EQ (wrongDark, 0);

        if (c.clearTo)
        {
            EXPECT_GT (darkChecked, 0);
            // 30 % black at the corner: 0x80 x (1 - 77 / 255) = 89.4.
            EXPECT_NEAR (image.getPixelAt (0, 0).getGreen(), 89, 3);
        }
    }
}

// ---------------------------------------------------------------------------
// The logo badge

TEST (LogoBadge, PressedLogoSinksByTheWidthOnBothAxes)
{
    struct Case { int width, height; bool down; juce::Rectangle<float> logo; };

    // 4 % of the width off every side: 44 -> 1.76, 51 -> 2.04, 60 -> 2.4.
    const Case cases[] = {
        { 44, 44, true, { 1.76f, 1.76f, 40.48f, 40.48f } },
        { 51, 51, true, { 2.04f, 2.04f, 46.92f, 46.92f } },
        { 60, 30, true, { 2.4f, 2.4f, 55.2f, 25.2f } },
        { 60, 30, false, { 0.0f, 0.0f, 60.0f, 30.0f } },
    };

    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::logoOnly);
    auto& badge = editor->logoBadge;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.down ? " down" : " up"));
        badge.setSize (c.width, c.height);
        const auto image = paintBadge (badge, false, c.down);

        // Pixels wholly outside the logo's rectangle are untouched, pixels
        // well inside it are the logo; the edges are blended.
        int wrong = 0;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const juce::Rectangle<float> px ((float) x, (float) y, 1.0f, 1.0f);
                const auto pixel = image.getPixelAt (x, y);

                if (c.logo.reduced (1.0f).contains (px))
                    wrong += sameColour (pixel, logoColour, 1) && pixel.getAlpha() == 255 ? 0 : 1;
                else if (! c.logo.intersects (px))
                    wrong += pixel.getAlpha() == 0 ? 0 : 1;
            }

        EXPECT_EQ (wrong, 0);
    }
}

TEST (LogoBadge, HoverTintsTheCircleOnlyWhenNotPressed)
{
    struct Case { bool over, down; bool tinted; };
    const Case cases[] = { { false, false, false }, { true, false, true }, { true, true, false }, { false, true, false } };

    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::logoOnly);
    editor->logoBadge.setSize (44, 44);

    // White at alpha 20 / 255 over the logo: each channel c + (255 - c) x 20 / 255.
    const auto tinted = [] (juce::uint8 c) { return c + (255 - c) * 20 / 255; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("over ") + (c.over ? "yes" : "no") + ", down " + (c.down ? "yes" : "no"));
        const auto image = paintBadge (editor->logoBadge, c.over, c.down);

        const auto centre = image.getPixelAt (22, 22);
        EXPECT_NEAR (centre.getRed(), c.tinted ? tinted (logoColour.getRed()) : logoColour.getRed(), 1);
        EXPECT_NEAR (centre.getGreen(), c.tinted ? tinted (logoColour.getGreen()) : logoColour.getGreen(), 1);
        // The tint is round: the corners stay the plain logo.
        if (! c.down)
        {
            EXPECT_TRUE (sameColour (image.getPixelAt (1, 1), logoColour, 1));
        }
    }
}

TEST (LogoBadge, DrawsNothingWithoutAKitOrWithoutLogoArt)
{
    PlainProcessor processor;
    auto withLogo = makeEditor (processor, Art::logoOnly);
    auto withoutLogo = makeEditor (processor, Art::none);

    qw::EditorBase::LogoBadge loose;
    EXPECT_EQ (loose.getName(), "Quenwick");
    EXPECT_EQ (loose.kit, nullptr);

    for (auto* badge : { &loose, &withoutLogo->logoBadge })
    {
        badge->setSize (30, 30);
        const auto image = paintBadge (*badge, true, false);
        EXPECT_EQ (countOtherThan (image, { 0, 0, 30, 30 }, juce::Colours::transparentBlack), 0);
    }

    // What the editor base adds to its badge.
    EXPECT_EQ (withLogo->logoBadge.getTitle(), "Quenwick");
    EXPECT_EQ (withLogo->logoBadge.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (withLogo->logoBadge.kit, &withLogo->kit);
    EXPECT_EQ (withLogo->getIndexOfChildComponent (&withLogo->logoBadge), 0);
}

// ---------------------------------------------------------------------------
// The about panel

TEST (AboutPanel, ColumnIsCentredBothWaysAndAtMost300Wide)
{
    struct Case { int width, height; int x, column, top; };

    const Case cases[] = {
        { 520, 520, 110, 300, 177 },
        { 1000, 521, 350, 300, 177 },   // (521 - 166) / 2 = 177.5, truncated
        { 200, 520, 12, 176, 177 },
        { 520, 100, 110, 300, -33 },    // lower than the column: its top lies above
    };

    qw::EditorBase::AboutPanel panel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        panel.setSize (c.width, c.height);

        EXPECT_EQ (panel.nameLabel.getBounds(), Rect (c.x, c.top, c.column, 38));
        EXPECT_EQ (panel.versionLabel.getBounds(), Rect (c.x, c.top + 38, c.column, 28));
        EXPECT_EQ (panel.creditLabel.getBounds(), Rect (c.x, c.top + 66, c.column, 28));
        EXPECT_EQ (panel.siteButton.getBounds(), Rect (c.x, c.top + 106, c.column, 28));
        EXPECT_EQ (panel.closeButton.getBounds(), Rect (c.x, c.top + 138, c.column, 28));
    }
}

TEST (AboutPanel, ShowsTheBuildsNameAndVersionAndTheMakersSite)
{
    qw::EditorBase::AboutPanel panel;

    struct LabelCase { juce::Label* label; juce::String text; float height; bool bold; juce::Colour colour; };
    const LabelCase labels[] = {
        { &panel.nameLabel, BRAK_PRODUCT_NAME, 26.0f, true, qw::Palette::text },
        { &panel.versionLabel, juce::String ("Version ") + BRAK_VERSION_STRING, 13.0f, false, qw::Palette::textDim },
        { &panel.creditLabel, panel.creditLabel.getText(), 13.0f, false, qw::Palette::textDim },
    };

    for (const auto& l : labels)
    {
        SCOPED_TRACE (l.text);
        EXPECT_EQ (l.label->getText(), l.text);
        EXPECT_FLOAT_EQ (l.label->getFont().getHeight(), l.height);
        EXPECT_EQ (l.label->getFont().isBold(), l.bold);
        EXPECT_EQ (l.label->findColour (juce::Label::textColourId), l.colour);
        EXPECT_EQ (l.label->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_TRUE (l.label->isVisible());
        EXPECT_EQ (l.label->getParentComponent(), &panel);
    }

    // One line about the maker.
    EXPECT_TRUE (panel.creditLabel.getText().contains (BRAK_COMPANY_NAME));
    EXPECT_FALSE (panel.creditLabel.getText().containsChar ('\n'));

    EXPECT_EQ (panel.siteButton.getButtonText(), BRAK_VENDOR_DOMAIN);
    EXPECT_FALSE (panel.siteButton.getButtonText().contains ("://"));
    EXPECT_EQ (panel.siteButton.getTitle(), juce::String ("Open ") + BRAK_VENDOR_DOMAIN);
    EXPECT_EQ (panel.closeButton.getButtonText(), "Close");
    EXPECT_TRUE (panel.isOpaque());

    // The children in order, the buttons last.
    ASSERT_EQ (panel.getNumChildComponents(), 5);
    EXPECT_EQ (panel.getChildComponent (3), &panel.siteButton);
    EXPECT_EQ (panel.getChildComponent (4), &panel.closeButton);
}

TEST (AboutPanel, PaintsTheBackgroundUnderAThinAccentStrip)
{
    qw::EditorBase::AboutPanel panel;

    for (const auto height : { 520, 2 })
    {
        SCOPED_TRACE (height);
        panel.setSize (520, height);
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
        const auto strip = std::min (3, height);

        // Left of the column: a low panel's column reaches over the strip.
        EXPECT_EQ (countOtherThan (image, { 0, 0, 100, strip }, qw::Palette::accentDark), 0);
        EXPECT_EQ (countOtherThan (image, { 0, strip, 100, height - strip }, qw::Palette::background), 0);
    }
}

TEST (AboutPanel, SiteButtonHandsTheMakersAddressToTheLauncherAndStaysOpen)
{
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::product);
    editor->showAboutPanel();
    auto& panel = *editor->aboutPanel;

    // The default opens the default browser; never run it here.
    EXPECT_TRUE ((bool) panel.openAddress);

    juce::StringArray opened;
    panel.openAddress = [&] (const juce::URL& address) { opened.add (address.toString (true)); };
    panel.siteButton.onClick();

    EXPECT_EQ (opened, juce::StringArray (BRAK_VENDOR_URL));
    EXPECT_TRUE (panel.isVisible());
}

TEST (EditorBase, BadgeClickMakesThePanelOnceAndLaysItOverTheWholeEditor)
{
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::product);
    juce::Component laterChild;

    render (*editor, 1.0f, "product");
    render (*editor, 2.0f, "product");

    EXPECT_EQ (editor->aboutPanel, nullptr);
    editor->logoBadge.onClick();

    auto* panel = editor->aboutPanel.get();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getParentComponent(), editor.get());
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 520, 520));
    EXPECT_TRUE (isInFront (*editor, *panel));

    // Every resize keeps it over the whole editor.
    editor->setSize (781, 600);
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 781, 600));
    render (*editor, 1.0f, "about-open");
    render (*editor, 2.0f, "about-open");

    // "Close" hides it and keeps it.
    panel->closeButton.onClick();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (editor->aboutPanel.get(), panel);

    // Shown again: the same panel, at the current size, in front of a child
    // added since, its texts unchanged.
    editor->addAndMakeVisible (laterChild);
    editor->setSize (1000, 520);
    editor->logoBadge.onClick();

    EXPECT_EQ (editor->aboutPanel.get(), panel);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 1000, 520));
    EXPECT_TRUE (isInFront (*editor, *panel));
    EXPECT_EQ (panel->nameLabel.getText(), BRAK_PRODUCT_NAME);

    // It covers everything, the badge included.
    const auto image = render (*editor, 1.0f, "about-open-wide");
    const auto badge = editor->logoBadge.getBounds();
    EXPECT_EQ (countOtherThan (image, badge, qw::Palette::background), 0);
    EXPECT_EQ (countOtherThan (image, { 0, 0, 1000, 3 }, qw::Palette::accentDark), 0);
}

// ---------------------------------------------------------------------------
// Lifetime

TEST (EditorBase, EditorsShareTheArtAndTheLastOneEndsIt)
{
    PlainProcessor processor;
    std::weak_ptr<qw::ArtStoreCache> cache;

    {
        auto first = makeEditor (processor, Art::product);
        auto second = makeEditor (processor, Art::product);

        EXPECT_EQ (first->artCache, second->artCache);
        EXPECT_NE (first->kit.store, nullptr);
        EXPECT_EQ (first->kit.store, second->kit.store);
        EXPECT_EQ (&first->getLookAndFeel(), &first->lookAndFeel);
        EXPECT_EQ (first->lookAndFeel.kit, &first->kit);

        cache = first->artCache;
        first.reset();
        EXPECT_FALSE (cache.expired());

        // The last editor goes with its about panel open: the look-and-feel
        // must outlive every component that draws through it.
        second->showAboutPanel();
    }

    EXPECT_TRUE (cache.expired());
}

TEST (EditorBase, TimerCallbackStopsTheTimer)
{
    PlainProcessor processor;
    auto editor = makeEditor (processor, Art::none);

    editor->startTimer (60000);
    editor->timerCallback();
    EXPECT_FALSE (editor->isTimerRunning());
}
