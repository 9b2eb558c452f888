// The knob's hover read-out driven by pointer events through a real window,
// so the framework itself decides which component is under the pointer.
// Needs an X server: registered only under Xvfb.
#include "LookTestSupport.h"
#include "TestProcessor.h"

#include <Knob.h>

#include <X11/Xlib.h>

using namespace looktest;

namespace
{
    // Like any host, the test keeps X errors from ending the process: Xlib's
    // default handler exits, and under a bare Xvfb without a window manager
    // some window-manager atoms that JUCE's window asks for do not exist.
    int tolerateXErrors (Display*, XErrorEvent*) { return 0; }

    /** Counts the times a component was hidden. */
    struct HideCounter : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (! c.isVisible())
                ++hides;
        }

        int hides = 0;
    };

    struct OnScreen
    {
        OnScreen()
        {
            XSetErrorHandler (tolerateXErrors);
            art.addImage ("tearKnob", 1, makeStrip ({ juce::Colours::grey }, 20, 20));
            kit = art.makeKit();

            // No panel art: the label stays visible over the slider.
            knob.setArt (&kit, "tearKnob");
            knob.setBounds (0, 0, 100, 118);
            window.addAndMakeVisible (knob);
            window.setBounds (10, 10, 240, 240);
            window.addToDesktop (0);
            window.setVisible (true);
            knob.valueWindow.addComponentListener (&hidden);
        }

        ~OnScreen()
        {
            knob.valueWindow.removeComponentListener (&hidden);
            window.removeFromDesktop();
        }

        void pointer (float x, float y, juce::ModifierKeys mods = {})
        {
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis() + (time += 100));
        }

        OneParameterProcessor processor;
        TestArt art;
        qw::ArtKit kit;
        juce::Component window;
        qw::Knob knob { processor.state, "tear", "Tear" };
        juce::int64 time = 0;
        HideCounter hidden;
    };
}

TEST (KnobOnScreen, ReadOutStaysWhileThePointerIsOnAnyPartOfTheKnob)
{
    OnScreen s;
    ASSERT_TRUE (s.knob.label.isVisible());

    s.pointer (50, 60);                          // onto the slider
    EXPECT_TRUE (s.knob.valueWindow.isVisible());
    EXPECT_EQ (s.knob.valueWindow.getText(), "35.0");

    s.pointer (50, 90);                          // over the value window, which lets it through
    s.pointer (50, 8);                           // over the label: the knob's own area
    s.pointer (50, 60);                          // back onto the slider
    EXPECT_TRUE (s.knob.valueWindow.isVisible());
    // The slider's exit came while the pointer was still on the knob: the
    // read-out never went down in between.
    EXPECT_EQ (s.hidden.hides, 0);

    s.pointer (200, 200);                        // off the knob
    EXPECT_FALSE (s.knob.valueWindow.isVisible());
    EXPECT_EQ (s.hidden.hides, 1);

    s.pointer (50, 60);
    EXPECT_TRUE (s.knob.valueWindow.isVisible());
}

TEST (KnobOnScreen, DragStartedOnTheSliderKeepsTheReadOutUntilRelease)
{
    OnScreen s;
    const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    s.pointer (50, 60);
    s.pointer (50, 60, down);
    s.pointer (50, 30, down);                    // dragging up turns the knob and leaves it
    s.pointer (200, 20, down);
    EXPECT_TRUE (s.knob.valueWindow.isVisible());
    EXPECT_GT (s.knob.slider.getValue(), 35.0);
    EXPECT_EQ (s.knob.valueWindow.getText(), s.knob.slider.getTextFromValue (s.knob.slider.getValue()));

    s.pointer (200, 20);                         // released off the knob
    EXPECT_FALSE (s.knob.valueWindow.isVisible());
}

TEST (KnobOnScreen, ValueWindowHasItsHandlerOnScreen)
{
    OnScreen s;
    s.pointer (50, 60);

    // With a window the framework makes the handler, so value changes reach
    // assistive technology through it.
    auto* handler = s.knob.valueWindow.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (handler->getDescription(), "Tear: 35.0");

    s.knob.slider.setValue (70.0, juce::sendNotificationSync);
    EXPECT_EQ (handler->getDescription(), "Tear: 70.0");
}
