// Vst3MessageThreadNeverOpened: the built Brak.vst3 loaded at its lowest
// level (the module's entry, its class factory and one audio component, as a
// host makes it), no editor ever opened and no run loop given to it: the
// plug-in's own message thread then runs its messages. Over two seconds at
// rest (after the parameter tree's timer has slowed down as it does while
// nothing changes: from 100 ms by 20 ms a call to 500 ms, about 6 s), its
// wake-ups a second (voluntary context switches) and its share of a core.
// Run under xvfb-run, as the plug-in's thread opens the display. What
// wakes it then is the parameter tree's timer alone: one message from the
// timer thread per call, 2 a second.
#include <benchmark/benchmark.h>

#include "ThreadWakeups.h"
#include "Vst3ClassIds.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
    using namespace Steinberg;

    using ModuleEntryFn = bool (*) (void*);
    using ModuleExitFn = bool (*)();
    using GetFactoryFn = IPluginFactory* (PLUGIN_API*) ();

    using vst3ids::componentId;
    const TUID unknownId = INLINE_UID (0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    // The thread's time on a CPU so far, in seconds (/proc's schedstat).
    double threadCpuSeconds (long id)
    {
        std::ifstream schedstat ("/proc/self/task/" + std::to_string (id) + "/schedstat");
        double nanoseconds = 0.0;
        schedstat >> nanoseconds;
        return 1.0e-9 * nanoseconds;
    }

    void vst3MessageThreadNeverOpened (benchmark::State& state)
    {
        if (std::getenv ("DISPLAY") == nullptr)
        {
            state.SkipWithError ("needs an X server: run under xvfb-run");
            return;
        }

        void* module = dlopen (BRAK_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        const auto entry = module != nullptr ? reinterpret_cast<ModuleEntryFn> (dlsym (module, "ModuleEntry")) : nullptr;
        const auto exit = module != nullptr ? reinterpret_cast<ModuleExitFn> (dlsym (module, "ModuleExit")) : nullptr;
        const auto getFactory = module != nullptr ? reinterpret_cast<GetFactoryFn> (dlsym (module, "GetPluginFactory")) : nullptr;

        if (entry == nullptr || exit == nullptr || getFactory == nullptr || ! entry (module))
        {
            state.SkipWithError ("could not load " BRAK_VST3_LIBRARY);
            return;
        }

        auto* factory = getFactory();
        const auto before = testsupport::threadIds();
        FUnknown* component = nullptr;

        if (factory == nullptr || factory->createInstance (componentId, unknownId, (void**) &component) != kResultOk)
        {
            state.SkipWithError ("could not make the audio component");
            return;
        }

        // The thread that making it started, apart from the framework's
        // timer thread (the plug-in's message thread's name is longer than
        // Linux keeps: it shows its creator's).
        std::this_thread::sleep_for (std::chrono::milliseconds (6500));
        long messageThread = -1;

        for (const auto id : testsupport::threadIds())
            if (before.count (id) == 0 && testsupport::threadName (id) != "JUCE Timer")
                messageThread = id;

        if (messageThread < 0)
            state.SkipWithError ("found no thread of the plug-in's");

        for (auto _ : state)
        {
            if (messageThread < 0)
                break;

            const auto wakeups = testsupport::threadWakeupsOf (messageThread);
            const auto cpu = threadCpuSeconds (messageThread);
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for (std::chrono::seconds (2));
            const auto wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            const auto cpuSeconds = threadCpuSeconds (messageThread) - cpu;
            state.SetIterationTime (cpuSeconds);
            state.counters["wakeups_per_s"] = (double) (testsupport::threadWakeupsOf (messageThread) - wakeups) / wallSeconds;
            state.counters["core_%"] = 100.0 * cpuSeconds / wallSeconds;
        }

        component->release();
        factory->release();
        exit();
        dlclose (module);
    }
}

static void BM_Vst3MessageThreadNeverOpened (benchmark::State& s) { vst3MessageThreadNeverOpened (s); }

BENCHMARK (BM_Vst3MessageThreadNeverOpened)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
