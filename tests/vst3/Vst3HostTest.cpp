// Brak.vst3 loaded the way a host loads it, through JUCE's own VST3 hosting,
// next to BrakProcessor driven directly (the engine is compiled into this
// executable). Whatever the VST3 client adds or loses between the two shows
// up here: identity, parameters, audio and the saved state.

#include "BrakProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 512;

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

void setParameter (juce::AudioProcessor& processor, const juce::String& name, float normalisedValue)
{
    auto* parameter = findParameter (processor, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (normalisedValue);
}

// 0.1 s of a loud two-channel burst (different on each side, so a swapped or
// duplicated channel shows), then digital silence, long enough at Hang 30 %
// (a time constant of 0.194 s; the gate closes after about 1.7 s) for the
// rattle to die away and be gated off.
juce::AudioBuffer<float> burstThenSilence()
{
    constexpr int burstLength = 4800;
    constexpr int totalLength = 3 * (int) sampleRate;
    juce::AudioBuffer<float> signal (2, totalLength);
    signal.clear();

    for (int i = 0; i < burstLength; ++i)
    {
        const double t = i / sampleRate;
        signal.setSample (0, i, (float) (0.9 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                         + 0.08 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t)));
        signal.setSample (1, i, (float) (0.7 * std::sin (juce::MathConstants<double>::twoPi * 165.0 * t + 1.0)));
    }

    return signal;
}

// Feeds the signal through in place, in blocks of varying size up to the
// prepared maximum, the way hosts cut their buffers; afterEachBlock gets the
// number of blocks done so far.
void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& signal,
                      const std::function<void (int)>& afterEachBlock = {})
{
    constexpr int blockSizes[] = { maxBlockSize, 237, maxBlockSize, 64, 1, maxBlockSize };
    juce::MidiBuffer midi;

    for (int start = 0, index = 0; start < signal.getNumSamples(); ++index)
    {
        const int length = std::min (blockSizes[index % std::size (blockSizes)], signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (block, midi);
        start += length;

        if (afterEachBlock)
            afterEachBlock (index + 1);
    }
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

// JUCE's VST3 host saves an instance as binary XML "VST3PluginState" holding
// the component's stream (and the controller's, when it writes one) in base64.
struct HostedState
{
    juce::String rootTag;
    juce::MemoryBlock component;
    bool hasComponent = false;
    bool hasController = false;
};

HostedState unpackHostedState (const juce::MemoryBlock& state)
{
    HostedState result;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        result.rootTag = xml->getTagName();
        result.hasController = xml->getChildByName ("IEditController") != nullptr;

        if (auto* component = xml->getChildByName ("IComponent"))
            result.hasComponent = result.component.fromBase64Encoding (component->getAllSubText());
    }

    return result;
}

class HostedBrak : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInitialiser.reset(); }

    static juce::OwnedArray<juce::PluginDescription> scan()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat().findAllTypesForFile (found, BRAK_VST3_BUNDLE);
        return found;
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        const auto found = scan();

        if (found.size() != 1)
        {
            ADD_FAILURE() << "expected one class in " << BRAK_VST3_BUNDLE << ", found " << found.size();
            return nullptr;
        }

        juce::String error;
        auto instance = juce::VST3PluginFormat().createInstanceFromDescription (*found[0], sampleRate, maxBlockSize, error);

        if (instance == nullptr)
            ADD_FAILURE() << "could not load " << BRAK_VST3_BUNDLE << ": " << error;
        else
            instance->prepareToPlay (sampleRate, maxBlockSize);

        return instance;
    }

private:
    inline static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};

} // namespace

TEST_F (HostedBrak, ScanFindsOneStereoEffectClass)
{
    const auto found = scan();
    ASSERT_EQ (found.size(), 1);
    const auto& description = *found[0];

    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Brak");
    EXPECT_EQ (description.manufacturerName, "Quenwick");
    EXPECT_EQ (description.version, "0.1.1");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedBrak, InstanceAnswersLikeAnEffectWithoutMidi)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);

    EXPECT_EQ (hosted->getName(), "Brak");
    EXPECT_FALSE (hosted->acceptsMidi());
    EXPECT_FALSE (hosted->producesMidi());
    EXPECT_EQ (hosted->getTotalNumInputChannels(), 2);
    EXPECT_EQ (hosted->getTotalNumOutputChannels(), 2);
    ASSERT_EQ (hosted->getBusCount (true), 1);
    ASSERT_EQ (hosted->getBusCount (false), 1);
    EXPECT_EQ (hosted->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (hosted->getBus (false, 0)->getName(), "Output");
    // The client hands the tail over in whole samples.
    EXPECT_NEAR (hosted->getTailLengthSeconds(), 0.6, 1.0 / sampleRate);
}

TEST_F (HostedBrak, ParametersAreTearAndHangThenTheClientsBypass)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);

    const auto& parameters = hosted->getParameters();
    ASSERT_EQ (parameters.size(), 3); // no program parameter: one program only

    struct Expected { const char* name; float defaultValue; const char* defaultText; };
    const Expected percentParameters[] = { { "Tear", 0.35f, "35.0" }, { "Hang", 0.4f, "40.0" } };

    for (int i = 0; i < 2; ++i)
    {
        const auto& expected = percentParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), "%");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), expected.defaultValue);
        EXPECT_FLOAT_EQ (parameter->getValue(), expected.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getText (0.0f, 100), "0.0");
        EXPECT_EQ (parameter->getText (1.0f, 100), "100.0");
        EXPECT_FLOAT_EQ (parameter->getValueForText ("50"), 0.5f);
    }

    auto* bypass = parameters[2];
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (hosted->getBypassParameter(), bypass);
    // The client's own id for it, 'byps'.
    EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter*> (bypass)->getParameterID(),
               juce::String (0x62797073));
    EXPECT_TRUE (bypass->isDiscrete());
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST_F (HostedBrak, ProcessesBitForBitLikeTheProcessorDrivenDirectly)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);

    BrakProcessor direct;
    direct.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    direct.prepareToPlay (sampleRate, maxBlockSize);

    for (auto* processor : { (juce::AudioProcessor*) hosted.get(), (juce::AudioProcessor*) &direct })
    {
        setParameter (*processor, "Tear", 0.8f);
        setParameter (*processor, "Hang", 0.3f);
    }

    ASSERT_EQ (direct.tearRaw->load(), 80.0f);
    ASSERT_EQ (direct.hangRaw->load(), 30.0f);

    const auto dry = burstThenSilence();
    auto throughHost = dry;
    auto throughProcessor = dry;

    // Automation between blocks, while the burst is still loud: both must
    // take the new Tear from the same block on.
    const auto automate = [] (juce::AudioProcessor& processor, int blocksDone)
    {
        if (blocksDone == 12)
            setParameter (processor, "Tear", 0.65f);
    };

    float loudestLevel = 0.0f;
    processInBlocks (*hosted, throughHost, [&] (int blocksDone) { automate (*hosted, blocksDone); });
    processInBlocks (direct, throughProcessor, [&] (int blocksDone)
    {
        automate (direct, blocksDone);
        loudestLevel = std::max (loudestLevel, direct.publishedHangover.load());
    });
    ASSERT_EQ (direct.tearRaw->load(), 65.0f);

    // The signal must really exercise the rattle: it opens, changes the audio
    // and is gated off again before the end.
    EXPECT_GT (loudestLevel, 0.0f);
    EXPECT_EQ (direct.publishedHangover.load(), 0.0f);
    EXPECT_FALSE (identical (throughProcessor, dry));

    EXPECT_TRUE (identical (throughHost, throughProcessor));
}

TEST_F (HostedBrak, BypassPassesTheAudioUntouched)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);

    setParameter (*hosted, "Tear", 0.8f);
    setParameter (*hosted, "Bypass", 1.0f);

    const auto dry = burstThenSilence();
    auto throughHost = dry;
    processInBlocks (*hosted, throughHost);

    EXPECT_TRUE (identical (throughHost, dry));
}

TEST_F (HostedBrak, StateIsTheProcessorsBlobFollowedByTheClientTrailer)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);

    BrakProcessor direct;

    for (auto* processor : { (juce::AudioProcessor*) hosted.get(), (juce::AudioProcessor*) &direct })
    {
        setParameter (*processor, "Tear", 0.123f);
        setParameter (*processor, "Hang", 0.876f);
    }

    setParameter (*hosted, "Bypass", 1.0f);

    juce::MemoryBlock blob;
    direct.getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 4u);
    EXPECT_EQ (std::memcmp (blob.getData(), "VC2!", 4), 0);

    juce::MemoryBlock hostState;
    hosted->getStateInformation (hostState);
    const auto unpacked = unpackHostedState (hostState);
    EXPECT_EQ (unpacked.rootTag, "VST3PluginState");
    EXPECT_FALSE (unpacked.hasController); // the client's controller keeps no state of its own
    ASSERT_TRUE (unpacked.hasComponent);

    const juce::String marker ("JUCEPrivateData");
    const auto& component = unpacked.component;
    const auto markerSize = (size_t) marker.length();
    ASSERT_GT (component.getSize(), blob.getSize() + 2 * sizeof (juce::int64) + markerSize);

    // The processor's own bytes come first, unchanged.
    EXPECT_EQ (std::memcmp (component.getData(), blob.getData(), blob.getSize()), 0);

    // Then the trailer: eight zero bytes, the private data (a value tree with
    // the bypass state), its size as a 64-bit little-endian count, the marker.
    const auto* trailer = static_cast<const char*> (component.getData()) + blob.getSize();
    const auto trailerSize = component.getSize() - blob.getSize();
    juce::MemoryInputStream in (trailer, trailerSize, false);

    EXPECT_EQ (in.readInt64(), 0);
    const auto privateSize = trailerSize - 2 * sizeof (juce::int64) - markerSize;
    const auto privateData = juce::ValueTree::readFromData (trailer + sizeof (juce::int64), privateSize);
    EXPECT_EQ (privateData.getType().toString(), marker);
    EXPECT_TRUE (privateData.hasProperty ("Bypass"));
    EXPECT_TRUE ((bool) privateData.getProperty ("Bypass"));

    in.skipNextBytes ((juce::int64) privateSize);
    EXPECT_EQ (in.readInt64(), (juce::int64) privateSize);
    EXPECT_EQ (juce::String::fromUTF8 (trailer + trailerSize - markerSize, (int) markerSize), marker);
}

TEST_F (HostedBrak, ChangedStateRestoresOnAnotherInstance)
{
    const auto source = load();
    const auto target = load();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    setParameter (*source, "Tear", 0.123f);
    setParameter (*source, "Hang", 0.876f);
    setParameter (*source, "Bypass", 1.0f);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    target->setStateInformation (saved.getData(), (int) saved.getSize());

    auto* tear = findParameter (*target, "Tear");
    auto* hang = findParameter (*target, "Hang");
    ASSERT_NE (tear, nullptr);
    ASSERT_NE (hang, nullptr);
    EXPECT_NEAR (tear->getValue(), 0.123f, 1.0e-6f);
    EXPECT_NEAR (hang->getValue(), 0.876f, 1.0e-6f);
    EXPECT_EQ (tear->getCurrentValueAsText(), "12.3");
    EXPECT_EQ (hang->getCurrentValueAsText(), "87.6");
    EXPECT_EQ (target->getBypassParameter()->getValue(), 1.0f);

    // The component behind the target now holds exactly the source's state.
    juce::MemoryBlock resaved;
    target->getStateInformation (resaved);
    const auto before = unpackHostedState (saved);
    const auto after = unpackHostedState (resaved);
    ASSERT_TRUE (before.hasComponent);
    EXPECT_EQ (after.component, before.component);
}

// The plug-in's own editor, as a host opens it: the face at its design size
// (the framework's generic editor had a size of its own making).
TEST_F (HostedBrak, EditorIsTheFaceAtItsDesignSize)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 520);
    EXPECT_EQ (editor->getHeight(), 520);

    editor.reset();
    EXPECT_EQ (hosted->getActiveEditor(), nullptr);
}
