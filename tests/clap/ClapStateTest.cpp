// The state extension: the processor's blob goes to the host's stream
// unchanged and comes back through any stream the host offers.
#include "ClapTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

using namespace claptest;

namespace
{
    // Copies a JUCE memory block into a byte vector, so it can be compared with `OutStream` bytes
    // and fed to `InStream`.
    std::vector<char> bytesOf (const juce::MemoryBlock& block)
    {
        const auto* p = static_cast<const char*> (block.getData());
        return std::vector<char> (p, p + block.getSize());
    }

    struct ClapStateFixture : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Used only to produce the expected state blob for the values set on both sides.
        std::unique_ptr<juce::AudioProcessor> reference { createPluginFilter() };
        TestHost host;
        Instance inst { host };
        const clap_plugin_state_t* state = inst.ext<clap_plugin_state_t> ("clap.state");
        const clap_plugin_params_t* params = inst.ext<clap_plugin_params_t> ("clap.params");

        void SetUp() override
        {
            ASSERT_TRUE (inst.initialised);
            ASSERT_NE (state, nullptr);
            ASSERT_NE (params, nullptr);
        }

        // Index 0 is Tear and index 1 is Hang. Returns `info.id`, left at its value-initialised 0,
        // if `get_info` fails.
        clap_id idAt (uint32_t index)
        {
            clap_param_info_t info {};
            EXPECT_TRUE (params->get_info (inst.plugin, index, &info));
            return info.id;
        }

        // Sets the plug-in through `flush` in plain units, and the reference through normalised
        // values. Their blobs should then match. Any ranged reference parameter whose id is not
        // `"tear"` gets the Hang value.
        void setBoth (float tear, float hang)
        {
            EventsIn in;
            EventsOut out;
            in.addValue (idAt (0), tear);
            in.addValue (idAt (1), hang);
            params->flush (inst.plugin, &in.list, &out.list);

            for (auto* p : reference->getParameters())
                if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
                    r->setValueNotifyingHost (r->convertTo0to1 (r->getParameterID() == "tear" ? tear : hang));
        }

        std::vector<char> referenceState()
        {
            juce::MemoryBlock block;
            reference->getStateInformation (block);
            return bytesOf (block);
        }

        // `maxPerWrite` caps how many bytes the stream accepts per write call; the default of
        // `SIZE_MAX` means no cap.
        std::vector<char> save (size_t maxPerWrite = SIZE_MAX)
        {
            OutStream out;
            out.maxPerWrite = maxPerWrite;
            EXPECT_TRUE (state->save (inst.plugin, &out.stream));
            return out.bytes;
        }

        std::pair<double, double> values()
        {
            // Return values are not checked, so a failed query shows up as -1.
            double t = -1, h = -1;
            params->get_value (inst.plugin, idAt (0), &t);
            params->get_value (inst.plugin, idAt (1), &h);
            return { t, h };
        }
    };
}

TEST_F (ClapStateFixture, SaveWritesExactlyTheProcessorsBlob)
{
    // A fresh instance and a fresh reference must save the same bytes.
    EXPECT_EQ (save(), referenceState());

    setBoth (77.0f, 12.5f);
    const auto expected = referenceState();
    EXPECT_EQ (save(), expected);

    // A stream taking a few bytes per call still receives every byte once.
    EXPECT_EQ (save (3), expected);
    EXPECT_EQ (save (1), expected);

    // A stream whose writes fail must make `save` report failure.
    OutStream failing;
    failing.fail = true;
    EXPECT_FALSE (state->save (inst.plugin, &failing.stream));
}

TEST_F (ClapStateFixture, LoadRestoresFromAnyChunking)
{
    setBoth (12.0f, 90.0f);
    const auto blob = referenceState();

    // Loads the whole blob, then 5 bytes per read, then 1 byte per read.
    for (const size_t chunk : { SIZE_MAX, (size_t) 5, (size_t) 1 })
    {
        // Another instance, another host: the values travel in the blob only.
        TestHost otherHost;
        Instance other (otherHost);
        const auto* otherState = other.ext<clap_plugin_state_t> ("clap.state");
        const auto* otherParams = other.ext<clap_plugin_params_t> ("clap.params");

        InStream in (blob);
        in.maxPerRead = chunk;
        EXPECT_TRUE (otherState->load (other.plugin, &in.stream)) << chunk;
        // The load must consume the blob exactly, neither stopping short nor reading past its end.
        EXPECT_EQ (in.position, blob.size());

        double t = -1, h = -1;
        // `idAt` queries the fixture's instance, so this relies on parameter ids being the same
        // across instances.
        otherParams->get_value (other.plugin, idAt (0), &t);
        otherParams->get_value (other.plugin, idAt (1), &h);
        EXPECT_EQ (t, 12.0);
        EXPECT_EQ (h, 90.0);
        // After a load the host must be asked at least once to rescan values. No flush may be
        // requested.
        EXPECT_GE (otherHost.rescanCount, 1);
        EXPECT_TRUE (otherHost.rescanFlags & CLAP_PARAM_RESCAN_VALUES);
        EXPECT_EQ (otherHost.requestFlushCount, 0) << "a load must not echo parameter changes";
    }
}

TEST_F (ClapStateFixture, BadStreamsChangeNothingAndReportFailure)
{
    setBoth (12.0f, 90.0f);
    const auto good = referenceState();

    juce::MemoryBlock foreignXml;
    juce::XmlElement other ("OTHER");
    other.createNewChildElement ("PARAM")->setAttribute ("id", "tear");
    juce::AudioProcessor::copyXmlToBinary (other, foreignXml);

    // `failAt` is the byte offset at which reads start failing, with `SIZE_MAX` meaning never.
    // `overclaim` is how many bytes a read reports beyond what it was asked for.
    struct Case { const char* what; std::vector<char> bytes; size_t failAt; int64_t overclaim = 0; };
    const Case cases[] = {
        { "empty stream", {}, SIZE_MAX },
        { "read error at once", good, 0 },
        { "read error midway", good, good.size() / 2 },
        // Every byte of a good state arrives, then the error: not an end.
        { "read error after the last byte", good, good.size() },
        { "a read reporting more than it was asked for", good, SIZE_MAX, 5000 },
        { "truncated blob", std::vector<char> (good.begin(), good.begin() + (long) good.size() / 2), SIZE_MAX },
        { "header only", std::vector<char> (good.begin(), good.begin() + 8), SIZE_MAX },
        { "foreign binary xml", bytesOf (foreignXml), SIZE_MAX },
        { "random bytes", std::vector<char> (300, 'q'), SIZE_MAX },
    };

    // These values differ from those in `good`, so any partial load of `good`'s data would show up
    // as a change from 66 and 44.
    setBoth (66.0f, 44.0f);
    const auto before = save();

    for (const auto& c : cases)
    {
        InStream in (c.bytes);
        in.failAt = c.failAt;
        in.overclaim = c.overclaim;
        // Seven bytes per read puts failures and truncation in the middle of a read sequence
        // rather than on one large read.
        in.maxPerRead = 7;
        EXPECT_FALSE (state->load (inst.plugin, &in.stream)) << c.what;
        EXPECT_EQ (values(), std::make_pair (66.0, 44.0)) << c.what;
        EXPECT_EQ (save(), before) << c.what;
    }

    // No failed load may ask the host to rescan.
    EXPECT_EQ (host.rescanCount, 0);
}
