// The engine's cost at the block sizes of live and of offline use, three ways
// in one run, on the same memory:
//  - "Plain":  the tests' plain one-sample-at-a-time reading of the engine
//              (tests/engine/ReferenceEngine.cpp), the yardstick;
//  - "Direct": BrakProcessor::processBlock called directly;
//  - "Clap":   the built Brak.clap, loaded with dlopen and driven through its
//              process call the way a host does (in place, no events).
// Stereo at 48 kHz, blocks of 8 to 4096 samples, quiet input (always below the
// threshold) and loud input (the rattle open). "TearZero" is the fixed cost
// of a call that returns at once.
//
// Each run ends with a summary: ns per sample and channel, each path's ratio
// to the plain reading and the fixed cost per call. With
// --benchmark_repetitions=N the summary takes the best of the N, since the
// machine may be busy with other work.
#include <benchmark/benchmark.h>

#include "BrakProcessor.h"
#include "ClapAbi.h"
#include "ReferenceEngine.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numChannels = 2;
    constexpr int maxBlock = 4096;
    constexpr int blockSizes[] = { 8, 32, 64, 512, 4096 };
    constexpr float tearPercent = 50.0f;
    constexpr float hangPercent = 60.0f;

    // Every block size runs over the same 16384 frames (about a third of a
    // second), processed in place round and round: quiet input passes
    // unchanged and loud input stays loud, so no copy is timed.
    constexpr int ringFrames = 16384;

    enum class Input { quiet, loud };
    const char* nameOf (Input i) { return i == Input::quiet ? "quiet" : "loud"; }

    // Quiet: a -40 dBFS sine, always below the threshold. Loud: a 0.9 sine,
    // so the rattle stays open and the loudness correction runs.
    struct Ring
    {
        Ring (int block, Input input) : blockSize (block)
        {
            const int count = ringFrames / block;
            blocks.resize ((size_t) count);
            pointers.resize ((size_t) count);

            for (int b = 0; b < count; ++b)
            {
                auto& channels = blocks[(size_t) b];
                channels.assign (numChannels, std::vector<float> ((size_t) block));

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    for (int i = 0; i < block; ++i)
                    {
                        const double t = (b * block + i) / sampleRate;
                        const double s = std::sin (2.0 * 3.141592653589793 * (220.0 + 110.0 * ch) * t);
                        channels[(size_t) ch][(size_t) i] = (float) (input == Input::quiet ? 0.01 * s : 0.9 * s);
                    }
                    pointers[(size_t) b][(size_t) ch] = channels[(size_t) ch].data();
                }
            }
        }

        int size() const { return (int) blocks.size(); }

        const int blockSize;
        std::vector<std::vector<std::vector<float>>> blocks;     // [block][channel][sample]
        std::vector<std::array<float*, numChannels>> pointers;  // [block][channel]
    };

    void countSamples (benchmark::State& state, int blockSize)
    {
        state.counters["ns_per_channel_sample"] = benchmark::Counter (
            (double) state.iterations() * blockSize * numChannels,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    //==========================================================================
    void runPlain (benchmark::State& state, int blockSize, Input input)
    {
        Ring ring (blockSize, input);
        reference::Engine engine;
        engine.prepare (sampleRate, tearPercent, hangPercent);
        int b = 0;

        for (auto _ : state)
        {
            juce::ScopedNoDenormals noDenormals;
            engine.block (ring.blocks[(size_t) b], numChannels, tearPercent, hangPercent);
            b = b + 1 == ring.size() ? 0 : b + 1;
            benchmark::ClobberMemory();
        }

        countSamples (state, blockSize);
    }

    //==========================================================================
    void runDirect (benchmark::State& state, int blockSize, Input input, float tear)
    {
        Ring ring (blockSize, input);
        std::vector<juce::AudioBuffer<float>> buffers;

        for (auto& p : ring.pointers)
            buffers.emplace_back (p.data(), numChannels, blockSize);

        BrakProcessor processor;
        processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, maxBlock);
        *processor.tearRaw = tear;
        *processor.hangRaw = hangPercent;
        processor.prepareToPlay (sampleRate, maxBlock);

        juce::MidiBuffer midi;
        int b = 0;

        for (auto _ : state)
        {
            processor.processBlock (buffers[(size_t) b], midi);
            b = b + 1 == ring.size() ? 0 : b + 1;
            benchmark::ClobberMemory();
        }

        countSamples (state, blockSize);
    }

    //==========================================================================
    // A host of the plainest kind: it offers no extension at all.
    struct ClapHost
    {
        ClapHost()
        {
            host.clap_version = BRAK_CLAP_VERSION_INIT;
            host.host_data = this;
            host.name = "Brak benchmark";
            host.vendor = "Quenwick";
            host.url = "";
            host.version = "1";
            host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
            host.request_restart = [] (const clap_host_t*) {};
            host.request_process = [] (const clap_host_t*) {};
            host.request_callback = [] (const clap_host_t*) {};
        }

        clap_host_t host {};
    };

    // The module built with this benchmark, or the one BRAK_BENCH_CLAP names
    // (to compare two builds of the plug-in with one benchmark binary).
    const char* clapPath()
    {
        const char* path = std::getenv ("BRAK_BENCH_CLAP");
        return path != nullptr && *path != 0 ? path : BRAK_CLAP_MODULE_PATH;
    }

    const clap_plugin_factory_t* clapFactory()
    {
        static const clap_plugin_factory_t* factory = []() -> const clap_plugin_factory_t*
        {
            void* handle = dlopen (clapPath(), RTLD_NOW | RTLD_LOCAL);

            if (handle == nullptr)
                return nullptr;

            const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));

            if (entry == nullptr || ! entry->init (clapPath()))
                return nullptr;

            return static_cast<const clap_plugin_factory_t*> (entry->get_factory (BRAK_CLAP_PLUGIN_FACTORY_ID));
        }();

        return factory;
    }

    struct EmptyEvents
    {
        EmptyEvents()
        {
            in.size = [] (const clap_input_events_t*) -> uint32_t { return 0; };
            in.get = [] (const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; };
            out.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };
        }

        clap_input_events_t in {};
        clap_output_events_t out {};
    };

    void runClap (benchmark::State& state, int blockSize, Input input, float tear)
    {
        const auto* factory = clapFactory();

        if (factory == nullptr || factory->get_plugin_count (factory) == 0)
        {
            state.SkipWithError ("cannot load the CLAP module");
            return;
        }

        ClapHost host;
        const auto* plugin = factory->create_plugin (factory, &host.host, factory->get_plugin_descriptor (factory, 0)->id);
        std::unique_ptr<const clap_plugin_t, void (*) (const clap_plugin_t*)> owner (
            plugin, [] (const clap_plugin_t* p) { p->destroy (p); });

        const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, "clap.params"));

        if (! plugin->init (plugin) || params == nullptr || ! plugin->activate (plugin, sampleRate, 1, maxBlock)
            || ! plugin->start_processing (plugin))
        {
            state.SkipWithError ("the plug-in did not start");
            return;
        }

        Ring ring (blockSize, input);
        std::vector<clap_audio_buffer_t> buffers ((size_t) ring.size());

        for (int b = 0; b < ring.size(); ++b)
        {
            auto& buffer = buffers[(size_t) b];
            buffer.data32 = ring.pointers[(size_t) b].data();
            buffer.channel_count = numChannels;
        }

        // Tear and Hang arrive as value events in one block ahead of the timing.
        struct ValueEvents
        {
            clap_event_param_value_t values[2] {};
            clap_input_events_t list {};
        } setup;

        for (uint32_t i = 0; i < 2; ++i)
        {
            clap_param_info_t info {};
            params->get_info (plugin, i, &info);
            auto& e = setup.values[i];
            e.header = { (uint32_t) sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            e.param_id = info.id;
            e.note_id = e.port_index = e.channel = e.key = -1;
            e.value = i == 0 ? tear : hangPercent;
        }

        setup.list.ctx = &setup;
        setup.list.size = [] (const clap_input_events_t*) -> uint32_t { return 2; };
        setup.list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        {
            return &static_cast<ValueEvents*> (l->ctx)->values[i].header;
        };

        EmptyEvents events;
        clap_process_t process {};
        process.steady_time = -1;
        process.frames_count = (uint32_t) blockSize;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = &setup.list;
        process.out_events = &events.out;

        // The first block applies the parameters; its audio is left as it was.
        {
            std::vector<float> scratch ((size_t) blockSize * numChannels);
            float* channels[numChannels] = { scratch.data(), scratch.data() + blockSize };
            clap_audio_buffer_t first {};
            first.data32 = channels;
            first.channel_count = numChannels;
            process.audio_inputs = process.audio_outputs = &first;
            plugin->process (plugin, &process);
        }

        process.in_events = &events.in;
        int b = 0;

        for (auto _ : state)
        {
            process.audio_inputs = process.audio_outputs = &buffers[(size_t) b];
            plugin->process (plugin, &process);
            b = b + 1 == ring.size() ? 0 : b + 1;
            benchmark::ClobberMemory();
        }

        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        countSamples (state, blockSize);
    }

    //==========================================================================
    // Collects the best time per call of every benchmark over its repetitions
    // and prints the comparison once all have run.
    class SummaryReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                if (run.run_type != Run::RT_Iteration || run.error_occurred)
                    continue;

                const double ns = run.GetAdjustedRealTime() * nanosecondsPer (run.time_unit);
                auto [it, added] = best.emplace (run.run_name.function_name, ns);
                if (! added)
                    it->second = std::min (it->second, ns);
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            auto& out = GetOutputStream();
            char line[256];

            out << "\nBest of the repetitions, ns per sample and channel (ratio to the plain reading):\n";
            std::snprintf (line, sizeof line, "%6s %6s %10s %18s %18s %8s\n", "block", "input", "plain", "direct", "clap", "target");
            out << line;

            for (int block : blockSizes)
            {
                const double target = block >= 512 ? 0.33 : block >= 32 ? 0.40 : 0.60;

                for (auto input : { Input::quiet, Input::loud })
                {
                    const auto key = [&] (const char* path) { return std::string (path) + "/" + nameOf (input) + "/" + std::to_string (block); };
                    const double perSample = 1.0 / (block * numChannels);
                    const double plain = lookup (key ("Plain")) * perSample;
                    const double direct = lookup (key ("Direct")) * perSample;
                    const double clap = lookup (key ("Clap")) * perSample;

                    std::snprintf (line, sizeof line, "%6d %6s %10.2f %10.2f (%.2f) %10.2f (%.2f) %8.2f\n",
                                   block, nameOf (input), plain, direct, direct / plain, clap, clap / plain, target);
                    out << line;
                }
            }

            std::snprintf (line, sizeof line, "\nA call at Tear 0, ns: direct %.1f (target 20), clap %.1f (target 40)\n",
                           lookup ("TearZero/Direct"), lookup ("TearZero/Clap"));
            out << line;
        }

    private:
        static double nanosecondsPer (benchmark::TimeUnit unit)
        {
            switch (unit)
            {
                case benchmark::kNanosecond:  return 1.0;
                case benchmark::kMicrosecond: return 1.0e3;
                case benchmark::kMillisecond: return 1.0e6;
                case benchmark::kSecond:      return 1.0e9;
            }
            return 1.0;
        }

        double lookup (const std::string& name) const
        {
            const auto it = best.find (name);
            return it != best.end() ? it->second : std::nan ("");
        }

        std::map<std::string, double> best;
    };
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (int block : blockSizes)
    {
        for (auto input : { Input::quiet, Input::loud })
        {
            const auto suffix = std::string ("/") + nameOf (input) + "/" + std::to_string (block);
            benchmark::RegisterBenchmark (("Plain" + suffix).c_str(),
                                          [=] (benchmark::State& s) { runPlain (s, block, input); });
            benchmark::RegisterBenchmark (("Direct" + suffix).c_str(),
                                          [=] (benchmark::State& s) { runDirect (s, block, input, tearPercent); });
            benchmark::RegisterBenchmark (("Clap" + suffix).c_str(),
                                          [=] (benchmark::State& s) { runClap (s, block, input, tearPercent); });
        }
    }

    benchmark::RegisterBenchmark ("TearZero/Direct", [] (benchmark::State& s) { runDirect (s, 64, Input::loud, 0.0f); });
    benchmark::RegisterBenchmark ("TearZero/Clap", [] (benchmark::State& s) { runClap (s, 64, Input::loud, 0.0f); });

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
