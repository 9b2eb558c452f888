// Found as "Xvfb" first on the PATH that xvfb-run is given by the tests
// (cmake/BrakTesting.cmake): asks to be sent SIGTERM when its parent, the
// xvfb-run script, ends, then becomes the real Xvfb. The script ends the
// server itself when it finishes; killed (as ctest kills a test entry at its
// timeout, the script alone), it left the server running, with its socket
// and lock file. Asked to end, the server removes both.
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

int main (int, char** argv)
{
    const pid_t parent = getppid();

    // A parent gone before the request was made is told by its pid: the
    // server would never be asked to end.
    if (prctl (PR_SET_PDEATHSIG, SIGTERM) != 0)
        std::perror ("Xvfb stand-in: PR_SET_PDEATHSIG");
    else if (getppid() != parent)
        return 1;

    argv[0] = const_cast<char*> (BRAK_REAL_XVFB);
    execv (BRAK_REAL_XVFB, argv);
    std::perror ("Xvfb stand-in: " BRAK_REAL_XVFB);
    return 127;
}
