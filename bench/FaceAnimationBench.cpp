// The face's animation tick, alone and with the paint it asks for.
//
// - FaceTickMoving: one tick at full level (shaking, scraps flying).
// - FaceTickAtRest: one tick of a face at rest with still knobs; the
//   "repaints" counter must stay 0.
// - FaceTickAndPaint: one moving tick plus the paint of the face region it
//   invalidates, at 520 x 520 and 1040 x 1040 (the design sizes), at 700 x
//   700 and 780 x 780 between them, and at 520 x 520 on a display that
//   scales by 1.5.
// - FaceTickAndPaintOddPlace: the same at 520 x 520 on a display that scales
//   by 1.1, the editor 13.37 px into its window, painted as the window paints
//   a dirty area (its corner the renderer's origin), and after each tick a
//   paint of the Tear knob alone, as when the host automates it while the
//   face moves.
// - FaceInWindowShown and Hidden: two seconds of a loud face in a real
//   window embedded in a host's window (needs an X server: run the
//   benchmark under xvfb-run), timed as the message thread's CPU time per
//   tick, with its share of a core; hidden, the host's window is unmapped,
//   and "paints_per_s" must be 0.
// - FaceTickInHiddenWindow: one moving tick of that hidden face alone; the
//   "paints" counter (what the window painted afterwards) must be 0.
// - FaceAtRestShown and FaceAtRestHidden: the face in that window after
//   loud audio turned to silence, come to rest (shown, or with the host's
//   window unmapped while it was still moving), for two seconds: the
//   message thread's CPU time in that time and as a share of a core, the
//   framework timer thread's wake-ups a second ("JUCE Timer", its voluntary
//   context switches), the animator's ticks and the paints a second.
// - FaceHiddenAutomation and NoEditorAutomation: the same figures for two
//   seconds of the host moving Tear and Hang 20 times a second (the ones
//   ending in 50: 50 times) from its audio thread, with the face at rest in
//   that window unmapped, and with no editor at all; NoEditorAtRest with no
//   automation. The parameter tree's timer keeps its slow pace (2 calls a
//   second) however fast the values move, so the figures with no editor
//   are those at rest; the hidden editor adds its slow ticks, 4 a second,
//   which share the timer thread's wake-ups with the tree's timer when they
//   come due together.
//
// The editor's animator timer is stopped and its clock replaced by a counter
// that advances a nominal 60 Hz tick per call, so the benchmark drives the
// ticks itself.
#include <benchmark/benchmark.h>

#include "BrakEditor.h"
#include "BrakProcessor.h"
#include "ThreadWakeups.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace juce
{
    // The Linux message loop's own step.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    double benchNowMs = 1000.0;
    double benchClock() { return benchNowMs += 1000.0 / 60.0; }

    // Counts the editor's repaints in place of a window, declining each one.
    struct RepaintCounter final : juce::CachedComponentImage
    {
        int64_t repaints = 0;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++repaints; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return false; }
        void releaseResources() override {}
    };

    struct Face
    {
        explicit Face (int size)
        {
            processor = std::make_unique<BrakProcessor>();
            editor = std::make_unique<BrakEditor> (*processor);
            editor->animator.stopTimer();
            editor->clock = benchClock;
            editor->random.setSeed (42);
            editor->setSize (size, size);
        }

        // A new audio block at the given level, then one tick.
        void tick (float hangover)
        {
            processor->publishedHangover.store (hangover);
            ++processor->blockCounter;
            editor->advanceAnimation();
        }

        // The framework is set up for the face and shut down, in order, when
        // it goes.
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<BrakProcessor> processor;
        std::unique_ptr<BrakEditor> editor;
    };

    // A level that keeps the face moving: loud with a jump back every second.
    float movingLevel (int64_t i) { return (i % 60) < 50 ? 1.0f : 0.02f; }

    void tickMoving (benchmark::State& state)
    {
        Face face (520);
        int64_t i = 0;
        for (auto _ : state)
            face.tick (movingLevel (i++));
        benchmark::DoNotOptimize (face.editor->coneShiftX);
    }

    void tickAtRest (benchmark::State& state)
    {
        Face face (520);
        auto* counter = new RepaintCounter();
        face.editor->setVisible (true);
        face.editor->setCachedComponentImage (counter); // owned by the editor

        for (int t = 0; t < 4; ++t)
            face.tick (0.0f);
        counter->repaints = 0;

        for (auto _ : state)
            face.tick (0.0f);

        state.counters["repaints"] = (double) counter->repaints;
    }

    // The first frame decodes the art and fills the warp caches, as the
    // window's first paint does; the timed frames only move and draw.
    template <typename Frame>
    void timeFrames (benchmark::State& state, const Frame& frame, const juce::Image& canvas)
    {
        frame();

        for (auto _ : state)
            frame();
        benchmark::DoNotOptimize (canvas.getPixelAt (100, 100));
    }

    void tickAndPaint (benchmark::State& state, int size, float displayScale)
    {
        Face face (size);
        const int pixels = juce::roundToInt ((float) size * displayScale);
        juce::Image canvas (juce::Image::ARGB, pixels, pixels, true);

        // Paint as the window would for the region one tick invalidates: the
        // editor and the children inside it, clipped to that region.
        int64_t i = 0;
        const auto frame = [&]
        {
            face.tick (movingLevel (i++));
            juce::Graphics g (canvas);
            g.addTransform (juce::AffineTransform::scale (displayScale));
            g.reduceClipRegion (face.editor->getFaceRegionBounds());
            face.editor->paintEntireComponent (g, false);
        };

        timeFrames (state, frame, canvas);
    }

    void tickAndPaintAtAnOddPlace (benchmark::State& state)
    {
        Face face (520);
        constexpr float scale = 1.1f;
        const juce::Point<float> place (13.37f, 13.37f);
        const auto toDevice = [&] (juce::Rectangle<int> area)
        {
            return area.toFloat().translated (place.x, place.y).transformedBy (juce::AffineTransform::scale (scale))
                .getSmallestIntegerContainer();
        };
        const auto faceArea = toDevice (face.editor->getFaceRegionBounds());
        const auto knobArea = toDevice (face.editor->tearKnob.getBounds());
        const auto windowArea = toDevice (face.editor->getLocalBounds());
        juce::Image canvas (juce::Image::RGB, windowArea.getRight(), windowArea.getBottom(), true);

        // As the window paints one dirty area: into the target from the
        // renderer's origin at minus the area's corner, the display's scale,
        // then the editor's place in the window.
        const auto paint = [&] (juce::Rectangle<int> dirty, juce::Rectangle<int> clip)
        {
            auto target = canvas.getClippedImage (dirty);
            juce::LowLevelGraphicsSoftwareRenderer context (target, -dirty.getPosition(), juce::RectangleList<int> (dirty.withZeroOrigin()));
            context.addTransform (juce::AffineTransform::scale (scale));
            juce::Graphics g (context);
            g.addTransform (juce::AffineTransform::translation (place));
            g.reduceClipRegion (clip);
            face.editor->paintEntireComponent (g, false);
        };

        int64_t i = 0;
        const auto frame = [&]
        {
            face.tick (movingLevel (i++));
            paint (faceArea, face.editor->getFaceRegionBounds());
            paint (knobArea, face.editor->tearKnob.getBounds());
        };

        timeFrames (state, frame, canvas);
    }
}

namespace
{
    // The editor in a real window, counting its paints.
    struct CountingEditor final : BrakEditor
    {
        using BrakEditor::BrakEditor;
        void paint (juce::Graphics& g) override { ++paints; BrakEditor::paint (g); }
        int64_t paints = 0;
    };

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    // Runs the message loop for that long, waiting for each message as a
    // host's loop does; the animator's timer sends one 60 times a second.
    void runMessagesFor (double seconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    // A loud face in a real window embedded in a host's window, as in a
    // host: the animator's own 60 Hz timer, the window's own painting, and
    // an audio thread publishing a loud level every 5 ms. The host's window
    // is unmapped for a hidden one.
    struct FaceInWindow
    {
        FaceInWindow (int size, bool hidden)
            : host (size, size)
        {
            editor = std::make_unique<CountingEditor> (processor);
            editor->setSize (size, size);
            editor->addToDesktop (0, (void*) (juce::pointer_sized_int) host.window());
            editor->setVisible (true);

            const auto tick = editor->animator.onTimer;
            editor->animator.onTimer = [this, tick] { ++ticks; tick(); };

            audio = std::thread ([this]
            {
                for (int64_t i = 0; running; ++i)
                {
                    processor.publishedHangover.store (loud ? movingLevel (i / 3) : 0.0f);
                    ++processor.blockCounter;
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });

            runMessagesFor (0.5);

            if (hidden)
                host.unmap();

            runMessagesFor (0.5);
        }

        ~FaceInWindow()
        {
            running = false;
            audio.join();
            editor.reset();
        }

        // As a host does, keeps X errors (the framework's requests naming
        // window-manager atoms a bare Xvfb lacks) from ending the process.
        x11test::XErrorCount xErrors;
        juce::ScopedJuceInitialiser_GUI juce;
        x11test::X11Parent host;
        BrakProcessor processor;
        std::unique_ptr<CountingEditor> editor;
        std::atomic<bool> running { true };
        std::atomic<bool> loud { true };
        int64_t ticks = 0;
        std::thread audio;
    };

    bool haveDisplay (benchmark::State& state)
    {
        if (std::getenv ("DISPLAY") != nullptr)
            return true;

        state.SkipWithError ("needs an X server: run under xvfb-run");
        return false;
    }

    // Two seconds of it: the message thread's CPU time (ticks, paints and X
    // events) per tick and as a share of one core.
    void faceInWindow (benchmark::State& state, int size, bool hidden)
    {
        if (! haveDisplay (state))
            return;

        FaceInWindow face (size, hidden);

        for (auto _ : state)
        {
            face.editor->paints = 0;
            const auto wall = juce::Time::getMillisecondCounterHiRes();
            const auto cpu = threadCpuSeconds();
            runMessagesFor (2.0);
            const auto cpuSeconds = threadCpuSeconds() - cpu;
            const auto wallSeconds = 0.001 * (juce::Time::getMillisecondCounterHiRes() - wall);
            state.SetIterationTime (cpuSeconds / (60.0 * wallSeconds));
            state.counters["core_%"] = 100.0 * cpuSeconds / wallSeconds;
            state.counters["paints_per_s"] = (double) face.editor->paints / wallSeconds;
        }
    }

    // Loud, then silent: two seconds of the face at rest, once it has come
    // to rest (the hold falls within a quarter second, the last scrap lives
    // at most 1.3 s) and the parameter tree's timer has slowed down as it
    // does while nothing changes (from 50 ms by 20 ms a call to 500 ms,
    // about 6 s after the processor was made).
    void faceAtRest (benchmark::State& state, bool hidden)
    {
        if (! haveDisplay (state))
            return;

        FaceInWindow face (520, hidden);
        face.loud = false;
        runMessagesFor (6.0);

        for (auto _ : state)
        {
            face.editor->paints = 0;
            face.ticks = 0;
            const auto wakeups = testsupport::threadWakeups ("JUCE Timer");
            const auto wall = juce::Time::getMillisecondCounterHiRes();
            const auto cpu = threadCpuSeconds();
            runMessagesFor (2.0);
            const auto cpuSeconds = threadCpuSeconds() - cpu;
            const auto wallSeconds = 0.001 * (juce::Time::getMillisecondCounterHiRes() - wall);
            state.SetIterationTime (cpuSeconds);
            state.counters["core_%"] = 100.0 * cpuSeconds / wallSeconds;
            state.counters["timer_wakeups_per_s"] = (double) (testsupport::threadWakeups ("JUCE Timer") - wakeups) / wallSeconds;
            state.counters["ticks_per_s"] = (double) face.ticks / wallSeconds;
            state.counters["paints_per_s"] = (double) face.editor->paints / wallSeconds;
        }
    }

    // The host moving Tear by 1 % every 50 ms on a thread of its own, as
    // automation arrives with the audio, until it goes.
    // The host moving Tear and Hang so many times a second (0: never) on a
    // thread of its own, from 20 % up to 79 % and again.
    struct TearAutomation
    {
        TearAutomation (BrakProcessor& processor, int valuesPerSecond)
            : thread ([this, &processor, valuesPerSecond]
            {
                auto* tear = processor.parameters.getParameter ("tear");
                auto* hang = processor.parameters.getParameter ("hang");

                for (int i = 0; running; ++i)
                {
                    if (valuesPerSecond > 0)
                    {
                        tear->setValueNotifyingHost (tear->convertTo0to1 ((float) (20 + i % 60)));
                        hang->setValueNotifyingHost (hang->convertTo0to1 ((float) (79 - i % 60)));
                    }

                    std::this_thread::sleep_for (std::chrono::milliseconds (1000 / std::max (valuesPerSecond, 20)));
                }
            })
        {
        }

        ~TearAutomation()
        {
            running = false;
            thread.join();
        }

        std::atomic<bool> running { true };
        std::thread thread;
    };

    // How often this thread has gone to sleep and been woken so far.
    long ownWakeups()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    }

    // Two seconds of automation, a moment after it began: the message
    // thread's CPU time, share of a core and wake-ups, the timer thread's
    // wake-ups and the animator's ticks and paints a second (0 with no
    // editor).
    void automated (benchmark::State& state, BrakProcessor& processor, int valuesPerSecond,
                    const std::function<int64_t()>& ticks, const std::function<int64_t()>& paints)
    {
        TearAutomation automation (processor, valuesPerSecond);
        runMessagesFor (0.5);

        for (auto _ : state)
        {
            const auto ticksBefore = ticks(), paintsBefore = paints();
            const auto wakeups = testsupport::threadWakeups ("JUCE Timer");
            const auto messageWakeups = ownWakeups();
            const auto wall = juce::Time::getMillisecondCounterHiRes();
            const auto cpu = threadCpuSeconds();
            runMessagesFor (2.0);
            const auto cpuSeconds = threadCpuSeconds() - cpu;
            const auto wallSeconds = 0.001 * (juce::Time::getMillisecondCounterHiRes() - wall);
            state.SetIterationTime (cpuSeconds);
            state.counters["core_%"] = 100.0 * cpuSeconds / wallSeconds;
            state.counters["timer_wakeups_per_s"] = (double) (testsupport::threadWakeups ("JUCE Timer") - wakeups) / wallSeconds;
            state.counters["message_wakeups_per_s"] = (double) (ownWakeups() - messageWakeups) / wallSeconds;
            state.counters["ticks_per_s"] = (double) (ticks() - ticksBefore) / wallSeconds;
            state.counters["paints_per_s"] = (double) (paints() - paintsBefore) / wallSeconds;
        }
    }

    void faceHiddenAutomation (benchmark::State& state, int valuesPerSecond)
    {
        if (! haveDisplay (state))
            return;

        FaceInWindow face (520, true);
        face.loud = false;
        runMessagesFor (1.0);
        automated (state, face.processor, valuesPerSecond, [&] { return face.ticks; }, [&] { return face.editor->paints; });
    }

    // With no editor: after the parameter tree's timer has slowed down as it
    // does while nothing changes (from 100 ms by 20 ms a call to 500 ms,
    // about 6 s), so that the figures at rest and automated compare.
    void noEditorAutomation (benchmark::State& state, int valuesPerSecond)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        BrakProcessor processor;
        runMessagesFor (6.5);
        automated (state, processor, valuesPerSecond, [] { return (int64_t) 0; }, [] { return (int64_t) 0; });
    }

    // One moving tick of the hidden face alone, the animator's timer
    // stopped; what the window then paints is counted afterwards.
    void tickInHiddenWindow (benchmark::State& state)
    {
        if (! haveDisplay (state))
            return;

        FaceInWindow face (520, true);
        face.editor->animator.stopTimer();
        face.editor->paints = 0;
        int64_t i = 0;

        for (auto _ : state)
        {
            face.processor.publishedHangover.store (movingLevel (i++));
            ++face.processor.blockCounter;
            face.editor->advanceAnimation();
        }

        runMessagesFor (0.2);
        state.counters["paints"] = (double) face.editor->paints;
    }
}

static void BM_FaceTickMoving        (benchmark::State& s) { tickMoving (s); }
static void BM_FaceTickAtRest        (benchmark::State& s) { tickAtRest (s); }
static void BM_FaceTickAndPaint1x    (benchmark::State& s) { tickAndPaint (s, 520, 1.0f); }
static void BM_FaceTickAndPaint700   (benchmark::State& s) { tickAndPaint (s, 700, 1.0f); }
static void BM_FaceTickAndPaint780   (benchmark::State& s) { tickAndPaint (s, 780, 1.0f); }
static void BM_FaceTickAndPaint2x    (benchmark::State& s) { tickAndPaint (s, 1040, 1.0f); }
static void BM_FaceTickAndPaint1x5   (benchmark::State& s) { tickAndPaint (s, 520, 1.5f); }
static void BM_FaceTickAndPaintOddPlace (benchmark::State& s) { tickAndPaintAtAnOddPlace (s); }
static void BM_FaceInWindowShown520  (benchmark::State& s) { faceInWindow (s, 520, false); }
static void BM_FaceInWindowShown700  (benchmark::State& s) { faceInWindow (s, 700, false); }
static void BM_FaceInWindowShown780  (benchmark::State& s) { faceInWindow (s, 780, false); }
static void BM_FaceInWindowShown1040 (benchmark::State& s) { faceInWindow (s, 1040, false); }
static void BM_FaceInWindowHidden520 (benchmark::State& s) { faceInWindow (s, 520, true); }
static void BM_FaceInWindowHidden700 (benchmark::State& s) { faceInWindow (s, 700, true); }
static void BM_FaceTickInHiddenWindow (benchmark::State& s) { tickInHiddenWindow (s); }
static void BM_FaceAtRestShown       (benchmark::State& s) { faceAtRest (s, false); }
static void BM_FaceAtRestHidden      (benchmark::State& s) { faceAtRest (s, true); }
static void BM_FaceHiddenAutomation  (benchmark::State& s) { faceHiddenAutomation (s, 20); }
static void BM_FaceHiddenAutomation50 (benchmark::State& s) { faceHiddenAutomation (s, 50); }
static void BM_NoEditorAtRest        (benchmark::State& s) { noEditorAutomation (s, 0); }
static void BM_NoEditorAutomation    (benchmark::State& s) { noEditorAutomation (s, 20); }
static void BM_NoEditorAutomation50  (benchmark::State& s) { noEditorAutomation (s, 50); }

BENCHMARK (BM_FaceTickMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FaceTickAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FaceTickAndPaint1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceTickAndPaint700)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceTickAndPaint780)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceTickAndPaint2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceTickAndPaint1x5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceTickAndPaintOddPlace)->Unit (benchmark::kMillisecond);
// Timed per tick: the message thread's CPU time over the ticks in the run.
BENCHMARK (BM_FaceInWindowShown520)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceInWindowShown700)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceInWindowShown780)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceInWindowShown1040)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceInWindowHidden520)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceInWindowHidden700)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceTickInHiddenWindow)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FaceAtRestShown)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceAtRestHidden)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceHiddenAutomation)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_FaceHiddenAutomation50)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_NoEditorAtRest)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_NoEditorAutomation)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (BM_NoEditorAutomation50)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
