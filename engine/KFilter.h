#pragma once

// K-weighting for the loudness comparison: a high shelf of about +4 dB at
// 1681.97 Hz followed by a high-pass at 38.13 Hz, both transposed direct
// form II biquads. Designed in double precision, run in single precision.
// Owned by one ChannelState; prepared on the set-up path, run on the audio
// thread.
template <typename Sample>
struct KWeightingSections
{
    Sample shelfB0 {}, shelfB1 {}, shelfB2 {}, shelfA1 {}, shelfA2 {};
    Sample highPassB0 {}, highPassB1 {}, highPassA1 {}, highPassA2 {};
    Sample shelfS1 {}, shelfS2 {}, highPassS1 {}, highPassS2 {};

    // The high-pass section's b2 equals its b0 and is not stored.
    Sample process (Sample x) noexcept
    {
        const Sample u = x * shelfB0 + shelfS1;
        shelfS1 = (x * shelfB1 - u * shelfA1) + shelfS2;
        shelfS2 = x * shelfB2 - u * shelfA2;
        const Sample v = u * highPassB0 + highPassS1;
        highPassS1 = (u * highPassB1 - v * highPassA1) + highPassS2;
        highPassS2 = u * highPassB0 - v * highPassA2;
        return v;
    }
};

// One channel's filter, in single precision. The SIMD kernel runs the same
// sections over a vector of four filters.
struct KFilter : KWeightingSections<float>
{
    KFilter() noexcept
    {
        shelfB0 = 1.0f;
        highPassB0 = 1.0f;
    }

    // Designs both sections for the rate and zeroes the states. The design
    // divides by the rate, so a non-positive (or non-finite) rate keeps the
    // construction coefficients instead: short FIR sections, finite and
    // stable, so the loudness comparison and the output stay finite.
    void prepare (double sampleRate) noexcept;

    void resetState() noexcept { shelfS1 = shelfS2 = highPassS1 = highPassS2 = 0.0f; }
    bool stateIsFinite() const noexcept;
};
