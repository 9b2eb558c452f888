#include "RattleKernel.h"

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64)
 #include <immintrin.h>
#endif

namespace
{
    typedef float   Vec  __attribute__ ((vector_size (16)));
    typedef int32_t Mask __attribute__ ((vector_size (16)));

    inline Vec splat (float v) noexcept { return Vec { v, v, v, v }; }
    inline Vec pair (float a, float b) noexcept { return Vec { a, b, 0.0f, 0.0f }; }

    // Lane-wise forms of the scalar operations, with the same tie and NaN
    // behaviour as std::min (b < a ? b : a) and the engine's clamp
    // (lo when below lo, else the smaller of hi and the value).
    inline Vec select (Mask m, Vec a, Vec b) noexcept { return m ? a : b; }
    inline Vec minOf (Vec a, Vec b) noexcept { return select (b < a, b, a); }
    inline Vec clampTo (Vec v, Vec lo, Vec hi) noexcept { return select (v < lo, lo, minOf (hi, v)); }

    inline Vec absOf (Vec v) noexcept
    {
        return (Vec) ((Mask) v & Mask { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff });
    }

    inline Vec sqrtOf (Vec v) noexcept
    {
       #if defined(__SSE__) || defined(_M_X64)
        return (Vec) _mm_sqrt_ps ((__m128) v);
       #else
        return Vec { __builtin_sqrtf (v[0]), __builtin_sqrtf (v[1]), __builtin_sqrtf (v[2]), __builtin_sqrtf (v[3]) };
       #endif
    }

    inline Vec quad (float a, float b, float c, float d) noexcept { return Vec { a, b, c, d }; }

    // Both K-weighting filters of both channels in one vector: lanes
    // { dry 0, dry 1, wet 0, wet 1 }. Each lane keeps its own coefficients.
    struct QuadFilter : KWeightingSections<Vec>
    {
        QuadFilter (const KFilter& d0, const KFilter& d1, const KFilter& w0, const KFilter& w1) noexcept
        {
            const auto gather = [&] (float KWeightingSections<float>::* field)
            {
                return quad (d0.*field, d1.*field, w0.*field, w1.*field);
            };
            using F = KWeightingSections<float>;
            shelfB0 = gather (&F::shelfB0);  shelfB1 = gather (&F::shelfB1);  shelfB2 = gather (&F::shelfB2);
            shelfA1 = gather (&F::shelfA1);  shelfA2 = gather (&F::shelfA2);
            highPassB0 = gather (&F::highPassB0);  highPassB1 = gather (&F::highPassB1);
            highPassA1 = gather (&F::highPassA1);  highPassA2 = gather (&F::highPassA2);
            shelfS1 = gather (&F::shelfS1);  shelfS2 = gather (&F::shelfS2);
            highPassS1 = gather (&F::highPassS1);  highPassS2 = gather (&F::highPassS2);
        }

        void store (KFilter& f, int lane) const noexcept
        {
            f.shelfS1 = shelfS1[lane];  f.shelfS2 = shelfS2[lane];
            f.highPassS1 = highPassS1[lane];  f.highPassS2 = highPassS2[lane];
        }
    };
}

namespace
{
// The kernel body, inlined into each of the builds below.
__attribute__ ((always_inline)) inline
void runKernel (ChannelState& first, float* firstSamples,
                ChannelState* second, float* secondSamples,
                int numSamples) noexcept
{
    const ChannelState& c0 = first;
    const ChannelState& c1 = second != nullptr ? *second : first;
    float* const out0 = firstSamples;
    float* const out1 = second != nullptr ? secondSamples : nullptr;

    // Coefficients for the block.
    const Vec threshold = pair (c0.threshold, c1.threshold);
    const Vec wetGain   = pair (c0.wetGain, c1.wetGain);
    const Vec drive     = pair (c0.drive, c1.drive);
    const Vec gateFloor = pair (c0.gateFloor, c1.gateFloor);
    const Vec attack    = pair (c0.attackCoef, c1.attackCoef);
    const Vec release   = pair (c0.releaseCoef, c1.releaseCoef);
    const Vec hangCoef  = pair (c0.hangCoef, c1.hangCoef);
    const Vec coef4200  = pair (c0.coef4200, c1.coef4200);
    const Vec coef320   = pair (c0.coef320, c1.coef320);
    const Vec powerCoef = pair (c0.powerCoef, c1.powerCoef);

    // Running values, kept in locals so the compiler knows the sample
    // buffers cannot alias them.
    Vec envelope   = pair (c0.envelope, c1.envelope);
    Vec hangover   = pair (c0.hangover, c1.hangover);
    Vec lp4200     = pair (c0.lp4200, c1.lp4200);
    Vec lp320      = pair (c0.lp320, c1.lp320);
    Vec crossPower = pair (c0.crossPower, c1.crossPower);
    Vec powers     = quad (c0.dryPower, c1.dryPower, c0.wetPower, c1.wetPower);
    const Vec powerCoefs = quad (c0.powerCoef, c1.powerCoef, c0.powerCoef, c1.powerCoef);
    QuadFilter weighting (c0.dryK, c1.dryK, c0.wetK, c1.wetK);

    const Vec zero = splat (0.0f), one = splat (1.0f);
    const Vec minusOne = splat (-1.0f);
    const Vec compLow = splat (0.25f), compHigh = splat (2.0f);
    const Vec silence = splat (1e-12f), blendSpan = splat (0.1f);

    for (int i = 0; i < numSamples; ++i)
    {
        const float x0 = out0[i];
        const Vec x = pair (x0, out1 != nullptr ? out1[i] : x0);

        // Envelope follower: fast attack, slower release.
        const Vec a = absOf (x);
        const Vec k = select (a > envelope, attack, release);
        envelope = (a - envelope) * k + envelope;

        // Relative excess over the threshold opens the hangover, which holds
        // its peak and otherwise decays.
        const Vec excess = minOf (select (envelope > threshold, (envelope - threshold) / threshold, zero), one);
        hangover = select (excess > hangover, excess, hangover * hangCoef);

        // Hard clip, then the band between the two one-pole low-passes.
        const Vec d = clampTo (x * drive, minusOne, one);
        lp4200 = (d - lp4200) * coef4200 + lp4200;
        lp320  = (lp4200 - lp320) * coef320 + lp320;
        const Vec band = lp4200 - lp320;

        // Below the floor the rattle is inaudible: close the channel.
        const Mask gated = gateFloor > hangover;
        hangover = select (gated, zero, hangover);
        const Vec wet = select (gated, zero, (band * wetGain) * hangover);
        const Vec y = x + wet;

        // Loudness sums of the K-weighted dry input and band signal:
        // k = { dk0, dk1, wk0, wk1 }, so k * k updates { dry0, dry1, wet0, wet1 }
        // and k times its halves swapped gives the cross products in lanes 0, 1.
        const Vec k4 = weighting.process (__builtin_shuffle (x, band, Mask { 0, 1, 4, 5 }));
        const Vec swapped = __builtin_shuffle (k4, Mask { 2, 3, 0, 1 });
        crossPower = (swapped * k4 - crossPower) * powerCoef + crossPower;
        powers = (k4 * k4 - powers) * powerCoefs + powers;

        // A closed channel passes its input bit for bit.
        const Mask open = hangover != zero;
        Vec out = x;

        if (open[0] | open[1])
        {
            const Vec dryPower = powers;
            const Vec wetPower = __builtin_shuffle (powers, Mask { 2, 3, 0, 1 });
            const Vec g = hangover * wetGain;
            const Vec w = ((g + g) * crossPower + dryPower) + (g * g) * wetPower;
            const Vec comp = select (w > silence, clampTo (sqrtOf (dryPower / w), compLow, compHigh), one);
            const Vec blend = minOf (hangover / blendSpan, one);
            out = select (open, (blend * (comp - one) + one) * y, x);
        }

        out0[i] = out[0];
        if (out1 != nullptr)
            out1[i] = out[1];
    }

    const auto storeLane = [&] (ChannelState& c, int lane)
    {
        c.envelope = envelope[lane];
        c.hangover = hangover[lane];
        c.lp4200 = lp4200[lane];
        c.lp320 = lp320[lane];
        c.dryPower = powers[lane];
        c.crossPower = crossPower[lane];
        c.wetPower = powers[lane + 2];
        weighting.store (c.dryK, lane);
        weighting.store (c.wetK, lane + 2);
    };

    storeLane (first, 0);
    if (second != nullptr)
        storeLane (*second, 1);
}
}

void RattleKernel::processPortable (ChannelState& first, float* firstSamples,
                                    ChannelState* second, float* secondSamples,
                                    int numSamples) noexcept
{
    runKernel (first, firstSamples, second, secondSamples, numSamples);
}

#if BRAK_KERNEL_HAS_AVX2
// The same IEEE single-precision operations in the same order (no FMA:
// contraction stays off), with three-operand forms and blends in place of
// and/andnot/or selects.
__attribute__ ((target ("avx2")))
void RattleKernel::processAvx2 (ChannelState& first, float* firstSamples,
                                ChannelState* second, float* secondSamples,
                                int numSamples) noexcept
{
    runKernel (first, firstSamples, second, secondSamples, numSamples);
}

namespace
{
    // Decided once while the library loads, so the audio thread only reads a
    // plain bool (no guarded static, no lock).
    bool detectAvx2() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
    }

    const bool cpuHasAvx2 = detectAvx2();
}

bool RattleKernel::avx2Available() noexcept { return cpuHasAvx2; }
#else
bool RattleKernel::avx2Available() noexcept { return false; }
#endif

void RattleKernel::process (ChannelState& first, float* firstSamples,
                            ChannelState* second, float* secondSamples,
                            int numSamples) noexcept
{
   #if BRAK_KERNEL_HAS_AVX2
    if (cpuHasAvx2)
    {
        processAvx2 (first, firstSamples, second, secondSamples, numSamples);
        return;
    }
   #endif
    processPortable (first, firstSamples, second, secondSamples, numSamples);
}
