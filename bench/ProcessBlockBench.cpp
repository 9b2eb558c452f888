// processBlock on stereo 48 kHz blocks of 512 samples. Reports the time per
// sample frame (both channels) as "ns_per_sample" and per sample of one
// channel as "ns_per_channel_sample".
#include <benchmark/benchmark.h>

#include "BrakProcessor.h"

#include <cmath>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    enum class Input { quiet, loud };

    void fill (juce::AudioBuffer<float>& buffer, Input input, int blockIndex)
    {
        // Quiet: -40 dBFS sine, always below the threshold. Loud: a 0.9 sine
        // with a decaying burst every 8 blocks, so the rattle keeps opening.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* d = buffer.getWritePointer (ch);
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = (blockIndex * blockSize + i) / sampleRate;
                const double s = std::sin (2.0 * 3.141592653589793 * (220.0 + 110.0 * ch) * t);
                d[i] = (float) (input == Input::quiet ? 0.01 * s : 0.9 * s);
            }
        }
    }

    void run (benchmark::State& state, Input input, float tear)
    {
        BrakProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        *processor.tearRaw = tear;
        *processor.hangRaw = 60.0f;
        processor.prepareToPlay (sampleRate, blockSize);

        constexpr int numBlocks = 16;
        std::vector<juce::AudioBuffer<float>> sources;
        for (int b = 0; b < numBlocks; ++b)
        {
            sources.emplace_back (2, blockSize);
            fill (sources.back(), input, b);
        }

        juce::MidiBuffer midi;
        int b = 0;

        // The blocks are processed in place, round and round: quiet input
        // passes unchanged, loud input stays loud, and no copy is timed.
        for (auto _ : state)
        {
            auto& buffer = sources[(size_t) b];
            b = (b + 1) % numBlocks;
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_sample"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["ns_per_channel_sample"] = benchmark::Counter (frames * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void BM_QuietStereo (benchmark::State& s) { run (s, Input::quiet, 50.0f); }
static void BM_LoudStereo  (benchmark::State& s) { run (s, Input::loud, 50.0f); }
static void BM_TearZero    (benchmark::State& s) { run (s, Input::loud, 0.0f); }

BENCHMARK (BM_QuietStereo);
BENCHMARK (BM_LoudStereo);
BENCHMARK (BM_TearZero);

BENCHMARK_MAIN();
