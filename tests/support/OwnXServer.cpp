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
    OwnXServer::OwnXServer()
    {
        // Xvfb picks a free display itself and writes its number to the
        // descriptor once it takes connections (-displayfd): no race with
        // other servers starting on the machine.
        int fds[2];
        if (pipe (fds) != 0)
            return;

        const std::string fd = std::to_string (fds[1]);
        const char* argv[] = { BRAK_XVFB, "-displayfd", fd.c_str(), "-nolisten", "tcp",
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
            return;
        }

        pid = child;
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };

        while (poll (&wait, 1, 10000) == 1)
        {
            char c = 0;
            if (read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }

        close (fds[0]);

        if (number.empty())
            kill();
        else
            name = ":" + number;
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
