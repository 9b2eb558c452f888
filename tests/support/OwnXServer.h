#pragma once

// An X server of the test's own (Xvfb on a display it picks), for cases that
// stop the server under a client: the display the framework is on is not the
// test's to take away.
#include <string>

namespace x11test
{
    class OwnXServer
    {
    public:
        // Starts Xvfb on a free display far above the usual ones and waits
        // until it takes connections. Fails quietly: check isRunning().
        OwnXServer();

        // The same on display :number exactly, for a test that asked a
        // client to connect there before any server was.
        explicit OwnXServer (int number);

        // A display number in that range with no server on it now: none
        // answers on its socket, and its lock file, if any, names no live
        // process (a killed server leaves both files behind). The highest
        // such, away from the ones the constructor above takes.
        static int freeDisplayNumber();

        // Ends the server as it is asked to end (SIGTERM), so that it removes
        // its socket and lock file; kills it only if it does not go.
        ~OwnXServer();

        OwnXServer (const OwnXServer&) = delete;
        OwnXServer& operator= (const OwnXServer&) = delete;

        bool isRunning() const { return pid > 0; }

        // As XOpenDisplay names it, ":<number>".
        const std::string& displayName() const { return name; }

        // Kills the server at once, as a crash would, and reaps it; then
        // removes the socket and lock file it had no chance to.
        void kill();

    private:
        int pid = 0;
        int displayNumber = 0;
        std::string name;
    };
}
