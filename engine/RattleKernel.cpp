#include "RattleKernel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
 #include <immintrin.h>
#endif

using RattleKernel::Lanes;
using RattleKernel::Vec;

namespace
{
    typedef int32_t Mask __attribute__ ((vector_size (16)));

    inline Vec splat (float v) noexcept { return Vec { v, v, v, v }; }

    // Per-channel fields go to lanes { 0, 1 } and again to { 2, 3 }: the
    // unused lanes then run on finite numbers (nothing reads them).
    inline Vec pair (float a, float b) noexcept { return Vec { a, b, a, b }; }
    inline Vec quad (float a, float b, float c, float d) noexcept { return Vec { a, b, c, d }; }

    // Lane-wise forms of the scalar operations, with the same tie and NaN
    // behaviour as std::min (b < a ? b : a) and the engine's clamp
    // (lo when below lo, else the smaller of hi and the value).
    inline Vec select (Mask m, Vec a, Vec b) noexcept { return m ? a : b; }
    inline Vec minOf (Vec a, Vec b) noexcept { return select (b < a, b, a); }
    // For lo < hi, v < lo exactly when minOf (hi, v) < lo (a NaN becomes hi
    // either way), so the clamp tests the smaller value: a max instruction.
    inline Vec clampTo (Vec v, Vec lo, Vec hi) noexcept
    {
        const Vec m = minOf (hi, v);
        return select (m < lo, lo, m);
    }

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

    // Whether lane 0 or lane 1 of a comparison is true.
    inline bool anyOfTwo (Mask m) noexcept
    {
       #if defined(__SSE__) || defined(_M_X64)
        return (_mm_movemask_ps ((__m128) m) & 3) != 0;
       #else
        return (m[0] | m[1]) != 0;
       #endif
    }

    inline bool anyOfFour (Mask m) noexcept
    {
       #if defined(__SSE__) || defined(_M_X64)
        return _mm_movemask_ps ((__m128) m) != 0;
       #else
        return (m[0] | m[1] | m[2] | m[3]) != 0;
       #endif
    }

    inline Vec lowHalves (Vec a, Vec b) noexcept { return __builtin_shuffle (a, b, Mask { 0, 1, 4, 5 }); }
    inline Vec highHalves (Vec a, Vec b) noexcept { return __builtin_shuffle (a, b, Mask { 2, 3, 6, 7 }); }
    inline Vec swapHalves (Vec a) noexcept { return __builtin_shuffle (a, Mask { 2, 3, 0, 1 }); }
    inline Vec interleaveLow (Vec a, Vec b) noexcept { return __builtin_shuffle (a, b, Mask { 0, 4, 1, 5 }); }
    inline Vec interleaveHigh (Vec a, Vec b) noexcept { return __builtin_shuffle (a, b, Mask { 2, 6, 3, 7 }); }

    // What the output of an open sample needs, kept by the first pass of a
    // chunk for the second: the sample's place in the chunk and its values.
    constexpr int chunkSize = 32;

    struct Kept
    {
        int frame[chunkSize];
        Vec hangover[chunkSize], crossPower[chunkSize], powers[chunkSize], band[chunkSize], x[chunkSize];
    };

    // The outputs of kept samples [begin, numKept) two to a vector, lanes
    // { channel 0 of one, of the next, channel 1 of one, of the next }; an
    // odd last one goes with itself.
    template <bool stereo>
    __attribute__ ((always_inline)) inline
    void outputsInPairs (const Kept& kept, int begin, int numKept, float* chunk0, float* chunk1, const Lanes& k) noexcept
    {
        const Vec zero = splat (0.0f);
        const Vec wetGain = interleaveLow (k.wetGain, k.wetGain);
        const Vec one = k.one, compLow = k.compLow, compHigh = k.compHigh;
        const Vec silence = k.silence, blendSpan = k.blendSpan;

        for (int e = begin; e < numKept; e += 2)
        {
            const int f = e + 1 < numKept ? e + 1 : e;

            const Vec h = interleaveLow (kept.hangover[e], kept.hangover[f]);
            const Vec cross = interleaveLow (kept.crossPower[e], kept.crossPower[f]);
            const Vec dryPower = interleaveLow (kept.powers[e], kept.powers[f]);
            const Vec wetPower = interleaveHigh (kept.powers[e], kept.powers[f]);

            const Vec g = h * wetGain;
            const Vec w = ((g + g) * cross + dryPower) + (g * g) * wetPower;
            const Vec comp = select (w > silence, clampTo (sqrtOf (dryPower / w), compLow, compHigh), one);
            const Mask open = h != zero;

            // A hangover of at least 0.1 gives a quotient of at least 1: the
            // blend is 1 without the division.
            Vec blend = one;
            if (anyOfFour (open & (h < blendSpan)))
                blend = minOf (h / blendSpan, one);

            // The rattle copy is added where the channel is open; a closed
            // channel passes its input bit for bit.
            const Vec x = interleaveLow (kept.x[e], kept.x[f]);
            const Vec y = x + (interleaveLow (kept.band[e], kept.band[f]) * wetGain) * h;
            const Vec out = select (open, (blend * (comp - one) + one) * y, x);

            const int frameE = kept.frame[e], frameF = kept.frame[f];

            if (frameF == frameE + 1)
            {
                // Two samples in a row: one store per channel.
                std::memcpy (chunk0 + frameE, &out, 2 * sizeof (float));
                if (stereo)
                {
                    const Vec second = swapHalves (out);
                    std::memcpy (chunk1 + frameE, &second, 2 * sizeof (float));
                }
            }
            else
            {
                chunk0[frameE] = out[0];
                chunk0[frameF] = out[1];
                if (stereo)
                {
                    chunk1[frameE] = out[2];
                    chunk1[frameF] = out[3];
                }
            }
        }
    }

   #if BRAK_KERNEL_HAS_AVX2
    // Lanes 0, 1 of the kept vectors v[0], v[2] and v[1], v[3] (or lanes 2, 3).
    __attribute__ ((target ("avx2"), always_inline)) inline __m256 lowPairs (const Vec* v) noexcept
    {
        return _mm256_shuffle_ps (_mm256_loadu_ps ((const float*) v), _mm256_loadu_ps ((const float*) (v + 2)), 0x44);
    }

    __attribute__ ((target ("avx2"), always_inline)) inline __m256 highPairs (const Vec* v) noexcept
    {
        return _mm256_shuffle_ps (_mm256_loadu_ps ((const float*) v), _mm256_loadu_ps ((const float*) (v + 2)), 0xee);
    }

    __attribute__ ((target ("avx2"), always_inline)) inline __m256 eight (const Vec& v) noexcept
    {
        return _mm256_broadcast_ps ((const __m128*) &v);
    }
   #endif

    // The same outputs four samples to an eight-float vector, for the AVX2
    // build: the same operations lane by lane (min and max in the operand
    // order that gives minOf's and the clamp's ties and NaNs). Returns how
    // many kept samples it did, a multiple of four.
    template <bool stereo>
   #if BRAK_KERNEL_HAS_AVX2
    __attribute__ ((target ("avx2"), noinline))
   #endif
    int outputsInFours (const Kept& kept, int numKept, float* chunk0, float* chunk1, const Lanes& k) noexcept
    {
       #if BRAK_KERNEL_HAS_AVX2
        // Lanes { e ch0, e ch1, e+2 ch0, e+2 ch1 | e+1 ch0, e+1 ch1, e+3 ch0, e+3 ch1 }:
        // two 8-float loads of the kept vectors of e, e+1 and e+2, e+3, then
        // one in-lane shuffle.
        const __m256 zero = _mm256_setzero_ps();
        const __m256 wetGain = eight (k.wetGain);   // { c0, c1, c0, c1 } in each half
        const __m256 one = eight (k.one), compLow = eight (k.compLow), compHigh = eight (k.compHigh);
        const __m256 silence = eight (k.silence), blendSpan = eight (k.blendSpan);
        const __m256i byChannel = _mm256_setr_epi32 (0, 4, 2, 6, 1, 5, 3, 7);

        int e = 0;
        for (; e + 4 <= numKept; e += 4)
        {
            const __m256 h = lowPairs (kept.hangover + e);
            const __m256 cross = lowPairs (kept.crossPower + e);
            const __m256 dryPower = lowPairs (kept.powers + e);
            const __m256 wetPower = highPairs (kept.powers + e);

            const __m256 g = _mm256_mul_ps (h, wetGain);
            const __m256 w = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (g, g), cross), dryPower),
                                            _mm256_mul_ps (_mm256_mul_ps (g, g), wetPower));
            // clampTo (s, lo, hi): m = (s < hi ? s : hi), then (lo > m ? lo : m).
            const __m256 s = _mm256_sqrt_ps (_mm256_div_ps (dryPower, w));
            const __m256 clamped = _mm256_max_ps (compLow, _mm256_min_ps (s, compHigh));
            const __m256 comp = _mm256_blendv_ps (one, clamped, _mm256_cmp_ps (w, silence, _CMP_GT_OQ));
            const __m256 open = _mm256_cmp_ps (h, zero, _CMP_NEQ_UQ);

            __m256 blend = one;
            if (_mm256_movemask_ps (_mm256_and_ps (open, _mm256_cmp_ps (h, blendSpan, _CMP_LT_OQ))) != 0)
                blend = _mm256_min_ps (one, _mm256_div_ps (h, blendSpan));   // minOf (q, 1): 1 < q ? 1 : q

            const __m256 x = lowPairs (kept.x + e);
            const __m256 y = _mm256_add_ps (x, _mm256_mul_ps (_mm256_mul_ps (lowPairs (kept.band + e), wetGain), h));
            const __m256 scaled = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (blend, _mm256_sub_ps (comp, one)), one), y);
            const __m256 out = _mm256_permutevar8x32_ps (_mm256_blendv_ps (x, scaled, open), byChannel);

            // out: { ch0 of e..e+3 | ch1 of e..e+3 }.
            const int first = kept.frame[e];
            if (kept.frame[e + 3] == first + 3)
            {
                _mm_storeu_ps (chunk0 + first, _mm256_castps256_ps128 (out));
                if (stereo)
                    _mm_storeu_ps (chunk1 + first, _mm256_extractf128_ps (out, 1));
            }
            else
            {
                alignas (32) float lanes[8];
                _mm256_store_ps (lanes, out);
                for (int j = 0; j < 4; ++j)
                {
                    chunk0[kept.frame[e + j]] = lanes[j];
                    if (stereo)
                        chunk1[kept.frame[e + j]] = lanes[4 + j];
                }
            }
        }
        return e;
       #else
        (void) kept; (void) numKept; (void) chunk0; (void) chunk1; (void) k;
        return 0;
       #endif
    }

    // The kernel body, inlined into each of the builds below. Running values
    // live in locals (registers) for the block; coefficients and constants
    // are read in place.
    template <bool stereo, bool fours>
    __attribute__ ((always_inline)) inline
    void runLanes (Lanes& lanes, float* const out0, float* const out1, int numSamples) noexcept
    {
        const Lanes* coefficients = &lanes;

        Vec envelope   = lanes.envelope;
        Vec hangover   = lanes.hangover;
        Vec lp4200     = lanes.lp4200;
        Vec lp320      = lanes.lp320;
        Vec crossPower = lanes.crossPower;
        Vec powers     = lanes.powers;
        Vec shelfS1    = lanes.shelfS1;
        Vec shelfS2    = lanes.shelfS2;
        Vec highPassS1 = lanes.highPassS1;
        Vec highPassS2 = lanes.highPassS2;

        const Vec zero = splat (0.0f);
        bool closed = ! anyOfTwo (hangover != zero);   // both channels' hangover at 0

        // Each chunk takes two passes. The first runs every recurrence and
        // keeps, for each open sample, what its output needs; the second
        // works those outputs out several samples to a vector (four in the
        // AVX2 build, else two). They depend on nothing of the sample
        // before, so their divisions and square roots overlap instead of
        // holding up the recurrences, and share instructions. Closed samples
        // pass their input, which is already in place.
        Kept kept;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = numSamples - start < chunkSize ? numSamples - start : chunkSize;
            float* const chunk0 = out0 + start;
            float* const chunk1 = stereo ? out1 + start : nullptr;
            int numKept = 0;

            for (int i = 0; i < n; ++i)
            {
                // The coefficients are read from memory as operands of the
                // arithmetic: the empty asm hides where the pointer points,
                // so the compiler cannot hoist them into registers, which
                // then stay free for the running values (a running value
                // kept on the stack adds a store and a load to its
                // recurrence).
                __asm__ ("" : "+r" (coefficients));
                const Lanes& k = *coefficients;
                const Vec one = k.one, minusOne = k.minusOne;

                const float x0 = chunk0[i];
                const Vec x = Vec { x0, stereo ? chunk1[i] : x0, 0.0f, 0.0f };

                // Envelope follower: fast attack, slower release.
                const Vec a = (Vec) ((Mask) x & (Mask) k.absMask);
                envelope = (a - envelope) * select (a > envelope, k.attack, k.release) + envelope;

                // Hard clip, then the band between the two one-pole low-passes.
                const Vec d = clampTo (x * k.drive, minusOne, one);
                lp4200 = (d - lp4200) * k.coef4200 + lp4200;
                lp320  = (lp4200 - lp320) * k.coef320 + lp320;
                const Vec band = lp4200 - lp320;

                // Relative excess over the threshold opens the hangover, which
                // holds its peak and otherwise decays; below the floor the
                // rattle is inaudible and the channel closes. While both
                // channels are closed and neither envelope is above its
                // threshold, all of this leaves the hangover at 0 (the excess
                // is 0, 0 times the decay is 0, and the gate keeps 0), so it
                // is skipped; the rattle copy is not needed then either.
                const Mask above = envelope > k.threshold;
                const bool rising = anyOfTwo (above);

                if (rising || ! closed)
                {
                    Vec excess = zero;
                    if (rising)
                    {
                        // Where the envelope is at least twice the threshold
                        // the quotient is at least 1 and the excess is 1, so
                        // the division is needed only where it is closer.
                        const Vec over = envelope - k.threshold;
                        const Mask full = above & (over >= k.threshold);
                        if (anyOfTwo (above & ~full))
                            excess = select (above, over / k.threshold, zero);
                        else
                            excess = select (full, one, zero);
                    }
                    excess = minOf (excess, one);
                    hangover = select (excess > hangover, excess, hangover * k.hangCoef);

                    hangover = select (k.gateFloor > hangover, zero, hangover);
                    closed = ! anyOfTwo (hangover != zero);
                }

                // K-weighting of { x0, x1, band0, band1 }: the dry and wet
                // filters of both channels in one vector.
                const Vec in = lowHalves (x, band);
                const Vec u = in * k.shelfB0 + shelfS1;
                shelfS1 = (in * k.shelfB1 - u * k.shelfA1) + shelfS2;
                shelfS2 = in * k.shelfB2 - u * k.shelfA2;
                const Vec kw = u * k.highPassB0 + highPassS1;
                highPassS1 = (u * k.highPassB1 - kw * k.highPassA1) + highPassS2;
                highPassS2 = u * k.highPassB0 - kw * k.highPassA2;

                // Loudness sums: kw * kw updates { dry0, dry1, wet0, wet1 }, and
                // kw times its halves swapped gives the cross products.
                crossPower = (swapHalves (kw) * kw - crossPower) * k.powerCoef + crossPower;
                powers = (kw * kw - powers) * k.powerCoef + powers;

                // What the second pass needs, for open samples only.
                if (! closed)
                {
                    kept.frame[numKept] = i;
                    kept.hangover[numKept] = hangover;
                    kept.crossPower[numKept] = crossPower;
                    kept.powers[numKept] = powers;
                    kept.band[numKept] = band;
                    kept.x[numKept] = x;
                    ++numKept;
                }
            }

            if (numKept == 0)
                continue;

            int done = 0;
            if (fours && numKept >= 4)
                done = outputsInFours<stereo> (kept, numKept, chunk0, chunk1, *coefficients);
            outputsInPairs<stereo> (kept, done, numKept, chunk0, chunk1, *coefficients);
        }

        lanes.envelope = envelope;
        lanes.hangover = hangover;
        lanes.lp4200 = lp4200;
        lanes.lp320 = lp320;
        lanes.crossPower = crossPower;
        lanes.powers = powers;
        lanes.shelfS1 = shelfS1;
        lanes.shelfS2 = shelfS2;
        lanes.highPassS1 = highPassS1;
        lanes.highPassS2 = highPassS2;
    }

    void runPortable (Lanes& lanes, float* first, float* second, int numSamples) noexcept
    {
        if (second != nullptr)
            runLanes<true, false> (lanes, first, second, numSamples);
        else
            runLanes<false, false> (lanes, first, nullptr, numSamples);
    }

   #if BRAK_KERNEL_HAS_AVX2
    // The same IEEE single-precision operations in the same order (no FMA:
    // contraction stays off), with three-operand forms and blends in place
    // of and/andnot/or selects.
    __attribute__ ((target ("avx2")))
    void runAvx2 (Lanes& lanes, float* first, float* second, int numSamples) noexcept
    {
        if (second != nullptr)
            runLanes<true, true> (lanes, first, second, numSamples);
        else
            runLanes<false, true> (lanes, first, nullptr, numSamples);
    }

    // Decided once while the library loads, so the audio thread only reads a
    // plain bool (no guarded static, no lock).
    bool detectAvx2() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
    }

    const bool cpuHasAvx2 = detectAvx2();
   #endif
}

//==============================================================================
void RattleKernel::loadCoefficients (Lanes& l, const ChannelState& a, const ChannelState* second) noexcept
{
    const ChannelState& b = second != nullptr ? *second : a;

    l.threshold = pair (a.threshold, b.threshold);
    l.wetGain   = pair (a.wetGain, b.wetGain);
    l.drive     = pair (a.drive, b.drive);
    l.gateFloor = pair (a.gateFloor, b.gateFloor);
    l.attack    = pair (a.attackCoef, b.attackCoef);
    l.release   = pair (a.releaseCoef, b.releaseCoef);
    l.hangCoef  = pair (a.hangCoef, b.hangCoef);
    l.coef4200  = pair (a.coef4200, b.coef4200);
    l.coef320   = pair (a.coef320, b.coef320);
    l.powerCoef = pair (a.powerCoef, b.powerCoef);

    l.absMask   = (Vec) Mask { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    l.one       = splat (1.0f);
    l.minusOne  = splat (-1.0f);
    l.compLow   = splat (0.25f);
    l.compHigh  = splat (2.0f);
    l.silence   = splat (1e-12f);
    l.blendSpan = splat (0.1f);

    const auto filters = [&] (float KWeightingSections<float>::* f)
    {
        return quad (a.dryK.*f, b.dryK.*f, a.wetK.*f, b.wetK.*f);
    };
    using F = KWeightingSections<float>;
    l.shelfB0 = filters (&F::shelfB0);
    l.shelfB1 = filters (&F::shelfB1);
    l.shelfB2 = filters (&F::shelfB2);
    l.shelfA1 = filters (&F::shelfA1);
    l.shelfA2 = filters (&F::shelfA2);
    l.highPassB0 = filters (&F::highPassB0);
    l.highPassB1 = filters (&F::highPassB1);
    l.highPassA1 = filters (&F::highPassA1);
    l.highPassA2 = filters (&F::highPassA2);
}

void RattleKernel::loadRunning (Lanes& l, const ChannelState& a, const ChannelState* second) noexcept
{
    const ChannelState& b = second != nullptr ? *second : a;

    l.envelope   = pair (a.envelope, b.envelope);
    l.hangover   = pair (a.hangover, b.hangover);
    l.lp4200     = pair (a.lp4200, b.lp4200);
    l.lp320      = pair (a.lp320, b.lp320);
    l.crossPower = pair (a.crossPower, b.crossPower);
    l.powers     = quad (a.dryPower, b.dryPower, a.wetPower, b.wetPower);
    l.shelfS1    = quad (a.dryK.shelfS1, b.dryK.shelfS1, a.wetK.shelfS1, b.wetK.shelfS1);
    l.shelfS2    = quad (a.dryK.shelfS2, b.dryK.shelfS2, a.wetK.shelfS2, b.wetK.shelfS2);
    l.highPassS1 = quad (a.dryK.highPassS1, b.dryK.highPassS1, a.wetK.highPassS1, b.wetK.highPassS1);
    l.highPassS2 = quad (a.dryK.highPassS2, b.dryK.highPassS2, a.wetK.highPassS2, b.wetK.highPassS2);
}

void RattleKernel::load (Lanes& l, const ChannelState& first, const ChannelState* second) noexcept
{
    loadCoefficients (l, first, second);
    loadRunning (l, first, second);
}

void RattleKernel::zeroRunning (Lanes& l) noexcept
{
    l.envelope = l.hangover = l.lp4200 = l.lp320 = l.crossPower = l.powers = Vec {};
    l.shelfS1 = l.shelfS2 = l.highPassS1 = l.highPassS2 = Vec {};
}

void RattleKernel::storeRunning (const Lanes& l, ChannelState& a, ChannelState* b) noexcept
{
    // The channel state keeps envelope..lp320, dryPower..wetPower and each
    // filter's four states side by side, so the lanes go back transposed,
    // a row at a time.
    static_assert (offsetof (ChannelState, hangover) == offsetof (ChannelState, envelope) + 4
                   && offsetof (ChannelState, lp4200) == offsetof (ChannelState, envelope) + 8
                   && offsetof (ChannelState, lp320) == offsetof (ChannelState, envelope) + 12
                   && offsetof (ChannelState, crossPower) == offsetof (ChannelState, dryPower) + 4
                   && offsetof (ChannelState, wetPower) == offsetof (ChannelState, dryPower) + 8
                   && offsetof (KFilter, shelfS2) == offsetof (KFilter, shelfS1) + 4
                   && offsetof (KFilter, highPassS1) == offsetof (KFilter, shelfS1) + 8
                   && offsetof (KFilter, highPassS2) == offsetof (KFilter, shelfS1) + 12,
                   "running values side by side");

    // Written into the object's bytes at a field's offset (the channel
    // state is trivially copyable and standard-layout).
    const auto put = [] (ChannelState& c, size_t offset, Vec v, size_t count)
    {
        std::memcpy (reinterpret_cast<char*> (&c) + offset, &v, count * sizeof (float));
    };
    constexpr size_t envelopeAt = offsetof (ChannelState, envelope);
    constexpr size_t dryPowerAt = offsetof (ChannelState, dryPower);
    constexpr size_t dryStatesAt = offsetof (ChannelState, dryK) + offsetof (KFilter, shelfS1);
    constexpr size_t wetStatesAt = offsetof (ChannelState, wetK) + offsetof (KFilter, shelfS1);

    // { envelope, hangover, lp4200, lp320 } of each channel.
    const Vec eh = interleaveLow (l.envelope, l.hangover);   // e0 h0 e1 h1
    const Vec lp = interleaveLow (l.lp4200, l.lp320);        // a0 b0 a1 b1
    // { dryPower, crossPower } of each channel, then wetPower.
    const Vec dc = interleaveLow (l.powers, l.crossPower);   // d0 c0 d1 c1
    // The filter states of { dry 0, dry 1, wet 0, wet 1 }, one row each.
    const Vec s12lo = interleaveLow (l.shelfS1, l.shelfS2), s12hi = interleaveHigh (l.shelfS1, l.shelfS2);
    const Vec h12lo = interleaveLow (l.highPassS1, l.highPassS2), h12hi = interleaveHigh (l.highPassS1, l.highPassS2);

    put (a, envelopeAt, lowHalves (eh, lp), 4);
    put (a, dryPowerAt, dc, 2);
    a.wetPower = l.powers[2];
    put (a, dryStatesAt, lowHalves (s12lo, h12lo), 4);
    put (a, wetStatesAt, lowHalves (s12hi, h12hi), 4);

    if (b != nullptr)
    {
        put (*b, envelopeAt, highHalves (eh, lp), 4);
        put (*b, dryPowerAt, highHalves (dc, dc), 2);
        b->wetPower = l.powers[3];
        put (*b, dryStatesAt, highHalves (s12lo, h12lo), 4);
        put (*b, wetStatesAt, highHalves (s12hi, h12hi), 4);
    }
}

unsigned RattleKernel::nonFiniteLanes (const Lanes& l) noexcept
{
    // v - v is 0 for a finite v and NaN for an infinity or a NaN; a NaN
    // anywhere in a sum of those makes the sum NaN.
    const auto nanUnlessFinite = [] (Vec v) { return v - v; };

    const Vec perChannel = nanUnlessFinite (l.envelope) + nanUnlessFinite (l.hangover) + nanUnlessFinite (l.lp4200)
                         + nanUnlessFinite (l.lp320) + nanUnlessFinite (l.crossPower);
    const Vec filterLanes = nanUnlessFinite (l.powers) + nanUnlessFinite (l.shelfS1) + nanUnlessFinite (l.shelfS2)
                          + nanUnlessFinite (l.highPassS1) + nanUnlessFinite (l.highPassS2);
    const Vec all = perChannel + (filterLanes + swapHalves (filterLanes));   // lanes 0, 1: { dry, wet } of each channel

    return (all[0] != all[0] ? 1u : 0u) | (all[1] != all[1] ? 2u : 0u);
}

void RattleKernel::run (Lanes& lanes, float* first, float* second, int numSamples) noexcept
{
   #if BRAK_KERNEL_HAS_AVX2
    if (cpuHasAvx2)
    {
        runAvx2 (lanes, first, second, numSamples);
        return;
    }
   #endif
    runPortable (lanes, first, second, numSamples);
}

//==============================================================================
void RattleKernel::processPortable (ChannelState& first, float* firstSamples,
                                    ChannelState* second, float* secondSamples,
                                    int numSamples) noexcept
{
    Lanes lanes;
    load (lanes, first, second);
    runPortable (lanes, firstSamples, second != nullptr ? secondSamples : nullptr, numSamples);
    storeRunning (lanes, first, second);
}

#if BRAK_KERNEL_HAS_AVX2
void RattleKernel::processAvx2 (ChannelState& first, float* firstSamples,
                                ChannelState* second, float* secondSamples,
                                int numSamples) noexcept
{
    Lanes lanes;
    load (lanes, first, second);
    runAvx2 (lanes, firstSamples, second != nullptr ? secondSamples : nullptr, numSamples);
    storeRunning (lanes, first, second);
}

bool RattleKernel::avx2Available() noexcept { return cpuHasAvx2; }
#else
bool RattleKernel::avx2Available() noexcept { return false; }
#endif

void RattleKernel::process (ChannelState& first, float* firstSamples,
                            ChannelState* second, float* secondSamples,
                            int numSamples) noexcept
{
    Lanes lanes;
    load (lanes, first, second);
    run (lanes, firstSamples, second != nullptr ? secondSamples : nullptr, numSamples);
    storeRunning (lanes, first, second);
}
