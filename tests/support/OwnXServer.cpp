#include "OwnXServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace x11test
{
    namespace
    {
        std::string socketPath (int number) { return "/tmp/.X11-unix/X" + std::to_string (number); }
        std::string lockPath (int number)   { return "/tmp/.X" + std::to_string (number) + "-lock"; }

        // Whether a server answers on the display's socket: the file's, or
        // the same name in the abstract namespace, where Xvfb listens too.
        bool socketAnswers (int number)
        {
            const auto path = socketPath (number);

            for (const bool abstract : { false, true })
            {
                const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    return true; // can't tell: taken, to be safe

                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                const size_t offset = abstract ? 1 : 0;
                path.copy (address.sun_path + offset, sizeof (address.sun_path) - offset - 1);
                const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + offset + path.size());
                const bool answered = connect (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0;
                close (fd);

                if (answered)
                    return true;
            }

            return false;
        }

        // Whether the display's lock file names a process that is alive. The
        // X server writes its pid there, as text.
        bool lockHeld (int number)
        {
            FILE* file = std::fopen (lockPath (number).c_str(), "r");
            if (file == nullptr)
                return errno != ENOENT; // there but unreadable: taken

            long pid = 0;
            const bool read = std::fscanf (file, "%ld", &pid) == 1;
            std::fclose (file);

            if (! read || pid <= 0)
                return false;

            return ::kill ((pid_t) pid, 0) == 0 || errno == EPERM;
        }

        bool isFree (int number)
        {
            return ! lockHeld (number) && ! socketAnswers (number);
        }

        // What a server that did not end by itself leaves: its socket file
        // and its lock file. Only for a display whose server is known gone.
        void removeLeftovers (int number)
        {
            unlink (socketPath (number).c_str());
            unlink (lockPath (number).c_str());
        }

        // Reaps the child if it has gone within the time; true when it has.
        bool reapWithin (int pid, std::chrono::milliseconds timeout)
        {
            const auto end = std::chrono::steady_clock::now() + timeout;

            for (;;)
            {
                int status = 0;
                const auto reaped = waitpid (pid, &status, WNOHANG);

                if (reaped == pid || (reaped < 0 && errno == ECHILD))
                    return true;

                if (std::chrono::steady_clock::now() >= end)
                    return false;

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        void killAndReap (int pid)
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            waitpid (pid, &status, 0);
        }

        // Starts Xvfb on display :number and waits until it takes
        // connections: it writes the number to the descriptor then
        // (-displayfd). Returns its pid, or 0 when it did not come up (the
        // display was taken after all).
        int startXvfb (int number)
        {
            int fds[2];
            if (pipe (fds) != 0)
                return 0;

            const std::string display = ":" + std::to_string (number);
            const std::string fd = std::to_string (fds[1]);
            const char* argv[] = { BRAK_XVFB, display.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
                                   "-screen", "0", "320x240x24", nullptr };

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addclose (&actions, fds[0]);
            // Its complaints about fonts and keymaps are not the test's.
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

            pid_t child = 0;
            const bool started = posix_spawn (&child, BRAK_XVFB, &actions, nullptr, const_cast<char**> (argv), environ) == 0;
            posix_spawn_file_actions_destroy (&actions);
            close (fds[1]);

            if (! started)
            {
                close (fds[0]);
                return 0;
            }

            std::string written;
            pollfd wait { fds[0], POLLIN, 0 };

            while (poll (&wait, 1, 10000) == 1)
            {
                char c = 0;
                if (read (fds[0], &c, 1) != 1 || c == '\n')
                    break;
                written += c;
            }

            close (fds[0]);

            if (written == std::to_string (number))
                return child;

            // It did not come up: another server holds the display (its
            // files are that one's, and stay), or this one hung.
            killAndReap (child);
            return 0;
        }
    }

    // Far above the displays anything else here picks: a desktop's :0, which
    // the framework also falls back on without $DISPLAY (a test elsewhere in
    // the run would connect to this server and lose its connection when it
    // stops), and xvfb-run's from :99 up.
    constexpr int firstNumber = 420, endNumber = 460;

    // Free means no server there now: the files of one that was killed
    // (a socket nobody answers on, a lock naming a process that is gone) do
    // not hold the number, and Xvfb replaces them when it starts. Looked for
    // from the top of the range, while servers started without a number
    // take the lowest free one: a number a test keeps for a server it starts
    // later is not the next one that another test process's server takes.
    int OwnXServer::freeDisplayNumber()
    {
        for (int number = endNumber - 1; number >= firstNumber; --number)
            if (isFree (number))
                return number;

        return 0;
    }

    OwnXServer::OwnXServer()
    {
        for (int number = firstNumber; number < endNumber && pid == 0; ++number)
        {
            if (! isFree (number))
                continue;

            pid = startXvfb (number);

            if (pid != 0)
            {
                displayNumber = number;
                name = ":" + std::to_string (number);
            }
        }
    }

    OwnXServer::OwnXServer (int number)
    {
        if (number > 0)
            pid = startXvfb (number);

        if (pid != 0)
        {
            displayNumber = number;
            name = ":" + std::to_string (number);
        }
    }

    // Asked to end, Xvfb closes its clients and removes its socket and lock
    // file; only one that does not go within a few seconds is killed, and
    // what it leaves is removed here.
    OwnXServer::~OwnXServer()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);

        if (reapWithin (pid, std::chrono::seconds (10)))
            pid = 0;
        else
            kill();
    }

    void OwnXServer::kill()
    {
        if (pid <= 0)
            return;

        killAndReap (pid);
        pid = 0;

        // A killed server removes nothing; the display is this object's
        // until here, so its files are too.
        removeLeftovers (displayNumber);
    }
}
