#pragma once

#include "KFilter.h"

// The rattle engine's state for one buffer channel: coefficients computed on
// the set-up path or at the top of a block, and running values updated every
// sample. Owned by BrakProcessor; only the audio thread touches it once
// prepareToPlay has run (the wrappers never call the two at the same time).
struct ChannelState
{
    double sampleRate = 44100.0;
    float tear = 0.35f;
    float hang = 0.4f;
    float threshold = 1.0f;
    float wetGain = 0.0f;
    float drive = 1.0f;
    float gateFloor = 1.0f;
    float attackCoef = 1.0f;
    float releaseCoef = 1.0f;
    float hangCoef = 0.0f;
    float coef4200 = 1.0f;
    float coef320 = 1.0f;
    float envelope = 0.0f;
    float hangover = 0.0f;
    float lp4200 = 0.0f;
    float lp320 = 0.0f;
    float powerCoef = 1.0f;
    float dryPower = 0.0f;
    float crossPower = 0.0f;
    float wetPower = 0.0f;
    KFilter dryK;
    KFilter wetK;

    // Set-up path: rate-dependent coefficients, zeroed running values, then
    // the Tear/Hang coefficients for the stored parameters.
    void prepare (double newSampleRate) noexcept;

    // Recomputes threshold, wetGain, drive, gateFloor, coef4200, coef320 and
    // hangCoef from tear, hang and sampleRate.
    void update() noexcept;

    float onePoleCoef (float frequency) const noexcept;

    // Called once per block before the first sample: clamps to 0..1 and
    // recomputes only what changed, so an unchanged block costs two compares.
    // Returns true when it recomputed the coefficients. Inline: it runs on
    // every block.
    bool setParameters (float newTear, float newHang) noexcept
    {
        // Clamped to 0..1: 0 when below 0, else the smaller of 1 and the
        // value as std::min (1, value) gives it (a NaN becomes 1).
        newTear = newTear < 0.0f ? 0.0f : (newTear < 1.0f ? newTear : 1.0f);
        newHang = newHang < 0.0f ? 0.0f : (newHang < 1.0f ? newHang : 1.0f);
        bool changed = false;

        if (newTear != tear)
        {
            tear = newTear;
            update();
            changed = true;
        }

        if (newHang != hang)
        {
            hang = newHang;
            update();
            changed = true;
        }

        return changed;
    }

    // Zeroes the running values; coefficients, rate and parameters stay.
    void reset() noexcept;

    // False once a non-finite sample has poisoned the follower, the filters
    // or the sums; the processor then resets the channel so it can open again.
    bool runningStateIsFinite() const noexcept;
};
