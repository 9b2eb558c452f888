#include "ChannelState.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Every engine constant is the single-precision value nearest to its
    // decimal. 0.58000004f is 0.6f - 0.02f computed in single precision: the
    // hang time constant then runs from 0.02 s to exactly the 0.6f s tail.
    constexpr float hangSpan = 0.58000004f;
    static_assert (0.6f - 0.02f == hangSpan, "hang span must be 0.6f - 0.02f in float");

    constexpr float twoPi = 6.2831855f;

    float clampUnit (float v) noexcept { return v < 0.0f ? 0.0f : std::min (1.0f, v); }

    float decibelsToGainOrZero (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
    }
}

void ChannelState::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const auto rate = (float) newSampleRate;
    const bool positive = newSampleRate > 0.0;

    attackCoef  = positive ? -std::expm1 (-1.0f / (rate * 0.0008f)) : 1.0f;  // 0.8 ms
    releaseCoef = positive ? -std::expm1 (-1.0f / (rate * 0.01f))   : 1.0f;  // 10 ms
    powerCoef   = positive ? -std::expm1 (-1.0f / rate)             : 1.0f;  // 1 s

    envelope = hangover = lp4200 = lp320 = 0.0f;
    dryPower = crossPower = wetPower = 0.0f;

    dryK.prepare (newSampleRate);
    wetK.prepare (newSampleRate);

    update();
}

void ChannelState::update() noexcept
{
    threshold = decibelsToGainOrZero (-6.0f - tear * 28.0f);   // -6 dB .. -34 dB
    wetGain   = decibelsToGainOrZero (tear * 22.0f - 30.0f);   // -30 dB .. -8 dB
    drive     = std::pow (10.0f, 1.2f);                        // +24 dB into the clipper

    // The hangover at which drive * wetGain * hangover reaches -60 dB; below it
    // the rattle is inaudible and the channel closes. Infinite when wetGain is 0.
    gateFloor = std::pow (10.0f, -3.0f) / (drive * wetGain);

    coef4200 = onePoleCoef (4200.0f);
    coef320  = onePoleCoef (320.0f);

    hangCoef = sampleRate > 0.0
                 ? std::exp (-1.0f / ((hang * hangSpan + 0.02f) * (float) sampleRate))
                 : 0.0f;
}

float ChannelState::onePoleCoef (float frequency) const noexcept
{
    if (sampleRate <= 0.0 || frequency <= 0.0f)
        return 1.0f;

    const float c = -std::expm1 (-(frequency * twoPi) / (float) sampleRate);
    return clampUnit (c);
}

void ChannelState::reset() noexcept
{
    envelope = hangover = lp4200 = lp320 = 0.0f;
    dryPower = crossPower = wetPower = 0.0f;
    dryK.resetState();
    wetK.resetState();
}

bool ChannelState::runningStateIsFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (hangover)
        && std::isfinite (lp4200) && std::isfinite (lp320)
        && std::isfinite (dryPower) && std::isfinite (crossPower) && std::isfinite (wetPower)
        && dryK.stateIsFinite() && wetK.stateIsFinite();
}
