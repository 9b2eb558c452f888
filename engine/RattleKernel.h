#pragma once

#include "ChannelState.h"

// The per-sample rattle steps, run for two channels side by side in the two
// low lanes of a 4-float SIMD vector. The channels share nothing, so each
// lane performs exactly the single-precision operations of one channel in
// the same order: the results are bit for bit those of running the channels
// one after another, while the long filter recurrences of both channels
// overlap in the pipeline. Branches become lane selects.
//
// Audio thread only. No allocation, no locks, no calls out.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
 #define BRAK_KERNEL_HAS_AVX2 1
#else
 #define BRAK_KERNEL_HAS_AVX2 0
#endif

namespace RattleKernel
{
    typedef float Vec __attribute__ ((vector_size (16)));

    // Both channels' engine state in the kernel's own layout: one vector per
    // field, channel 0 in lane 0 and channel 1 in lane 1 (lanes 2 and 3 are
    // unused), and the four K-weighting filters in the lanes of one vector
    // each: { dry 0, dry 1, wet 0, wet 1 }. The processor keeps one across
    // blocks, so a block neither gathers nor scatters anything it need not:
    // coefficients are loaded when they change, running values when the
    // channel states were changed from outside the kernel (prepare, reset)
    // or the channel count changed. In mono, lane 1 runs a throw-away copy
    // of channel 0.
    struct alignas (16) Lanes
    {
        // Coefficients.
        Vec threshold, wetGain, drive, gateFloor, attack, release, hangCoef, coef4200, coef320, powerCoef;
        Vec powerCoefs;   // { c0, c1, c0, c1 } for the dry and wet sums together
        Vec shelfB0, shelfB1, shelfB2, shelfA1, shelfA2;
        Vec highPassB0, highPassB1, highPassA1, highPassA2;

        // Constants, read in place like the coefficients.
        Vec absMask, one, minusOne, compLow, compHigh, silence, blendSpan;

        // Running values.
        Vec envelope, hangover, lp4200, lp320, crossPower;
        Vec powers;       // { dry 0, dry 1, wet 0, wet 1 }
        Vec shelfS1, shelfS2, highPassS1, highPassS2;
    };

    // Loads everything (coefficients and running values) of `first` and,
    // when not null, `second`; with `second` null, lane 1 copies `first`.
    void load (Lanes&, const ChannelState& first, const ChannelState* second) noexcept;
    void loadCoefficients (Lanes&, const ChannelState& first, const ChannelState* second) noexcept;
    void loadRunning (Lanes&, const ChannelState& first, const ChannelState* second) noexcept;

    // Zeroes every running value of both lanes (ChannelState::reset of both).
    void zeroRunning (Lanes&) noexcept;

    // Writes the running values back into the channel states (second may be
    // null: lane 1 is then not written anywhere).
    void storeRunning (const Lanes&, ChannelState& first, ChannelState* second) noexcept;

    // Bit 0 set when lane 0's running values hold a value that is not a
    // finite number, bit 1 the same for lane 1.
    unsigned nonFiniteLanes (const Lanes&) noexcept;

    // Processes n samples in place: `firstSamples` through lane 0 and, when
    // not null, `secondSamples` through lane 1. Picks the build for the CPU.
    void run (Lanes&, float* firstSamples, float* secondSamples, int numSamples) noexcept;

    // Processes n samples of one or two channels in place, straight from and
    // back into their channel states. When `second` is null only `first` is
    // processed (mono): lane 1 then runs a throw-away copy of the first
    // channel and nothing of it is kept.
    void process (ChannelState& first, float* firstSamples,
                  ChannelState* second, float* secondSamples,
                  int numSamples) noexcept;

    // The builds behind process() and run(), for tests that must prove each
    // of them gives the same bits. processAvx2 exists where
    // BRAK_KERNEL_HAS_AVX2 is 1 and may only be called when avx2Available()
    // is true.
    void processPortable (ChannelState& first, float* firstSamples,
                          ChannelState* second, float* secondSamples,
                          int numSamples) noexcept;
   #if BRAK_KERNEL_HAS_AVX2
    void processAvx2 (ChannelState& first, float* firstSamples,
                      ChannelState* second, float* secondSamples,
                      int numSamples) noexcept;
   #endif
    bool avx2Available() noexcept;
}
