#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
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

/** The CPU time a thread has used since it started, in milliseconds, from
    a /proc task folder: its schedstat (nanoseconds on the CPU), or where the
    kernel keeps none, its stat's utime and stime (ticks). -1 when neither
    can be read (the thread is gone).

    Wake-ups alone cannot tell a sleeping thread from one that spins: a
    thread whose wait returns at once, again and again, never blocks, so it
    is never counted as woken. Its CPU time gives it away: close to all the
    wall time the machine lets it have, where a thread that sleeps between
    its wake-ups uses a few milliseconds in seconds. */
inline double cpuMsInTask (const std::string& taskPath)
{
    {
        std::ifstream schedstat (taskPath + "/schedstat");
        long long onCpuNs = -1;

        if (schedstat >> onCpuNs && onCpuNs >= 0)
            return (double) onCpuNs / 1.0e6;
    }

    std::ifstream statFile (taskPath + "/stat");
    std::string stat;
    std::getline (statFile, stat);

    // After the name in parentheses (which may hold spaces): state is the
    // 3rd field, utime and stime the 14th and 15th.
    const auto nameEnd = stat.rfind (')');

    if (nameEnd == std::string::npos)
        return -1.0;

    std::istringstream fields (stat.substr (nameEnd + 1));
    std::string field;
    long long utime = -1, stime = -1;

    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            utime = std::stoll (field);
        else if (index == 15)
        {
            stime = std::stoll (field);
            break;
        }
    }

    if (utime < 0 || stime < 0)
        return -1.0;

    return 1000.0 * (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

/** The CPU time that thread has used since it started, in milliseconds; -1
    once it is gone. */
inline double threadCpuMsOf (long id)
{
    return cpuMsInTask ("/proc/self/task/" + std::to_string (id));
}

/** The CPU time of the threads of this process with that name, summed; -1
    when no thread has the name. */
inline double threadCpuMs (const std::string& name)
{
    double total = -1.0;

    for (const auto id : threadIds())
    {
        if (threadName (id) != name)
            continue;

        if (const auto cpuMs = threadCpuMsOf (id); cpuMs >= 0.0)
            total = (total < 0.0 ? 0.0 : total) + cpuMs;
    }

    return total;
}

/** The most CPU time a thread that sleeps between its wake-ups may use in a
    stretch of wallMs: what it used in a stretch of the same length in the
    same run without what is being measured (0 for a thread that only
    sleeps), plus a twentieth of the stretch. Each wake-up of such a thread
    costs it tens of microseconds, a few milliseconds a second at 60 a
    second; a thread that spins uses the whole stretch on an idle machine,
    and a fifth to a quarter of it was measured on eight cores shared by
    some twenty busy threads. */
inline double cpuMsASleepingThreadMayUse (double wallMs, double baselineCpuMs = 0.0)
{
    return baselineCpuMs + wallMs / 20.0;
}

/** The CPU time the threads of this process with that name use from the
    watch's making on, beside the wall time passed meanwhile: what a count
    of their wake-ups is paired with (cpuMsASleepingThreadMayUse). A thread
    not there yet counts from nothing. */
class ThreadCpuWatch
{
public:
    explicit ThreadCpuWatch (std::string nameIn)
        : name (std::move (nameIn)), cpuAtStart (std::max (0.0, threadCpuMs (name))), startMs (wallNowMs())
    {}

    double cpuMs() const  { return std::max (0.0, threadCpuMs (name)) - cpuAtStart; }
    double wallMs() const { return wallNowMs() - startMs; }

private:
    static double wallNowMs()
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    std::string name;
    double cpuAtStart, startMs;
};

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
