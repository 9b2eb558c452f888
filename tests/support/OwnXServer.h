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

        // A display number in that range with no server on it now.
        static int freeDisplayNumber();
        ~OwnXServer();

        OwnXServer (const OwnXServer&) = delete;
        OwnXServer& operator= (const OwnXServer&) = delete;

        bool isRunning() const { return pid > 0; }

        // As XOpenDisplay names it, ":<number>".
        const std::string& displayName() const { return name; }

        // Kills the server at once, as a crash would, and reaps it.
        void kill();

    private:
        int pid = 0;
        std::string name;
    };
}
