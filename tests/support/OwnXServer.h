#pragma once

// An X server of the test's own (Xvfb on a display it picks), for cases that
// stop the server under a client: the display the framework is on is not the
// test's to take away.
#include <memory>
#include <string>

namespace x11test
{
    // A display number far above the usual ones, held by this process for as
    // long as the object lives: no other test process that asks for one gets
    // it meanwhile, whether a server runs there or not. The hold is an
    // abstract socket named after the number, which the kernel frees however
    // the process ends, so it leaves no file behind.
    class DisplayReservation
    {
    public:
        // The lowest number of the range that no other test process holds
        // and no server uses now (a killed server's files do not count).
        // Fails quietly: check number() > 0.
        DisplayReservation();
        ~DisplayReservation();

        DisplayReservation (const DisplayReservation&) = delete;
        DisplayReservation& operator= (const DisplayReservation&) = delete;

        int number() const { return displayNumber; }

        // As XOpenDisplay names it, ":<number>".
        std::string displayName() const { return ":" + std::to_string (displayNumber); }

    private:
        int hold = -1;
        int displayNumber = 0;
    };

    class OwnXServer
    {
    public:
        // Starts Xvfb on a display it reserves for its life, and waits until
        // it takes connections. Fails quietly: check isRunning(). The server
        // is asked to end (SIGTERM) when the thread that made this object
        // ends, however it ends, and so leaves nothing behind even when the
        // test process is killed: make it on a thread that outlives it (the
        // test's own).
        OwnXServer();

        // The same on a display the caller holds, for a test that asked a
        // client to connect there before any server was, or starts another
        // server there after this one.
        explicit OwnXServer (const DisplayReservation& reservation);

        // Ends the server as it is asked to end (SIGTERM), so that it removes
        // its socket and lock file; kills it only if it does not go.
        ~OwnXServer();

        OwnXServer (const OwnXServer&) = delete;
        OwnXServer& operator= (const OwnXServer&) = delete;

        bool isRunning() const { return pid > 0; }

        int number() const { return displayNumber; }

        // As XOpenDisplay names it, ":<number>".
        const std::string& displayName() const { return name; }

        // Kills the server at once, as a crash would, and reaps it; then
        // removes the socket and lock file it had no chance to.
        void kill();

        // The display's socket and lock file, and whether they are there.
        static std::string socketPath (int number);
        static std::string lockPath (int number);
        static bool exists (const std::string& path);

        // What a killed server leaves on the display: its socket and lock
        // file. Removed only while the lock file names that server's process:
        // once another server has started there, the files are that one's.
        static void removeLeftoversOf (int number, int killedPid);

    private:
        void start (int number);

        std::unique_ptr<DisplayReservation> ownReservation;
        int pid = 0;
        int displayNumber = 0;
        std::string name;
    };
}
