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
    // Processes n samples of one or two channels in place. When `second` is
    // null only `first` is processed (mono): lane 1 then runs a throw-away
    // copy of the first channel and nothing of it is kept.
    void process (ChannelState& first, float* firstSamples,
                  ChannelState* second, float* secondSamples,
                  int numSamples) noexcept;

    // The builds behind process(), for tests that must prove each of them
    // gives the same bits. processAvx2 exists where BRAK_KERNEL_HAS_AVX2 is 1
    // and may only be called when avx2Available() is true.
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
