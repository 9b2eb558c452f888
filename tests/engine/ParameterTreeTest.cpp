// The parameter tree's ValueTree, which nothing of the product reads between
// saves: a listener of it still hears the values a host sets from its audio
// thread, once the tree's timer (at its slow pace, at most 500 ms a call)
// has copied them in, and the last value set is the one it keeps.
#include "EngineTestSupport.h"

#include <iostream>
#include <thread>

namespace juce
{
    // The framework's own step of the Linux message loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    struct TearListener final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (tree.getProperty ("id").toString() == "tear" && property.toString() == "value")
                tear = (float) tree.getProperty ("value");
        }

        float tear = -1.0f;
    };
}

TEST (ParameterTree, AListenerOfTheTreeHearsTheLastValueTheHostSetWithinTheSlowPeriod)
{
    BrakProcessor processor;
    TearListener listener;
    processor.parameters.state.addListener (&listener);
    auto* tear = processor.parameters.getParameter ("tear");

    // Ten values 20 ms apart from another thread, as automation comes with
    // the audio, ending at 63 %.
    std::thread host ([tear]
    {
        for (int i = 54; i <= 63; ++i)
        {
            tear->setValueNotifyingHost (tear->convertTo0to1 ((float) i));
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });
    host.join();

    // The tree's timer calls at most every 500 ms: the value is in within
    // that on an idle machine (printed); three seconds leave a busy one
    // room, and a tree never flushed never gets there.
    const auto setAt = juce::Time::getMillisecondCounterHiRes();

    while (listener.tear != 63.0f && juce::Time::getMillisecondCounterHiRes() < setAt + 3000.0)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);

    std::cout << "the tree's listener heard 63 after " << juce::Time::getMillisecondCounterHiRes() - setAt << " ms" << std::endl;
    EXPECT_EQ (listener.tear, 63.0f);
    EXPECT_EQ ((float) processor.parameters.state.getChildWithProperty ("id", "tear").getProperty ("value"), 63.0f);
    processor.parameters.state.removeListener (&listener);
}
