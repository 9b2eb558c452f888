// The editor in a host's window, asking the X server about windows that are
// not its own: the focused window, the host's windows and a window manager's
// frames, found by walking up the window tree. Their owners destroy them when
// they please, and a request naming one that is gone is answered with an
// error. None may reach Xlib's error handler: in a plug-in it is the host's,
// and Xlib's default handler ends the process, as GTK 2's does. A window gone
// on the way answers as if it had not been found. These cases need an X
// server; they run in their own Xvfb entry.
#include "EditorTestSupport.h"
#include "FrameworkWindows.h"

#include <FrameworkDisplay.h>
#include <X11DragSource.h>
#include <X11ErrorCount.h>
#include <X11FocusChurn.h>
#include <X11Parent.h>
#include <X11PropertyWindow.h>
#include <X11WindowChain.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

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

TEST_F (ForeignWindows, APropertyReadsAsXlibReadsItAndAWindowGoneReadsAsNoPropertyWithoutAnXError)
{
    // The framework reads other clients' properties (a drag source's type
    // list, the window manager's frame extents and states, the settings
    // manager's settings) and hands the data on as Xlib lays it out: format
    // 16 as shorts, format 32 as longs, sign-extended, a zero byte after it.
    // Each row sets a property on another client's window and reads it both
    // ways, Xlib's own read first.
    struct Case
    {
        const char* name;
        const char* type;           // of the property set; nullptr for none
        int format;
        std::vector<long> items;
        const char* requestedType;  // nullptr for any type
        long offset, length;        // in 32-bit units
        bool destroyed;             // the window is gone before the reads
    };

    const Case cases[] = {
        { "format 8",                           "STRING",   8,  { 'f', 'a', 'c', 'e' },         nullptr,    0, 100, false },
        { "format 16",                          "INTEGER",  16, { 1, -2, 0x7fff, 300, 5 },      nullptr,    0, 100, false },
        // A negative item is sign-extended into its long, as Xlib does.
        { "format 32 with a negative item",     "CARDINAL", 32, { 7, -5, 0x7fffffff, -0x7fffffff - 1 }, "CARDINAL", 0, 100, false },
        // Items 1 and 2 of 4: the last one is 4 bytes after.
        { "part of a format 32 property",       "CARDINAL", 32, { 10, 20, 30, 40 },             nullptr,    1, 2,   false },
        // Another type than asked: its type and format, no items, and a
        // block of the zero byte alone.
        { "a type other than asked",            "CARDINAL", 32, { 10, 20, 30, 40 },             "STRING",   0, 100, false },
        { "no such property",                   nullptr,    0,  {},                             nullptr,    0, 100, false },
        { "a window gone",                      "CARDINAL", 32, { 1, 2 },                       nullptr,    0, 100, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        x11test::PropertyWindow other;
        ASSERT_TRUE (other.isOpen());
        const auto property = other.atom ("BRAK_TEST_PROPERTY");
        const auto requested = c.requestedType != nullptr ? other.atom (c.requestedType) : 0;

        if (c.type != nullptr)
            other.set ("BRAK_TEST_PROPERTY", c.type, c.format, c.items);

        if (c.destroyed)
            other.destroy();

        // Xlib's read of a window that is gone is an error of the test's own
        // making, on its own connection: counted before the framework's.
        const auto xlib = other.read (property, c.offset, c.length, requested);
        const auto errorsBefore = xErrors.errors();

        const auto framework = FrameworkWindows::readProperty (other.window(), property, c.offset, c.length, requested);
        xErrors.roundTrip (x11test::frameworkDisplay());

        EXPECT_EQ (framework.succeeded, xlib.succeeded);
        EXPECT_EQ (framework.type, xlib.type);
        EXPECT_EQ (framework.format, xlib.format);
        EXPECT_EQ (framework.items, xlib.items);
        EXPECT_EQ (framework.bytesAfter, xlib.bytesAfter);
        EXPECT_EQ (framework.hasData, xlib.hasData);
        EXPECT_EQ (framework.data, xlib.data);
        EXPECT_EQ (xErrors.errors(), errorsBefore) << xErrors.describe();
    }

    // The rows' own values, worked by hand: format 32 items as longs, the
    // negative one sign-extended; part of a property; a type mismatch.
    x11test::PropertyWindow other;
    ASSERT_TRUE (other.isOpen());
    const auto property = other.atom ("BRAK_TEST_PROPERTY");
    other.set ("BRAK_TEST_PROPERTY", "CARDINAL", 32, { 7, -5 });
    const auto longs = FrameworkWindows::readProperty (other.window(), property, 0, 100, 0);
    ASSERT_EQ (longs.items, 2u);
    ASSERT_EQ (longs.data.size(), 2 * sizeof (long) + 1);
    long second = 0;
    std::memcpy (&second, longs.data.data() + sizeof (long), sizeof (long));
    EXPECT_EQ (second, -5);
    EXPECT_EQ (longs.data.back(), 0);

    other.set ("BRAK_TEST_PROPERTY", "CARDINAL", 32, { 10, 20, 30, 40 });
    const auto part = FrameworkWindows::readProperty (other.window(), property, 1, 2, 0);
    EXPECT_EQ (part.items, 2u);
    EXPECT_EQ (part.bytesAfter, 4u);
    // (What a type mismatch gives as bytes after is the server's: the
    // protocol says the property's length in bytes, Xorg gives its items.
    // The table holds it against Xlib's.)
    const auto mismatch = FrameworkWindows::readProperty (other.window(), property, 0, 100, other.atom ("STRING"));
    EXPECT_EQ (mismatch.items, 0u);
    EXPECT_EQ (mismatch.format, 32);
    EXPECT_EQ (mismatch.data, std::vector<unsigned char> { 0 });
}

TEST_F (ForeignWindows, AnEditorWhoseHostWindowIsGoneIsMadeUnseenInOneHolderWindowWithoutAnXError)
{
    // The host made its window and destroyed it before the editor's window
    // was made in it (the host's connection is closed, its window with it).
    unsigned long goneHostWindow = 0;
    {
        const x11test::X11Parent host (520, 520);
        ASSERT_TRUE (host.isOpen());
        goneHostWindow = host.window();
    }

    // Two such editors: each is made, never shows, and both are in the same
    // window of the framework's own, on the root window.
    BrakProcessor processorA, processorB;
    BrakEditor editorA { processorA }, editorB { processorB };

    for (auto* editor : { &editorA, &editorB })
    {
        editor->animator.stopTimer();
        editor->addToDesktop (0, (void*) (juce::pointer_sized_int) goneHostWindow);
        editor->setVisible (true);
    }

    pumpMessages (200);
    const auto windowA = windowOf (editorA), windowB = windowOf (editorB);
    ASSERT_NE (windowA, 0u);
    ASSERT_NE (windowB, 0u);

    const auto holder = FrameworkWindows::parentOf (windowA);
    EXPECT_NE (holder, 0u);
    EXPECT_NE (holder, goneHostWindow);
    EXPECT_EQ (FrameworkWindows::parentOf (windowB), holder) << "one holder window per connection";
    EXPECT_EQ (FrameworkWindows::parentOf (holder), FrameworkWindows::root());
    EXPECT_FALSE (FrameworkWindows::isViewable (windowA));
    EXPECT_FALSE (FrameworkWindows::isViewable (windowB));

    editorA.removeFromDesktop();
    editorB.removeFromDesktop();
    xErrors.roundTrip (x11test::frameworkDisplay());
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (ForeignWindows, ADragWhoseSourceWindowIsGoneBeforeTheEditorAnswersCausesNoXError)
{
    // Another application drags a file over the editor and closes its window
    // before the framework has read the messages: the framework reads the
    // source's type list and answers each message with an XdndStatus to the
    // source's window, which is gone.
    EditorInHostWindow shown;
    ASSERT_TRUE (shown.isShown());
    const auto editorWindow = windowOf (shown.editor);

    for (int drag = 0; drag < 3; ++drag)
    {
        ASSERT_TRUE (x11test::dragFromAWindowThatGoes (editorWindow, 100 + drag, 100));
        pumpMessages (100);
    }

    xErrors.roundTrip (x11test::frameworkDisplay());
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
