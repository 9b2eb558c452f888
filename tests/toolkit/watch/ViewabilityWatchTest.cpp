// The window watch against windows that a window manager and a dying X server
// take away under it. Each case runs on an X server of the test's own (Xvfb),
// with Xlib's handlers replaced as a host replaces them: nothing the watch
// does may reach them, since in a host they end the process.
#include <ViewabilityWatch.h>

#include <OwnXServer.h>
#include <X11ErrorCount.h>
#include <X11Parent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using x11test::X11Parent;

namespace
{
    struct WindowWatch : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (server.isRunning()) << "Xvfb did not start";
        }

        // A mapped window on the test's server, inside another or at the root.
        std::unique_ptr<X11Parent> window (unsigned long inside = 0)
        {
            return std::make_unique<X11Parent> (100, 100, inside, server.displayName().c_str());
        }

        const x11test::XErrorCount xErrors;
        x11test::OwnXServer server;
    };
}

TEST_F (WindowWatch, AWindowAboveDestroyedBetweenTwoQuestionsIsForgottenAndTheAnswerFollowsTheRest)
{
    // A frame holding the host's window holding the editor's.
    auto frame = window();
    auto host = window (frame->window());
    auto editor = window (host->window());
    ASSERT_TRUE (frame->isOpen() && host->isOpen() && editor->isOpen());

    qw::ViewabilityWatch watch (server.displayName());
    EXPECT_TRUE (watch.isWindowViewable (editor->window()));

    // Between two questions the window manager moves the host's window into
    // a new frame, not yet shown, and destroys the old one.
    auto newFrame = window();
    newFrame->unmap();
    host->reparent (newFrame->window());
    frame.reset();
    EXPECT_FALSE (watch.isWindowViewable (editor->window())) << "the new frame is not mapped";

    newFrame->map();
    EXPECT_TRUE (watch.isWindowViewable (editor->window()));

    // Once more, out to the root window, the frame gone again: the watch
    // still hears the host's window.
    host->reparent (0);
    newFrame.reset();
    EXPECT_TRUE (watch.isWindowViewable (editor->window()));
    host->unmap();
    EXPECT_FALSE (watch.isWindowViewable (editor->window()));
    host->map();
    EXPECT_TRUE (watch.isWindowViewable (editor->window()));

    // The editor's own window destroyed inside a hidden host: there is
    // nothing left to ask about, and the answer is yes.
    const auto gone = editor->window();
    host->unmap();
    EXPECT_FALSE (watch.isWindowViewable (gone));
    editor.reset();
    EXPECT_TRUE (watch.isWindowViewable (gone));
    EXPECT_TRUE (watch.isWindowViewable (gone));

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, AServerThatGoesAwayLeavesTheAnswerYesAndTheProcessRunning)
{
    auto editor = window();
    ASSERT_TRUE (editor->isOpen());
    const auto id = editor->window();

    qw::ViewabilityWatch watch (server.displayName());
    EXPECT_TRUE (watch.isWindowViewable (id));
    editor->unmap();
    EXPECT_FALSE (watch.isWindowViewable (id));

    // The server dies with the watch's connection open (the window stays
    // with it; the test's own connection is closed first).
    editor->disconnectLeavingTheWindow();
    server.kill();

    // The watch answers yes, at once and from then on, and asks nothing
    // more: no I/O error handler (it would abort), no X error, no wait.
    for (int question = 0; question < 3; ++question)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE (watch.isWindowViewable (id)) << question;
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1)) << question;
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
