// The palette, the look-and-feel's colour table, and its text and toggle
// buttons with and without art strips, rendered into images.
#include "LookTestSupport.h"

#include <GlyphText.h>
#include <LookAndFeel.h>
#include <Palette.h>

using namespace looktest;
using qw::Palette;

namespace
{
    // Opaque colours for strip cells. allPixelsAre compares with zero tolerance unless one is
    // passed, so they must match the drawn frames exactly.
    const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff), grey (0xff808080);

    /** Draws a button's background through the look-and-feel into a fresh
        canvas the size of the button. */
    juce::Image paintBackground (qw::LookAndFeel& lnf, juce::Button& button, bool over, bool down)
    {
        // The canvas matches the button's size and starts at its origin, so the pixel coordinates
        // in the checks are button coordinates.
        auto canvas = makeCanvas (button.getWidth(), button.getHeight());
        juce::Graphics g (canvas);
        // Hotpink goes in as the background colour. The fills the tests expect all come from the
        // palette or the art, so any hotpink in a checked region would fail them.
        lnf.drawButtonBackground (g, button, juce::Colours::hotpink, over, down);
        return canvas;
    }

    // Same as paintBackground but through drawToggleButton, which draws both the box or art frame
    // and the caption.
    juce::Image paintToggle (qw::LookAndFeel& lnf, juce::ToggleButton& button, bool over, bool down)
    {
        auto canvas = makeCanvas (button.getWidth(), button.getHeight());
        juce::Graphics g (canvas);
        lnf.drawToggleButton (g, button, over, down);
        return canvas;
    }
}

// Pins the palette's exact ARGB values. The later tests write some fills out as numbers derived
// from these (e.g. surface 0xff2a2724), so changing the palette moves those too.
TEST (Palette, NineColours)
{
    const std::pair<juce::Colour, juce::uint32> table[] = {
        { Palette::background, 0xff1f1d1b }, { Palette::surface, 0xff2a2724 },
        { Palette::outline, 0xff4a453f },    { Palette::text, 0xfff2e9dc },
        { Palette::textDim, 0xff9a918a },    { Palette::accent, 0xffff7a3d },
        { Palette::accentDark, 0xff8a4a2a }, { Palette::statusGreen, 0xff7ed07e },
        { Palette::statusAmber, 0xffffc857 },
    };

    // getARGB includes alpha, so each entry must also be fully opaque.
    for (const auto& [colour, argb] : table)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (LookAndFeelColours, FrameworkIdsMapOntoThePaletteAndNothingElseChanges)
{
    qw::LookAndFeel lnf;
    // A new look-and-feel starts without an art kit, so its drawing takes the vector path until a
    // test assigns kit.
    EXPECT_EQ (lnf.kit, nullptr);

    const std::pair<int, juce::Colour> table[] = {
        { juce::ResizableWindow::backgroundColourId, Palette::background },
        { juce::Slider::rotarySliderFillColourId, Palette::accent },
        { juce::Slider::rotarySliderOutlineColourId, Palette::accentDark },
        { juce::Slider::thumbColourId, Palette::text },
        { juce::Slider::textBoxTextColourId, Palette::text },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Label::textColourId, Palette::text },
        { juce::TextButton::buttonColourId, Palette::surface },
        { juce::TextButton::buttonOnColourId, Palette::accent },
        { juce::TextButton::textColourOffId, Palette::text },
        { juce::TextButton::textColourOnId, Palette::background },
        { juce::ToggleButton::textColourId, Palette::text },
        { juce::ToggleButton::tickColourId, Palette::accent },
        { juce::ComboBox::backgroundColourId, Palette::surface },
        { juce::ComboBox::textColourId, Palette::text },
        { juce::ComboBox::outlineColourId, Palette::outline },
        { juce::PopupMenu::backgroundColourId, Palette::surface },
        { juce::PopupMenu::textColourId, Palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::accent },
        { juce::PopupMenu::highlightedTextColourId, Palette::background },
    };

    // The hex id in the message names which table entry failed.
    for (const auto& [id, colour] : table)
        EXPECT_EQ (lnf.findColour (id), colour) << "colour id 0x" << juce::String::toHexString (id);

    // Ids outside the table keep the base's default scheme.
    juce::LookAndFeel_V4 plain;

    // Each listed id must give the same colour as a plain LookAndFeel_V4, so setting the table
    // must not disturb these ids.
    for (int id : { (int) juce::Slider::backgroundColourId, (int) juce::Slider::trackColourId,
                    (int) juce::Label::backgroundColourId, (int) juce::Label::outlineColourId,
                    (int) juce::TextEditor::backgroundColourId, (int) juce::ComboBox::arrowColourId,
                    (int) juce::ComboBox::buttonColourId, (int) juce::TextEditor::textColourId,
                    (int) juce::ListBox::backgroundColourId, (int) juce::ToggleButton::tickDisabledColourId })
        EXPECT_EQ (lnf.findColour (id), plain.findColour (id)) << "colour id 0x" << juce::String::toHexString (id);
}

TEST (LookAndFeelButton, VectorBoxFillsFromThePaletteByState)
{
    qw::LookAndFeel lnf;
    juce::TextButton button ("b");
    button.setBounds (0, 0, 40, 20);
    // A colour the button sets on itself does not reach this drawing.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::hotpink);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::hotpink);

    struct Case { bool on, over, down; juce::uint32 fill; };
    // Derived fills traced per channel. Surface red 0x2a = 42 brightened gives 255 - 213 / 1.08 =
    // 57.8, so 0x39. Darkened it gives 42 / 1.2 = 35, so 0x23. Accent green 0x7a = 122 / 1.2 =
    // 101.7, so 0x65. The last case is computed with the same Colour call instead of being written
    // out.
    const Case cases[] = {
        { false, false, false, 0xff2a2724 },  // surface
        { false, true,  false, 0xff393734 },  // surface brighter 0.08: 255 - (255 - c) / 1.08, truncated
        { false, false, true,  0xff23201e },  // surface darker 0.2: c / 1.2 truncated
        { false, true,  true,  0xff23201e },  // pressing wins over hovering
        { true,  false, false, 0xffff7a3d },  // accent
        { true,  false, true,  0xffd46532 },  // accent darker 0.2
        { true,  true,  false, Palette::accent.brighter (0.08f).getARGB() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("on ") + (c.on ? "1" : "0") + " over " + (c.over ? "1" : "0")
                      + " down " + (c.down ? "1" : "0"));
        // The state changes without notifying listeners; only the drawing reads it.
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintBackground (lnf, button, c.over, c.down);

        // This interior rectangle stays clear of the rounded corners and the outline, so it should
        // hold only the flat fill.
        EXPECT_TRUE (allPixelsAre (image, { 6, 4, 28, 12 }, juce::Colour (c.fill)));
        // The box is inset by 1 px: its 1 px outline is centred on x = 1, so
        // half of it falls on column 0. The corners are rounded (size 6).
        EXPECT_TRUE (pixelIs (image, 0, 10, Palette::outline.withAlpha (0.5f), 6));
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
        // The top edge behaves like the left one: half of the 1 px outline lands on row 0.
        EXPECT_TRUE (pixelIs (image, 20, 0, Palette::outline.withAlpha (0.5f), 6));
    }
}

TEST (LookAndFeelButton, ArtStripFrameByStateAndFrameCount)
{
    // The table sets these rules. On or pressed shows frame 1, where a strip has one. Hovering an
    // off button shows frame 2 only when there are at least three frames. Everything else shows
    // frame 0. Frames past index 2 are never picked.
    struct Case { int frames; bool on, over, down; int expectedFrame; };
    const Case cases[] = {
        { 3, false, true,  false, 2 },  // hovering an off button
        { 3, true,  true,  false, 1 },  // hovering an on button
        { 3, false, true,  true,  1 },  // pressing wins over hovering
        { 3, true,  false, true,  1 },
        { 3, false, false, false, 0 },
        { 2, false, true,  false, 0 },  // two frames: hovering shows nothing new
        { 2, true,  false, false, 1 },
        { 1, true,  true,  true,  0 },  // one frame always
        { 4, false, true,  false, 2 },  // the fourth frame is never shown
        { 4, true,  true,  true,  1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames, on " + (c.on ? "1" : "0") + " over "
                      + (c.over ? "1" : "0") + " down " + (c.down ? "1" : "0"));
        // Each case builds its own art and kit, so its frame count in the JSON cannot leak into
        // another case.
        TestArt art;
        // One distinct colour per frame, so the colour found in the image identifies which frame
        // was drawn.
        art.addImage ("button", 1, makeStrip (cellColours (c.frames), 10, 10));
        // The "frames" document gives the strip's frame count under the image's name.
        art.addJson ("{\"frames\":{\"button\":" + juce::String (c.frames) + "}}");
        const auto kit = art.makeKit();

        qw::LookAndFeel lnf;
        // lnf keeps only a pointer. kit is declared first, so it outlives lnf and every drawing
        // made through it.
        lnf.kit = &kit;
        juce::TextButton button ("b");
        // A 22 x 12 button leaves a 20 x 10 area inside the 1 px inset, and the 10 x 10 cell is
        // stretched over it.
        button.setBounds (0, 0, 22, 12);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto image = paintBackground (lnf, button, c.over, c.down);
        // The frame is stretched over the bounds less 1 px on every side.
        EXPECT_TRUE (allPixelsAre (image, { 1, 1, 20, 10 }, cellColour (c.expectedFrame)));
        // Corner pixels outside the inset stay transparent, which shows the frame is not drawn
        // over the full bounds.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (21, 11).getAlpha(), 0);
    }
}

TEST (LookAndFeelButton, MissingFrameCountMeansTwoAndTinyButtonsTakeTheVectorPath)
{
    TestArt art;
    // There is no JSON document, so the strip has no explicit frame count.
    art.addImage ("button", 1, makeStrip ({ red, green }, 10, 10));
    const auto kit = art.makeKit();
    qw::LookAndFeel lnf;
    lnf.kit = &kit;

    juce::TextButton button ("b");
    button.setBounds (0, 0, 22, 12);
    button.setToggleState (true, juce::dontSendNotification);
    // An on button shows green, frame 1. With a single frame it would show frame 0 (red), so the
    // count must have defaulted to two.
    EXPECT_TRUE (allPixelsAre (paintBackground (lnf, button, false, false), { 1, 1, 20, 10 }, green));

    // Two pixels wide leaves an empty art area: no frame is drawn.
    button.setBounds (0, 0, 2, 12);
    // 2 px wide minus 1 px on each side leaves zero width for the art.
    const auto thin = paintBackground (lnf, button, false, false);
    // This only requires that no pixel comes near green (within 16). The vector path may still
    // paint the column.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_FALSE (near (thin.getPixelAt (x, y), green, 16)) << x << ", " << y;
}

TEST (LookAndFeelToggle, WithoutKitTheBoxCarriesCentredPlainText)
{
    qw::LookAndFeel lnf;
    juce::ToggleButton button ("Mono");
    button.setBounds (0, 0, 80, 24);

    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = paintToggle (lnf, button, false, false);
        // The box fill follows the toggle state just as the text button's does: accent when on,
        // surface when off.
        const auto fill = on ? Palette::accent : Palette::surface;

        // Box fill at the sides, text in the middle, no tick box at the left.
        EXPECT_TRUE (allPixelsAre (image, { 4, 4, 12, 16 }, fill));
        EXPECT_TRUE (allPixelsAre (image, { 64, 4, 12, 16 }, fill));
        EXPECT_TRUE (anyPixelDiffers (image, { 20, 4, 40, 16 }, fill, 8));

        // The text is drawn in the palette colour for the state.
        const auto textColour = on ? Palette::background : Palette::text;
        bool sawText = false;

        for (int y = 4; y < 20; ++y)
            for (int x = 20; x < 60; ++x)
                sawText = sawText || near (image.getPixelAt (x, y), textColour, 24);

        EXPECT_TRUE (sawText);
    }
}

TEST (LookAndFeelToggle, ToggleStripWithPanelShowsFrameAndHoverTintOnly)
{
    TestArt art;
    // A three-frame toggle strip together with panel art. Per the test name, panel art removes the
    // caption, leaving only the frame and the hover tint.
    art.addImage ("toggle", 1, makeStrip ({ red, green, blue }, 10, 10));
    art.addImage ("panel", 1, makeStrip ({ grey }, 4, 4));
    art.addJson (R"({"frames":{"toggle":3}})");
    const auto kit = art.makeKit();
    qw::LookAndFeel lnf;
    lnf.kit = &kit;

    juce::ToggleButton button ("Mono");
    button.setBounds (0, 0, 40, 20);

    struct Case { bool on, over, down; juce::Colour frame; bool tint; };
    const Case cases[] = {
        { false, false, false, red,   false },
        { true,  false, false, green, false },  // never the third frame
        { true,  true,  true,  green, false },  // no tint while pressed
        { false, true,  false, red,   true },
        { true,  true,  false, green, true },
    };

    for (const auto& c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintToggle (lnf, button, c.over, c.down);

        // Text at alpha 0x14 (0.08 of 255, rounded) over the frame, no caption.
        const auto expected = c.tint ? c.frame.overlaidWith (juce::Colour (0x14f2e9dcu)) : c.frame;
        // A tolerance of 1 covers rounding in the overlay blend. The rectangle lies well inside
        // the inset frame.
        EXPECT_TRUE (allPixelsAre (image, { 3, 3, 34, 14 }, expected, 1));
    }
}

TEST (LookAndFeelToggle, ToggleStripWithoutPanelCaptionsTheMiddleBand)
{
    TestArt art;
    // There is no panel art, so the caption is drawn. There is no frame count, so the strip counts
    // as two frames, and an off button shows red.
    art.addImage ("toggle", 1, makeStrip ({ red, green }, 10, 10));
    const auto kit = art.makeKit();
    qw::LookAndFeel lnf;
    lnf.kit = &kit;

    juce::ToggleButton button ("MMMM");
    // At a height of 50 the band runs from 0.3 x 50 = 15 to 15 + 0.4 x 50 = 35.
    button.setBounds (0, 0, 100, 50);
    const auto image = paintToggle (lnf, button, false, false);

    // The caption is the plain-font fallback as tall as the band
    // y 15 .. 35 (0.3 and 0.4 of the height); above and below only the frame
    // (whose last column the stretch leaves slightly translucent).
    EXPECT_TRUE (allPixelsAre (image, { 0, 0, 98, 15 }, red));
    EXPECT_TRUE (allPixelsAre (image, { 0, 35, 98, 15 }, red));
    // Something inside the band differs from the frame, so the caption text was drawn there.
    EXPECT_TRUE (anyPixelDiffers (image, { 2, 15, 96, 20 }, red, 8));
}

TEST (LookAndFeelToggle, WithoutToggleArtTheButtonStripStandsIn)
{
    TestArt art;
    // There is no toggle strip, so the toggle borrows the button strip and its rules. Hovering an
    // off button shows frame 2 (blue) because there are three frames.
    art.addImage ("button", 1, makeStrip ({ red, green, blue }, 10, 10));
    art.addJson (R"({"frames":{"button":3}})");
    const auto kit = art.makeKit();
    qw::LookAndFeel lnf;
    lnf.kit = &kit;

    juce::ToggleButton button ("Mono");
    button.setBounds (0, 0, 80, 24);

    struct Case { bool on, over; juce::Colour frame; };
    for (const auto& c : { Case { false, false, red }, Case { true, false, green }, Case { false, true, blue } })
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintToggle (lnf, button, c.over, false);
        // The frame's left part, inside the 1 px inset and left of the caption.
        EXPECT_TRUE (allPixelsAre (image, { 1, 1, 12, 22 }, c.frame));
        // The caption is still drawn over the borrowed frame.
        EXPECT_TRUE (anyPixelDiffers (image, { 20, 4, 40, 16 }, c.frame, 8));
    }
}

TEST (LookAndFeelText, SliderTextBoxAndLabelFont)
{
    qw::LookAndFeel lnf;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    // The slider must use lnf so the text box picks up its fonts and colours. It is detached again
    // at the end of the test.
    slider.setLookAndFeel (&lnf);

    // The returned label is owned here because it is never handed to the slider.
    std::unique_ptr<juce::Label> box (lnf.createSliderTextBox (slider));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getFont().getHeight(), 14.0f);
    // The style is compared against plainFont at the same 14 px height.
    EXPECT_EQ (box->getFont().getTypefaceStyle(), qw::plainFont (14.0f).getTypefaceStyle());
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), Palette::text);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);

    juce::Label label;
    label.setFont (qw::boldFont (21.0f));
    // getLabelFont gives back the label's own font, here bold 21 px, unchanged.
    EXPECT_EQ (lnf.getLabelFont (label), label.getFont());

    slider.setLookAndFeel (nullptr);
}
