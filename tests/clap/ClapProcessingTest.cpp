// Audio and parameters through the plug-in, against the same processor
// driven directly: the output must match to the bit.
#include "AudioThreadProbe.h"
#include "ClapTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <tuple>

using namespace claptest;

namespace
{
    // Sample rate and largest block size, passed to `activate` on the plug-in and to
    // `prepareToPlay` on the reference. A block longer than `maxBlock` must be refused (see
    // `ClapProcessRefusesBlocksLongerThanPromised`).
    constexpr double rate = 48000.0;
    constexpr uint32_t maxBlock = 512;

    // Compares floats by bit pattern, so 0.0 against -0.0, or NaN against itself, counts as a
    // difference; `operator==` would hide the first and always fail the second.
    uint32_t bitsOf (float f)
    {
        uint32_t u;
        std::memcpy (&u, &f, sizeof u);
        return u;
    }

    // Quiet noise with loud bursts: opens and closes the rattle, so the
    // engine's state is exercised across block edges.
    std::vector<std::vector<float>> bursty (int channels, int n)
    {
        // With a fixed seed, every call with the same arguments gives the same signal. `compare`
        // relies on this when it builds a dry copy later.
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<std::vector<float>> s ((size_t) channels, std::vector<float> ((size_t) n));

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                // The level cycles in three 900-sample bands: quiet, loud, quiet, then again. For
                // example, i = 1000 gives (1000 / 900) % 3 = 1, so 0.95; i = 2000 gives 2, so
                // 0.003.
                const float level = (i / 900) % 3 == 1 ? 0.95f : 0.003f;
                // Each channel gets its own sine frequency (0.05 rad per sample on channel 0, 0.06
                // on channel 1). One generator is shared across channels in turn, so the noise
                // differs too. This keeps the channels distinct, so a swap shows up in the
                // crossed-buffer test.
                s[(size_t) ch][(size_t) i] = level * (0.7f * std::sin ((float) i * (0.05f + 0.01f * (float) ch)) + 0.3f * noise (rng));
            }

        return s;
    }

    // Linear search over the processor's parameters. Returns the first ranged parameter with this
    // id, or nullptr if there is none. Parameters that are not `RangedAudioParameter` are skipped.
    juce::RangedAudioParameter* parameterById (juce::AudioProcessor& p, const juce::String& id)
    {
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (ranged->getParameterID() == id)
                    return ranged;

        return nullptr;
    }

    // `percent` is in the parameter's own units (0 to 100 here) and is normalised before setting.
    // The id must name an existing parameter of the processor.
    void setPercent (juce::AudioProcessor& p, const char* id, float percent)
    {
        auto* param = parameterById (p, id);
        param->setValueNotifyingHost (param->convertTo0to1 (percent));
    }

    // Each test gets a fresh reference processor and a fresh plug-in instance on its own host.
    // Members are built in declaration order, so the JUCE initialiser comes first, `inst` is built
    // from `host`, and `params` is queried from `inst`.
    struct ClapFixture : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<juce::AudioProcessor> reference { createPluginFilter() };
        TestHost host;
        Instance inst { host };
        const clap_plugin_params_t* params = inst.ext<clap_plugin_params_t> ("clap.params");
        // Filled in `SetUp` from parameter indices 0 and 1. The tests treat index 0 as Tear and
        // index 1 as Hang, which `ClapParamsDescribeTearAndHang` checks by name.
        clap_id tearId = CLAP_INVALID_ID, hangId = CLAP_INVALID_ID;
        juce::MidiBuffer midi;

        // A fatal assertion here skips the test body. So no test runs against an instance that
        // failed to initialise or has other than two parameters.
        void SetUp() override
        {
            ASSERT_TRUE (inst.initialised);
            ASSERT_NE (params, nullptr);
            ASSERT_EQ (params->count (inst.plugin), 2u);
            clap_param_info_t info {};
            ASSERT_TRUE (params->get_info (inst.plugin, 0, &info));
            tearId = info.id;
            ASSERT_TRUE (params->get_info (inst.plugin, 1, &info));
            hangId = info.id;
        }

        // One block with one main input and one main output port, no events.
        clap_process_status processOnce (clap_audio_buffer_t& inBuf, clap_audio_buffer_t& outBuf, uint32_t frames)
        {
            // Both event lists are empty, and `steady_time` stays zero from value-initialisation.
            EventsIn in;
            EventsOut out;
            clap_process_t p {};
            p.frames_count = frames;
            p.audio_inputs = &inBuf;
            p.audio_outputs = &outBuf;
            p.audio_inputs_count = p.audio_outputs_count = 1;
            p.in_events = &in.list;
            p.out_events = &out.list;
            return inst.plugin->process (inst.plugin, &p);
        }

        double value (clap_id id)
        {
            // Starts at -1, so a failed `get_value` gives a value no parameter in 0..100 can have.
            // The caller's comparison then fails as well as the `EXPECT` here.
            double v = -1.0;
            EXPECT_TRUE (params->get_value (inst.plugin, id, &v));
            return v;
        }

        void prepareBoth (int channels)
        {
            // The reference gets the same one-in, one-out layout, rate and block size as the
            // plug-in, so both process identical blocks.
            const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            ASSERT_TRUE (reference->setBusesLayout (layout));
            reference->setRateAndBufferSizeDetails (rate, (int) maxBlock);
            reference->prepareToPlay (rate, (int) maxBlock);

            // Only mono needs a port change: audio-ports-config entry 1 is taken as the mono one,
            // and the asserts confirm it has one output channel. It is selected before `activate`,
            // while the plug-in is still inactive.
            if (channels == 1)
            {
                const auto* configs = inst.ext<clap_plugin_audio_ports_config_t> ("clap.audio-ports-config");
                clap_audio_ports_config_t mono {};
                ASSERT_TRUE (configs->get (inst.plugin, 1, &mono));
                ASSERT_EQ (mono.main_output_channel_count, 1u);
                ASSERT_TRUE (configs->select (inst.plugin, mono.id));
            }

            // Minimum block 1 and maximum `maxBlock`. Zero-frame blocks are still sent later and
            // must be accepted.
            ASSERT_TRUE (inst.plugin->activate (inst.plugin, rate, 1, maxBlock));
            ASSERT_TRUE (inst.plugin->start_processing (inst.plugin));
        }

        // Runs one block through the plug-in, in place or out of place.
        clap_process_status runPlugin (std::vector<std::vector<float>>& io, int start, int frames,
                                       bool inPlace, EventsIn& in, EventsOut& out)
        {
            const int channels = (int) io.size();
            std::vector<float*> inPtrs, outPtrs;
            // Out-of-place outputs get one extra sample preset to 123. If the plug-in writes past
            // `frames`, that sentinel changes and the check after `process` catches it.
            std::vector<std::vector<float>> separate ((size_t) channels, std::vector<float> ((size_t) frames + 1, 123.0f));

            for (int ch = 0; ch < channels; ++ch)
            {
                inPtrs.push_back (io[(size_t) ch].data() + start);
                // In place, each output pointer is the input pointer itself, so the plug-in must
                // read each sample before it overwrites it.
                outPtrs.push_back (inPlace ? inPtrs.back() : separate[(size_t) ch].data());
            }

            clap_audio_buffer_t inBuf { inPtrs.data(), nullptr, (uint32_t) channels, 0, 0 };
            clap_audio_buffer_t outBuf { outPtrs.data(), nullptr, (uint32_t) channels, 0, 0 };
            clap_process_t p {};
            // The steady time is the block's first sample in the whole signal, so it advances by
            // exactly the block length.
            p.steady_time = start;
            p.frames_count = (uint32_t) frames;
            p.audio_inputs = &inBuf;
            p.audio_outputs = &outBuf;
            p.audio_inputs_count = 1;
            p.audio_outputs_count = 1;
            p.in_events = &in.list;
            p.out_events = &out.list;
            const auto status = inst.plugin->process (inst.plugin, &p);

            if (! inPlace)
                for (int ch = 0; ch < channels; ++ch)
                {
                    EXPECT_EQ (separate[(size_t) ch][(size_t) frames], 123.0f) << "wrote past the block";
                    // The out-of-place result is copied back into `io`, so both modes leave their
                    // output in the same place for `compare`.
                    std::copy_n (separate[(size_t) ch].data(), frames, io[(size_t) ch].data() + start);
                }

            return status;
        }

        void runReference (std::vector<std::vector<float>>& io, int start, int frames)
        {
            // Builds an `AudioBuffer` view over `io`'s own memory at `start`, so the reference
            // processes the same slice in place. The fixture's `midi` buffer is never filled and
            // stays empty.
            std::vector<float*> ptrs;
            for (auto& ch : io)
                ptrs.push_back (ch.data() + start);
            juce::AudioBuffer<float> view (ptrs.data(), (int) ptrs.size(), frames);
            reference->processBlock (view, midi);
        }

        // Same signal, same block partition, same parameter changes at the
        // same block starts; returns the number of differing samples.
        int compare (int channels, bool inPlace)
        {
            prepareBoth (channels);
            // The partition mixes zero-length, 1-, 2- and 3-sample blocks, blocks one short of the
            // maximum, and full 512-sample blocks. It sums to 4339 samples, so the burst edges at
            // 900, 1800, 2700 and 3600 fall inside blocks of different sizes.
            const std::vector<int> blocks { 512, 1, 0, 37, 511, 300, 0, 129, 512, 64, 2, 511, 400, 512, 77, 512, 256, 3 };
            int total = 0;
            for (const int b : blocks)
                total += b;

            auto viaPlugin = bursty (channels, total);
            // Both copies start from the same input. `viaPlugin` goes through the CLAP plug-in and
            // `direct` through the reference, each in place.
            auto direct = viaPlugin;
            int pos = 0;

            for (size_t k = 0; k < blocks.size(); ++k)
            {
                EventsIn in;
                EventsOut out;

                // Parameter moves at some block starts, applied before the
                // block on both sides.
                if (k == 0) { in.addValue (tearId, 80.0); in.addValue (hangId, 70.0); setPercent (*reference, "tear", 80.0f); setPercent (*reference, "hang", 70.0f); }
                // Only this change passes the extra `addValue` argument, while the reference
                // changes at the block start. Matching to the bit therefore needs the plug-in's
                // block to come out as if the change came first. The plug-in receives the double
                // 12.3 and the reference the float 12.3f, so both must settle on the same stored
                // value.
                if (k == 7) { in.addValue (hangId, 12.3, 5); setPercent (*reference, "hang", 12.3f); }
                if (k == 12) { in.addValue (tearId, 0.0); setPercent (*reference, "tear", 0.0f); }
                if (k == 14) { in.addValue (tearId, 55.0); setPercent (*reference, "tear", 55.0f); }

                EXPECT_EQ (runPlugin (viaPlugin, pos, blocks[k], inPlace, in, out), CLAP_PROCESS_CONTINUE);
                // Values that came from the host must not be reported back through `out_events`.
                EXPECT_TRUE (out.events.empty()) << "host changes must not come back to the host";
                runReference (direct, pos, blocks[k]);
                pos += blocks[k];
            }

            // Counts differing samples over every channel and every frame; zero means identical
            // output.
            int differing = 0;
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < total; ++i)
                    differing += bitsOf (viaPlugin[(size_t) ch][(size_t) i]) != bitsOf (direct[(size_t) ch][(size_t) i]);

            // The signal must actually have been changed, or the comparison
            // proves nothing.
            int changed = 0;
            // A second `bursty` call gives the unprocessed signal, identical thanks to the fixed
            // seed. Only channel 0 is checked. More than 100 changed samples out of 4339 shows the
            // effect actually altered the audio.
            const auto dry = bursty (channels, total);
            for (int i = 0; i < total; ++i)
                changed += bitsOf (dry[0][(size_t) i]) != bitsOf (direct[0][(size_t) i]);
            EXPECT_GT (changed, 100);

            return differing;
        }
    };
}

TEST_F (ClapFixture, ClapProcessStereoInPlaceMatchesTheProcessorToTheBit)
{
    EXPECT_EQ (compare (2, true), 0);
}

TEST_F (ClapFixture, ClapProcessStereoOutOfPlaceMatchesTheProcessorToTheBit)
{
    EXPECT_EQ (compare (2, false), 0);
}

TEST_F (ClapFixture, ClapProcessMonoMatchesTheProcessorToTheBit)
{
    // Mono runs out of place only; the stereo tests cover both modes.
    EXPECT_EQ (compare (1, false), 0);
}

TEST_F (ClapFixture, ClapProcessCrossedBuffersReadTheInputBeforeWriting)
{
    // The host hands input L as output R and input R as output L.
    prepareBoth (2);
    auto signal = bursty (2, (int) maxBlock);
    // `a` and `b` are copies of the input channels. Input L is `a` and output L is `b`, which is
    // also input R. If the plug-in wrote output L before reading input R, input R would be
    // overwritten.
    auto a = signal[0], b = signal[1];
    float* inPtrs[] = { a.data(), b.data() };
    float* outPtrs[] = { b.data(), a.data() };
    clap_audio_buffer_t inBuf { inPtrs, nullptr, 2, 0, 0 };
    clap_audio_buffer_t outBuf { outPtrs, nullptr, 2, 0, 0 };
    ASSERT_EQ (processOnce (inBuf, outBuf, maxBlock), CLAP_PROCESS_CONTINUE);

    // Processes the untouched `signal` in place, so afterwards it holds the expected output for
    // each channel.
    runReference (signal, 0, (int) maxBlock);
    for (uint32_t i = 0; i < maxBlock; ++i)
    {
        // Output L was written into `b`, and output R into `a`.
        ASSERT_EQ (bitsOf (b[i]), bitsOf (signal[0][i])) << i;
        ASSERT_EQ (bitsOf (a[i]), bitsOf (signal[1][i])) << i;
    }
}

TEST_F (ClapFixture, ClapProcessRefusesBlocksLongerThanPromised)
{
    prepareBoth (2);
    // The signal holds `maxBlock + 1` samples, so the requested block fits in memory and only the
    // size promised at activation is exceeded.
    auto signal = bursty (2, (int) maxBlock + 1);
    EventsIn in;
    EventsOut out;
    EXPECT_EQ (runPlugin (signal, 0, (int) maxBlock + 1, true, in, out), CLAP_PROCESS_ERROR);
}

TEST_F (ClapFixture, ClapParamsDescribeTearAndHang)
{
    struct Expected { const char* name; double def; };
    // Index 0 must be Tear with default 35, index 1 Hang with default 40, both over 0..100.
    const Expected expected[] = { { "Tear", 35.0 }, { "Hang", 40.0 } };

    for (uint32_t i = 0; i < 2; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (inst.plugin, i, &info));
        EXPECT_EQ (std::string (info.name), expected[i].name);
        EXPECT_EQ (std::string (info.module), "");
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 100.0);
        EXPECT_EQ (info.default_value, expected[i].def);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_FALSE (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_BYPASS));
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        // A fresh instance reports each parameter's default.
        EXPECT_EQ (value (info.id), expected[i].def);
    }

    clap_param_info_t info {};
    // Index 2 is one past the count of 2 and must be refused.
    EXPECT_FALSE (params->get_info (inst.plugin, 2, &info));
    EXPECT_NE (tearId, hangId);

    // Ids are stable: another instance, another host, the same ids.
    TestHost otherHost;
    Instance other (otherHost);
    const auto* otherParams = other.ext<clap_plugin_params_t> ("clap.params");
    ASSERT_TRUE (otherParams->get_info (other.plugin, 0, &info));
    EXPECT_EQ (info.id, tearId);
    ASSERT_TRUE (otherParams->get_info (other.plugin, 1, &info));
    EXPECT_EQ (info.id, hangId);

    double v = 0.0;
    char text[64];
    // Derived from both real ids, meant to hit neither. All three queries with it must fail.
    const clap_id unknown = tearId ^ hangId ^ 0x5a5a5a5au;
    EXPECT_FALSE (params->get_value (inst.plugin, unknown, &v));
    EXPECT_FALSE (params->value_to_text (inst.plugin, unknown, 1.0, text, sizeof text));
    EXPECT_FALSE (params->text_to_value (inst.plugin, unknown, "1", &v));
}

TEST_F (ClapFixture, ClapParamsTextGoesThroughTheProcessorsParameters)
{
    auto* tear = parameterById (*reference, "tear");

    for (const double v : { 0.0, 35.0, 42.5, 99.9, 100.0 })
    {
        char text[128] {};
        ASSERT_TRUE (params->value_to_text (inst.plugin, tearId, v, text, sizeof text));
        // The expected text is the reference parameter's own text, at most 128 characters,
        // followed by a space and its label. The plug-in must format through the processor's
        // parameters.
        const auto expected = tear->getText (tear->convertTo0to1 ((float) v), 128) + " " + tear->getLabel();
        EXPECT_EQ (juce::String (text), expected);

        double back = -1.0;
        ASSERT_TRUE (params->text_to_value (inst.plugin, tearId, text, &back));
        // Parsing the formatted text must give back the value within 1e-4.
        EXPECT_NEAR (back, v, 1e-4) << text;
    }

    // A short buffer gets a terminated prefix, never an overrun.
    char small[4] = { 'x', 'x', 'x', 'x' };
    // The capacity passed is 3 for a 4-byte array. `small[3]` is a sentinel that must still read
    // `'x'`, and the string must end within the first three bytes.
    ASSERT_TRUE (params->value_to_text (inst.plugin, tearId, 42.5, small, 3));
    EXPECT_EQ (small[3], 'x');
    EXPECT_LT (std::strlen (small), 3u);
}

TEST_F (ClapFixture, ClapParamsFlushAppliesHostValuesWithoutEcho)
{
    struct Case { double sent; double stored; };
    // Out-of-range values are clamped to the range: 250 is stored as 100, and -3 as 0.
    const Case cases[] = { { 80.0, 80.0 }, { 250.0, 100.0 }, { -3.0, 0.0 }, { 33.3, 33.3 } };

    for (const auto& c : cases)
    {
        EventsIn in;
        EventsOut out;
        in.addValue (tearId, c.sent);
        params->flush (inst.plugin, &in.list, &out.list);
        EXPECT_NEAR (value (tearId), c.stored, 1e-4) << c.sent;
        // Only Tear is sent each time, so Hang must stay at its default.
        EXPECT_EQ (value (hangId), 40.0);
        EXPECT_TRUE (out.events.empty());
    }

    // A flush driven by the host must not ask the host for another flush.
    EXPECT_EQ (host.requestFlushCount, 0);
}

TEST_F (ClapFixture, ClapParamsIgnoreValuesThatAreNotFiniteNumbers)
{
    const double notNumbers[] = { std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity() };

    // Through flush: nothing changes, nothing comes back.
    for (const double bad : notNumbers)
    {
        EventsIn in;
        EventsOut out;
        in.addValue (tearId, bad);
        in.addValue (hangId, bad);
        params->flush (inst.plugin, &in.list, &out.list);
        // Each non-finite value is dropped, so both parameters keep their defaults.
        EXPECT_EQ (value (tearId), 35.0) << bad;
        EXPECT_EQ (value (hangId), 40.0) << bad;
        EXPECT_TRUE (out.events.empty()) << bad;
    }

    // Through process: the audio is what the untouched processor makes.
    prepareBoth (2);
    auto viaPlugin = bursty (2, 3 * (int) maxBlock);
    auto direct = viaPlugin;

    for (int block = 0; block < 3; ++block)
    {
        EventsIn in;
        EventsOut out;
        // Block k sends non-finite value k to both parameters, while the reference gets no change
        // at all. Equal output therefore means the values were dropped rather than clamped.
        in.addValue (tearId, notNumbers[block]);
        in.addValue (hangId, notNumbers[block]);
        ASSERT_EQ (runPlugin (viaPlugin, block * (int) maxBlock, (int) maxBlock, true, in, out), CLAP_PROCESS_CONTINUE);
        runReference (direct, block * (int) maxBlock, (int) maxBlock);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < viaPlugin[(size_t) ch].size(); ++i)
            ASSERT_EQ (bitsOf (viaPlugin[(size_t) ch][i]), bitsOf (direct[(size_t) ch][i])) << ch << " " << i;

    EXPECT_EQ (value (tearId), 35.0);
    EXPECT_EQ (value (hangId), 40.0);

    // Text that reads as not-a-number is not a value, and a non-value has no text.
    for (const char* typed : { "nan", " -NaN %", "NAN" })
    {
        double parsed = -1.0;
        EXPECT_FALSE (params->text_to_value (inst.plugin, tearId, typed, &parsed)) << typed;
        // A refused text must leave the output untouched at its starting -1.
        EXPECT_EQ (parsed, -1.0) << typed;
    }

    char text[32] = "untouched";
    // A NaN value has no text, so formatting must fail.
    EXPECT_FALSE (params->value_to_text (inst.plugin, tearId, notNumbers[0], text, sizeof text));
}

TEST_F (ClapFixture, ClapProcessHandlesEmptyAndMissingBuffers)
{
    prepareBoth (2);
    EventsIn in;
    EventsOut out;
    in.addValue (hangId, 90.0);

    // No audio ports handed over at all, and no frames: the events still apply.
    clap_process_t p {};
    p.frames_count = 0;
    p.in_events = &in.list;
    p.out_events = &out.list;
    EXPECT_EQ (inst.plugin->process (inst.plugin, &p), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (value (hangId), 90.0);

    // Outputs but no inputs: silence in, silence out.
    std::vector<float> l (64, 1.0f), r (64, 1.0f);
    float* outPtrs[] = { l.data(), r.data() };
    clap_audio_buffer_t outBuf { outPtrs, nullptr, 2, 0, 0 };
    // `p` still carries the Hang event; it is now processed with 64 frames and an output-only
    // port.
    p.frames_count = 64;
    p.audio_outputs = &outBuf;
    p.audio_outputs_count = 1;
    EXPECT_EQ (inst.plugin->process (inst.plugin, &p), CLAP_PROCESS_CONTINUE);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (l[(size_t) i] == 0.0f && r[(size_t) i] == 0.0f);

    inst.plugin->stop_processing (inst.plugin);
    inst.plugin->reset (inst.plugin);
    inst.plugin->deactivate (inst.plugin);
    // After `deactivate`, `process` must report an error.
    EXPECT_EQ (inst.plugin->process (inst.plugin, &p), CLAP_PROCESS_ERROR) << "process while inactive";
}

TEST_F (ClapFixture, ClapProcessNeitherAllocatesNorLocks)
{
    // The probe sees the plug-in's own heap calls and locks (saving the
    // state builds XML under the parameter tree's lock), so a zero below
    // means something.
    {
        const auto* state = inst.ext<clap_plugin_state_t> ("clap.state");
        OutStream saved;
        AudioThreadProbe probe;
        // Saving is known to allocate and lock. Non-zero counts here show the probe does see calls
        // made inside the plug-in.
        state->save (inst.plugin, &saved.stream);
        ASSERT_GT (probe.counts().heapCalls, 0) << "the probe does not reach into the plug-in";
        ASSERT_GT (probe.counts().mutexLocks, 0) << "the probe does not reach into the plug-in";
    }

    prepareBoth (2);
    auto signal = bursty (2, 4 * (int) maxBlock);
    std::vector<std::vector<float>> outputs (2, std::vector<float> (maxBlock));
    EventsIn none, moves;
    moves.addValue (tearId, 90.0);
    moves.addValue (hangId, 10.0);
    EventsOut out;
    // Capacity is reserved up front, so appending to it does not allocate while a probe is active.
    out.events.reserve (16);

    // Each call reads the input from `signal`'s slice for `block`. Out of place it writes into
    // `outputs`; in place it overwrites that slice. The probe is scoped around the `process` call
    // only.
    const auto runBlock = [&] (int block, uint32_t frames, bool inPlace, EventsIn& in)
    {
        float* inPtrs[] = { signal[0].data() + block * (int) maxBlock, signal[1].data() + block * (int) maxBlock };
        float* outPtrs[] = { outputs[0].data(), outputs[1].data() };
        clap_audio_buffer_t inBuf { inPtrs, nullptr, 2, 0, 0 };
        clap_audio_buffer_t outBuf { inPlace ? inPtrs : outPtrs, nullptr, 2, 0, 0 };
        clap_process_t p {};
        p.frames_count = frames;
        p.audio_inputs = &inBuf;
        p.audio_outputs = &outBuf;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = &in.list;
        p.out_events = &out.list;

        AudioThreadProbe probe;
        const auto status = inst.plugin->process (inst.plugin, &p);
        const auto counts = probe.counts();
        EXPECT_EQ (status, CLAP_PROCESS_CONTINUE);
        return counts;
    };

    // From the very first block on: no heap, no mutex.
    for (const auto& [block, frames, inPlace] : { std::tuple { 0, maxBlock, true }, { 1, 17u, false }, { 2, 0u, true }, { 3, maxBlock, false } })
    {
        const auto counts = runBlock (block, frames, inPlace, none);
        EXPECT_EQ (counts.heapCalls, 0) << "block " << block;
        EXPECT_EQ (counts.mutexLocks, 0) << "block " << block;
    }

    // A block carrying value changes allocates nothing either. (Announcing a
    // change to the processor's parameter listeners takes JUCE's listener
    // lock of that parameter; see ClapPlugin::applyInputEvents.)
    const auto counts = runBlock (0, maxBlock, true, moves);
    EXPECT_EQ (counts.heapCalls, 0);
    EXPECT_LE (counts.mutexLocks, 2 * (int) moves.values.size());
    EXPECT_EQ (value (tearId), 90.0);
}

TEST_F (ClapFixture, ClapProcessSilencesOutputChannelsBeyondTheLayout)
{
    // Mono layout, but the host hands two output channels.
    prepareBoth (1);
    auto signal = bursty (1, 256);
    auto direct = signal;
    // The right output starts at 0.5, so 0.0 afterwards proves the plug-in silenced the channel
    // that the mono layout does not use.
    std::vector<float> left (256), right (256, 0.5f);
    float* inPtrs[] = { signal[0].data() };
    float* outPtrs[] = { left.data(), right.data() };
    clap_audio_buffer_t inBuf { inPtrs, nullptr, 1, 0, 0 };
    clap_audio_buffer_t outBuf { outPtrs, nullptr, 2, 0, 0 };
    ASSERT_EQ (processOnce (inBuf, outBuf, 256), CLAP_PROCESS_CONTINUE);

    runReference (direct, 0, 256);
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ (bitsOf (left[i]), bitsOf (direct[0][i])) << i;
        ASSERT_EQ (right[i], 0.0f) << i;
    }
}
