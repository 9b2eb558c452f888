// The selector, the art button and the button group: frame choice, cycling
// clicks, captions, radio groups, layout, and the group kept in step with a
// parameter both ways, each way as the host should see it.
#include "WidgetTestSupport.h"

#include <ArtButton.h>
#include <ButtonGroup.h>
#include <Selector.h>

#include <thread>

namespace juce
{
    // Part of JUCE's Linux messaging: runs what is ready on the message
    // queue once; false when nothing was.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace widgettest;

namespace
{
    const juce::Colour transparent = juce::Colours::transparentBlack;

    juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
    {
        const juce::Point<float> centre (c.getWidth() * 0.5f, c.getHeight() * 0.5f);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 1.0f,
                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre, now, 1, false };
    }

    const auto leftPress = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto rightPress = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    void addItems (juce::ComboBox& box, int count)
    {
        for (int i = 0; i < count; ++i)
            box.addItem ("Item " + juce::String (i), i + 1);
    }

    /** Runs the message queue until done() holds or a second has passed. */
    bool pumpUntil (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 1000;

        while (! done() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);

        return done();
    }

    /** Which buttons of a group are on, as "010". */
    juce::String onPattern (const qw::ButtonGroup& group)
    {
        juce::String s;

        for (int i = 0; i < group.getNumButtons(); ++i)
            s << (group.getButton (i)->getToggleState() ? "1" : "0");

        return s;
    }

    /** Counts the clicks the group's buttons report, on top of the group's
        own handler. */
    void countClicks (qw::ButtonGroup& group, int& clicks)
    {
        for (int i = 0; i < group.getNumButtons(); ++i)
        {
            auto* button = group.getButton (i);
            button->onClick = [&clicks, handler = button->onClick] { ++clicks; handler(); };
        }
    }

    /** The widgets draw through the toolkit's look-and-feel, as in an editor. */
    struct ChoiceWidgets : ::testing::Test
    {
        qw::LookAndFeel lookAndFeel;
    };
}

//==============================================================================
TEST_F (ChoiceWidgets, SelectorShowsTheFrameOfTheSelectedItem)
{
    TestArt art;
    art.addStrip ("selector", 3, 12, 6);
    art.addStrip ("dial", 4, 12, 6);
    art.addJson (R"({"frames":{"selector":3}})");
    auto kit = art.makeKit();

    struct Case { const char* artName; int items; int selected; int frame; };
    const Case cases[] = {
        { "selector", 5, -1, 0 },   // nothing selected shows the first frame
        { "selector", 5, 0, 0 },
        { "selector", 5, 1, 1 },
        { "selector", 5, 2, 2 },
        { "selector", 5, 4, 2 },    // past the strip: its last frame
        { "dial", 4, 3, 3 },        // no frame count in the documents: one per item
        { "dial", 4, 1, 1 },
    };

    for (int s : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.artName) + " item " + juce::String (c.selected) + " at " + juce::String (s) + "x");
            qw::Selector selector ("Shape", 0);
            selector.setLookAndFeel (&lookAndFeel);
            addItems (selector, c.items);
            selector.setSelectedItemIndex (c.selected, juce::dontSendNotification);
            selector.setArt (&kit, c.artName);
            selector.setBounds (0, 0, 120, 30);

            EXPECT_TRUE (selector.hasArt());
            EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), transparent)
                << "the framework's text stays invisible over the art";

            const auto image = render (selector, s, "selector-art-" + juce::String (c.artName) + juce::String (c.selected));
            EXPECT_TRUE (near (pixelAt (image, 60, 15, s), frameColour (c.frame, s)));
            EXPECT_TRUE (near (pixelAt (image, 2, 2, s), frameColour (c.frame, s)));
            selector.setLookAndFeel (nullptr);
        }
}

TEST_F (ChoiceWidgets, SelectorWithoutArtIsTheFrameworksComboBox)
{
    TestArt art;
    art.addStrip ("selector", 3, 12, 6);
    auto kit = art.makeKit();
    auto storeless = kit;
    storeless.store = nullptr;

    struct Case { const char* name; const qw::ArtKit* kit; const char* artName; };
    const Case cases[] = {
        { "no-kit", nullptr, "selector" },
        { "no-store", &storeless, "selector" },
        { "missing-strip", &kit, "mode" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qw::Selector selector ("Shape", 0);
        selector.setLookAndFeel (&lookAndFeel);
        addItems (selector, 3);
        selector.setSelectedItemIndex (1, juce::dontSendNotification);
        selector.setArt (c.kit, c.artName);
        selector.setBounds (0, 0, 120, 30);

        EXPECT_FALSE (selector.hasArt());
        EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), qw::Palette::text);

        for (int s : { 1, 2 })
        {
            const auto image = render (selector, s, "selector-plain-" + juce::String (c.name));
            EXPECT_TRUE (near (pixelAt (image, 60, 3, s), qw::Palette::surface)) << "the look-and-feel's box";
        }

        selector.setLookAndFeel (nullptr);
    }

    // The text colour is decided when the art is set, not when the kit changes later.
    qw::Selector selector ("Shape", 0);
    selector.setArt (&kit, "selector");
    kit.store = nullptr;
    EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), transparent);
}

TEST_F (ChoiceWidgets, SelectorTitleAndDescription)
{
    qw::Selector selector ("Shape", 1);
    EXPECT_EQ (selector.getName(), "");
    EXPECT_EQ (selector.getTitle(), "Shape");
    EXPECT_EQ (selector.getDescription(), "Shape");
    EXPECT_EQ (selector.getArtName(), "selector");
    EXPECT_EQ (selector.getKit(), nullptr);
    EXPECT_EQ (selector.getMode(), 1);
}

TEST_F (ChoiceWidgets, SelectorCyclesOnLeftClicksInModeOne)
{
    struct Case { int mode; int items; int selected; juce::ModifierKeys mods; int after; bool cycles; };
    const Case cases[] = {
        { 1, 4, 3,  leftPress,  0, true },    // after the last comes the first
        { 1, 4, 1,  leftPress,  2, true },
        { 1, 4, -1, leftPress,  0, true },    // from nothing to the first
        { 1, 4, 3,  rightPress, 3, false },   // a right press is the framework's
        { 1, 0, -1, leftPress,  -1, false },  // nothing to cycle: the framework's
        { 0, 4, 1,  leftPress,  1, false },   // other modes open the menu
        { 2, 4, 1,  leftPress,  1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + " items " + juce::String (c.items) + " selected "
                      + juce::String (c.selected) + (c.mods.isRightButtonDown() ? " right" : " left"));
        qw::Selector selector ("Shape", c.mode);
        selector.setBounds (0, 0, 120, 30);
        addItems (selector, c.items);
        selector.setSelectedItemIndex (c.selected, juce::dontSendNotification);

        int changes = 0;
        selector.onChange = [&] { ++changes; };

        selector.mouseDown (pressOn (selector, c.mods));

        EXPECT_EQ (selector.getSelectedItemIndex(), c.after);
        EXPECT_EQ (changes, c.cycles ? 1 : 0) << "a cycling click notifies before it returns";

        // The framework's press asks for its menu (a right press does not).
        EXPECT_EQ (selector.isPopupActive(), ! c.cycles && ! c.mods.isRightButtonDown());
        selector.hidePopup();
    }
}

//==============================================================================
namespace
{
    /** A kit with a "button" strip of numFrames frames, a 4-frame "words"
        strip and a glyph sheet whose cells are white "A" and grey "B". */
    struct ButtonArt
    {
        explicit ButtonArt (int numFrames, bool withGlyphs = true, bool withWords = true)
        {
            art.addStrip ("button", numFrames, 10, 4);
            art.addJson (("{\"frames\":{\"button\":" + juce::String (numFrames) + "},"
                          "\"glyphs\":{\"order\":\"AB\"}}").toRawUTF8());

            if (withWords)
                art.addStrip ("words", 4, 10, 4);

            if (withGlyphs)
            {
                art.addImage ("glyphs", 1, makeStrip ({ juce::Colours::white, juce::Colour (0xff808080) }, 8, 16));
                art.addImage ("glyphs", 2, makeStrip ({ juce::Colours::white, juce::Colour (0xff808080) }, 16, 32));
            }

            kit = art.makeKit();
        }

        TestArt art;
        qw::ArtKit kit;
    };
}

TEST_F (ChoiceWidgets, ArtButtonFrameFollowsStateAndHover)
{
    ButtonArt two (2), three (3);

    struct Case { ButtonArt* art; bool on; bool highlighted; bool down; int frame; };
    const Case cases[] = {
        { &two,   false, false, false, 0 },
        { &two,   false, true,  false, 0 },   // two frames have no hover frame
        { &two,   true,  true,  false, 1 },
        { &two,   false, false, true,  1 },
        { &three, false, true,  false, 2 },   // hover while off
        { &three, true,  true,  false, 1 },   // on wins over hover
        { &three, false, true,  true,  1 },   // pressed wins over hover
        { &three, false, false, false, 0 },
    };

    for (int s : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (&c - cases) + " at " + juce::String (s) + "x");
            qw::ArtButton button ("AB");
            button.setKit (&c.art->kit);
            button.setToggleState (c.on, juce::dontSendNotification);
            button.setBounds (0, 0, 100, 40);

            auto image = makeCanvas (100 * s, 40 * s);
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale ((float) s));
                button.paintButton (g, c.highlighted, c.down);
            }

            // Above the caption band (y 12 to 28) only the strip shows.
            EXPECT_TRUE (near (pixelAt (image, 50, 4, s), frameColour (c.frame, s)));
        }
}

TEST_F (ChoiceWidgets, ArtButtonCaptionIsGlyphsInTheMiddleBandOrAWord)
{
    // 100 x 40: the caption area is (10, 12, 80, 16). Cells of the sheet are
    // 8 x 16, drawn 16 tall, so each glyph is 8 wide: ten of them fill the
    // area exactly, from x 10 to 90 and from y 12 to 28.
    ButtonArt art (2);

    for (int s : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (s) + "x");
        qw::ArtButton button ("AAAAAAAAAA");
        button.setKit (&art.kit);
        button.setBounds (0, 0, 100, 40);

        auto image = render (button, s, "artbutton-glyphs");
        const auto frame0 = frameColour (0, s);

        for (int x : { 10, 50, 89 })
            for (int y : { 12, 20, 27 })
                EXPECT_TRUE (near (pixelAt (image, x, y, s), juce::Colours::white)) << x << ", " << y;

        for (auto [x, y] : std::initializer_list<std::pair<int, int>> { { 9, 20 }, { 90, 20 }, { 50, 11 }, { 50, 28 } })
            EXPECT_TRUE (near (pixelAt (image, x, y, s), frame0)) << x << ", " << y;

        // A word replaces the glyph caption and covers the whole button.
        button.setWord (2, 4);
        image = render (button, s, "artbutton-word");
        EXPECT_TRUE (near (pixelAt (image, 50, 20, s), frameColour (2, s)));
        EXPECT_TRUE (near (pixelAt (image, 2, 2, s), frameColour (2, s)));

        button.setWord (9, 4);   // past the end: the last word
        image = render (button, s);
        EXPECT_TRUE (near (pixelAt (image, 50, 20, s), frameColour (3, s)));

        button.setWord (-1, 4);  // no word: glyphs again
        image = render (button, s);
        EXPECT_TRUE (near (pixelAt (image, 50, 20, s), juce::Colours::white));

        button.setWord (2, 0);
        image = render (button, s);
        EXPECT_TRUE (near (pixelAt (image, 50, 20, s), juce::Colours::white));
    }

    // Without a "words" image the glyph caption stays.
    ButtonArt noWords (2, true, false);
    qw::ArtButton button ("AAAAAAAAAA");
    button.setKit (&noWords.kit);
    button.setWord (2, 4);
    button.setBounds (0, 0, 100, 40);
    EXPECT_TRUE (near (pixelAt (render (button, 1), 50, 20, 1), juce::Colours::white));
}

TEST_F (ChoiceWidgets, ArtButtonFontCaptionColourFollowsTheToggleState)
{
    // No glyph sheet: the caption is plain font text in the caption band,
    // dark on an "on" button and light otherwise, pressed or not.
    ButtonArt art (2, false, false);

    struct Case { bool on; bool down; juce::Colour text; };
    const Case cases[] = {
        { false, false, qw::Palette::text },
        { false, true,  qw::Palette::text },
        { true,  false, qw::Palette::background },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.on ? "on" : "off") + (c.down ? " down" : ""));
        qw::ArtButton button ("HHHH");
        button.setKit (&art.kit);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setBounds (0, 0, 100, 40);

        auto image = makeCanvas (100, 40);
        {
            juce::Graphics g (image);
            button.paintButton (g, false, c.down);
        }

        bool textSeen = false, outsideBand = false;

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                if (near (image.getPixelAt (x, y), c.text, 8))
                {
                    textSeen = true;
                    outsideBand = outsideBand || y < 12 || y >= 28;
                }

        EXPECT_TRUE (textSeen);
        EXPECT_FALSE (outsideBand);
    }
}

TEST_F (ChoiceWidgets, ArtButtonWithoutButtonArtIsTheFrameworksTextButton)
{
    ButtonArt noButton (2);
    noButton.kit.button = nullptr;

    for (const qw::ArtKit* kit : { (const qw::ArtKit*) nullptr, (const qw::ArtKit*) &noButton.kit })
        for (bool on : { false, true })
        {
            qw::ArtButton button ("Go");
            EXPECT_EQ (button.getName(), "Go");
            EXPECT_EQ (button.getButtonText(), "Go");
            EXPECT_EQ (button.getTitle(), "Go");
            EXPECT_EQ (button.getDescription(), "Go");

            button.setLookAndFeel (&lookAndFeel);
            button.setKit (kit);
            button.setWord (2, 4);   // words need the button art as well
            button.setToggleState (on, juce::dontSendNotification);
            button.setBounds (0, 0, 100, 40);

            for (int s : { 1, 2 })
            {
                const auto image = render (button, s, juce::String ("artbutton-plain-") + (on ? "on" : "off"));
                EXPECT_TRUE (near (pixelAt (image, 6, 20, s), on ? qw::Palette::accent : qw::Palette::surface))
                    << "the look-and-feel's rounded box";
            }

            button.setLookAndFeel (nullptr);
        }
}

//==============================================================================
TEST_F (ChoiceWidgets, ButtonGroupMakesOneRadioButtonPerChoice)
{
    TestProcessor processor;
    qw::ButtonGroup group (processor.parameters, "mode", "Mode");

    EXPECT_EQ (group.getTitle(), "Mode");
    EXPECT_EQ (group.getDescription(), "Mode");
    EXPECT_TRUE (group.isFocusContainer());
    EXPECT_FALSE (group.isKeyboardFocusContainer());
    EXPECT_EQ (group.getParameter(), processor.parameters.getParameter ("mode"));
    ASSERT_EQ (group.getNumButtons(), 3);

    const char* const choices[] = { "Soft", "Hard", "Torn" };
    const int edges[] = { juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft };
    const int radioId = group.getButton (0)->getRadioGroupId();

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* b = group.getButton (i);
        EXPECT_EQ (b->getButtonText(), choices[i]);
        EXPECT_EQ (b->getTitle(), choices[i]);
        EXPECT_EQ (b->getDescription(), juce::String ("Mode: ") + choices[i]);
        EXPECT_TRUE (b->getClickingTogglesState());
        EXPECT_EQ (b->getRadioGroupId(), radioId);
        EXPECT_EQ (b->getConnectedEdgeFlags(), edges[i]);
        EXPECT_EQ (b->getParentComponent(), &group);
        EXPECT_TRUE (b->isVisible());
    }

    EXPECT_GE (radioId, 39680);
    EXPECT_EQ (onPattern (group), "100") << "the parameter's value shows at once";

    // A second group on the same tree is a radio group of its own.
    qw::ButtonGroup other (processor.parameters, "mode", "Mode");
    EXPECT_EQ (other.getButton (0)->getRadioGroupId(), radioId + 1);

    // Help text goes to the group and to every button.
    group.setHelpText ("How it breaks");
    EXPECT_EQ (group.getHelpText(), "How it breaks");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (group.getButton (i)->getHelpText(), "How it breaks");

    // The kit goes to every button.
    ButtonArt art (2);
    group.setKit (&art.kit);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (group.getButton (i)->getKit(), &art.kit);
}

TEST_F (ChoiceWidgets, ButtonGroupLaysButtonsOutWithTheRemainderAtTheEnd)
{
    TestProcessor processor;

    struct Case { int w, h; bool forceVertical; bool stacked; };
    const Case cases[] = {
        { 100, 30, false, false },
        { 30, 100, false, true },
        { 50, 50, false, false },   // square: side by side
        { 50, 50, true, true },
        { 100, 30, true, true },    // forced even when wide
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + (c.forceVertical ? " vertical" : ""));
        qw::ButtonGroup group (processor.parameters, "mode", "Mode");
        group.setBounds (0, 0, c.w, c.h);
        group.setVertical (c.forceVertical);
        EXPECT_EQ (group.isVertical(), c.forceVertical);

        const int length = c.stacked ? c.h : c.w;
        const int cross = c.stacked ? c.w : c.h;
        const int sizes[] = { length / 3, (length - length / 3) / 2, 0 };
        int at = 0;

        for (int i = 0; i < 3; ++i)
        {
            const int size = i < 2 ? sizes[i] : length - at;
            const auto expected = c.stacked ? juce::Rectangle<int> (0, at, cross, size)
                                            : juce::Rectangle<int> (at, 0, size, cross);
            EXPECT_EQ (group.getButton (i)->getBounds(), expected) << i;
            at += size;
        }
    }

    // The worked figures: 100 wide gives 33, 33 and 34.
    qw::ButtonGroup group (processor.parameters, "mode", "Mode");
    group.setBounds (0, 0, 100, 30);
    EXPECT_EQ (group.getButton (0)->getWidth(), 33);
    EXPECT_EQ (group.getButton (1)->getWidth(), 33);
    EXPECT_EQ (group.getButton (2)->getWidth(), 34);
}

TEST_F (ChoiceWidgets, ButtonGroupClickSetsTheParameterAsOneGesture)
{
    TestProcessor processor;
    auto* mode = processor.parameters.getParameter ("mode");
    const int index = mode->getParameterIndex();
    qw::ButtonGroup group (processor.parameters, "mode", "Mode");
    ASSERT_EQ (onPattern (group), "100");

    HostLog host (processor);
    int clicks = 0;
    countClicks (group, clicks);

    // A click through the framework's own path: the second button turns on,
    // which turns the first off (its handler runs too and sends nothing).
    group.getButton (1)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return clicks == 2; })) << clicks;

    const juce::StringArray expected { "begin " + juce::String (index), "value " + juce::String (index) + " 0.5",
                                       "end " + juce::String (index) };
    EXPECT_EQ (host.events, expected);
    EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), 1.0f);
    EXPECT_EQ (onPattern (group), "010");

    // A click on the button that is already on: the value it would set is
    // the value there, so the host hears nothing.
    host.events.clear();
    group.getButton (1)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return clicks == 3; })) << clicks;
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (onPattern (group), "010");
}

TEST_F (ChoiceWidgets, ButtonGroupFollowsHostChangesWithoutSendingBack)
{
    TestProcessor processor;
    auto* mode = processor.parameters.getParameter ("mode");
    qw::ButtonGroup group (processor.parameters, "mode", "Mode");

    int clicks = 0;
    countClicks (group, clicks);

    HostLog host (processor);

    // A host sets the parameter on its own thread; the buttons follow on the
    // message thread.
    std::thread hostThread ([mode] { mode->setValueNotifyingHost (1.0f); });
    hostThread.join();

    EXPECT_TRUE (pumpUntil ([&] { return onPattern (group) == "001"; })) << onPattern (group);
    EXPECT_EQ (host.events.size(), 1) << "only the host's own change: " << host.events.joinIntoString (", ");
    EXPECT_EQ (clicks, 0);

    // On the message thread the change shows at once.
    mode->setValueNotifyingHost (0.5f);
    EXPECT_EQ (onPattern (group), "010");

    // A value that names no button turns them all off; rounding picks the nearest.
    struct Case { float value; const char* pattern; };
    const Case cases[] = { { 3.0f, "000" }, { -1.0f, "000" }, { 1.6f, "001" }, { 0.4f, "100" }, { 1.0f, "010" } };

    for (const auto& c : cases)
    {
        group.updateButtons (c.value);
        EXPECT_EQ (onPattern (group), c.pattern) << c.value;
    }

    EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), 1.0f) << "updating the buttons sends nothing back";
}

TEST_F (ChoiceWidgets, ButtonGroupOnOtherKindsOfParameter)
{
    TestProcessor processor;

    // A bool parameter gives "Off" and "On", and button i stands for value i.
    qw::ButtonGroup latch (processor.parameters, "latch", "Latch");
    ASSERT_EQ (latch.getNumButtons(), 2);
    EXPECT_EQ (latch.getButton (0)->getButtonText(), "Off");
    EXPECT_EQ (latch.getButton (1)->getButtonText(), "On");
    EXPECT_EQ (onPattern (latch), "10");

    latch.getButton (1)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameters.getParameter ("latch")->getValue(), 1.0f);

    // A continuous parameter has no value texts: no buttons, nothing to do.
    qw::ButtonGroup amount (processor.parameters, "amount", "Amount");
    EXPECT_EQ (amount.getNumButtons(), 0);
    EXPECT_NE (amount.getParameter(), nullptr);
    amount.setBounds (0, 0, 100, 30);
    amount.updateButtons (40.0f);

    // An ID the tree lacks: an empty group without a parameter.
    qw::ButtonGroup missing (processor.parameters, "nothing", "Nothing");
    EXPECT_EQ (missing.getNumButtons(), 0);
    EXPECT_EQ (missing.getParameter(), nullptr);
    missing.setBounds (0, 0, 100, 30);
    missing.setVertical (true);
    missing.setHelpText ("x");
    missing.setKit (nullptr);
}

TEST_F (ChoiceWidgets, ButtonGroupRendersWithArtAndWithout)
{
    TestProcessor processor;
    processor.parameters.getParameter ("mode")->setValueNotifyingHost (0.5f);
    ButtonArt art (3);

    for (const qw::ArtKit* kit : { (const qw::ArtKit*) nullptr, (const qw::ArtKit*) &art.kit })
        for (int s : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (kit != nullptr ? "art" : "plain") + " at " + juce::String (s) + "x");
            qw::ButtonGroup group (processor.parameters, "mode", "Mode");
            group.setLookAndFeel (&lookAndFeel);
            group.setKit (kit);
            group.setBounds (0, 0, 150, 30);
            const auto image = render (group, s, juce::String ("buttongroup-") + (kit != nullptr ? "art" : "plain"));

            // The middle one is on.
            const auto off = kit != nullptr ? frameColour (0, s) : qw::Palette::surface;
            const auto on = kit != nullptr ? frameColour (1, s) : qw::Palette::accent;
            EXPECT_TRUE (near (pixelAt (image, 25, 5, s), off));
            EXPECT_TRUE (near (pixelAt (image, 75, 5, s), on));
            EXPECT_TRUE (near (pixelAt (image, 125, 5, s), off));
            group.setLookAndFeel (nullptr);
        }
}
