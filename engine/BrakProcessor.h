#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ChannelState.h"
#include "RattleKernel.h"

#include <array>
#include <atomic>

// The one audio processor behind every deliverable.
//
// Threads: processBlock runs on the host's audio thread and takes no lock;
// prepareToPlay runs on the wrapper's set-up path, never concurrently with
// processBlock. The editor (message thread) only reads the parameter tree's
// raw values, publishedHangover and blockCounter, all atomics.
class BrakProcessor : public juce::AudioProcessor
{
public:
    BrakProcessor();
    ~BrakProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;

    // Written once at the end of every processBlock call (relaxed store): the
    // largest hangover of the processed channels, 0..1. The counter is bumped
    // near the top of every call. They are not published together.
    std::atomic<float> publishedHangover { 0.0f };
    std::atomic<int> blockCounter { 0 };

    std::array<ChannelState, 2> channels {};

    std::atomic<float>* tearRaw = nullptr;
    std::atomic<float>* hangRaw = nullptr;

private:
    // Both channels' running state in the kernel's own layout, kept from
    // block to block so that a block loads nothing it need not. `channels`
    // stays the record: it is brought up to date at the end of every block
    // that processes samples, and whatever changes a channel state outside
    // the kernel (prepareToPlay, a reset, new coefficients, a different
    // channel count) loads the lanes again. Audio thread, like `channels`.
    RattleKernel::Lanes lanes {};
    int lanesLoadedFor = 0;   // the channel count the lanes hold; 0: load them first

    void closeChannels() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakProcessor)
};
