// Vst3MessageThreadNeverOpened: the built Brak.vst3 loaded at its lowest
// level (the module's entry, its class factory and one audio component, as a
// host makes it), no editor ever opened and no run loop given to it: the
// plug-in's own message thread then runs its messages. After the parameter
// tree's timer has slowed down as it does while nothing changes (from
// 100 ms by 20 ms a call to 500 ms, about 6 s), two seconds of the host
// playing quiet blocks of 256 frames every 5 ms on a thread of its own: the
// wake-ups a second (voluntary context switches) and share of a core of
// that thread, and the wake-ups a second of the plug-in's copy of the
// framework's timer thread. Vst3MessageThreadNeverOpenedAutomated and
// ...Automated50: the same with Tear and Hang moving 20 and 50 times a
// second, as parameter changes in process. Run under xvfb-run, as the
// plug-in's thread opens the display. What wakes both threads then is the
// parameter tree's timer alone, at its slow pace whatever the automation:
// one message from the timer thread per call, 2 a second.
#include <benchmark/benchmark.h>

#include "ThreadWakeups.h"
#include "Vst3ClassIds.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace Steinberg;

    using ModuleEntryFn = bool (*) (void*);
    using ModuleExitFn = bool (*)();
    using GetFactoryFn = IPluginFactory* (PLUGIN_API*) ();

    using vst3ids::componentId;

    // The thread's time on a CPU so far, in seconds (/proc's schedstat).
    double threadCpuSeconds (long id)
    {
        std::ifstream schedstat ("/proc/self/task/" + std::to_string (id) + "/schedstat");
        double nanoseconds = 0.0;
        schedstat >> nanoseconds;
        return 1.0e-9 * nanoseconds;
    }

    // The host's side of one parameter's changes in a block: one point at the
    // block's start. Lives on the host's stack: no counting of references.
    struct ValueQueue final : Vst::IParamValueQueue
    {
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return 1; }

        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
        {
            if (index != 0)
                return kInvalidArgument;

            offset = 0;
            v = value;
            return kResultOk;
        }

        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

        Vst::ParamID id = 0;
        Vst::ParamValue value = 0.0;
    };

    // A block's parameter changes: none, or one value each for Tear and Hang.
    struct ParameterChanges final : Vst::IParameterChanges
    {
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        int32 PLUGIN_API getParameterCount() override { return count; }
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index >= 0 && index < count ? &queues[index] : nullptr; }
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

        ValueQueue queues[2];
        int32 count = 0;
    };

    // The ids of Tear and Hang, from the component's edit controller, made,
    // connected to it and dropped again, as a host asks for them.
    bool parameterIds (IPluginFactory& factory, Vst::IComponent& component, Vst::ParamID& tear, Vst::ParamID& hang)
    {
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;

        if (factory.createInstance (vst3ids::controllerId, Vst::IEditController_iid, (void**) &controller) != kResultOk)
            return false;

        controller->initialize (nullptr);
        controller->queryInterface (Vst::IConnectionPoint_iid, (void**) &controllerPoint);
        component.queryInterface (Vst::IConnectionPoint_iid, (void**) &componentPoint);

        if (controllerPoint != nullptr && componentPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        int found = 0;

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            std::u16string title;

            for (const auto* c = info.title; *c != 0; ++c)
                title += (char16_t) *c;

            if (title == u"Tear")
                tear = info.id, ++found;
            else if (title == u"Hang")
                hang = info.id, ++found;
        }

        if (controllerPoint != nullptr && componentPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        if (controllerPoint != nullptr)
            controllerPoint->release();

        if (componentPoint != nullptr)
            componentPoint->release();

        controller->terminate();
        controller->release();
        return found == 2;
    }

    // The host's audio thread: quiet stereo blocks of 256 frames every 5 ms,
    // every `blocksPerValue`-th (0: never) with the next Tear and Hang.
    class Player
    {
    public:
        Player (Vst::IAudioProcessor& p, Vst::ParamID tear, Vst::ParamID hang, int blocksPerValue)
            : processor (p), tearId (tear), hangId (hang), every (blocksPerValue), thread ([this] { run(); })
        {
        }

        ~Player()
        {
            stopping = true;
            thread.join();
        }

    private:
        void run()
        {
            constexpr int32 frames = 256;
            std::vector<float> left (frames, 0.0f), right (frames, 0.0f);
            float* channels[] = { left.data(), right.data() };
            Vst::AudioBusBuffers in {}, out {};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = out.channelBuffers32 = channels;
            auto due = std::chrono::steady_clock::now();

            for (int block = 0; ! stopping; ++block)
            {
                ParameterChanges changes;

                if (every > 0 && block % every == 0)
                {
                    changes.queues[0].id = tearId;
                    changes.queues[0].value = (20 + step % 60) / 100.0;
                    changes.queues[1].id = hangId;
                    changes.queues[1].value = (79 - step % 60) / 100.0;
                    changes.count = 2;
                    ++step;
                }

                std::fill (left.begin(), left.end(), 0.0f);
                std::fill (right.begin(), right.end(), 0.0f);
                Vst::ProcessData data;
                data.processMode = Vst::kRealtime;
                data.numSamples = frames;
                data.numInputs = data.numOutputs = 1;
                data.inputs = &in;
                data.outputs = &out;
                data.inputParameterChanges = &changes;
                processor.process (data);
                due += std::chrono::milliseconds (5);
                std::this_thread::sleep_until (due);
            }
        }

        Vst::IAudioProcessor& processor;
        const Vst::ParamID tearId, hangId;
        const int every;
        int step = 0;
        std::atomic<bool> stopping { false };
        std::thread thread;
    };

    void vst3MessageThreadNeverOpened (benchmark::State& state, int valuesPerSecond)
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
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;

        if (factory == nullptr || factory->createInstance (componentId, Vst::IComponent_iid, (void**) &component) != kResultOk
            || component->queryInterface (Vst::IAudioProcessor_iid, (void**) &processor) != kResultOk)
        {
            state.SkipWithError ("could not make the audio component");
            return;
        }

        component->initialize (nullptr);
        Vst::ParamID tear = 0, hang = 0;

        if (! parameterIds (*factory, *component, tear, hang))
        {
            state.SkipWithError ("could not find Tear and Hang");
            return;
        }

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 256, 48000.0 };
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);

        // The threads that making it started: the plug-in's message thread
        // (its name is longer than Linux keeps: it shows its creator's) and
        // its framework's timer thread.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        long messageThread = -1, timerThread = -1;

        for (const auto id : testsupport::threadIds())
            if (before.count (id) == 0)
                (testsupport::threadName (id) == "JUCE Timer" ? timerThread : messageThread) = id;

        if (messageThread < 0 || timerThread < 0)
            state.SkipWithError ("found no threads of the plug-in's");

        {
            Player player (*processor, tear, hang, valuesPerSecond > 0 ? 200 / valuesPerSecond : 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (6200));

            for (auto _ : state)
            {
                if (messageThread < 0 || timerThread < 0)
                    break;

                const auto wakeups = testsupport::threadWakeupsOf (messageThread);
                const auto timerWakeups = testsupport::threadWakeupsOf (timerThread);
                const auto cpu = threadCpuSeconds (messageThread);
                const auto start = std::chrono::steady_clock::now();
                std::this_thread::sleep_for (std::chrono::seconds (2));
                const auto wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                const auto cpuSeconds = threadCpuSeconds (messageThread) - cpu;
                state.SetIterationTime (cpuSeconds);
                state.counters["wakeups_per_s"] = (double) (testsupport::threadWakeupsOf (messageThread) - wakeups) / wallSeconds;
                state.counters["timer_wakeups_per_s"] = (double) (testsupport::threadWakeupsOf (timerThread) - timerWakeups) / wallSeconds;
                state.counters["core_%"] = 100.0 * cpuSeconds / wallSeconds;
            }
        }

        processor->setProcessing (false);
        component->setActive (false);
        component->terminate();
        processor->release();
        component->release();
        factory->release();
        exit();
        dlclose (module);
    }
}

static void BM_Vst3MessageThreadNeverOpened (benchmark::State& s) { vst3MessageThreadNeverOpened (s, 0); }
static void BM_Vst3MessageThreadNeverOpenedAutomated (benchmark::State& s) { vst3MessageThreadNeverOpened (s, 20); }
static void BM_Vst3MessageThreadNeverOpenedAutomated50 (benchmark::State& s) { vst3MessageThreadNeverOpened (s, 50); }

BENCHMARK (BM_Vst3MessageThreadNeverOpened)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_Vst3MessageThreadNeverOpenedAutomated)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_Vst3MessageThreadNeverOpenedAutomated50)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
