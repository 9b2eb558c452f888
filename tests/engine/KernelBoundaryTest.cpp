// The kernel skips two divisions where their quotient is known to reach 1:
// the excess when the envelope is at least twice the threshold, and the
// blend when the hangover is at least 0.1. Around those two edges, sample by
// sample, it must give the bits of the plain reading.
#include "EngineTestSupport.h"

#include "RattleKernel.h"

#include <array>

using namespace enginetest;

namespace
{
    reference::Biquads referenceOf (const KFilter& k)
    {
        reference::Biquads b;
        b.b0 = k.shelfB0; b.b1 = k.shelfB1; b.b2 = k.shelfB2; b.a1 = k.shelfA1; b.a2 = k.shelfA2;
        b.hb0 = k.highPassB0; b.hb1 = k.highPassB1; b.ha1 = k.highPassA1; b.ha2 = k.highPassA2;
        b.s1 = k.shelfS1; b.s2 = k.shelfS2; b.hs1 = k.highPassS1; b.hs2 = k.highPassS2;
        return b;
    }

    reference::Channel referenceOf (const ChannelState& c)
    {
        reference::Channel r;
        r.sampleRate = c.sampleRate;
        r.tear = c.tear; r.hang = c.hang;
        r.threshold = c.threshold; r.wetGain = c.wetGain; r.drive = c.drive; r.gateFloor = c.gateFloor;
        r.attackCoef = c.attackCoef; r.releaseCoef = c.releaseCoef; r.hangCoef = c.hangCoef;
        r.coef4200 = c.coef4200; r.coef320 = c.coef320;
        r.envelope = c.envelope; r.hangover = c.hangover; r.lp4200 = c.lp4200; r.lp320 = c.lp320;
        r.powerCoef = c.powerCoef; r.dryPower = c.dryPower; r.crossPower = c.crossPower; r.wetPower = c.wetPower;
        r.dryK = referenceOf (c.dryK);
        r.wetK = referenceOf (c.wetK);
        return r;
    }

    // One sample through the kernel and through the plain reading, from the
    // same state; the output and the new hangover must agree to the bit.
    void expectOneSampleAgrees (const ChannelState& start, float x, const char* what, int step)
    {
        ChannelState mine = start;
        auto theirs = referenceOf (start);
        float out = x, expected;
        {
            juce::ScopedNoDenormals noDenormals;
            RattleKernel::process (mine, &out, nullptr, nullptr, 1);
            expected = theirs.sample (x);
        }
        EXPECT_EQ (bitsOf (out), bitsOf (expected)) << what << " step " << step;
        EXPECT_EQ (bitsOf (mine.hangover), bitsOf (theirs.hangover)) << what << " step " << step;
    }

    // A channel with some history: filters, sums and low-passes away from 0.
    ChannelState warmChannel()
    {
        ChannelState c;
        c.prepare (48000.0);
        c.setParameters (0.6f, 0.5f);
        auto signal = burstySignal (1500, 31);
        {
            juce::ScopedNoDenormals noDenormals;
            RattleKernel::process (c, signal.data(), nullptr, nullptr, (int) signal.size());
        }
        return c;
    }
}

TEST (RattleKernel, EnvelopeAroundTwiceTheThreshold)
{
    // With a silent input the new envelope is (0 - e) * release + e; sweep e
    // so that it lands on both sides of 2 * threshold, a float step apart.
    const auto warm = warmChannel();
    const float target = 2.0f * warm.threshold / (1.0f - warm.releaseCoef);
    float e = target;
    for (int i = 0; i < 40; ++i)
        e = std::nextafter (e, 0.0f);

    bool below = false, atOrAbove = false;
    for (int step = 0; step < 80; ++step, e = std::nextafter (e, 10.0f))
    {
        auto c = warm;
        c.envelope = e;
        c.hangover = 0.3f;
        const float next = (0.0f - e) * c.releaseCoef + e;
        (next - c.threshold >= c.threshold ? atOrAbove : below) = true;
        expectOneSampleAgrees (c, 0.0f, "envelope", step);
    }
    EXPECT_TRUE (below && atOrAbove) << "the sweep should cross the edge";
}

TEST (RattleKernel, HangoverAroundOneTenth)
{
    // The envelope stays under the threshold, so the new hangover is
    // h * hangCoef; sweep h so that it lands on both sides of 0.1.
    const auto warm = warmChannel();
    float h = 0.1f / warm.hangCoef;
    for (int i = 0; i < 40; ++i)
        h = std::nextafter (h, 0.0f);

    bool below = false, atOrAbove = false;
    for (int step = 0; step < 80; ++step, h = std::nextafter (h, 1.0f))
    {
        auto c = warm;
        c.envelope = 0.0f;
        c.hangover = h;
        (h * c.hangCoef >= 0.1f ? atOrAbove : below) = true;
        expectOneSampleAgrees (c, 0.001f, "hangover", step);
    }
    EXPECT_TRUE (below && atOrAbove) << "the sweep should cross the edge";
}

// The AVX2 build works out open samples four at a time and stores them by
// their places when they are not four in a row. With the envelope following
// the input at once and no hold (hangCoef 0), noise around the threshold
// opens and closes the rattle from one sample to the next, so both kinds of
// group come up; the output must be the portable build's, bit for bit.
TEST (RattleKernel, BuildsAgreeWhileTheRattleFlickers)
{
   #if BRAK_KERNEL_HAS_AVX2
    if (! RattleKernel::avx2Available())
        GTEST_SKIP() << "this CPU has no AVX2";

    std::array<ChannelState, 2> a, b;
    for (auto* set : { &a, &b })
        for (auto& c : *set)
        {
            c.prepare (48000.0);
            c.setParameters (0.3f, 0.5f);
            c.attackCoef = c.releaseCoef = 1.0f;
            c.hangCoef = 0.0f;
        }

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left (20000), right (20000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 2.0f * a[0].threshold * noise (rng);
        right[i] = 2.0f * a[1].threshold * noise (rng);
    }
    auto left2 = left, right2 = right;

    {
        juce::ScopedNoDenormals noDenormals;
        for (size_t start = 0; start < left.size(); start += 100)
        {
            RattleKernel::processPortable (a[0], left.data() + start, &a[1], right.data() + start, 100);
            RattleKernel::processAvx2 (b[0], left2.data() + start, &b[1], right2.data() + start, 100);
        }
    }

    EXPECT_EQ (std::memcmp (left.data(), left2.data(), left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (right.data(), right2.data(), right.size() * sizeof (float)), 0);
    EXPECT_TRUE (sameBits (a[0], b[0]));
    EXPECT_TRUE (sameBits (a[1], b[1]));
   #else
    GTEST_SKIP() << "one kernel build only";
   #endif
}
