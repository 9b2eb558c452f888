/*
 * Reference rattle engine run one sample at a time. Engine holds two Channels, and each Channel
 * turns Tear and Hang into thresholds, gains and coefficients in recompute. sample follows the
 * input level and turns any overshoot above the threshold into a hangover, which scales a driven,
 * band-limited copy added to the dry signal. Each Channel also filters the dry and wet signals
 * through its own Biquads pair to track their powers, then rescales the sum toward the dry power.
 * prepare must run before sample.
 */
#include "ReferenceEngine.h"

#include <algorithm>
#include <cmath>

namespace reference
{
void Biquads::design (double fs)
{
    s1 = s2 = hs1 = hs2 = 0;
    // An fs that is zero, negative or NaN restores the default coefficients, which make run return
    // its input unchanged.
    if (! (fs > 0)) { *this = Biquads(); return; }

    double A = std::pow (10.0, 0.099995);
    double w = 10568.129191116848 / fs;
    double c = std::cos (w);
    double alpha = std::sin (w) / 1.4142;
    double k = alpha * 2.0 * std::sqrt (A);
    double a0 = (A + 1) - (A - 1) * c + k;
    b0 = (float) (A * ((A + 1) + (A - 1) * c + k) / a0);
    b1 = (float) (-2 * A * ((A + 1) * c + (A - 1)) / a0);
    b2 = (float) (A * ((A + 1) + (A - 1) * c - k) / a0);
    a1 = (float) (2 * ((A - 1) - (A + 1) * c) / a0);
    a2 = (float) (((A + 1) - (A - 1) * c - k) / a0);

    // In the second section b2 equals hb0, so run reuses hb0 for it and no field holds it.
    w = 239.57785576275765 / fs;
    c = std::cos (w);
    alpha = std::sin (w) / 1.0006;
    a0 = 1 + alpha;
    hb0 = (float) ((1 + c) * 0.5 / a0);
    hb1 = (float) (-(1 + c) / a0);
    ha1 = (float) (-2 * c / a0);
    ha2 = (float) ((1 - alpha) / a0);
}

// Two sections run in series, each in transposed direct form II, with s1, s2 and hs1, hs2 carrying
// the state between calls.
float Biquads::run (float x)
{
    float u = x * b0 + s1;
    s1 = (x * b1 - u * a1) + s2;
    s2 = x * b2 - u * a2;
    float v = u * hb0 + hs1;
    hs1 = (u * hb1 - v * ha1) + hs2;
    hs2 = u * hb0 - v * ha2;
    return v;
}

// A NaN v fails both comparisons and comes back as hi.
static float clampf (float v, float lo, float hi) { return v < lo ? lo : std::min (hi, v); }

void Channel::recompute()
{
    float rate = (float) sampleRate;
    // Tear 0..1 puts the threshold at -6..-34 dB and the wet gain at -30..-8 dB; Tear 0.5 gives
    // -20 dB, a threshold of 0.1.
    float thrDb = -6.0f - tear * 28.0f;
    threshold = thrDb > -100.0f ? powf (10.0f, thrDb * 0.05f) : 0.0f;
    float wetDb = tear * 22.0f - 30.0f;
    wetGain = wetDb > -100.0f ? powf (10.0f, wetDb * 0.05f) : 0.0f;
    drive = powf (10.0f, 1.2f);
    // Gate level for hangover: 0.001 divided by drive and wet gain; sample treats any hangover
    // below it as silence.
    gateFloor = powf (10.0f, -3.0f) / (drive * wetGain);

    auto onePole = [&] (float f)
    {
        if (sampleRate <= 0 || f <= 0) return 1.0f;
        // The coefficient is 1 - e^(-2πf/rate), so 320 Hz at 48 kHz gives about 0.041.
        return clampf (-expm1f (-(f * 6.2831855f) / rate), 0.0f, 1.0f);
    };
    coef4200 = onePole (4200.0f);
    coef320 = onePole (320.0f);
    // Hold decays with a time constant of 20 ms at Hang 0 up to 600 ms at Hang 1; Hang 0.4 gives
    // 252 ms.
    hangCoef = sampleRate > 0 ? expf (-1.0f / ((hang * 0.58000004f + 0.02f) * rate)) : 0.0f;
}

void Channel::prepare (double fs, float tearFraction, float hangFraction)
{
    sampleRate = fs;
    float rate = (float) fs;
    // Attack, release and power smoothing use 0.8 ms, 10 ms and 1 s time constants.
    attackCoef = fs > 0 ? -expm1f (-1.0f / (rate * 0.0008f)) : 1.0f;
    releaseCoef = fs > 0 ? -expm1f (-1.0f / (rate * 0.01f)) : 1.0f;
    powerCoef = fs > 0 ? -expm1f (-1.0f / rate) : 1.0f;
    envelope = hangover = lp4200 = lp320 = dryPower = crossPower = wetPower = 0;
    dryK.design (fs);
    wetK.design (fs);
    // recompute runs before apply because apply recomputes only when Tear or Hang differ from the
    // stored values, and the new rate must reach the coefficients either way.
    recompute();
    apply (tearFraction, hangFraction);
}

void Channel::apply (float t, float h)
{
    // A NaN argument clamps to 1, as clampf shows.
    t = clampf (t, 0, 1);
    h = clampf (h, 0, 1);
    if (t != tear || h != hang) { tear = t; hang = h; recompute(); }
}

// Clears only the running state; coefficients, Tear and Hang are kept.
void Channel::zero()
{
    envelope = hangover = lp4200 = lp320 = dryPower = crossPower = wetPower = 0;
    dryK.s1 = dryK.s2 = dryK.hs1 = dryK.hs2 = 0;
    wetK.s1 = wetK.s2 = wetK.hs1 = wetK.hs2 = 0;
}

float Channel::sample (float x)
{
    float a = std::fabs (x);
    if (a > envelope) envelope = (a - envelope) * attackCoef + envelope;
    else              envelope = (a - envelope) * releaseCoef + envelope;

    // Relative overshoot, capped at 1: threshold 0.1 and envelope 0.15 give 0.5.
    float r = envelope > threshold ? (envelope - threshold) / threshold : 0.0f;
    r = std::min (r, 1.0f);
    // hangover jumps up to a new peak at once and otherwise decays geometrically.
    if (r > hangover) hangover = r;
    else              hangover = hangover * hangCoef;

    float d = clampf (x * drive, -1.0f, 1.0f);
    lp4200 = (d - lp4200) * coef4200 + lp4200;
    lp320 = (lp4200 - lp320) * coef320 + lp320;
    // The difference of two cascaded one-pole low-passes of the driven, clipped input leaves the
    // band between their two corners.
    float band = lp4200 - lp320;

    float wet;
    // Once hangover falls under gateFloor it is set to exactly 0, which makes sample return x
    // untouched.
    if (gateFloor > hangover) { hangover = 0; wet = 0; }
    else                      wet = (band * wetGain) * hangover;
    float y = x + wet;

    float dk = dryK.run (x);
    float wk = wetK.run (band);
    // The power trackers run on every sample, even when the wet part is off, so they are current
    // when it returns.
    crossPower = (wk * dk - crossPower) * powerCoef + crossPower;
    wetPower = (wk * wk - wetPower) * powerCoef + wetPower;
    dryPower = (dk * dk - dryPower) * powerCoef + dryPower;

    if (hangover == 0)
        return x;

    float g = hangover * wetGain;
    // Predicts the power the filtered sum x + g*band would have: dry + 2g*cross + g²*wet.
    float W = ((g + g) * crossPower + dryPower) + (g * g) * wetPower;
    // Gain that brings that power back to the dry power, held to 0.25..2, or 1 when the predicted
    // power is near zero.
    float comp = W > 1e-12f ? clampf (std::sqrt (dryPower / W), 0.25f, 2.0f) : 1.0f;
    // The correction fades in as hangover rises from 0 to 0.1 and is full above that.
    float blend = std::min (hangover / 0.1f, 1.0f);
    return (blend * (comp - 1.0f) + 1.0f) * y;
}

void Engine::prepare (double fs, float tearPercent, float hangPercent)
{
    for (auto& c : channels)
        c.prepare (fs, tearPercent * 0.01f, hangPercent * 0.01f);
}

float Engine::block (std::vector<std::vector<float>>& audio, int numProcessed,
                     float tearPercent, float hangPercent)
{
    float t = tearPercent * 0.01f, h = hangPercent * 0.01f;
    // Tear at or below 0 clears every channel and leaves the audio as it came.
    if (t <= 0)
    {
        for (auto& c : channels) c.zero();
        return 0.0f;
    }

    float peak = 0;
    // numProcessed must not exceed 2 or the number of buffers in audio.
    for (int ch = 0; ch < numProcessed; ++ch)
    {
        auto& c = channels[ch];
        c.apply (t, h);
        for (auto& s : audio[(size_t) ch])
            s = c.sample (s);
        // The published level is the largest end-of-block hangover among the processed channels.
        peak = std::max (c.hangover, peak);
    }
    return peak;
}
}
