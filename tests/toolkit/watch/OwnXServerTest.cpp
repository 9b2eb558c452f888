// The tests' own X servers: a killed one leaves nothing behind, and no test
// process takes or removes another's.
#include <OwnXServer.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <sys/wait.h>
#include <unistd.h>

using x11test::DisplayReservation;
using x11test::OwnXServer;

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
