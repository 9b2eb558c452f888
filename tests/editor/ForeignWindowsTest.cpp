// The editor in a host's window, asking the X server about windows that are
// not its own: the focused window, the host's windows and a window manager's
// frames, found by walking up the window tree. Their owners destroy them when
// they please, and a request naming one that is gone is answered with an
// error. None may reach Xlib's error handler: in a plug-in it is the host's,
// and GTK's aborts on it as Xlib's own exits. A window gone on the way answers
// as if it had not been found. These cases need an X server; they run in
// their own Xvfb entry.
#include "EditorTestSupport.h"
#include "FrameworkWindows.h"

#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11FocusChurn.h>
#include <X11Parent.h>
#include <X11WindowChain.h>

#include <cstdlib>
#include <iostream>

using namespace editortest;

namespace
{
    unsigned long windowOf (juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
    }

    // Brak's editor shown in a host's window, its animation stopped.
    struct EditorInHostWindow
    {
        EditorInHostWindow()
        {
            editor.animator.stopTimer();
            editor.addToDesktop (0, (void*) (juce::pointer_sized_int) host.window());
            editor.setVisible (true);
            pumpMessages (200);
        }

        ~EditorInHostWindow() { editor.removeFromDesktop(); }

        bool isShown() { return host.isOpen() && windowOf (editor) != 0; }

        x11test::X11Parent host { 520, 520 };
        BrakProcessor processor;
        BrakEditor editor { processor };
    };

    // Every case counts the X errors that reach the process's handler, as a
    // host's would, from before its first window.
    struct ForeignWindows : ::testing::Test
    {
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr)
                GTEST_SKIP() << "needs an X server (the ForeignWindowsUnderXvfb entry runs this under xvfb-run)";
        }

        const x11test::XErrorCount xErrors;
    };

    constexpr long xembedFocusIn = 4;
    constexpr long xembedFocusOut = 5;

    // Major opcodes of the requests a walk up the tree and a restack send.
    constexpr int xConfigureWindow = 12;
    constexpr int xQueryTree = 15;
}

TEST_F (ForeignWindows, TheHostMovingTheFocusWhileFramesVanishCausesNoXError)
{
    EditorInHostWindow shown;
    ASSERT_TRUE (shown.isShown());
    const auto editorWindow = windowOf (shown.editor);

    // Each XEmbed focus message makes the framework ask the server which
    // window has the focus and walk up from it, while another client gives
    // the focus to windows it destroys at once.
    constexpr int messages = 3000;
    {
        const x11test::FocusChurn churn;
        ASSERT_TRUE (churn.isRunning());

        for (int i = 0; i < messages; ++i)
        {
            shown.host.sendXEmbedMessage (editorWindow, i % 2 == 0 ? xembedFocusIn : xembedFocusOut);
            pumpMessages (1);
        }

        pumpMessages (100);
        xErrors.roundTrip (x11test::frameworkDisplay());

        // The race took place: frames came and went all along (a round is a
        // few round trips, well under a millisecond each on a local server).
        EXPECT_GT (churn.rounds(), messages / 10);
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (ForeignWindows, AWalkUpFromAGoneWindowFindsNoAncestorAndCausesNoXError)
{
    EditorInHostWindow shown;
    ASSERT_TRUE (shown.isShown());
    const auto editorWindow = windowOf (shown.editor);

    // Another client's window inside a frame inside another window, in the
    // editor's window or beside it on the root window; whether the editor's
    // window is an ancestor of the innermost, with the chain alive and after
    // the client destroyed its outermost window (and so the whole chain) and
    // the server has done it.
    struct Case
    {
        const char* name;
        bool insideTheEditor, destroyed, expectedAncestor;
    };

    const Case cases[] = {
        // Alive inside the editor: the walk reaches the editor's window.
        { "inside the editor, alive",     true,  false, true },
        // Gone: the first request of the walk names a window that no longer
        // exists, so nothing is an ancestor of it.
        { "inside the editor, destroyed", true,  true,  false },
        // Beside the editor: the walk ends at the root window.
        { "beside the editor, alive",     false, false, false },
        { "beside the editor, destroyed", false, true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        x11test::WindowChain chain (3, c.insideTheEditor ? editorWindow : 0);
        ASSERT_TRUE (chain.isOpen());
        const auto innermost = chain.innermost();

        if (c.destroyed)
            chain.destroy();

        EXPECT_EQ (FrameworkWindows::isParentWindowOf (editorWindow, innermost), c.expectedAncestor);
    }

    xErrors.roundTrip (x11test::frameworkDisplay());
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (ForeignWindows, RestackingAWindowWhoseHostWindowsAreGoneCausesNoTreeOrRestackError)
{
    // Two windows of the framework's, each in a host's window inside a frame.
    // A window goes behind another by restacking their top-level windows,
    // found by walking up from each. The host destroys the first one's frame,
    // and the framework's window with it; then the framework is asked to put
    // that window behind the other.
    x11test::WindowChain frameA (2), frameB (2);
    ASSERT_TRUE (frameA.isOpen() && frameB.isOpen());

    juce::Component a, b;
    a.setSize (100, 100);
    b.setSize (100, 100);
    a.addToDesktop (0, (void*) (juce::pointer_sized_int) frameA.innermost());
    b.addToDesktop (0, (void*) (juce::pointer_sized_int) frameB.innermost());
    a.setVisible (true);
    b.setVisible (true);
    pumpMessages (100);
    ASSERT_TRUE (a.getPeer() != nullptr && b.getPeer() != nullptr);

    frameA.destroy();
    a.getPeer()->toBehind (b.getPeer());
    xErrors.roundTrip (x11test::frameworkDisplay());

    // Without a top-level window for the first, nothing is restacked, and
    // the walk that found none sent nothing that failed through Xlib. (The
    // framework's own requests on its own window, which the host destroyed
    // with its frame, are not this test's matter: they are left uncounted.)
    EXPECT_EQ (xErrors.errorsOfRequest (xQueryTree), 0) << xErrors.describe();
    EXPECT_EQ (xErrors.errorsOfRequest (xConfigureWindow), 0) << xErrors.describe();

    a.removeFromDesktop();
    b.removeFromDesktop();
    xErrors.roundTrip (x11test::frameworkDisplay());
}
