// The rattle engine against a plain one-sample-at-a-time reading, to the
// bit, plus the behaviours that the comparison alone would not show.
#include "EngineTestSupport.h"

#include "RattleKernel.h"

#include <array>
#include <limits>

using namespace enginetest;

namespace
{
    struct Case { const char* name; double rate; int channels; int block; float tear; float hang; };

    class MatchesReference : public ProcessorFixture, public ::testing::WithParamInterface<Case> {};
}

TEST_P (MatchesReference, BitForBitOverBurstsAndSilence)
{
    const auto c = GetParam();
    setPercent (processor, "tear", c.tear);
    setPercent (processor, "hang", c.hang);
    prepare (c.channels, c.rate, c.block);

    const float tear = *processor.tearRaw, hang = *processor.hangRaw;
    reference::Engine ref;
    ref.prepare (c.rate, tear, hang);

    const int total = 6000;
    std::vector<std::vector<float>> signal { burstySignal (total, 1), burstySignal (total, 2, 0.5f) };

    int mismatches = 0;
    bool opened = false;
    for (int start = 0; start < total; start += c.block)
    {
        const int n = std::min (c.block, total - start);
        juce::AudioBuffer<float> buffer (c.channels, n);
        std::vector<std::vector<float>> expected ((size_t) c.channels);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            expected[(size_t) ch].assign (signal[(size_t) ch].begin() + start, signal[(size_t) ch].begin() + start + n);
            buffer.copyFrom (ch, 0, expected[(size_t) ch].data(), n);
        }

        run (buffer);
        float level;
        {
            juce::ScopedNoDenormals noDenormals;
            level = ref.block (expected, c.channels, tear, hang);
        }

        EXPECT_EQ (bitsOf (level), bitsOf (processor.publishedHangover.load()));
        opened = opened || level > 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                mismatches += bitsOf (buffer.getSample (ch, i)) != bitsOf (expected[(size_t) ch][(size_t) i]);
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_TRUE (opened) << "the signal should open the rattle at least once";
}

INSTANTIATE_TEST_SUITE_P (Engine, MatchesReference, ::testing::Values (
    Case { "stereo48k",      48000.0, 2, 512, 35.0f, 40.0f },
    Case { "mono44k",        44100.0, 1, 256, 80.0f, 10.0f },
    Case { "stereoOddBlock", 96000.0, 2, 37,  100.0f, 100.0f },
    Case { "stereoTiny",     22050.0, 2, 1,   12.3f, 0.0f }),
    [] (const ::testing::TestParamInfo<Case>& p) { return std::string (p.param.name); });

// Coefficients at 48 kHz, Tear 0.5, Hang 0.5, against their closed forms:
//   threshold = 10^(-20/20) = 0.1           wetGain = 10^(-19/20) = 0.11220185
//   drive = 10^1.2 = 15.848932              gateFloor = 0.001 / (drive wetGain) = 5.6234133e-4
//   attack = 1 - e^(-1/38.4) = 0.025705507  release = 1 - e^(-1/480) = 0.0020811647
//   power = 1 - e^(-1/48000) = 2.0833116e-5 hang = e^(-1/(0.31 * 48000)) = 0.99993280
//   coef4200 = 1 - e^(-2 pi 4200/48000) = 0.42292250   coef320 = 1 - e^(-2 pi 320/48000) = 0.041022726
TEST (ChannelStateCoefficients, MatchClosedFormsAt48k)
{
    ChannelState c;
    c.tear = 0.5f;
    c.hang = 0.5f;
    c.prepare (48000.0);

    const auto near = [] (float actual, double expected) { EXPECT_NEAR (actual, expected, std::abs (expected) * 2e-6); };
    near (c.threshold, 0.1);
    near (c.wetGain, 0.11220184543019636);
    near (c.drive, 15.848931924611133);
    near (c.gateFloor, 5.623413251903491e-4);
    near (c.attackCoef, 0.025705506840885795);
    near (c.releaseCoef, 0.002081164700700744);
    near (c.powerCoef, 2.083311632095075e-05);
    near (c.hangCoef, 0.9999327979570832);
    near (c.coef4200, 0.42292250479509697);
    near (c.coef320, 0.04102272606396773);

    // The hang span constant is one float step above the nearest float to 0.58.
    EXPECT_EQ (bitsOf (0.6f - 0.02f), bitsOf (std::nextafter (0.58f, 1.0f)));
}

TEST (ChannelStateCoefficients, SetParametersClampsAndRecomputesOnlyOnChange)
{
    ChannelState c;
    c.prepare (48000.0);
    c.setParameters (2.0f, -1.0f);
    EXPECT_EQ (c.tear, 1.0f);
    EXPECT_EQ (c.hang, 0.0f);
    EXPECT_NEAR (c.threshold, 0.019952623, 1e-7);  // -34 dB at Tear 1

    c.threshold = 123.0f;  // an unchanged parameter must not recompute
    c.setParameters (1.0f, 0.0f);
    EXPECT_EQ (c.threshold, 123.0f);
}

namespace
{
    // A channel whose band signal is zero (coef4200 = 0 keeps both low-passes
    // at 0, so y == x) and whose loudness sums are frozen (powerCoef = 0), so
    // the output of one sample is exactly (blend (comp - 1) + 1) x.
    ChannelState frozenChannel (float hangover, float dry, float cross, float wet)
    {
        ChannelState c;
        c.tear = 0.5f;
        c.prepare (48000.0);
        c.threshold = 1.0e30f;  // never raises the hangover
        c.hangCoef = 1.0f;
        c.coef4200 = 0.0f;
        c.coef320 = 0.0f;
        c.powerCoef = 0.0f;
        c.hangover = hangover;
        c.dryPower = dry;
        c.crossPower = cross;
        c.wetPower = wet;
        return c;
    }

    float runOne (ChannelState& c, float x)
    {
        juce::ScopedNoDenormals noDenormals;
        RattleKernel::process (c, &x, nullptr, nullptr, 1);
        return x;
    }
}

TEST (RattleKernel, CompensationLimitsAndBlend)
{
    const float x = 0.25f;
    const float g = 0.5f * 0.11220185f;

    struct Row { const char* what; float hangover, dry, cross, wet; float expected; };
    const Row rows[] = {
        // W = dry: comp = 1, output is y = x.
        { "neutral", 0.5f, 1.0f, 0.0f, 0.0f, x },
        // W far below dry: sqrt(dry / W) > 2 is held at +6 dB.
        { "upper limit", 0.5f, 1.0f, -(1.0f - 0.01f) / (2.0f * g), 0.0f, 2.0f * x },
        // W far above dry: held at -12 dB.
        { "lower limit", 0.5f, 1.0f, 0.0f, 1.0e6f, 0.25f * x },
        // W <= 1e-12: no correction at all.
        { "silent sums", 0.5f, 0.0f, 0.0f, 0.0f, x },
        // hangover 0.05: blend = 0.05f / 0.1f, half of (2 - 1) is applied.
        { "half blend", 0.05f, 1.0f, -(1.0f - 0.01f) / (2.0f * 0.05f * 0.11220185f), 0.0f,
          (0.05f / 0.1f * (2.0f - 1.0f) + 1.0f) * x },
    };

    for (const auto& r : rows)
    {
        auto c = frozenChannel (r.hangover, r.dry, r.cross, r.wet);
        c.gateFloor = 0.0f;
        EXPECT_EQ (runOne (c, x), r.expected) << r.what;
    }

    EXPECT_NEAR (0.05f / 0.1f, 0.5f, 1e-7f);
}

TEST (RattleKernel, GateKeepsTheFloorAndCutsJustBelowIt)
{
    auto atFloor = frozenChannel (0.0f, 1.0f, 0.0f, 0.0f);
    atFloor.hangover = atFloor.gateFloor;
    runOne (atFloor, 0.0f);
    EXPECT_EQ (atFloor.hangover, atFloor.gateFloor);

    auto below = frozenChannel (0.0f, 1.0f, 0.0f, 0.0f);
    below.hangover = std::nextafter (below.gateFloor, 0.0f);
    const float x = 0.125f;
    EXPECT_EQ (bitsOf (runOne (below, x)), bitsOf (x));
    EXPECT_EQ (below.hangover, 0.0f);
}

TEST_F (ProcessorFixture, BurstOpensThenDecaysByHangCoefUntilTheGate)
{
    setPercent (processor, "tear", 60.0f);
    setPercent (processor, "hang", 0.0f);   // 20 ms: the whole decay fits in a few blocks
    prepare (1);

    juce::AudioBuffer<float> burst (1, 512);
    for (int i = 0; i < 512; ++i)
        burst.setSample (0, i, (i % 2 ? -0.95f : 0.95f));
    run (burst);

    const auto& ch = processor.channels[0];
    ASSERT_GT (processor.publishedHangover.load(), 0.0f);
    EXPECT_LE (processor.publishedHangover.load(), 1.0f);

    // Silence: once the envelope is back under the threshold the hangover
    // only decays, one factor of hangCoef per sample, until it drops under
    // the floor and is cut to 0 in that same sample.
    juce::AudioBuffer<float> one (1, 1);
    float previous = ch.hangover;
    int decaySteps = 0;
    float decayStart = 0.0f;
    bool closed = false;
    for (int step = 0; step < 48000 && ! closed; ++step)
    {
        const bool decaying = ch.envelope <= ch.threshold;
        one.clear();
        run (one);
        if (decaying)
        {
            if (decaySteps++ == 0)
                decayStart = previous;
            if (ch.hangover == 0.0f)
            {
                EXPECT_LT (previous * ch.hangCoef, ch.gateFloor);
                closed = true;
            }
            else
            {
                ASSERT_EQ (bitsOf (ch.hangover), bitsOf (previous * ch.hangCoef));
                ASSERT_GE (ch.hangover, ch.gateFloor);
            }
        }
        previous = ch.hangover;
    }
    ASSERT_TRUE (closed);
    // ln (start / gateFloor) time constants of 20 ms (960 samples at 48 kHz).
    EXPECT_NEAR (decaySteps, std::log (decayStart / ch.gateFloor) * 960.0, 3.0);
    EXPECT_EQ (processor.publishedHangover.load(), 0.0f);

    juce::AudioBuffer<float> rest (1, 48000);
    rest.clear();
    run (rest);
    EXPECT_EQ (ch.hangover, 0.0f);

    // Closed again: a quiet signal passes bit for bit.
    auto quiet = burstySignal (512, 9, 0.0f);
    for (auto& s : quiet) s = s * 0.5f + 1.0e-3f;
    juce::AudioBuffer<float> after (1, 512);
    after.copyFrom (0, 0, quiet.data(), 512);
    run (after);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (bitsOf (after.getSample (0, i)), bitsOf (quiet[(size_t) i]));
}

TEST_F (ProcessorFixture, NonFiniteInputDoesNotLeaveTheChannelDeadForGood)
{
    setPercent (processor, "tear", 80.0f);
    prepare (2);

    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (float bad : poison)
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        block.setSample (0, 10, bad);
        run (block);
        EXPECT_TRUE (processor.channels[0].runningStateIsFinite());
        EXPECT_TRUE (std::isfinite (processor.publishedHangover.load()));

        // The next loud block opens the rattle again, with finite output.
        juce::AudioBuffer<float> loud (2, 256);
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                loud.setSample (ch, i, i % 2 ? 0.9f : -0.9f);
        run (loud);
        EXPECT_GT (processor.channels[0].hangover, 0.0f);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (loud.getSample (0, i)));
    }
}

TEST_F (ProcessorFixture, NonPositiveSampleRateKeepsTheOutputFinite)
{
    for (double rate : { 0.0, -44100.0 })
    {
        setPercent (processor, "tear", 100.0f);
        prepare (2, rate);
        const auto& ch = processor.channels[0];
        EXPECT_EQ (ch.hangCoef, 0.0f);
        EXPECT_EQ (ch.coef4200, 1.0f);

        auto signal = burstySignal (2048, 3);
        juce::AudioBuffer<float> buffer (2, 2048);
        buffer.copyFrom (0, 0, signal.data(), 2048);
        buffer.copyFrom (1, 0, signal.data(), 2048);
        run (buffer);

        // Both low-passes follow at once, so the band (and the rattle copy) is zero.
        for (int i = 0; i < 2048; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
            ASSERT_NEAR (buffer.getSample (0, i), signal[(size_t) i], 1.0e-6f * (1.0f + std::abs (signal[(size_t) i])) * 2.0f + 1.0e-7f);
        }
    }
}

// A change of compiler flags (fused multiply-add, fast-math) would change the
// engine's bits without any test of the reading noticing. This is the FNV-1a
// hash of the output bits of both channels for 4096 samples of the bursty
// signal at 48 kHz, Tear 35, Hang 40, in blocks of 512, recorded from a
// build with -ffp-contract=off.
TEST_F (ProcessorFixture, GoldenOutputHash)
{
    prepare (2);
    auto left = burstySignal (4096, 1), right = burstySignal (4096, 2, 0.5f);
    uint32_t hash = 2166136261u;
    for (int start = 0; start < 4096; start += 512)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.copyFrom (0, 0, left.data() + start, 512);
        buffer.copyFrom (1, 0, right.data() + start, 512);
        run (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                auto b = bitsOf (buffer.getSample (ch, i));
                for (int k = 0; k < 4; ++k) { hash ^= (b >> (8 * k)) & 0xffu; hash *= 16777619u; }
            }
    }
    EXPECT_EQ (hash, 0xd7219e95u) << std::hex << "0x" << hash;
}

// The processor picks a kernel build by CPU at load time; every build must
// give the bits of the portable one, outputs and running state alike.
TEST (RattleKernel, EveryBuildGivesTheSameBits)
{
   #if BRAK_KERNEL_HAS_AVX2
    if (! RattleKernel::avx2Available())
        GTEST_SKIP() << "this CPU has no AVX2";

    std::array<ChannelState, 2> a, b;
    for (auto* set : { &a, &b })
        for (auto& c : *set)
        {
            c.prepare (48000.0);
            c.setParameters (0.7f, 0.3f);
        }

    auto left = burstySignal (5000, 11), right = burstySignal (5000, 12, 0.6f);
    auto left2 = left, right2 = right;
    {
        juce::ScopedNoDenormals noDenormals;
        for (int start = 0; start < 5000; start += 500)
        {
            RattleKernel::processPortable (a[0], left.data() + start, &a[1], right.data() + start, 500);
            RattleKernel::processAvx2 (b[0], left2.data() + start, &b[1], right2.data() + start, 500);
        }
        // Mono as well: lane 1 is a throw-away copy of channel 0.
        RattleKernel::processPortable (a[0], left.data(), nullptr, nullptr, 300);
        RattleKernel::processAvx2 (b[0], left2.data(), nullptr, nullptr, 300);
    }

    EXPECT_EQ (std::memcmp (left.data(), left2.data(), left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (right.data(), right2.data(), right.size() * sizeof (float)), 0);
    EXPECT_TRUE (sameBits (a[0], b[0]));
    EXPECT_TRUE (sameBits (a[1], b[1]));
    EXPECT_GT (a[0].crossPower, 0.0f) << "the signal should have opened the rattle";
   #else
    GTEST_SKIP() << "one kernel build only";
   #endif
}
