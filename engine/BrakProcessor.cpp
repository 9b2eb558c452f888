#include "BrakProcessor.h"

#include "RattleKernel.h"

#include <algorithm>

BrakProcessor::BrakProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("STATE"), createParameterLayout()),
      tearRaw (parameters.getRawParameterValue ("tear")),
      hangRaw (parameters.getRawParameterValue ("hang"))
{
}

BrakProcessor::~BrakProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrakProcessor::createParameterLayout()
{
    const auto percent = [] (const char* id, const char* name, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name,
            juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f),
            defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("%"));
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (percent ("tear", "Tear", 35.0f));
    layout.add (percent ("hang", "Hang", 40.0f));
    return layout;
}

const juce::String BrakProcessor::getName() const { return BRAK_PRODUCT_NAME; }

void BrakProcessor::prepareToPlay (double sampleRate, int)
{
    for (auto& channel : channels)
    {
        channel.prepare (sampleRate);
        channel.setParameters (tearRaw->load() * 0.01f, hangRaw->load() * 0.01f);
    }
}

void BrakProcessor::releaseResources() {}

void BrakProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const float tearNow = tearRaw->load() * 0.01f;
    const float hangNow = hangRaw->load() * 0.01f;

    blockCounter.fetch_add (1);

    if (tearNow <= 0.0f)
    {
        for (auto& channel : channels)
            channel.reset();

        publishedHangover.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min ({ numOutputs, 2, buffer.getNumChannels() });
    float peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        channels[(size_t) ch].setParameters (tearNow, hangNow);

    if (numSamples > 0 && numChannels > 0)
    {
        const bool stereo = numChannels == 2 && buffer.getNumChannels() >= 2;
        RattleKernel::process (channels[0], buffer.getWritePointer (0),
                               stereo ? &channels[1] : nullptr,
                               stereo ? buffer.getWritePointer (1) : nullptr,
                               numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& channel = channels[(size_t) ch];

        // A non-finite sample from the host would otherwise leave the
        // follower, filters and sums non-finite for good.
        if (! channel.runningStateIsFinite())
            channel.reset();

        peak = std::max (channel.hangover, peak);
    }

    publishedHangover.store (peak, std::memory_order_relaxed);
}

double BrakProcessor::getTailLengthSeconds() const { return (double) 0.6f; }
bool BrakProcessor::acceptsMidi() const { return false; }
bool BrakProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* BrakProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool BrakProcessor::hasEditor() const { return true; }
int BrakProcessor::getNumPrograms() { return 1; }
int BrakProcessor::getCurrentProgram() { return 0; }
void BrakProcessor::setCurrentProgram (int) {}
const juce::String BrakProcessor::getProgramName (int) { return {}; }
void BrakProcessor::changeProgramName (int, const juce::String&) {}

void BrakProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BrakProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    if (xml->hasTagName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

bool BrakProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses[0];

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    const auto mainInput = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses[0];
    return mainInput == mainOutput;
}

// The plug-in entry function: every wrapper calls it once per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrakProcessor();
}
