// The value window: its frame by art, its text row, and what assistive
// technology reads from it.
#include "LookTestSupport.h"

#include <RepaintCounter.h>
#include <ValueWindow.h>

using namespace looktest;
using qw::Palette;

namespace
{
    juce::Image paint (qw::ValueWindow& window)
    {
        auto canvas = makeCanvas (window.getWidth(), window.getHeight());
        juce::Graphics g (canvas);
        window.paint (g);
        return canvas;
    }

    int brightestRed (const juce::Image& image)
    {
        int best = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());

        return best;
    }
}

TEST (ValueWindowPaint, WithoutKitADarkBoxAndPlainTextInTheMiddleRow)
{
    qw::ValueWindow window ("Tear");
    window.setBounds (0, 0, 100, 40);
    window.setText ("88.8");

    const auto image = paint (window);
    savePng (image, "value-window");

    // Fill: background darker 0.4, each channel / 1.4 truncated: 0xff161413.
    EXPECT_TRUE (pixelIs (image, 3, 20, juce::Colour (0xff161413u)));
    EXPECT_TRUE (pixelIs (image, 50, 3, juce::Colour (0xff161413u)));
    // The outline runs 0.5 px in from the edge, so it covers column 0.
    EXPECT_TRUE (pixelIs (image, 0, 20, Palette::outline, 1));
    EXPECT_TRUE (pixelIs (image, 50, 39, Palette::outline, 1));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128);   // rounded corner (size 4)

    // Text row: x 6 .. 94, y 7.6 .. 32.4 (62 % of the height, centred).
    const auto text = boundsDiffering (image.getClippedImage ({ 3, 3, 94, 34 }), juce::Colour (0xff161413u))
                          .translated (3, 3);
    EXPECT_TRUE (juce::Rectangle<int> (6, 7, 88, 26).contains (text)) << text.toString();
    EXPECT_GT (text.getHeight(), 12);
    EXPECT_NEAR (text.getCentreX(), 50, 2);
    EXPECT_TRUE (anyPixelNear (image, text, Palette::text, 4));

    // Dimmed: the same text in textDim, nothing brighter.
    window.setDimmed (true);
    EXPECT_TRUE (window.isDimmed());
    const auto dimmed = paint (window);
    EXPECT_TRUE (anyPixelNear (dimmed, text, Palette::textDim, 4));
    EXPECT_LE (brightestRed (dimmed), (int) Palette::textDim.getRed() + 1);

    // An empty text leaves only the frame.
    window.setText ("");
    EXPECT_TRUE (allPixelsAre (paint (window), { 2, 2, 96, 36 }, juce::Colour (0xff161413u)));
}

TEST (ValueWindowPaint, FrameFollowsTheArt)
{
    const juce::Colour green (0xff00ff00);

    // A bezel is stretched over the whole window, aspect ignored.
    TestArt bezel;
    bezel.addImage ("bezel", 1, makeStrip ({ green }, 10, 30));
    const auto bezelKit = bezel.makeKit();

    // Panel art without a bezel: no frame at all, only the text.
    TestArt panel;
    panel.addImage ("panel", 1, makeStrip ({ green }, 4, 4));
    const auto panelKit = panel.makeKit();

    qw::ValueWindow window ("Hang");
    window.setBounds (0, 0, 80, 20);

    window.setKit (&bezelKit);
    EXPECT_TRUE (allPixelsAre (paint (window), { 0, 0, 79, 20 }, green));

    window.setKit (&panelKit);
    EXPECT_TRUE (paintedBounds (paint (window)).isEmpty());
    window.setText ("5");
    const auto text = paintedBounds (paint (window));
    EXPECT_FALSE (text.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (4, 3, 72, 14).contains (text)) << text.toString();

    // Back to no kit: the vector box again.
    window.setKit (nullptr);
    EXPECT_TRUE (pixelIs (paint (window), 2, 10, juce::Colour (0xff161413u)));
}

TEST (ValueWindowPaint, GlyphSheetTextIgnoresTheColour)
{
    TestArt art;
    art.addImage ("glyphs", 1, makeStrip (cellColours (14), 6, 12));
    art.addImage ("bezel", 1, makeStrip ({ juce::Colours::black }, 4, 4));
    const auto kit = art.makeKit();

    qw::ValueWindow window ("Tear");
    window.setBounds (0, 0, 100, 40);
    window.setKit (&kit);
    window.setText ("12");

    const auto plain = paint (window);
    window.setDimmed (true);
    const auto dimmed = paint (window);

    // Row 24.8 tall: glyphs 12.4 wide, two of them centred from 37.6.
    EXPECT_TRUE (pixelIs (plain, 42, 20, cellColour (1)));
    EXPECT_TRUE (pixelIs (plain, 56, 20, cellColour (2)));

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (plain.getPixelAt (x, y), dimmed.getPixelAt (x, y)) << x << ", " << y;
}

TEST (ValueWindowRepaint, OnlyAChangeOfTextOrDescriptionRepaints)
{
    // The knob refreshes the text on every value change and every hover, so
    // a call that changes neither the text nor the description must not
    // cost a repaint.
    qw::ValueWindow window ("Tear");
    window.setBounds (0, 0, 60, 20);
    testsupport::RepaintCounter repaints (window);

    struct Step { const char* what; const char* text; const char* accessible; int repaints; const char* description; };
    const Step steps[] = {
        { "first text", "42.0", "", 1, "Tear: 42.0" },
        { "same text", "42.0", "", 0, "Tear: 42.0" },
        // The accessible text equal to the text gives the same description.
        { "same words spelt out", "42.0", "42.0", 0, "Tear: 42.0" },
        { "new words, same text", "42.0", "forty-two", 1, "Tear: forty-two" },
        { "same words again", "42.0", "forty-two", 0, "Tear: forty-two" },
        { "new text, same words", "43.0", "forty-two", 1, "Tear: forty-two" },
        { "same text and words", "43.0", "forty-two", 0, "Tear: forty-two" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        window.setText (step.text, step.accessible);
        EXPECT_EQ (repaints.take(), step.repaints);
        EXPECT_EQ (window.getText(), juce::String (step.text));
        EXPECT_EQ (window.getDescription(), juce::String (step.description));
    }

    // A new title: the same text and words now make a new description.
    window.setTitle ("Hang");
    EXPECT_EQ (repaints.take(), 0);
    window.setText ("43.0", "forty-two");
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_EQ (window.getDescription(), "Hang: forty-two");
}

TEST (ValueWindowAccessibility, DescriptionIsTitleAndTextAndTheRoleStaticText)
{
    qw::ValueWindow window ("Value");
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getTitle(), "Value");
    bool self = false, children = true;
    window.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);

    window.setText ("42.0");
    EXPECT_EQ (window.getText(), "42.0");
    EXPECT_EQ (window.getDescription(), "Value: 42.0");

    // Words for assistive technology differ from what is shown.
    window.setText ("42.0", "forty-two percent");
    EXPECT_EQ (window.getText(), "42.0");
    EXPECT_EQ (window.getDescription(), "Value: forty-two percent");

    // A new title reaches the description with the next call, even with the
    // same text.
    window.setText ("42.0");
    window.setTitle ("Tear");
    EXPECT_EQ (window.getDescription(), "Value: 42.0");
    window.setText ("42.0");
    EXPECT_EQ (window.getDescription(), "Tear: 42.0");

    const auto handler = window.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (handler->getTitle(), "Tear");
    EXPECT_EQ (handler->getDescription(), "Tear: 42.0");
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getTextInterface(), nullptr);
    EXPECT_EQ (handler->getTableInterface(), nullptr);
    EXPECT_EQ (handler->getCellInterface(), nullptr);

    for (auto action : { juce::AccessibilityActionType::press, juce::AccessibilityActionType::toggle,
                         juce::AccessibilityActionType::focus, juce::AccessibilityActionType::showMenu })
        EXPECT_FALSE (handler->getActions().contains (action));
}
