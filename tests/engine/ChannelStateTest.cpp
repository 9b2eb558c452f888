// KFilter's design at the running rate.
#include "KFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    // Magnitude response of both sections at f for rate fs.
    double gainAt (const KFilter& k, double f, double fs)
    {
        const double w = 2.0 * 3.141592653589793 * f / fs;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        const auto d = [] (float v) { return (double) v; };
        const auto shelf = (d (k.shelfB0) + d (k.shelfB1) * z1 + d (k.shelfB2) * z2) / (1.0 + d (k.shelfA1) * z1 + d (k.shelfA2) * z2);
        const auto hp = (d (k.highPassB0) + d (k.highPassB1) * z1 + d (k.highPassB0) * z2) / (1.0 + d (k.highPassA1) * z1 + d (k.highPassA2) * z2);
        return 20.0 * std::log10 (std::abs (shelf * hp));
    }
}

TEST (KFilter, ApproximatesKWeightingAtCommonRates)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        KFilter k;
        k.prepare (fs);
        // The 48 kHz K-weighting: about +4 dB high shelf, -3 dB-ish at 38 Hz,
        // flat through the mid band.
        EXPECT_NEAR (gainAt (k, 10000.0, fs), 4.0, 0.2) << fs;
        EXPECT_NEAR (gainAt (k, 1000.0, fs), 0.7, 0.3) << fs;
        EXPECT_LT (gainAt (k, 20.0, fs), -5.0) << fs;
    }
}

TEST (KFilter, NonPositiveRateKeepsTheConstructionValuesAndStaysFinite)
{
    for (double fs : { 0.0, -1.0, std::nan ("") })
    {
        KFilter k;
        k.prepare (fs);
        EXPECT_EQ (k.shelfB0, 1.0f);
        EXPECT_EQ (k.highPassB0, 1.0f);
        EXPECT_EQ (k.shelfA1, 0.0f);
        EXPECT_EQ (k.highPassA2, 0.0f);
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE (std::isfinite (k.process (i % 2 ? 1.0f : -1.0f)));
    }
}
