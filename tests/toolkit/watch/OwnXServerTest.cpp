// The tests' own X servers: a killed one leaves nothing behind, and no test
// process takes or removes another's.
#include <OwnXServer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using x11test::DisplayReservation;
using x11test::OwnXServer;

namespace
{
    // Whether a process is there and not only its zombie, which waits for
    // whoever adopted it to reap it.
    bool alive (long pid)
    {
        if (::kill ((pid_t) pid, 0) != 0)
            return false;

        std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
        std::string text;
        std::getline (stat, text);
        const auto nameEnd = text.rfind (')');
        return nameEnd == std::string::npos || text.compare (nameEnd, 3, ") Z") != 0;
    }

    // Waits up to ten seconds for a server that is not this process's child
    // to be gone with its socket and lock file, and prints how long it took.
    // It goes within a few seconds on an idle machine; ten leave a busy one
    // room. Kills it, and removes what it left, if it did not go.
    void expectGoneWithItsFiles (long server, int number, const char* after)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto socket = OwnXServer::socketPath (number), lock = OwnXServer::lockPath (number);
        const auto gone = [&] { return ! alive (server) && ! OwnXServer::exists (socket) && ! OwnXServer::exists (lock); };

        while (! gone() && std::chrono::steady_clock::now() < start + std::chrono::seconds (10))
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        const auto tookMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        std::cout << "the server went " << tookMs << " ms after " << after << std::endl;

        EXPECT_FALSE (alive (server)) << "the server outlived " << after;
        EXPECT_FALSE (OwnXServer::exists (socket));
        EXPECT_FALSE (OwnXServer::exists (lock));

        if (alive (server))
        {
            ::kill ((pid_t) server, SIGKILL);

            while (alive (server) && std::chrono::steady_clock::now() < start + std::chrono::seconds (20))
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            OwnXServer::removeLeftoversOf (number, (int) server);
        }
    }
}

TEST (OwnXServer, AKilledServerLeavesNeitherSocketNorLock)
{
    OwnXServer server;
    ASSERT_TRUE (server.isRunning());
    const auto number = server.number();
    ASSERT_TRUE (OwnXServer::exists (OwnXServer::socketPath (number))) << "a running Xvfb has its socket";
    ASSERT_TRUE (OwnXServer::exists (OwnXServer::lockPath (number))) << "and its lock file";

    server.kill();
    EXPECT_FALSE (OwnXServer::exists (OwnXServer::socketPath (number)));
    EXPECT_FALSE (OwnXServer::exists (OwnXServer::lockPath (number)));
}

// A test process killed (as ctest kills one at its timeout) takes its server
// with it: the server is asked to end as the process goes, and so removes its
// socket and lock file. The test process is a child here, which starts its
// server, reports the display and waits to be killed.
TEST (OwnXServer, AServerEndsWithAKilledTestProcessAndLeavesNeitherSocketNorLock)
{
    int report[2];
    ASSERT_EQ (pipe2 (report, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        close (report[0]);
        OwnXServer server;
        const int number = server.isRunning() ? server.number() : 0;
        const bool written = write (report[1], &number, sizeof number) == (ssize_t) sizeof number;

        for (;;)
            pause();

        _exit (written ? 0 : 1);
    }

    close (report[1]);
    int number = 0;
    pollfd readable { report[0], POLLIN, 0 };
    const bool reported = poll (&readable, 1, 20000) == 1
                       && ::read (report[0], &number, sizeof number) == (ssize_t) sizeof number;
    close (report[0]);

    // The server's pid, as its lock file names it.
    long server = 0;
    if (reported && number > 0)
        std::ifstream (OwnXServer::lockPath (number)) >> server;

    ::kill (child, SIGKILL);
    int status = 0;
    waitpid (child, &status, 0);

    ASSERT_TRUE (reported) << "the child never said which display its server is on";
    ASSERT_GT (number, 0) << "the child's server did not start";
    ASSERT_GT (server, 0);

    expectGoneWithItsFiles (server, number, "its killed test process");
}

// The same for the server of the tests' xvfb-run, which ctest kills alone at
// a test's timeout: its server goes with it. The command it runs here says
// the display and sleeps; it is in a process group of its own with xvfb-run,
// and is killed after. xvfb-run is given the authority file, which it would
// otherwise make in a folder of its own that a killed xvfb-run leaves behind.
TEST (OwnXServer, TheTestsXvfbRunServerEndsWithAKilledXvfbRun)
{
    int output[2];
    ASSERT_EQ (pipe2 (output, O_CLOEXEC), 0);
    const auto authority = "/tmp/brak-xvfb-run-auth-" + std::to_string (getpid());
    const char* argv[] = { BRAK_XVFB_RUN, "-a", "-f", authority.c_str(), "-s", "-nolisten tcp",
                           "/bin/sh", "-c", "echo \"$DISPLAY\"; exec sleep 60", nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, output[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);
    pid_t xvfbRun = 0;
    const bool started = posix_spawn (&xvfbRun, BRAK_XVFB_RUN, &actions, &attributes, const_cast<char**> (argv), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    close (output[1]);

    std::string display;
    pollfd readable { output[0], POLLIN, 0 };

    for (char c = 0; started && poll (&readable, 1, 20000) == 1 && ::read (output[0], &c, 1) == 1 && c != '\n';)
        display += c;

    close (output[0]);
    const int number = display.size() > 1 && display[0] == ':' ? std::atoi (display.c_str() + 1) : 0;
    long server = 0;

    if (number > 0)
        std::ifstream (OwnXServer::lockPath (number)) >> server;

    if (started)
    {
        ::kill (xvfbRun, SIGKILL);
        int status = 0;
        waitpid (xvfbRun, &status, 0);
    }

    EXPECT_TRUE (started);
    EXPECT_GT (number, 0) << "xvfb-run said the display was \"" << display << "\"";
    EXPECT_GT (server, 0);

    if (number > 0 && server > 0)
        expectGoneWithItsFiles (server, number, "its killed xvfb-run");

    // The command, still sleeping; the server is gone or killed by now.
    if (started)
        ::kill (-xvfbRun, SIGKILL);

    unlink (authority.c_str());
}

// A number held by one test process is not given to another, whether a
// server runs there yet or not: here the other process is a child, which
// reports the number it was given.
TEST (OwnXServer, ANumberHeldByOneProcessIsNotGivenToAnother)
{
    const DisplayReservation held;
    ASSERT_GT (held.number(), 0);

    int fds[2];
    ASSERT_EQ (pipe (fds), 0);
    const pid_t child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        close (fds[0]);
        const DisplayReservation other;
        const int number = other.number();
        const bool written = write (fds[1], &number, sizeof number) == (ssize_t) sizeof number;
        _exit (written ? 0 : 1);
    }

    close (fds[1]);
    int otherNumber = 0;
    const bool read = ::read (fds[0], &otherNumber, sizeof otherNumber) == (ssize_t) sizeof otherNumber;
    close (fds[0]);
    int status = 0;
    waitpid (child, &status, 0);

    ASSERT_TRUE (read);
    EXPECT_GT (otherNumber, 0);
    EXPECT_NE (otherNumber, held.number());
}

// After a kill, the files are removed only while the lock names the killed
// server: a lock naming another process (here this one, alive) means another
// server has the display now, and its files stay.
TEST (OwnXServer, AKilledServersFilesAreRemovedOnlyWhileItsLockNamesIt)
{
    const DisplayReservation display;
    ASSERT_GT (display.number(), 0);
    const auto socket = OwnXServer::socketPath (display.number());
    const auto lock = OwnXServer::lockPath (display.number());

    struct Case
    {
        const char* what;
        bool lockNamesTheKilledServer;
        bool removed;
    };

    constexpr Case cases[] = {
        { "the lock names the killed server", true, true },
        { "the lock names another, live process", false, false },
    };

    // A pid that was the killed server's: a child that has ended.
    const pid_t killed = fork();
    ASSERT_GE (killed, 0);
    if (killed == 0)
        _exit (0);
    int status = 0;
    waitpid (killed, &status, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The pid as text, as Xvfb writes its lock.
        std::ofstream (lock) << std::setw (10) << (c.lockNamesTheKilledServer ? killed : getpid()) << "\n";
        std::ofstream (socket).put ('\0');

        OwnXServer::removeLeftoversOf (display.number(), killed);
        EXPECT_EQ (! OwnXServer::exists (socket), c.removed);
        EXPECT_EQ (! OwnXServer::exists (lock), c.removed);

        unlink (socket.c_str());
        unlink (lock.c_str());
    }
}
