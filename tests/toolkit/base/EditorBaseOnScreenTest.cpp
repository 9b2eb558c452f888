// The keyboard focus of the logo badge and the about panel, on a real window.
// Focus needs a window on an X server: these cases run in their own Xvfb
// entry only.
#include "EditorBaseTestSupport.h"

#include <Palette.h>
#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace juce
{
    // JUCE's own step of the Linux message loop (the CLAP wrapper pumps it
    // the same way).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace editorbasetest;

namespace
{
    // Runs the message loop until the condition holds or a second has passed.
    template <typename Condition>
    bool pumpUntil (Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 1000;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);

        return condition();
    }

    // JUCE only looks up the window-manager atoms it names on its windows,
    // once, when it first connects; a bare X server with no window manager
    // has never made them, and naming a missing atom is an X error. Make
    // them before main() sets JUCE up, as a window manager would have.
    // Kept open for the whole run (an X server that loses its last client
    // resets, and its atoms go with it) and closed when the process ends.
    struct KeptConnection
    {
        Display* display = nullptr;
        ~KeptConnection() { if (display != nullptr) XCloseDisplay (display); }
    } atomsConnection;

    bool makeWindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return false;

        if (auto* display = XOpenDisplay (nullptr))
        {
            atomsConnection.display = display;

            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);

            return true;
        }

        return false;
    }

    const bool windowManagerAtomsMade = makeWindowManagerAtoms();

    struct OnScreen : ::testing::Test
    {
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr)
                GTEST_SKIP() << "needs an X server";

            ASSERT_TRUE (windowManagerAtomsMade);
            editor = makeEditor (processor, Art::logoOnly);
            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing(); }));
        }

        void TearDown() override
        {
            // Counted after a round trip on the framework's connection, which
            // brings back the errors of every request sent before it, those
            // of closing the editor's window among them.
            auto* display = x11test::frameworkDisplay();
            const auto teardownBegan = x11test::XErrorCount::lastRequestSent (display);
            editor.reset();
            const auto teardownEnded = x11test::XErrorCount::lastRequestSent (display);
            EXPECT_GT (teardownEnded, teardownBegan) << "closing the editor sent requests";
            xErrors.roundTrip (display);
            EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
        }

        // Xlib's handlers replaced as a host replaces them.
        const x11test::XErrorCount xErrors;
        PlainProcessor processor;
        std::unique_ptr<TestEditor> editor;
    };
}

TEST_F (OnScreen, FocusedBadgeShowsARingInsideItsLogo)
{
    auto& badge = editor->logoBadge;
    badge.setSize (44, 44);

    badge.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return badge.hasKeyboardFocus (false); }));

    // The ring's 1.5 px line is centred 1 px inside the logo's rectangle:
    // across the middle row it covers x 0.25 .. 1.75 at rest (three
    // quarters of pixel 0), and 2.01 .. 3.51 pressed (all of pixel 2; the
    // logo starts at 1.76).
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs ((int) a.getBlue() - (int) b.getBlue()) < 24 && std::abs ((int) a.getRed() - (int) b.getRed()) < 24;
    };

    const auto atRest = paintBadge (badge, false, false);
    EXPECT_TRUE (near (atRest.getPixelAt (0, 22), qw::Palette::accent.interpolatedWith (logoColour, 0.25f)));
    EXPECT_TRUE (near (atRest.getPixelAt (4, 22), logoColour));

    const auto pressed = paintBadge (badge, false, true);
    EXPECT_EQ (pressed.getPixelAt (0, 22).getAlpha(), 0);
    EXPECT_TRUE (near (pressed.getPixelAt (2, 22), qw::Palette::accent));
    EXPECT_TRUE (near (pressed.getPixelAt (5, 22), logoColour));

    // Without the focus, no ring.
    badge.giveAwayKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return ! badge.hasKeyboardFocus (false); }));
    EXPECT_TRUE (near (paintBadge (badge, false, false).getPixelAt (0, 22), logoColour));
}

TEST_F (OnScreen, AboutPanelTakesTheKeyboardFocus)
{
    editor->logoBadge.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([this] { return editor->logoBadge.hasKeyboardFocus (false); }));

    editor->logoBadge.onClick();

    ASSERT_NE (editor->aboutPanel, nullptr);
    EXPECT_TRUE (pumpUntil ([this] { return editor->aboutPanel->hasKeyboardFocus (true); }));
    EXPECT_FALSE (editor->logoBadge.hasKeyboardFocus (false));
}
