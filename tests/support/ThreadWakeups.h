#pragma once

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace testsupport
{

/** The ids of this process's threads now, from /proc/self/task. A thread
    that something starts is found as the id that was not there before. */
inline std::set<long> threadIds()
{
    std::set<long> ids;

    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
            if (entry->d_name[0] != '.')
                ids.insert (std::strtol (entry->d_name, nullptr, 10));

        closedir (tasks);
    }

    return ids;
}

/** A thread's name as Linux keeps it: at most 15 characters, and the
    creating thread's name when the one it was given is longer. */
inline std::string threadName (long id)
{
    std::ifstream comm ("/proc/self/task/" + std::to_string (id) + "/comm");
    std::string name;
    std::getline (comm, name);
    return name;
}

/** The voluntary context switches in a /proc status file, -1 when it
    cannot be read (the thread is gone). Linux counts one each time a
    thread blocks (on a timed wait, a condition or a read) and is then
    woken. */
inline long wakeupsInStatus (const std::string& statusPath)
{
    std::ifstream status (statusPath);
    const std::string key = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.compare (0, key.size(), key) == 0)
            return std::stol (line.substr (key.size()));

    return -1;
}

/** How often that thread has gone to sleep and been woken since it started;
    -1 once it is gone. */
inline long threadWakeupsOf (long id)
{
    return wakeupsInStatus ("/proc/self/task/" + std::to_string (id) + "/status");
}

/** How often the calling thread has gone to sleep and been woken. A call
    that waits for anything (a reply, a timeout, a lock) adds at least one,
    whatever the machine's load; one that only computes adds none. */
inline long callingThreadWakeups()
{
    return wakeupsInStatus ("/proc/thread-self/status");
}

/** The wake-ups of the threads of this process with that name, summed; -1
    when no thread has the name. The framework's timer thread is "JUCE
    Timer". */
inline long threadWakeups (const std::string& name)
{
    long total = -1;

    for (const auto id : threadIds())
    {
        if (threadName (id) != name)
            continue;

        if (const auto wakeups = threadWakeupsOf (id); wakeups >= 0)
            total = (total < 0 ? 0 : total) + wakeups;
    }

    return total;
}

} // namespace testsupport
