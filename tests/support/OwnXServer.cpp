#include "OwnXServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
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
        std::string socketPath (int number) { return OwnXServer::socketPath (number); }
        std::string lockPath (int number)   { return OwnXServer::lockPath (number); }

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

        // The pid the display's lock file names (the X server writes its
        // pid there, as text); 0 for none or no file, -1 when there is a file
        // that cannot be read.
        long lockOwner (int number)
        {
            FILE* file = std::fopen (lockPath (number).c_str(), "r");
            if (file == nullptr)
                return errno == ENOENT ? 0 : -1;

            long pid = 0;
            const bool read = std::fscanf (file, "%ld", &pid) == 1;
            std::fclose (file);
            return read && pid > 0 ? pid : 0;
        }

        // Whether the display's lock file names a process that is alive.
        bool lockHeld (int number)
        {
            const auto pid = lockOwner (number);

            if (pid < 0)
                return true; // there but unreadable: taken

            return pid > 0 && (::kill ((pid_t) pid, 0) == 0 || errno == EPERM);
        }

        bool isFree (int number)
        {
            return ! lockHeld (number) && ! socketAnswers (number);
        }

        // The hold on a number: a socket bound to a name of its own in the
        // abstract namespace, which only one socket at a time can have. Not
        // inherited by the servers started (close-on-exec).
        int holdNumber (int number)
        {
            const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return -1;

            const std::string holdName = "brak-test-x-display-" + std::to_string (number);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            holdName.copy (address.sun_path + 1, sizeof (address.sun_path) - 2);
            const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + holdName.size());

            if (bind (fd, reinterpret_cast<const sockaddr*> (&address), length) != 0)
            {
                close (fd);
                return -1;
            }

            return fd;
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
        // connections with its lock file naming it. Not with -displayfd:
        // told where to write the number, Xvfb makes no lock file, and the
        // lock is what tells whose a killed server's files are. Returns its
        // pid, or 0 when it did not come up (another program's server has
        // the display, or it hung).
        //
        // The server ends with the thread that started it, however the test
        // process ends (a crash, ctest's kill at its timeout): the kernel
        // sends it SIGTERM then, as the destructor does, so it removes its
        // socket and lock file. A test process whose parent has already gone
        // by the time the signal is set up is told by its parent's pid.
        int startXvfb (int number)
        {
            const std::string display = ":" + std::to_string (number);
            const char* argv[] = { BRAK_XVFB, display.c_str(), "-nolisten", "tcp",
                                   "-screen", "0", "320x240x24", nullptr };

            // Between fork and exec the child calls only what is safe in a
            // process forked from one with other threads: all is made here.
            const pid_t parent = getpid();
            const pid_t child = fork();

            if (child < 0)
                return 0;

            if (child == 0)
            {
                if (prctl (PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                    _exit (127);

                // Its complaints about fonts and keymaps are not the test's.
                if (const int quiet = open ("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0)
                    dup2 (quiet, 2);

                execve (BRAK_XVFB, const_cast<char**> (argv), environ);
                _exit (127);
            }

            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (std::chrono::steady_clock::now() < end)
            {
                int status = 0;

                if (waitpid (child, &status, WNOHANG) == child)
                    return 0; // it gave up: the display was taken

                // The server locks the display before it makes its socket.
                if (lockOwner (number) == child && socketAnswers (number))
                    return child;

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            killAndReap (child);
            OwnXServer::removeLeftoversOf (number, child);
            return 0;
        }
    }

    // Far above the displays anything else here picks: a desktop's :0, which
    // the framework also falls back on without $DISPLAY (a test elsewhere in
    // the run would connect to this server and lose its connection when it
    // stops), and xvfb-run's from :99 up.
    constexpr int firstNumber = 420, endNumber = 460;

    std::string OwnXServer::socketPath (int number) { return "/tmp/.X11-unix/X" + std::to_string (number); }
    std::string OwnXServer::lockPath (int number)   { return "/tmp/.X" + std::to_string (number) + "-lock"; }

    bool OwnXServer::exists (const std::string& path)
    {
        return access (path.c_str(), F_OK) == 0;
    }

    // Held first, then checked: a number another test process holds is
    // never looked at, and one that a server of some other program uses is
    // let go again. The files of a killed server (a socket nobody answers
    // on, a lock naming a process that is gone) do not make a number taken:
    // Xvfb replaces them when it starts.
    DisplayReservation::DisplayReservation()
    {
        for (int number = firstNumber; number < endNumber && hold < 0; ++number)
        {
            hold = holdNumber (number);

            if (hold >= 0 && ! isFree (number))
            {
                close (hold);
                hold = -1;
            }

            if (hold >= 0)
                displayNumber = number;
        }
    }

    DisplayReservation::~DisplayReservation()
    {
        if (hold >= 0)
            close (hold);
    }

    OwnXServer::OwnXServer()
    {
        // A number whose server did not come up (a server of another program
        // took it after all) is kept held while the next is tried, so that
        // the next reservation moves on.
        std::unique_ptr<DisplayReservation> refused[3];

        for (auto& r : refused)
        {
            ownReservation = std::make_unique<DisplayReservation>();

            if (ownReservation->number() == 0)
                return;

            start (ownReservation->number());

            if (pid != 0)
                return;

            r = std::move (ownReservation);
        }
    }

    OwnXServer::OwnXServer (const DisplayReservation& reservation)
    {
        if (reservation.number() > 0)
            start (reservation.number());
    }

    void OwnXServer::start (int number)
    {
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

        const auto killed = pid;
        killAndReap (pid);
        pid = 0;
        removeLeftoversOf (displayNumber, killed);
    }

    void OwnXServer::removeLeftoversOf (int number, int killedPid)
    {
        // The server writes its lock before it makes its socket, and one
        // started later replaces both: while the lock names the killed
        // process, no other server has come, and both files are its.
        if (lockOwner (number) != killedPid)
            return;

        unlink (socketPath (number).c_str());
        unlink (lockPath (number).c_str());
    }
}
