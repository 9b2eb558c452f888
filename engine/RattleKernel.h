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
namespace RattleKernel
{
    // Processes n samples of one or two channels in place. When `second` is
    // null only `first` is processed (mono): lane 1 then runs a throw-away
    // copy of the first channel and nothing of it is kept.
    void process (ChannelState& first, float* firstSamples,
                  ChannelState* second, float* secondSamples,
                  int numSamples) noexcept;
}
