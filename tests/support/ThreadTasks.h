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

/** How often that thread has gone to sleep and been woken since it started
    (its voluntary context switches); -1 once it is gone. */
inline long threadWakeupsOf (long id)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (id) + "/status");
    const std::string key = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.compare (0, key.size(), key) == 0)
            return std::stol (line.substr (key.size()));

    return -1;
}

} // namespace testsupport
