/*
 * Shared helpers for the engine tests: exact float comparison by bit pattern, field-by-field
 * comparison of filter and channel states, a repeatable test signal, a parameter setter taking
 * percent, and a fixture holding a processor. Tests call the fixture's prepare with a channel
 * count before run, so the bus layout and sample rate are set before any block goes through
 * processBlock.
 */
#pragma once

#include "BrakProcessor.h"
#include "ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace enginetest
{
    // Comparing bit patterns makes NaN equal to an identical NaN and tells 0 from -0, which float
    // == would not.
    inline uint32_t bitsOf (float f) { uint32_t u; std::memcpy (&u, &f, sizeof u); return u; }

    // Field by field, to the bit (a memcmp would also compare padding).
    inline bool sameBits (const KFilter& a, const KFilter& b)
    {
        // Only the fields listed here are compared, so a field added to KFilter must be added to
        // this list as well.
        const float KFilter::* fields[] = {
            &KFilter::shelfB0, &KFilter::shelfB1, &KFilter::shelfB2, &KFilter::shelfA1, &KFilter::shelfA2,
            &KFilter::highPassB0, &KFilter::highPassB1, &KFilter::highPassA1, &KFilter::highPassA2,
            &KFilter::shelfS1, &KFilter::shelfS2, &KFilter::highPassS1, &KFilter::highPassS2 };
        for (auto f : fields)
            if (bitsOf (a.*f) != bitsOf (b.*f))
                return false;
        return true;
    }

    inline bool sameBits (const ChannelState& a, const ChannelState& b)
    {
        const float ChannelState::* fields[] = {
            &ChannelState::tear, &ChannelState::hang, &ChannelState::threshold, &ChannelState::wetGain,
            &ChannelState::drive, &ChannelState::gateFloor, &ChannelState::attackCoef, &ChannelState::releaseCoef,
            &ChannelState::hangCoef, &ChannelState::coef4200, &ChannelState::coef320, &ChannelState::envelope,
            &ChannelState::hangover, &ChannelState::lp4200, &ChannelState::lp320, &ChannelState::powerCoef,
            &ChannelState::dryPower, &ChannelState::crossPower, &ChannelState::wetPower };
        for (auto f : fields)
            if (bitsOf (a.*f) != bitsOf (b.*f))
                return false;
        // The nested filters are compared by bits too, via the KFilter overload above.
        return a.sampleRate == b.sampleRate && sameBits (a.dryK, b.dryK) && sameBits (a.wetK, b.wetK);
    }

    // Quiet noise with loud bursts and stretches of silence: opens, holds and
    // closes the rattle several times over a few thousand samples.
    inline std::vector<float> burstySignal (int n, unsigned variant, float loud = 0.9f)
    {
        // Seeding with variant gives the same sequence for a given variant, so the processor and
        // the reference read identical input.
        std::mt19937 rng (variant);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // The phase cycles every 2800 samples: quiet, loud, quiet, silent. For example, i =
            // 800 is loud and i = 2200 is silent.
            const int phase = (i / 700) % 4;
            const float level = phase == 1 ? loud : phase == 3 ? 0.0f : 0.004f;
            s[(size_t) i] = level * (0.6f * std::sin ((float) i * 0.07f) + 0.4f * noise (rng));
        }
        return s;
    }

    inline void setPercent (BrakProcessor& p, const char* id, float percent)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (percent));
    }

    struct ProcessorFixture : ::testing::Test
    {
        // Declared before processor, so the framework is initialised before the processor is built
        // and shut down after it is destroyed.
        juce::ScopedJuceInitialiser_GUI juce;
        BrakProcessor processor;
        juce::MidiBuffer midi;

        void prepare (int channels, double rate = 48000.0, int block = 512)
        {
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            // If the layout is refused, the ASSERT only leaves prepare, so the test itself goes on
            // unprepared.
            ASSERT_TRUE (processor.setBusesLayout (layout));
            processor.setRateAndBufferSizeDetails (rate, block);
            processor.prepareToPlay (rate, block);
        }

        void run (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }
    };
}
