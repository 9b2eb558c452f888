#include "OwnXServer.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace x11test
{
    namespace
    {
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

            ::kill (child, SIGKILL);
            int status = 0;
            waitpid (child, &status, 0);
            return 0;
        }
    }

    // Far above the displays anything else here picks: a desktop's :0, which
    // the framework also falls back on without $DISPLAY (a test elsewhere in
    // the run would connect to this server and lose its connection when it
    // stops), and xvfb-run's from :99 up.
    constexpr int firstNumber = 420, endNumber = 460;

    int OwnXServer::freeDisplayNumber()
    {
        for (int number = firstNumber; number < endNumber; ++number)
            if (access (("/tmp/.X" + std::to_string (number) + "-lock").c_str(), F_OK) != 0
                && access (("/tmp/.X11-unix/X" + std::to_string (number)).c_str(), F_OK) != 0)
                return number;

        return 0;
    }

    OwnXServer::OwnXServer()
    {
        for (int number = firstNumber; number < endNumber && pid == 0; ++number)
        {
            if (access (("/tmp/.X" + std::to_string (number) + "-lock").c_str(), F_OK) == 0)
                continue;

            pid = startXvfb (number);

            if (pid != 0)
                name = ":" + std::to_string (number);
        }
    }

    OwnXServer::OwnXServer (int number)
    {
        if (number > 0)
            pid = startXvfb (number);

        if (pid != 0)
            name = ":" + std::to_string (number);
    }

    OwnXServer::~OwnXServer()
    {
        kill();
    }

    void OwnXServer::kill()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGKILL);
        int status = 0;
        waitpid (pid, &status, 0);
        pid = 0;
    }
}
