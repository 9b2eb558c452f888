#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace looktest
{

/** A processor with one percent parameter "tear" (0 to 100 in steps of 0.1,
    default 35), as the engine declares its parameters, for knobs to attach to. */
class OneParameterProcessor : public juce::AudioProcessor
{
public:
    OneParameterProcessor()
        : state (*this, nullptr, "STATE",
                 { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "tear", 1 }, "Tear",
                                                                juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f),
                                                                35.0f) })
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override                                 { return "test"; }
    void prepareToPlay (double, int) override                                   {}
    void releaseResources() override                                            {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override   {}
    double getTailLengthSeconds() const override                                { return 0.0; }
    bool acceptsMidi() const override                                           { return false; }
    bool producesMidi() const override                                          { return false; }
    juce::AudioProcessorEditor* createEditor() override                         { return nullptr; }
    bool hasEditor() const override                                             { return false; }
    int getNumPrograms() override                                               { return 1; }
    int getCurrentProgram() override                                            { return 0; }
    void setCurrentProgram (int) override                                       {}
    const juce::String getProgramName (int) override                            { return {}; }
    void changeProgramName (int, const juce::String&) override                  {}
    void getStateInformation (juce::MemoryBlock&) override                      {}
    void setStateInformation (const void*, int) override                        {}

    juce::AudioProcessorValueTreeState state;
};

/** A pointer event on c from the main mouse source. */
inline juce::MouseEvent pointerOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, {}, now, 1, false };
}

} // namespace looktest
