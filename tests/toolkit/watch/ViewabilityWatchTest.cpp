// The window watch against windows that a window manager and a dying X server
// take away under it. Each case runs on an X server of the test's own (Xvfb),
// with Xlib's handlers replaced as a host replaces them: nothing the watch
// does may reach them, since in a host they end the process.
#include <ViewabilityWatch.h>

#include <OwnXServer.h>
#include <ThreadWakeups.h>
#include <X11ErrorCount.h>
#include <X11Parent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using x11test::X11Parent;
using Request = qw::ViewabilityWatch::Request;

namespace
{
    struct WindowWatch : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (server.isRunning()) << "Xvfb did not start";
        }

        // A mapped window on the test's server, inside another or at the root.
        // On a busy machine the server now and then refuses a connection
        // while it is still closing earlier ones: tried a few times.
        std::unique_ptr<X11Parent> window (unsigned long inside = 0)
        {
            auto w = std::make_unique<X11Parent> (100, 100, inside, server.displayName().c_str());

            for (int attempt = 0; attempt < 5 && ! w->isOpen(); ++attempt)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
                w = std::make_unique<X11Parent> (100, 100, inside, server.displayName().c_str());
            }

            EXPECT_TRUE (w->isOpen()) << "no connection to the test's X server";
            return w;
        }

        // A watch on the test's server, on the test's clock (seconds), with
        // every request it sends counted and shown first to `beforeRequest`.
        std::unique_ptr<qw::ViewabilityWatch> watchOn (const std::string& displayName)
        {
            auto watch = std::make_unique<qw::ViewabilityWatch> (displayName);
            watch->setTestSeams ({ [this] { return seconds; },
                                   [this] (Request request, unsigned long w)
                                   {
                                       ++requests;
                                       return beforeRequest != nullptr ? beforeRequest (request, w) : 0;
                                   } });
            return watch;
        }

        std::unique_ptr<qw::ViewabilityWatch> watchOnServer() { return watchOn (server.displayName()); }

        double seconds = 100.0;
        int requests = 0;
        std::function<int (Request, unsigned long)> beforeRequest;

        const x11test::XErrorCount xErrors;
        x11test::OwnXServer server;
    };

    // Xlib's StructureNotifyMask, the events the watch listens for.
    constexpr long structureNotify = 1L << 17;

    int openDescriptors()
    {
        int n = 0;

        if (DIR* dir = opendir ("/proc/self/fd"))
        {
            while (readdir (dir) != nullptr)
                ++n;

            closedir (dir);
        }

        return n;
    }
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
    // more: no I/O error handler (it would abort), no X error, no wait (the
    // thread never sleeps in a question, however busy the machine is).
    ASSERT_GE (testsupport::callingThreadWakeups(), 0);

    for (int question = 0; question < 3; ++question)
    {
        const auto wakeups = testsupport::callingThreadWakeups();
        EXPECT_TRUE (watch.isWindowViewable (id)) << question;
        EXPECT_EQ (testsupport::callingThreadWakeups() - wakeups, 0) << question;
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, ReadingPendingEventsSendsNothingAndAQuestionAfterManyMovesSeesTheUnmapAtOnce)
{
    auto frame = window();
    auto host = window (frame->window());
    auto editor = window (host->window());
    auto watch = watchOnServer();
    EXPECT_TRUE (watch->isWindowViewable (editor->window()));

    // The frame dragged about: 20,000 ConfigureNotify, read as they come in.
    requests = 0;
    for (int round = 0; round < 40; ++round)
    {
        frame->moveBackAndForth (250);
        watch->readPending();
    }
    EXPECT_EQ (requests, 0) << "reading sends nothing";

    // Only the unmap matters; behind nothing, it is heard by the next
    // question.
    host->unmap();
    EXPECT_FALSE (watch->isWindowViewable (editor->window()));
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, AFailureOtherThanNoSuchWindowKeepsTheWindowWatchedAndTheChainIsWalkedAgainASecondLater)
{
    // X's error codes: BadValue 2, BadMatch 8, BadAlloc 11.
    struct Case
    {
        Request request;
        int error;
        // The answer to the question whose walk fails. The host has just
        // been moved into a frame not yet mapped: a failed listen still lets
        // the walk ask the map state (no), a failed QueryTree or
        // GetWindowAttributes leaves the answer before it (yes).
        bool answerWhenItFails;
    };

    for (const auto& c : { Case { Request::listen, 11, false }, Case { Request::queryTree, 11, true },
                           Case { Request::getAttributes, 11, true }, Case { Request::queryTree, 8, true },
                           Case { Request::getAttributes, 2, true } })
    {
        SCOPED_TRACE ("request " + std::to_string ((int) c.request) + ", error " + std::to_string (c.error));

        auto frame = window();
        auto host = window (frame->window());
        auto editor = window (host->window());
        auto watch = watchOnServer();
        seconds = 100.0;
        EXPECT_TRUE (watch->isWindowViewable (editor->window()));

        auto newFrame = window();
        newFrame->unmap();
        host->reparent (newFrame->window());

        bool failedOnce = false;
        beforeRequest = [&] (Request request, unsigned long)
        {
            if (request != c.request || failedOnce)
                return 0;

            failedOnce = true;
            return c.error;
        };

        seconds = 100.1;
        EXPECT_EQ (watch->isWindowViewable (editor->window()), c.answerWhenItFails);
        EXPECT_TRUE (failedOnce);

        // Within the second: the same answer, and nothing asked.
        requests = 0;
        seconds = 101.0;
        EXPECT_EQ (watch->isWindowViewable (editor->window()), c.answerWhenItFails);
        EXPECT_EQ (requests, 0);

        // A second on, the chain is walked again, the new frame with it: its
        // mapping and unmapping are heard.
        newFrame->map();
        seconds = 101.2;
        EXPECT_TRUE (watch->isWindowViewable (editor->window()));
        EXPECT_GT (requests, 0);
        newFrame->unmap();
        EXPECT_FALSE (watch->isWindowViewable (editor->window())) << "still watched";
        newFrame->map();
        EXPECT_TRUE (watch->isWindowViewable (editor->window()));
        beforeRequest = nullptr;

        // Inner windows first: each goes with the window holding it.
        editor.reset();
        host.reset();
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, NoSuchWindowFromEachRequestTheWatchMakes)
{
    // A frame holding the host's window holding the editor's; the window
    // manager moves the host into a new frame, and the watch walks the chain
    // again. Just before one of its requests, on the test's connection, a
    // window the request names goes: the new frame (with the host moved out
    // to the root first, as a window manager withdraws a window), the editor
    // itself, or the old frame the watch is telling to stop sending events.
    enum class Goes { newFrame, editor, oldFrame };
    struct Case
    {
        Request request;
        Goes goes;
        bool answer;         // right after: the host, mapped, at the root
                             // (yes), or the editor gone (yes)
        bool hostUnmapHeard; // whether unmapping the host then says no
    };

    for (const auto& c : { Case { Request::listen, Goes::newFrame, true, true },
                           Case { Request::queryTree, Goes::newFrame, true, true },
                           Case { Request::getAttributes, Goes::editor, true, false },
                           Case { Request::stopListening, Goes::oldFrame, false, true } })
    {
        SCOPED_TRACE ("request " + std::to_string ((int) c.request));

        auto frame = window();
        auto host = window (frame->window());
        auto editor = window (host->window());
        auto watch = watchOnServer();
        EXPECT_TRUE (watch->isWindowViewable (editor->window()));

        auto newFrame = window();
        newFrame->unmap();
        host->reparent (newFrame->window());

        const auto named = c.goes == Goes::newFrame ? newFrame->window()
                         : c.goes == Goes::editor   ? editor->window()
                                                    : frame->window();
        bool gone = false;
        beforeRequest = [&] (Request request, unsigned long w)
        {
            if (request == c.request && w == named && ! gone)
            {
                gone = true;

                if (c.goes == Goes::newFrame)
                {
                    host->reparent (0);
                    newFrame.reset();
                }
                else if (c.goes == Goes::editor)
                {
                    editor.reset();
                }
                else
                {
                    frame.reset();
                }
            }

            return 0;
        };

        // Without the old frame going, the new frame unmapped: no.
        const auto id = editor->window();
        EXPECT_EQ (watch->isWindowViewable (id), c.answer);
        EXPECT_TRUE (gone);
        beforeRequest = nullptr;

        // The failure's event (the listen and stop-listening requests'
        // errors come as events) and the DestroyNotify are read, and the
        // watch goes on following what is left.
        watch->readPending();
        EXPECT_EQ (watch->isWindowViewable (id), c.answer);
        host->unmap();
        EXPECT_EQ (watch->isWindowViewable (id), ! c.hostUnmapHeard);
        host->map();
        if (newFrame != nullptr)
            newFrame->map();
        EXPECT_TRUE (watch->isWindowViewable (id));

        // Inner windows first: each goes with the window holding it.
        editor.reset();
        host.reset();
    }

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, ANewWindowIdStopsTheListeningOnTheOldChain)
{
    auto hostA = window();
    auto editorA = window (hostA->window());
    auto hostB = window();
    auto editorB = window (hostB->window());
    auto watch = watchOnServer();

    // Only the watch listens to anything here.
    EXPECT_TRUE (watch->isWindowViewable (editorA->window()));
    EXPECT_EQ (editorA->eventMasksOfAllClients(), structureNotify);
    EXPECT_EQ (hostA->eventMasksOfAllClients(), structureNotify);
    EXPECT_EQ (hostB->eventMasksOfAllClients(), 0);

    // The editor's window replaced by one in another host window.
    EXPECT_TRUE (watch->isWindowViewable (editorB->window()));
    EXPECT_EQ (editorA->eventMasksOfAllClients(), 0);
    EXPECT_EQ (hostA->eventMasksOfAllClients(), 0);
    EXPECT_EQ (editorB->eventMasksOfAllClients(), structureNotify);
    EXPECT_EQ (hostB->eventMasksOfAllClients(), structureNotify);

    hostA->unmap();
    EXPECT_TRUE (watch->isWindowViewable (editorB->window()));
    hostB->unmap();
    EXPECT_FALSE (watch->isWindowViewable (editorB->window()));
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, AServerThatRefusedTheConnectionIsTriedAgainAFewSecondsLater)
{
    // Nothing on that display yet: the connection fails, the answer is yes.
    // The display is this process's for the whole test, with a server on it
    // or not.
    const x11test::DisplayReservation display;
    ASSERT_GT (display.number(), 0);
    auto watch = watchOn (display.displayName());
    seconds = 100.0;
    EXPECT_TRUE (watch->isWindowViewable (0x200001));

    // The server comes up, with the window hidden.
    x11test::OwnXServer later (display);
    ASSERT_TRUE (later.isRunning());
    X11Parent editor (100, 100, 0, later.displayName().c_str());
    ASSERT_TRUE (editor.isOpen());
    editor.unmap();

    // Not tried again within 3 s; from then on it is, and the watch answers.
    seconds = 102.9;
    EXPECT_TRUE (watch->isWindowViewable (editor.window()));
    seconds = 103.1;
    EXPECT_FALSE (watch->isWindowViewable (editor.window()));
    editor.map();
    EXPECT_TRUE (watch->isWindowViewable (editor.window()));

    // The same after the server goes away under the connection and another
    // comes up on that display.
    editor.disconnectLeavingTheWindow();
    later.kill();
    seconds = 104.0;
    EXPECT_TRUE (watch->isWindowViewable (0x200001));
    x11test::OwnXServer again (display);
    ASSERT_TRUE (again.isRunning());
    X11Parent hidden (100, 100, 0, again.displayName().c_str());
    hidden.unmap();
    seconds = 106.9;
    EXPECT_TRUE (watch->isWindowViewable (hidden.window()));
    seconds = 107.1;
    EXPECT_FALSE (watch->isWindowViewable (hidden.window()));
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}

TEST_F (WindowWatch, ManyWatchesOpenedAndClosedLeaveNoDescriptorBehind)
{
    auto editor = window();
    editor->unmap();
    const x11test::DisplayReservation noServer;
    ASSERT_GT (noServer.number(), 0);
    const auto nowhere = noServer.displayName();
    const int before = openDescriptors();

    // Each watch connects, walks, reads, and goes; as many again fail to
    // connect.
    for (int i = 0; i < 300; ++i)
    {
        qw::ViewabilityWatch watch (server.displayName());
        EXPECT_FALSE (watch.isWindowViewable (editor->window())) << i;
        watch.readPending();

        qw::ViewabilityWatch refused (nowhere);
        EXPECT_TRUE (refused.isWindowViewable (editor->window())) << i;
    }

    EXPECT_EQ (openDescriptors(), before);

    // The server still takes clients: none of the 300 is left there.
    auto another = window();
    EXPECT_TRUE (another->isOpen());
    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
}
