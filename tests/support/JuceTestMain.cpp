// main() for test executables that link the shared code: JUCE is set up for
// the whole run and shut down before the process exits, so the framework's
// singletons (fonts, image caches, the message manager) are deleted in order.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
