/*
 * Gives tests a concrete juce::AudioProcessor whose overrides either do nothing or return a fixed
 * answer, so it can be built and handed to editors, knobs and widgets without audio, MIDI,
 * programs or saved state. Its only state is the name passed in, which getName returns as given,
 * and the bus layout goes straight to the base class.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{

/** A processor that does nothing, for editors, knobs and widgets to be made
    over. Tests that need parameters add their own value tree in a subclass. */
class PlainTestProcessor : public juce::AudioProcessor
{
public:
    // Leaving buses as the default BusesProperties gives a processor with no input or output
    // buses.
    explicit PlainTestProcessor (const juce::String& processorName, const BusesProperties& buses = {})
        : juce::AudioProcessor (buses), name (processorName)
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override                                 { return name; }
    void prepareToPlay (double, int) override                                   {}
    void releaseResources() override                                            {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override   {}
    double getTailLengthSeconds() const override                                { return 0.0; }
    bool acceptsMidi() const override                                           { return false; }
    bool producesMidi() const override                                          { return false; }
    // Paired with hasEditor returning false, so no caller is told an editor exists and then handed
    // a null one.
    juce::AudioProcessorEditor* createEditor() override                         { return nullptr; }
    bool hasEditor() const override                                             { return false; }
    // A single program at index 0; setCurrentProgram ignores its argument, so the program calls
    // always agree.
    int getNumPrograms() override                                               { return 1; }
    int getCurrentProgram() override                                            { return 0; }
    void setCurrentProgram (int) override                                       {}
    const juce::String getProgramName (int) override                            { return {}; }
    void changeProgramName (int, const juce::String&) override                  {}
    // State is neither saved nor restored: the block is left empty and any data passed in is
    // ignored.
    void getStateInformation (juce::MemoryBlock&) override                      {}
    void setStateInformation (const void*, int) override                        {}

private:
    const juce::String name;
};

} // namespace testsupport
