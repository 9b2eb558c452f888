// The framework's Linux run loop while a thread waits in it (the
// standalone's loop, or a plug-in client's own message thread): another
// thread adding a descriptor, asking for the descriptors (a plug-in client
// handing them to a host's loop as an editor opens) or removing one must not
// wait for that thread's poll to time out, and the waiting thread must hear
// the new descriptor at once. The loop's own waiting step polls for up to
// two seconds: one second is well short of that.
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace juce
{
    // The Linux message loop's own step.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    template <typename Step>
    double msTaken (Step&& step)
    {
        const auto start = nowMs();
        step();
        return nowMs() - start;
    }
}

TEST (FrameworkRunLoop, ADescriptorChangeNeitherWaitsForTheWaitingThreadNorGoesUnheardByIt)
{
    constexpr double wellShortOfThePoll = 1000.0;
    int ends[2] {};
    ASSERT_EQ (pipe (ends), 0);

    std::atomic<bool> stopping { false };
    std::atomic<int> heard { 0 };
    std::thread loop ([&]
    {
        while (! stopping)
            juce::dispatchNextMessageOnSystemQueue (false);
    });

    // Long enough for the loop's thread to be waiting in its poll.
    juce::Thread::sleep (200);

    const auto adding = msTaken ([&]
    {
        juce::LinuxEventLoop::registerFdCallback (ends[0], [&] (int fd)
        {
            char byte = 0;
            [[maybe_unused]] const auto got = read (fd, &byte, 1);
            ++heard;
        });
    });
    EXPECT_LT (adding, wellShortOfThePoll) << "adding a descriptor";

    std::vector<int> registered;
    const auto asking = msTaken ([&] { registered = juce::LinuxEventLoopInternal::getRegisteredFds(); });
    EXPECT_LT (asking, wellShortOfThePoll) << "asking for the descriptors";
    EXPECT_NE (std::find (registered.begin(), registered.end(), ends[0]), registered.end());

    // The waiting thread polls the new descriptor already.
    const auto hearing = msTaken ([&]
    {
        ASSERT_EQ (write (ends[1], "x", 1), 1);

        for (const auto start = nowMs(); heard == 0 && nowMs() < start + 2 * wellShortOfThePoll;)
            juce::Thread::sleep (1);
    });
    EXPECT_EQ (heard, 1);
    EXPECT_LT (hearing, wellShortOfThePoll) << "the new descriptor's data";

    const auto removing = msTaken ([&] { juce::LinuxEventLoop::unregisterFdCallback (ends[0]); });
    EXPECT_LT (removing, wellShortOfThePoll) << "removing the descriptor";

    // A message ends the loop thread's wait.
    stopping = true;
    juce::MessageManager::callAsync ([] {});
    loop.join();
    close (ends[0]);
    close (ends[1]);
}
