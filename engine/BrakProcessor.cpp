#include "BrakProcessor.h"
#include "StateXml.h"

#include <algorithm>
#include <cmath>

namespace
{
    void removeTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
    }
}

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

    lanesLoadedFor = 0;
}

void BrakProcessor::releaseResources() {}

// Tear at 0: both channels start again from zeroed running values.
void BrakProcessor::closeChannels() noexcept
{
    for (auto& channel : channels)
        channel.reset();

    RattleKernel::zeroRunning (lanes);
    publishedHangover.store (0.0f, std::memory_order_relaxed);
}

void BrakProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const float tearPercent = tearRaw->load();
    const float hangPercent = hangRaw->load();

    blockCounter.fetch_add (1);

    // A raw Tear at or below 0 makes Tear at or below 0 in any floating-point
    // mode, with or without denormals flushed, so this return needs no mode
    // switch: switching and restoring the mode is most of the cost of a
    // call that does nothing. Everything else runs with denormals flushed.
    if (tearPercent <= 0.0f)
    {
        closeChannels();
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    const float tearNow = tearPercent * 0.01f;
    const float hangNow = hangPercent * 0.01f;

    if (tearNow <= 0.0f)
    {
        closeChannels();
        return;
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min ({ numOutputs, 2, buffer.getNumChannels() });

    bool newCoefficients = false;
    for (int ch = 0; ch < numChannels; ++ch)
        newCoefficients = channels[(size_t) ch].setParameters (tearNow, hangNow) || newCoefficients;

    if (numChannels == 0)
    {
        publishedHangover.store (0.0f, std::memory_order_relaxed);
        return;
    }

    ChannelState* const second = numChannels == 2 ? &channels[1] : nullptr;

    if (lanesLoadedFor != numChannels)
    {
        RattleKernel::load (lanes, channels[0], second);
        lanesLoadedFor = numChannels;
    }
    else if (newCoefficients)
    {
        RattleKernel::loadCoefficients (lanes, channels[0], second);
    }

    if (numSamples > 0)
    {
        float* const* const samples = buffer.getArrayOfWritePointers();
        RattleKernel::run (lanes, samples[0], second != nullptr ? samples[1] : nullptr, numSamples);
        RattleKernel::storeRunning (lanes, channels[0], second);

        // A non-finite sample from the host would otherwise leave the
        // follower, filters and sums non-finite for good.
        if (const unsigned poisoned = RattleKernel::nonFiniteLanes (lanes) & (second != nullptr ? 3u : 1u))
        {
            for (int ch = 0; ch < numChannels; ++ch)
                if ((poisoned & (1u << ch)) != 0)
                    channels[(size_t) ch].reset();

            RattleKernel::loadRunning (lanes, channels[0], second);
        }
    }

    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        peak = std::max (channels[(size_t) ch].hangover, peak);

    publishedHangover.store (peak, std::memory_order_relaxed);
}

double BrakProcessor::getTailLengthSeconds() const { return (double) 0.6f; }
bool BrakProcessor::acceptsMidi() const { return false; }
bool BrakProcessor::producesMidi() const { return false; }

// createEditor is defined with the face editor (editor/BrakEditor.cpp): the
// engine compiles without editor or toolkit headers.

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
    const auto xml = brak::xmlFromSavedState (data, sizeInBytes);

    // The tag must match exactly: the framework's hasTagName also takes
    // "state" or "State" (with an assertion), which no state of ours is.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return;

    // The framework's tree has no text elements: it asserts on one.
    removeTextElements (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);

    // The framework hands each child's value straight to the parameter with
    // that id: NaN and infinities pass its range clamp and would reach the
    // engine, and a finite value outside the range trips its assertion. No
    // state we write holds either: a value that is no finite number leaves
    // its parameter as it is, and one outside the range is brought into it.
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || ! child.hasProperty ("value"))
            continue;

        const auto value = (float) child.getProperty ("value"); // as the framework reads it
        const auto kept = std::isfinite (value) ? parameter->getNormalisableRange().getRange().clipValue (value)
                                                : parameters.getRawParameterValue (id)->load();
        child.setProperty ("value", kept, nullptr);
    }

    parameters.replaceState (tree);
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
