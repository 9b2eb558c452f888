#pragma once

// K-weighting for the loudness comparison: a high shelf of about +4 dB at
// 1681.97 Hz followed by a high-pass at 38.13 Hz, both transposed direct
// form II biquads. Designed in double precision, run in single precision.
// Owned by one ChannelState; prepared on the set-up path, run on the audio
// thread.
struct KFilter
{
    float shelfB0 = 1.0f, shelfB1 = 0.0f, shelfB2 = 0.0f, shelfA1 = 0.0f, shelfA2 = 0.0f;
    float highPassB0 = 1.0f, highPassB1 = 0.0f, highPassA1 = 0.0f, highPassA2 = 0.0f;
    float shelfS1 = 0.0f, shelfS2 = 0.0f, highPassS1 = 0.0f, highPassS2 = 0.0f;

    // Designs both sections for the rate and zeroes the states. The design
    // divides by the rate, so a non-positive (or non-finite) rate keeps the
    // construction coefficients instead: short FIR sections, finite and
    // stable, so the loudness comparison and the output stay finite.
    void prepare (double sampleRate) noexcept;

    float process (float x) noexcept
    {
        const float u = x * shelfB0 + shelfS1;
        shelfS1 = (x * shelfB1 - u * shelfA1) + shelfS2;
        shelfS2 = x * shelfB2 - u * shelfA2;
        const float v = u * highPassB0 + highPassS1;
        highPassS1 = (u * highPassB1 - v * highPassA1) + highPassS2;
        highPassS2 = u * highPassB0 - v * highPassA2;
        return v;
    }

    void resetState() noexcept { shelfS1 = shelfS2 = highPassS1 = highPassS2 = 0.0f; }
    bool stateIsFinite() const noexcept;
};
