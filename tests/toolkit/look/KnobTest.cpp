// The parameter knob: its two looks and layouts, the rotary range from the
// art documents, the hover value window and the parameter attachment.
#include "LookTestSupport.h"

#include "TestProcessor.h"

#include <Knob.h>
#include <LookAndFeel.h>
#include <RepaintCounter.h>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace looktest;

namespace
{
    /** Knob art in a kit, with or without panel art, and extra documents. */
    struct KnobArt
    {
        explicit KnobArt (bool withPanel, const juce::String& json = {})
        {
            art.addImage ("tearKnob", 1, makeStrip ({ juce::Colours::grey }, 20, 20));

            if (withPanel)
                art.addImage ("panel", 1, makeStrip ({ juce::Colours::black }, 4, 4));

            if (json.isNotEmpty())
                art.addJson (json);

            kit = art.makeKit();
        }

        TestArt art;
        qw::ArtKit kit;
    };

    const juce::String sharedAngles = R"({"knob":{"startDegrees":-150,"endDegrees":150}})";
}

TEST (KnobLayout, WithoutArtLabelAboveAndTextBoxBelow)
{
    OneParameterProcessor p;
    qw::Knob knob (p.state, "tear", "Tear");
    knob.setBounds (0, 0, 100, 118);

    EXPECT_TRUE (knob.label.isVisible());
    EXPECT_EQ (knob.label.getText(), "Tear");
    EXPECT_EQ (knob.label.getName(), "");
    EXPECT_EQ (knob.label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 18, 100, 100));
    // Centred over the slider (62 % by 24 %), then 22 px further down.
    EXPECT_EQ (knob.valueWindow.getBounds(), juce::Rectangle<int> (19, 78, 62, 24));

    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 72);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 18);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());

    // The value window is the topmost child, hidden, and lets the pointer
    // through like the label.
    EXPECT_EQ (knob.getIndexOfChildComponent (&knob.valueWindow), knob.getNumChildComponents() - 1);
    EXPECT_FALSE (knob.valueWindow.isVisible());
    for (juce::Component* c : { (juce::Component*) &knob.valueWindow, (juce::Component*) &knob.label })
    {
        bool self = true, children = true;
        c->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }

    // Never given art: hovering shows nothing, whatever the wish.
    knob.setShowValue (true);
    knob.mouseEnter (pointerOn (knob));
    EXPECT_FALSE (knob.valueWindow.isVisible());
}

TEST (KnobLayout, ArtHidesTheTextBoxAndPanelArtTheLabel)
{
    OneParameterProcessor p;

    {
        KnobArt art (true);
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setBounds (0, 0, 102, 102);
        knob.setArt (&art.kit, "tearKnob");

        EXPECT_FALSE (knob.label.isVisible());
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 102, 102));
        // 63.24 x 24.48 at (19.38, 38.76 + 22.44), each rounded on its own.
        EXPECT_EQ (knob.valueWindow.getBounds(), juce::Rectangle<int> (19, 61, 63, 24));
        EXPECT_EQ (knob.slider.getProperties()["qwKnobArt"].toString(), "tearKnob");

        knob.setLabelVisible (true);
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 18, 102, 84));

        // Art the store does not hold: back to the vector look.
        knob.setArt (&art.kit, "hangKnob");
        EXPECT_TRUE (knob.label.isVisible());
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.slider.isTextBoxEditable());
    }

    {
        KnobArt art (false);
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setBounds (0, 0, 100, 118);
        knob.setArt (&art.kit, "tearKnob");

        EXPECT_TRUE (knob.label.isVisible());
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 18, 100, 100));
    }

    {
        // A kit without a store has no art, whatever images it points at.
        KnobArt art (true);
        auto storeless = art.kit;
        storeless.store = nullptr;
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setArt (&storeless, "tearKnob");
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    }
}

TEST (KnobRotaryRange, FromTheDocumentsMovedIntoTheFrameworksRange)
{
    // The slider's own default range: 1.2 pi to 2.8 pi.
    const auto defaultStart = juce::MathConstants<float>::pi * 1.2f;
    const auto defaultEnd = juce::MathConstants<float>::pi * 2.8f;

    struct Case { const char* json; float start, end; };
    const Case cases[] = {
        // -150 and 150 degrees, one turn up: 210 to 510 degrees.
        { R"({"knob":{"startDegrees":-150,"endDegrees":150}})", 3.6651917f, 8.901179f },
        // -400 and -100: two turns up, 320 to 620 degrees.
        { R"({"knob":{"startDegrees":-400,"endDegrees":-100}})", 5.585054f, 10.821041f },
        // Already in range: degrees times 0.017453292, in single precision.
        { R"({"knob":{"startDegrees":30,"endDegrees":200}})", 30.0f * 0.017453292f, 200.0f * 0.017453292f },
        // Left as it was: both zero, an end before the start, one key missing.
        { R"({"knob":{"startDegrees":0,"endDegrees":0}})", defaultStart, defaultEnd },
        { R"({"knob":{"startDegrees":90,"endDegrees":10}})", defaultStart, defaultEnd },
        { R"({"knob":{"startDegrees":-150}})", defaultStart, defaultEnd },
        // Angles the wrap cannot bring into 0 .. 4 pi keep the range as well:
        // not finite (too large for a float), too large for a turn to move,
        // or an end that is still 4 pi or more after the wrap.
        { R"({"knob":{"startDegrees":-1e300,"endDegrees":150}})", defaultStart, defaultEnd },
        { R"({"knob":{"startDegrees":-150,"endDegrees":1e300}})", defaultStart, defaultEnd },
        { R"({"knob":{"startDegrees":-1e12,"endDegrees":150}})", defaultStart, defaultEnd },
        { R"({"knob":{"startDegrees":-10,"endDegrees":700}})", defaultStart, defaultEnd },
        { R"({"knob":{"startDegrees":10,"endDegrees":720}})", defaultStart, defaultEnd },
    };

    OneParameterProcessor p;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        KnobArt art (true, c.json);
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setArt (&art.kit, "tearKnob");

        const auto range = knob.slider.getRotaryParameters();
        EXPECT_EQ (range.startAngleRadians, c.start);
        EXPECT_EQ (range.endAngleRadians, c.end);
        EXPECT_TRUE (range.stopAtEnd);
    }

    // Without art the range is not touched.
    KnobArt art (true, sharedAngles);
    qw::Knob knob (p.state, "tear", "Tear");
    knob.setArt (&art.kit, "noSuchKnob");
    EXPECT_EQ (knob.slider.getRotaryParameters().startAngleRadians, defaultStart);
}

TEST (KnobValueWindow, ArmedByArtAndWishShownOnHover)
{
    OneParameterProcessor p;
    KnobArt art (true);

    // The face editor's order: art, then no value window.
    {
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setArt (&art.kit, "tearKnob");
        knob.setShowValue (false);
        knob.mouseEnter (pointerOn (knob));
        EXPECT_FALSE (knob.valueWindow.isVisible());

        // Re-armed, not shown until the next hover.
        knob.setShowValue (true);
        EXPECT_FALSE (knob.valueWindow.isVisible());
        knob.mouseEnter (pointerOn (knob.slider));
        EXPECT_TRUE (knob.valueWindow.isVisible());

        knob.setShowValue (false);
        EXPECT_FALSE (knob.valueWindow.isVisible());
    }

    // The wish before the art: off without art, kept, armed by the art.
    {
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setShowValue (true);
        knob.mouseEnter (pointerOn (knob));
        EXPECT_FALSE (knob.valueWindow.isVisible());

        knob.setArt (&art.kit, "tearKnob");
        EXPECT_FALSE (knob.valueWindow.isVisible());
        knob.mouseEnter (pointerOn (knob));
        EXPECT_TRUE (knob.valueWindow.isVisible());

        // Art taken away: off and hidden.
        knob.setArt (nullptr, "tearKnob");
        EXPECT_FALSE (knob.valueWindow.isVisible());
        knob.mouseEnter (pointerOn (knob));
        EXPECT_FALSE (knob.valueWindow.isVisible());
    }
}

TEST (KnobValueWindow, NoWindowWishedBeforeTheArtHoldsThroughLaterArt)
{
    // The owner turns the window off before giving the knob any art: the
    // first art must not arm it, nor a second call with art (new art, or
    // the same art again, as after a change of kit).
    OneParameterProcessor p;
    KnobArt art (true);
    art.art.addImage ("hangKnob", 1, makeStrip ({ juce::Colours::grey }, 20, 20));
    const auto kit = art.art.makeKit();

    qw::Knob knob (p.state, "tear", "Tear");
    knob.setBounds (0, 0, 102, 102);
    knob.setShowValue (false);

    for (const char* artName : { "tearKnob", "hangKnob", "hangKnob" })
    {
        SCOPED_TRACE (artName);
        knob.setArt (&kit, artName);
        ASSERT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);   // the art was found

        knob.mouseEnter (pointerOn (knob));
        knob.mouseEnter (pointerOn (knob.slider));
        EXPECT_FALSE (knob.valueWindow.isVisible());

        // Not armed, so value changes leave the window's text alone too.
        knob.slider.setValue (knob.slider.getValue() + 1.0, juce::sendNotificationSync);
        EXPECT_EQ (knob.valueWindow.getText(), juce::String());
    }
}

TEST (KnobValueWindow, TextFollowsTheParameterAndHoverEnds)
{
    OneParameterProcessor p;
    KnobArt art (true);
    auto* parameter = p.state.getParameter ("tear");

    qw::Knob knob (p.state, "tear", "Tear");
    knob.setBounds (0, 0, 102, 102);

    // Not enabled: value changes leave the window alone.
    knob.slider.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.valueWindow.getText(), "");

    knob.setArt (&art.kit, "tearKnob");
    EXPECT_EQ (knob.valueWindow.getText(), "");

    // Hover refreshes the text to the parameter's own text for the value.
    knob.mouseEnter (pointerOn (knob));
    EXPECT_TRUE (knob.valueWindow.isVisible());
    EXPECT_EQ (knob.valueWindow.getText(), "20.0");
    EXPECT_EQ (knob.valueWindow.getDescription(), "Tear: 20.0");

    // A drag moves the slider: the text follows.
    knob.slider.setValue (64.3, juce::sendNotificationSync);
    EXPECT_EQ (knob.valueWindow.getText(), "64.3");

    // The pointer leaves (nothing is under it here): hidden, still armed,
    // and a change from the host still reaches the text.
    knob.mouseExit (pointerOn (knob));
    EXPECT_FALSE (knob.valueWindow.isVisible());
    parameter->setValueNotifyingHost (0.5f);
    EXPECT_EQ (knob.slider.getValue(), 50.0);
    EXPECT_EQ (knob.valueWindow.getText(), "50.0");
    EXPECT_EQ (knob.valueWindow.getDescription(), "Tear: 50.0");

    // And the slider drives the parameter.
    knob.slider.setValue (10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.1f);
}

TEST (KnobAttachment, RangeFromTheParameterOrAFreeSlider)
{
    OneParameterProcessor p;

    qw::Knob attached (p.state, "tear", "Tear");
    EXPECT_EQ (attached.slider.getMinimum(), 0.0);
    EXPECT_EQ (attached.slider.getMaximum(), 100.0);
    EXPECT_EQ (attached.slider.getValue(), 35.0);
    EXPECT_EQ (attached.slider.getDoubleClickReturnValue(), 35.0);

    // An id the state does not hold: the framework's default slider, and no
    // assertion.
    qw::Knob free (p.state, "nothing", "Nothing");
    EXPECT_EQ (free.slider.getMinimum(), 0.0);
    EXPECT_EQ (free.slider.getMaximum(), 10.0);
    free.slider.setValue (3.0);
    EXPECT_EQ (free.slider.getValue(), 3.0);
}

// What an editor nobody can see does: while the knob does not follow its
// parameter, a value the host sets moves and repaints nothing; following
// again, the slider takes the parameter's value at once without sending it
// back, and follows the host as before.
TEST (KnobAttachment, NotFollowingItTakesTheHostsValueOnlyWhenItFollowsAgain)
{
    OneParameterProcessor p;
    auto* parameter = p.state.getParameter ("tear");
    qw::Knob knob (p.state, "tear", "Tear");
    knob.setBounds (0, 0, 100, 118);
    testsupport::RepaintCounter repaints (knob.slider);

    knob.setFollowsParameter (false);
    parameter->setValueNotifyingHost (0.5f);
    EXPECT_EQ (knob.slider.getValue(), 35.0);
    EXPECT_EQ (repaints.take(), 0);

    // 0.6 of 0..100 %.
    parameter->setValueNotifyingHost (0.6f);
    knob.setFollowsParameter (true);
    EXPECT_EQ (knob.slider.getValue(), 60.0);
    EXPECT_GE (repaints.take(), 1);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.6f);

    parameter->setValueNotifyingHost (0.25f);
    EXPECT_EQ (knob.slider.getValue(), 25.0);
}

namespace
{
    // The gestures a parameter tells its host of.
    struct GestureCount final : juce::AudioProcessorParameter::Listener
    {
        explicit GestureCount (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCount() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

        juce::AudioProcessorParameter& parameter;
        int begun = 0, ended = 0;
    };

    // The left button on the slider at (50, y), pressed at (50, 50).
    juce::MouseEvent leftButtonAt (juce::Slider& slider, float y)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, y },
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &slider, &slider, now, { 50.0f, 50.0f }, now, 1, y != 50.0f };
    }
}

// A drag under way when the knob is told to stop following (its window
// hidden): it keeps following to the drag's end, so that the host hears the
// whole gesture, and lets go then; told to follow again before the end, it
// just goes on. A drag that began on a knob that did not follow sends no
// gesture, and the knob follows from its end. The knob's rotary drag turns
// the whole range in 250 pixels (the framework's default), up or right:
// 50 pixels up from the default 35 % is 55 %, 25 more 65 %.
TEST (KnobAttachment, ADragKeepsFollowingToItsEndAndTheKnobLetsGoThen)
{
    enum class During { stopFollowing, stopAndFollowAgain, followAgainAfterStartingUnattached };

    const struct
    {
        const char* what;
        During during;
        int gestures;         // begun and ended
        float valueAfterDrag; // the parameter's, 0..1
        bool attachedAfter;
    } rows[] = {
        { "told to stop following mid-drag", During::stopFollowing, 1, 0.65f, false },
        { "told to stop and to follow again mid-drag", During::stopAndFollowAgain, 1, 0.65f, true },
        { "dragged while not following, told to follow mid-drag", During::followAgainAfterStartingUnattached, 0, 0.35f, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        OneParameterProcessor p;
        auto* parameter = p.state.getParameter ("tear");
        qw::Knob knob (p.state, "tear", "Tear");
        knob.setBounds (0, 0, 100, 118);
        GestureCount gestures (*parameter);

        if (row.during == During::followAgainAfterStartingUnattached)
            knob.setFollowsParameter (false);

        knob.slider.mouseDown (leftButtonAt (knob.slider, 50.0f));
        knob.slider.mouseDrag (leftButtonAt (knob.slider, 25.0f));

        if (row.during != During::followAgainAfterStartingUnattached)
            knob.setFollowsParameter (false);

        knob.slider.mouseDrag (leftButtonAt (knob.slider, 0.0f));

        if (row.during != During::stopFollowing)
            knob.setFollowsParameter (true);

        knob.slider.mouseDrag (leftButtonAt (knob.slider, -25.0f));
        EXPECT_TRUE (knob.isAttached() || row.during == During::followAgainAfterStartingUnattached)
            << "a knob dragged when told to stop following follows to the drag's end";
        knob.slider.mouseUp (leftButtonAt (knob.slider, -25.0f));

        EXPECT_EQ (gestures.begun, row.gestures);
        EXPECT_EQ (gestures.ended, row.gestures);
        EXPECT_FLOAT_EQ (parameter->getValue(), row.valueAfterDrag);
        EXPECT_EQ (knob.isAttached(), row.attachedAfter);
        EXPECT_FLOAT_EQ ((float) knob.slider.getValue(), 100.0f * row.valueAfterDrag) << "the knob shows the parameter";

        // Let go, a value the host sets leaves the knob as it is; following,
        // the knob takes it.
        parameter->setValueNotifyingHost (0.2f);
        EXPECT_FLOAT_EQ ((float) knob.slider.getValue(), row.attachedAfter ? 20.0f : 100.0f * row.valueAfterDrag);
    }
}

// A knob that goes mid-drag (its editor closed) ends the gesture its drag
// began at the host, and only that one.
TEST (KnobAttachment, AKnobGoingMidDragEndsItsGesture)
{
    for (const bool following : { true, false })
    {
        SCOPED_TRACE (following ? "following" : "told to stop following mid-drag");
        OneParameterProcessor p;
        GestureCount gestures (*p.state.getParameter ("tear"));

        {
            qw::Knob knob (p.state, "tear", "Tear");
            knob.setBounds (0, 0, 100, 118);
            knob.slider.mouseDown (leftButtonAt (knob.slider, 50.0f));
            knob.slider.mouseDrag (leftButtonAt (knob.slider, 25.0f));
            knob.setFollowsParameter (following);
            EXPECT_EQ (gestures.begun, 1);
            EXPECT_EQ (gestures.ended, 0);
        }

        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
    }

    // Not dragged, it ends nothing.
    OneParameterProcessor p;
    GestureCount gestures (*p.state.getParameter ("tear"));
    std::make_unique<qw::Knob> (p.state, "tear", "Tear").reset();
    EXPECT_EQ (gestures.ended, 0);
}

TEST (KnobAccessibility, SliderAndValueWindowCarryTheName)
{
    OneParameterProcessor p;
    KnobArt art (true);
    qw::Knob knob (p.state, "tear", "Tear");
    knob.setArt (&art.kit, "tearKnob");

    EXPECT_EQ (knob.slider.getTitle(), "Tear");
    EXPECT_EQ (knob.slider.getDescription(), "Tear");
    EXPECT_EQ (knob.valueWindow.getTitle(), "Tear");

    knob.mouseEnter (pointerOn (knob));
    const auto windowHandler = knob.valueWindow.createAccessibilityHandler();
    EXPECT_EQ (windowHandler->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (windowHandler->getTitle(), "Tear");
    EXPECT_EQ (windowHandler->getDescription(), "Tear: 35.0");
}
