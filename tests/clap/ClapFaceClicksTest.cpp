// Clicks on the face editor embedded in a host's window that keeps the X
// input focus on a focus window of its own, with real pointer and key input:
// the host's keys stay the host's unless a part of the editor that is used
// with the keys is clicked, and come back when it closes. The wrapper is
// linked straight into the test, so that the editor's components can be
// asked too. Needs an X server: runs under ClapEditorUnderXvfb.
#include "ClapTestHost.h"

#include "ClapPlugin.h"

#include <EditorBase.h>
#include <FaceClicks.h>
#include <HostFocus.h>
#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11FocusHost.h>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <vector>

using namespace claptest;

namespace
{
    bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    unsigned long windowOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    // Brak.clap's editor in a host's window, opened as a CLAP host opens it,
    // with another client's window beside the host's; closed again, and the
    // X errors counted, when it goes.
    class EmbeddedFace
    {
    public:
        explicit EmbeddedFace (x11test::FocusHost::Protocols protocols,
                               x11test::FocusHost::Layout layout = x11test::FocusHost::Layout::plain)
            : hostWindow (520, 520, 0, 0, protocols, layout,
                          layout == x11test::FocusHost::Layout::onConnection ? connectedFrameworkDisplay() : nullptr)
        {
        }

        // The framework's connection, made now if it was not yet: the one
        // the plug-in's window will be made on, in this process.
        static void* connectedFrameworkDisplay()
        {
            juce::Desktop::getInstance().getDisplays();
            return x11test::frameworkDisplay();
        }

        ~EmbeddedFace()
        {
            if (guiCreated)
                gui->destroy (plugin);

            if (plugin != nullptr)
            {
                pump (100);
                plugin->deactivate (plugin);
                plugin->destroy (plugin);
            }

            // The framework's connection is this process's here: a round trip
            // on it covers every request of the teardown.
            if (auto* display = x11test::frameworkDisplay())
                xErrors.roundTrip (display);

            EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
            if (xErrors.frameworkAtomErrors() > 0)
                std::cout << xErrors.describe();
        }

        // Call under ASSERT_NO_FATAL_FAILURE.
        void open()
        {
            ASSERT_TRUE (hostWindow.isOpen() && another.isOpen()) << "an X server with the XTEST extension";

            plugin = brak::clap::createPlugin (&host.host);
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->init (plugin));

            // Active, as in a session with the transport stopped: nothing
            // processes, so only mark_dirty tells the host of an edit.
            ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));

            gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, "clap.gui"));
            ASSERT_NE (gui, nullptr);
            ASSERT_TRUE (gui->create (plugin, "x11", false));
            guiCreated = true;
            ASSERT_TRUE (gui->set_scale (plugin, 1.0));
            clap_window_t window {};
            window.api = "x11";
            window.x11 = hostWindow.area();
            ASSERT_TRUE (gui->set_parent (plugin, &window));
            ASSERT_TRUE (gui->show (plugin));
            pump (300);

            editor = dynamic_cast<qw::EditorBase*> (brak::clap::ClapPlugin::from (plugin).getProcessor().getActiveEditor());
            ASSERT_NE (editor, nullptr);
            pluginWindow = windowOf (*editor);
            ASSERT_NE (pluginWindow, 0ul);
            ASSERT_TRUE (hostWindow.waitViewable (pluginWindow));
            ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 520, 520)) << "the table's points are the view's";
        }

        // The plug-in's share of the main loop, and the host answering what
        // it is asked.
        void pump (int milliseconds)
        {
            host.pump (plugin, milliseconds);
            hostWindow.answerWindowManager();
        }

        void perform (const faceclicks::Click& click, const std::function<void()>& whilePressed = {})
        {
            faceclicks::perform (hostWindow, another, click, [this] (int ms) { host.pump (plugin, ms); }, whilePressed);
        }

        const x11test::XErrorCount xErrors;
        const juce::ScopedJuceInitialiser_GUI juce;
        x11test::FocusHost hostWindow;
        x11test::FocusHost another { 100, 100, 600, 0 };   // beside the host's, on the 1280-wide screen
        TestHost host;
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_gui_t* gui = nullptr;
        bool guiCreated = false;
        qw::EditorBase* editor = nullptr;
        unsigned long pluginWindow = 0;
    };

    void clickThroughTheTable (x11test::FocusHost::Protocols protocols)
    {
        EmbeddedFace face (protocols);
        ASSERT_NO_FATAL_FAILURE (face.open());
        auto* editor = face.editor;

        for (const auto& click : faceclicks::clicks)
        {
            SCOPED_TRACE (click.what);
            face.host.markDirtyCount = 0;
            bool badgeFocusedWhilePressed = false;

            face.perform (click, [&]
            {
                badgeFocusedWhilePressed = editor->logoBadge.hasKeyboardFocus (false);
            });

            faceclicks::expectKeys (face.hostWindow, face.another, click, face.pluginWindow);
            const auto* focused = juce::Component::getCurrentlyFocusedComponent();

            switch (click.keys)
            {
                case faceclicks::Keys::stayWithHost:
                    EXPECT_EQ (focused, nullptr) << "a part that wants no keys gave the keyboard focus to "
                                                 << (focused != nullptr ? focused->getTitle() : juce::String());
                    break;

                case faceclicks::Keys::goToThePlugIn:
                    // The badge takes the keys as a button does, and the
                    // panel it opens takes them from it.
                    EXPECT_TRUE (badgeFocusedWhilePressed);
                    ASSERT_NE (editor->aboutPanel, nullptr);
                    EXPECT_TRUE (editor->aboutPanel->isVisible());
                    EXPECT_TRUE (editor->aboutPanel->hasKeyboardFocus (true));
                    break;

                case faceclicks::Keys::comeBackToHost:
                case faceclicks::Keys::stayWithAnother:
                    ASSERT_NE (editor->aboutPanel, nullptr);
                    EXPECT_FALSE (editor->aboutPanel->isVisible());
                    break;
            }

            // A drag on Tear is one edit: the host hears of it at once, and
            // once (the moves after the first are the same gesture).
            if (click.press.y != click.release.y)
            {
                EXPECT_EQ (face.host.markDirtyCount, 1) << "the host's state is marked dirty once a drag";
            }
        }

        EXPECT_EQ (face.host.markDirtyOffMainThread, 0);
    }
}

TEST (ClapEditor, ClicksOnTheFaceLeaveTheHostsKeysAlone)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    clickThroughTheTable (x11test::FocusHost::Protocols::takeFocus);
}

// A host whose top-level takes the focus only as a window manager sets it:
// Close gives the focus to the host's focus window itself, the one window of
// the top-level that does not hold the editor.
TEST (ClapEditor, ClicksOnTheFaceLeaveTheKeysAloneOfAHostThatIsNotAskedToTakeTheFocus)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    clickThroughTheTable (x11test::FocusHost::Protocols::none);
}

// Close pressed without a click that takes the keys (as an accessibility
// press does) after the user went to another application: its window keeps
// the focus, for each kind of host.
TEST (ClapEditor, ACloseWithoutAClickLeavesTheFocusWhereItIs)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    for (const auto protocols : { x11test::FocusHost::Protocols::takeFocus, x11test::FocusHost::Protocols::none })
    {
        SCOPED_TRACE (protocols == x11test::FocusHost::Protocols::takeFocus ? "a host that takes the focus when asked"
                                                                             : "a host that is not asked");
        EmbeddedFace face (protocols);
        ASSERT_NO_FATAL_FAILURE (face.open());

        const faceclicks::Click openPanel { "the badge", faceclicks::badge, faceclicks::badge,
                                            faceclicks::Keys::goToThePlugIn, faceclicks::Before::hostFocused };
        face.perform (openPanel);
        ASSERT_NE (face.editor->aboutPanel, nullptr);
        ASSERT_TRUE (face.editor->aboutPanel->isVisible());
        ASSERT_TRUE (face.hostWindow.focusIsIn (face.pluginWindow));

        face.another.takeFocus();
        face.pump (50);

        auto* handler = face.editor->aboutPanel->closeButton.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
        face.pump (300);

        EXPECT_FALSE (face.editor->aboutPanel->isVisible());
        EXPECT_EQ (face.another.focused(), face.another.focusWindow()) << "the other client's window lost the focus";
    }
}

// Close pressed without a click (an accessibility press) while the panel
// still has the keys: they go back to the host, with the server's time of the
// hand-back, for there is no click's: a host asked to take the focus gets a
// real time (not CurrentTime, 0), later than the badge's release before it.
TEST (ClapEditor, ACloseWithoutAClickWhileThePanelHasTheKeysGivesThemBack)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    for (const auto protocols : { x11test::FocusHost::Protocols::takeFocus, x11test::FocusHost::Protocols::none })
    {
        SCOPED_TRACE (protocols == x11test::FocusHost::Protocols::takeFocus ? "a host that takes the focus when asked"
                                                                             : "a host that is not asked");
        EmbeddedFace face (protocols);
        ASSERT_NO_FATAL_FAILURE (face.open());
        face.perform (faceclicks::openThePanel);
        ASSERT_TRUE (face.hostWindow.focusIsIn (face.pluginWindow));
        const auto badgeReleased = face.hostWindow.releaseNotAfter();

        auto* handler = face.editor->aboutPanel->closeButton.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
        face.pump (300);

        EXPECT_FALSE (face.editor->aboutPanel->isVisible());
        EXPECT_EQ (face.hostWindow.focused(), face.hostWindow.focusWindow()) << "the keys did not come back to the host";

        if (protocols == x11test::FocusHost::Protocols::takeFocus)
        {
            EXPECT_GT (face.hostWindow.lastTakeFocusTime(), badgeReleased) << "WM_TAKE_FOCUS without a time of the server's";
        }
    }
}

// Close on hosts whose window tree tells which way the keys went back; and,
// in process only, a host whose windows are made on the plug-in's own X
// connection, so that the plug-in's window is of the top-level's own client
// too, its focus window inside the area after the plug-in's: a walk that did
// not pass the plug-in's window would meet it first and leave the keys
// there.
TEST (ClapEditor, CloseGivesTheKeysToTheHostsOwnFocusWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    std::vector<faceclicks::HostKind> hosts (std::begin (faceclicks::handBackHosts), std::end (faceclicks::handBackHosts));
    hosts.push_back ({ "a host not asked to take the focus, its windows on the plug-in's own connection",
                       x11test::FocusHost::Protocols::none, x11test::FocusHost::Layout::onConnection });

    for (const auto& kind : hosts)
    {
        SCOPED_TRACE (kind.what);
        EmbeddedFace face (kind.protocols, kind.layout);
        ASSERT_NO_FATAL_FAILURE (face.open());

        if (kind.layout == x11test::FocusHost::Layout::onConnection)
            face.hostWindow.placeFocusWindowInArea();

        for (const auto& click : { faceclicks::openThePanel, faceclicks::closeThePanel })
        {
            SCOPED_TRACE (click.what);
            face.perform (click);
            faceclicks::expectKeys (face.hostWindow, face.another, click, face.pluginWindow);
        }
    }
}

// The user clicks Close, and into another application between the plug-in's
// look at the focus (still in its window) and its request (a hook of the
// hand-back's, for tests, makes the other client's click come there). The
// request carries the release's time, older than the other client's focus
// change, and the server ignores it (and the host's answer to WM_TAKE_FOCUS
// at that time): the other application keeps the keys, for each kind of
// host. A request at CurrentTime or at the server's time of the hand-back
// (taken after the other click) would take them from it.
TEST (ClapEditor, AClickIntoAnotherApplicationDuringTheHandBackKeepsTheKeys)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    for (const auto protocols : { x11test::FocusHost::Protocols::takeFocus, x11test::FocusHost::Protocols::none })
    {
        SCOPED_TRACE (protocols == x11test::FocusHost::Protocols::takeFocus ? "a host that takes the focus when asked"
                                                                             : "a host that is not asked");
        EmbeddedFace face (protocols);
        ASSERT_NO_FATAL_FAILURE (face.open());
        face.perform (faceclicks::openThePanel);
        ASSERT_TRUE (face.hostWindow.focusIsIn (face.pluginWindow));

        int looks = 0;
        qw::HostFocus::afterTheLook = [&]
        {
            ++looks;
            face.another.takeFocus();
        };

        const faceclicks::Click closeAndClickElsewhere { "Close", faceclicks::close, faceclicks::close,
                                                         faceclicks::Keys::stayWithAnother, faceclicks::Before::asLeft };
        face.perform (closeAndClickElsewhere);
        qw::HostFocus::afterTheLook = nullptr;

        EXPECT_EQ (looks, 1) << "the hand-back did not look at the focus once";
        faceclicks::expectKeys (face.hostWindow, face.another, closeAndClickElsewhere, face.pluginWindow);
    }
}

namespace juce
{
    // JUCE's own step of the Linux message loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// The standalone program's window is a top-level window of its own: there a
// click still takes the X input focus from whichever window had it, as it
// always did.
TEST (ClapEditor, AClickOnTheFaceInATopLevelWindowStillFocusesIt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    const x11test::XErrorCount xErrors;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto pump = [] (int milliseconds)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

            while (juce::Time::getMillisecondCounter() < end)
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (2);
        };

        // Another client's window holds the focus first.
        x11test::FocusHost other (100, 100);
        ASSERT_TRUE (other.isOpen()) << "an X server with the XTEST extension";

        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // Beside the other window, on the 1280-wide screen.
        editor->setTopLeftPosition (600, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (300);

        const auto window = windowOf (*editor);
        ASSERT_NE (window, 0ul);
        ASSERT_TRUE (other.waitViewable (window));
        other.takeFocus();
        pump (50);
        ASSERT_EQ (other.focused(), other.focusWindow());

        // (200, 150) on the face, away from every control; the points are
        // the other window's, which is at the screen's top left.
        const faceclicks::Click onTheFace { "a click on the face", { 800, 150 }, { 800, 150 },
                                            faceclicks::Keys::goToThePlugIn, faceclicks::Before::asLeft };
        faceclicks::perform (other, other, onTheFace, pump);
        EXPECT_TRUE (other.focusIsIn (window)) << "the top-level window did not take the X focus";

        // As a wrapper closes its editor: the processor forgets it first.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        pump (100);

        auto* display = x11test::frameworkDisplay();
        ASSERT_NE (display, nullptr);
        xErrors.roundTrip (display);
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    if (xErrors.frameworkAtomErrors() > 0)
        std::cout << xErrors.describe();
}
