/*
 * Designs the K-weighting filter's high-shelf and high-pass biquads from the sample rate in double
 * precision, rounding each coefficient to float, and reports whether the running states are still
 * finite. prepare zeroes the states before any design.
 */
#include "KFilter.h"

#include <cmath>

void KFilter::prepare (double fs) noexcept
{
    resetState();

    // A NaN rate fails fs > 0.0 too, and an infinite one fails isfinite.
    if (! (fs > 0.0) || ! std::isfinite (fs))
    {
        *this = KFilter();
        return;
    }

    // High shelf, +3.9998 dB at 1681.97 Hz, Q 0.7071 (bilinear transform).
    {
        // A is 10 raised to the gain over 40: 3.9998 / 40 = 0.099995.
        const double A  = std::pow (10.0, 0.099995);
        // At 48000 Hz, w is about 0.2202 radians.
        const double w  = 10568.129191116848 / fs;   // 2 pi 1681.97 / fs
        const double c  = std::cos (w);
        // alpha is sin w over 2Q, and 2Q is 1.4142.
        const double alpha = std::sin (w) / 1.4142;
        const double k  = alpha * 2.0 * std::sqrt (A);
        const double a0 = (A + 1.0) - (A - 1.0) * c + k;

        shelfB0 = (float) (A * ((A + 1.0) + (A - 1.0) * c + k) / a0);
        shelfB1 = (float) (-2.0 * A * ((A + 1.0) * c + (A - 1.0)) / a0);
        shelfB2 = (float) (A * ((A + 1.0) + (A - 1.0) * c - k) / a0);
        shelfA1 = (float) (2.0 * ((A - 1.0) - (A + 1.0) * c) / a0);
        shelfA2 = (float) (((A + 1.0) - (A - 1.0) * c - k) / a0);
    }

    // High-pass at 38.13 Hz, Q 0.5003; its b2 equals b0 and is not stored.
    {
        const double w  = 239.57785576275765 / fs;   // 2 pi 38.13 / fs
        const double c  = std::cos (w);
        // Here 2Q is 2 × 0.5003 = 1.0006.
        const double alpha = std::sin (w) / 1.0006;
        const double a0 = 1.0 + alpha;

        highPassB0 = (float) ((1.0 + c) * 0.5 / a0);
        highPassB1 = (float) (-(1.0 + c) / a0);
        highPassA1 = (float) (-2.0 * c / a0);
        highPassA2 = (float) ((1.0 - alpha) / a0);
    }
}

bool KFilter::stateIsFinite() const noexcept
{
    // Only the four states are tested; the coefficients are not.
    return std::isfinite (shelfS1) && std::isfinite (shelfS2)
        && std::isfinite (highPassS1) && std::isfinite (highPassS2);
}
