// The plug-in client's own message thread (the VST3 client's, as patched:
// it waits in the run loop with no time limit until something is due) and
// the descriptors the run loop and the message queue make. Each case runs in
// a child process forked from the test, with the framework's message manager
// made anew there, so that it can be made with every descriptor in use, and
// so that a thread that is never woken fails the case within seconds (the
// child is killed) instead of hanging the test until ctest's timeout.
//
// Nothing here runs a timer: no timer's message can stand in for a wake-up
// that did not come.
#include <gtest/gtest.h>

// After the test framework, whose names X's macros (None) would take.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The client's message thread as the VST3 client compiles it: the patched
// copy of the framework module in the build tree.
#include BRAK_PLUGIN_MESSAGE_THREAD_HEADER

#include <ThreadWakeups.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    long ownThreadId() { return (long) ::syscall (SYS_gettid); }

    // Long enough for anything that must come soon on a busy machine.
    constexpr double soonMs = 3000.0;

    // A child that is still going after this is waiting for something that
    // will never come.
    constexpr double childDeadlineMs = 20000.0;

    // This process's descriptors and what each is (a pipe's or socket's
    // identity: "pipe:[inode]").
    std::map<int, std::string> openDescriptors()
    {
        std::map<int, std::string> found;
        std::set<int> numbers;

        if (DIR* folder = opendir ("/proc/self/fd"))
        {
            const int own = dirfd (folder);

            while (const dirent* entry = readdir (folder))
                if (entry->d_name[0] != '.' && std::atoi (entry->d_name) != own)
                    numbers.insert (std::atoi (entry->d_name));

            closedir (folder);
        }

        for (const auto fd : numbers)
        {
            char target[256] {};
            const auto path = "/proc/self/fd/" + std::to_string (fd);

            if (const auto length = readlink (path.c_str(), target, sizeof (target) - 1); length > 0)
                found[fd] = std::string (target, (size_t) length);
        }

        return found;
    }

    struct ChildOutcome
    {
        bool endedInTime = false;
        bool succeeded = false;
        std::string report;
    };

    /*  Forks; the child deletes the framework's message manager the test's
        main made, runs prepare (no descriptor of the framework is open then),
        makes the message manager anew (the run loop and the message queue
        with it), runs body and exits, 0 when body returned true. What it
        writes to its report goes back through a pipe made before prepare;
        the parent reads it until the child ends or the deadline, then kills
        it. Nothing of the test's runs on other threads at the fork.
    */
    ChildOutcome runInFreshFramework (const std::function<void()>& prepare,
                                      const std::function<bool (std::ostream&)>& body)
    {
        ChildOutcome outcome;
        int report[2] {};

        if (pipe2 (report, O_CLOEXEC) != 0)
            return outcome;

        std::cout.flush();
        const pid_t child = fork();

        if (child < 0)
            return outcome;

        if (child == 0)
        {
            close (report[0]);
            juce::MessageManager::deleteInstance();
            prepare();
            juce::MessageManager::getInstance();

            // Each line goes out at once, so that a child that hangs has
            // said how far it got.
            struct LineOut : std::stringbuf
            {
                explicit LineOut (int fdIn) : fd (fdIn) {}
                int sync() override
                {
                    const auto text = str();
                    [[maybe_unused]] const auto written = ::write (fd, text.data(), text.size());
                    str ({});
                    return 0;
                }
                int fd;
            } buffer (report[1]);

            std::ostream out (&buffer);
            const bool ok = body (out);
            out << std::flush;
            _exit (ok ? 0 : 1);
        }

        close (report[1]);
        const auto deadline = nowMs() + childDeadlineMs;

        for (;;)
        {
            const auto left = deadline - nowMs();

            if (left <= 0.0)
                break;

            pollfd readable { report[0], POLLIN, 0 };

            if (poll (&readable, 1, (int) left) <= 0)
                continue;

            char text[512];
            const auto got = ::read (report[0], text, sizeof (text));

            if (got <= 0)
                break;

            outcome.report.append (text, (size_t) got);
        }

        close (report[0]);
        int status = 0;

        if (waitpid (child, &status, WNOHANG) == 0)
        {
            // Still going: give it until the deadline for its last steps.
            while (nowMs() < deadline && waitpid (child, &status, WNOHANG) == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            if (waitpid (child, &status, WNOHANG) == 0)
            {
                ::kill (child, SIGKILL);
                waitpid (child, &status, 0);
                return outcome;
            }
        }

        outcome.endedInTime = true;
        outcome.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return outcome;
    }

    // Takes every descriptor this process may still open: the limit lowered
    // to 256 and every number below it filled (with /dev/null), as in a host
    // that has them all in use. Returns the last two filled.
    std::pair<int, int> useEveryDescriptor()
    {
        const rlimit limit { 256, 256 };
        setrlimit (RLIMIT_NOFILE, &limit);
        std::pair<int, int> lastTwo { -1, -1 };

        for (int fd; (fd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            lastTwo = { lastTwo.second, fd };

        return lastTwo;
    }

    bool pipeCanBeMade()
    {
        int ends[2];

        if (pipe2 (ends, O_CLOEXEC) != 0)
            return false;

        close (ends[0]);
        close (ends[1]);
        return true;
    }

    // A posted message, seen to arrive: it runs on some thread, which it
    // names, and the time it took is measured.
    struct PostedMessage
    {
        std::atomic<long> ranOn { 0 };
        double tookMs = -1.0;

        bool postAndWait()
        {
            const auto sentAt = nowMs();
            juce::MessageManager::callAsync ([this] { ranOn = ownThreadId(); });

            while (ranOn == 0 && nowMs() < sentAt + soonMs)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            tookMs = nowMs() - sentAt;
            return ranOn != 0;
        }
    };

    template <typename Step>
    double msTaken (Step&& step)
    {
        const auto start = nowMs();
        step();
        return nowMs() - start;
    }

    /*  The client's message thread, and then the standalone's waiting step,
        on the run loop this child made: a posted message runs on the thread
        at once; at rest the thread sleeps (its wake-ups and CPU time for a
        second are reported, the cost of waiting without a wake-up pipe);
        stop() (the host's loop taking over as an editor opens) ends it at
        once; a descriptor registered while the standalone's step waits is
        polled at once; and the thread, restarted (the editor closed), ends
        at once with its instance (stopDispatchLoop, then stop(); after
        that the message manager posts nothing more, so it comes last).
        Returns false at the first that fails.
    */
    bool exerciseTheLoop (std::ostream& out, int descriptorToAdd, int descriptorToWrite)
    {
        auto thread = std::make_unique<juce::MessageThread>();

        PostedMessage first;
        if (! first.postAndWait())
        {
            out << "a posted message never ran" << std::endl;
            return false;
        }

        const auto threadId = first.ranOn.load();
        out << "delivered " << first.tookMs << std::endl;

        if (threadId == ownThreadId())
        {
            out << "the posted message ran on the posting thread" << std::endl;
            return false;
        }

        // At rest: nothing is due.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto wakeupsBefore = testsupport::threadWakeupsOf (threadId);
        const auto cpuBefore = testsupport::threadCpuMsOf (threadId);
        const auto restStart = nowMs();
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        const auto restMs = nowMs() - restStart;
        out << "rest " << restMs << " " << testsupport::threadWakeupsOf (threadId) - wakeupsBefore
            << " " << testsupport::threadCpuMsOf (threadId) - cpuBefore << std::endl;

        // The host's loop taking over as an editor opens.
        out << "stopped " << msTaken ([&] { thread->stop(); }) << std::endl;

        // While it is stopped, the standalone's step, its two-second wait
        // under way on another thread: a descriptor is added from this
        // thread and its data heard on that one.
        std::atomic<bool> stopping { false };
        std::atomic<int> heard { 0 };
        std::thread loop ([&]
        {
            while (! stopping)
                juce::dispatchNextMessageOnSystemQueue (false);
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        juce::LinuxEventLoop::registerFdCallback (descriptorToAdd, [&] (int fd)
        {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read (fd, &byte, 1);
            ++heard;
        });

        const auto hearing = msTaken ([&]
        {
            [[maybe_unused]] const auto written = ::write (descriptorToWrite, "x", 1);

            for (const auto start = nowMs(); heard == 0 && nowMs() < start + soonMs;)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

        out << "heard " << (heard > 0 ? hearing : -1.0) << std::endl;
        juce::LinuxEventLoop::unregisterFdCallback (descriptorToAdd);
        stopping = true;
        juce::MessageManager::callAsync ([] {});
        loop.join();

        if (heard == 0)
            return false;

        // The editor closing gives the thread back; the instance goes.
        thread->start();
        PostedMessage again;
        if (! again.postAndWait())
        {
            out << "a posted message never ran on the restarted thread" << std::endl;
            return false;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        out << "destroyed " << msTaken ([&] { thread.reset(); }) << std::endl;
        return true;
    }

    // The report's lines as name -> the numbers after it.
    std::map<std::string, std::vector<double>> readReport (const std::string& report)
    {
        std::map<std::string, std::vector<double>> lines;
        std::istringstream in (report);

        for (std::string line; std::getline (in, line);)
        {
            std::istringstream words (line);
            std::string name;
            words >> name;

            for (double value; words >> value;)
                lines[name].push_back (value);
        }

        return lines;
    }
}

TEST (PluginMessageThread, APostedMessageStopAndTheInstanceGoingEachEndItsWaitAtOnceWithOrWithoutAWakeUpPipe)
{
    struct Case
    {
        const char* what;
        bool everyDescriptorInUse;
    };

    constexpr Case cases[] = {
        { "with its wake-up pipe", false },
        { "made while every descriptor was in use", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The descriptor the standalone's step is given, made before the
        // limit is lowered.
        int added[2] {};
        ASSERT_EQ (pipe2 (added, O_CLOEXEC), 0);

        std::pair<int, int> filled { -1, -1 };

        const auto outcome = runInFreshFramework ([&]
        {
            if (c.everyDescriptorInUse)
                filled = useEveryDescriptor();
        },
        [&] (std::ostream& out)
        {
            if (c.everyDescriptorInUse)
            {
                if (pipeCanBeMade())
                {
                    out << "a pipe could still be made" << std::endl;
                    return false;
                }

                // The loop is made; the test itself needs a descriptor at a
                // time to read /proc.
                close (filled.first);
                close (filled.second);
            }

            return exerciseTheLoop (out, added[0], added[1]);
        });

        close (added[0]);
        close (added[1]);

        std::cout << "the plug-in's message thread " << c.what << ":\n" << outcome.report << std::flush;
        ASSERT_TRUE (outcome.endedInTime) << "the child hung: a wait nothing ended; it got as far as\n" << outcome.report;
        EXPECT_TRUE (outcome.succeeded) << outcome.report;

        auto lines = readReport (outcome.report);

        // Each of these comes within milliseconds on an idle machine (a
        // wait cut to 20 ms without the pipe); three seconds leave a busy
        // machine room, and catch a thread that waits for nothing at all.
        for (const auto* step : { "delivered", "stopped", "destroyed", "heard" })
        {
            ASSERT_EQ (lines[step].size(), 1u) << step;
            EXPECT_GE (lines[step][0], 0.0) << step;
            EXPECT_LT (lines[step][0], soonMs) << step;
        }

        // At rest for a second, with nothing due: with the pipe the thread
        // sleeps throughout (a stray wake-up or two allowed); without it,
        // each wait lasts 20 ms and no less, however busy the machine, so at
        // most one wake-up for each 20 ms the second measured, and one
        // more. Either way it sleeps between its wake-ups: a thread that
        // spins is never counted as woken, but its CPU time shows it.
        ASSERT_EQ (lines["rest"].size(), 3u);
        const auto restMs = lines["rest"][0], wakeups = lines["rest"][1], cpuMs = lines["rest"][2];
        std::cout << "at rest: " << wakeups * 1000.0 / restMs << " wake-ups a second, "
                  << 100.0 * cpuMs / restMs << " % of a core" << std::endl;
        EXPECT_LE (wakeups, c.everyDescriptorInUse ? restMs / 20.0 + 1.0 : 2.0);
        EXPECT_LE (cpuMs, testsupport::cpuMsASleepingThreadMayUse (restMs));
    }
}

// A child process started from another thread while the run loop and the
// message queue exist (a host starting a helper program) inherits none of
// their descriptors: each is close-on-exec from the moment it is made.
TEST (PluginMessageThread, NoDescriptorOfTheRunLoopReachesAProgramStartedFromAnotherThread)
{
    std::map<int, std::string> before;

    const auto outcome = runInFreshFramework ([&] { before = openDescriptors(); }, [&] (std::ostream& out)
    {
        // What making the message manager opened, told apart from the rest
        // by being new: the run loop's wake-up pipe (two ends) and the
        // message queue's socket pair (two), as the two classes make them.
        std::map<int, std::string> made;

        for (const auto& [fd, what] : openDescriptors())
            if (before.count (fd) == 0 || before[fd] != what)
                made[fd] = what;

        bool ok = made.size() == 4;
        out << made.size() << " descriptors made" << std::endl;

        for (const auto& [fd, what] : made)
        {
            const bool closeOnExec = (fcntl (fd, F_GETFD) & FD_CLOEXEC) != 0;
            out << fd << " " << what << (closeOnExec ? " close-on-exec" : " NOT close-on-exec") << std::endl;
            ok = ok && closeOnExec;
        }

        // A program started from another thread lists its descriptors.
        int listing[2] {};

        if (pipe2 (listing, O_CLOEXEC) != 0)
            return false;

        std::thread starter ([&]
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_adddup2 (&actions, listing[1], 1);
            const char* argv[] = { "ls", "-l", "/proc/self/fd/", nullptr };
            pid_t pid = 0;

            if (posix_spawnp (&pid, "ls", &actions, nullptr, const_cast<char**> (argv), environ) == 0)
            {
                int status = 0;
                waitpid (pid, &status, 0);
            }

            posix_spawn_file_actions_destroy (&actions);
        });
        starter.join();
        close (listing[1]);

        std::string inherited;
        char text[512];

        for (ssize_t got; (got = ::read (listing[0], text, sizeof (text))) > 0;)
            inherited.append (text, (size_t) got);

        close (listing[0]);

        if (inherited.find ("->") == std::string::npos)
        {
            out << "the program listed nothing" << std::endl;
            return false;
        }

        for (const auto& [fd, what] : made)
        {
            if (inherited.find ("-> " + what) != std::string::npos)
            {
                out << "the program inherited " << fd << " " << what << std::endl;
                ok = false;
            }
        }

        return ok;
    });

    std::cout << outcome.report << std::flush;
    ASSERT_TRUE (outcome.endedInTime) << outcome.report;
    EXPECT_TRUE (outcome.succeeded) << outcome.report;
}
