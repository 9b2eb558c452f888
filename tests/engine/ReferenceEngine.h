#pragma once

#include <vector>

// A deliberately plain, one-channel, one-sample-at-a-time reading of the
// rattle engine, written independently of the processor's optimised kernel.
// Tests run both on the same input and require identical bits.
namespace reference
{
    struct Biquads
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float hb0 = 1, hb1 = 0, ha1 = 0, ha2 = 0;
        float s1 = 0, s2 = 0, hs1 = 0, hs2 = 0;

        void design (double fs);
        float run (float x);
    };

    struct Channel
    {
        double sampleRate = 44100.0;
        float tear = 0.35f, hang = 0.4f;
        float threshold = 1, wetGain = 0, drive = 1, gateFloor = 1;
        float attackCoef = 1, releaseCoef = 1, hangCoef = 0, coef4200 = 1, coef320 = 1;
        float envelope = 0, hangover = 0, lp4200 = 0, lp320 = 0;
        float powerCoef = 1, dryPower = 0, crossPower = 0, wetPower = 0;
        Biquads dryK, wetK;

        void prepare (double fs, float tearFraction, float hangFraction);
        void apply (float tearFraction, float hangFraction);
        void zero();
        float sample (float x);

    private:
        void recompute();
    };

    // Runs blocks of a stereo (or mono) signal the way processBlock frames
    // them: parameters applied per block, Tear 0 resets and passes audio.
    struct Engine
    {
        Channel channels[2];

        void prepare (double fs, float tearPercent, float hangPercent);
        // Returns the published level.
        float block (std::vector<std::vector<float>>& audio, int numProcessed,
                     float tearPercent, float hangPercent);
    };
}
