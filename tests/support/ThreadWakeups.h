#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace testsupport
{

/** How often the threads of this process with that name have gone to sleep
    and been woken since they started: the sum of their voluntary context
    switches, which Linux counts each time a thread blocks (on a timed
    wait, a condition or a read) and is then woken. -1 when no thread has
    the name. The framework's timer thread is "JUCE Timer". */
inline long threadWakeups (const std::string& threadName)
{
    long total = -1;

    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
        {
            const std::string task = std::string ("/proc/self/task/") + entry->d_name;
            std::ifstream comm (task + "/comm");
            std::string name;

            if (entry->d_name[0] == '.' || ! std::getline (comm, name) || name != threadName)
                continue;

            std::ifstream status (task + "/status");
            const std::string key = "voluntary_ctxt_switches:";

            for (std::string line; std::getline (status, line);)
                if (line.compare (0, key.size(), key) == 0)
                    total = (total < 0 ? 0 : total) + std::stol (line.substr (key.size()));
        }

        closedir (tasks);
    }

    return total;
}

/** How often the calling thread has gone to sleep and been woken: its
    voluntary context switches. A call that waits for anything (a reply, a
    timeout, a lock) adds at least one, whatever the machine's load; one
    that only computes adds none. */
inline long callingThreadWakeups()
{
    std::ifstream status ("/proc/thread-self/status");
    const std::string key = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.compare (0, key.size(), key) == 0)
            return std::stol (line.substr (key.size()));

    return -1;
}

} // namespace testsupport
