// The face's animation tick, alone and with the paint it asks for.
//
// - FaceTickMoving: one tick at full level (shaking, scraps flying).
// - FaceTickAtRest: one tick of a face at rest with still knobs; the
//   "repaints" counter must stay 0.
// - FaceTickAndPaint1x and 2x: one moving tick plus the paint of the face
//   region it invalidates, at 520 x 520 and 1040 x 1040.
//
// The editor's animator timer is stopped and its clock replaced by a counter
// that advances a nominal 60 Hz tick per call, so the benchmark drives the
// ticks itself.
#include <benchmark/benchmark.h>

#include "BrakEditor.h"
#include "BrakProcessor.h"

#include <memory>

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

    void tickAndPaint (benchmark::State& state, int scale)
    {
        Face face (520 * scale);
        juce::Image canvas (juce::Image::ARGB, face.editor->getWidth(), face.editor->getHeight(), true);

        // Paint as the window would for the region one tick invalidates: the
        // editor and the children inside it, clipped to that region.
        int64_t i = 0;
        const auto frame = [&]
        {
            face.tick (movingLevel (i++));
            juce::Graphics g (canvas);
            g.reduceClipRegion (face.editor->getFaceRegionBounds());
            face.editor->paintEntireComponent (g, false);
        };

        // The first frame decodes the art and fills the warp caches, as the
        // window's first paint does; the timed frames only move and draw.
        frame();

        for (auto _ : state)
            frame();
        benchmark::DoNotOptimize (canvas.getPixelAt (100, 100));
    }
}

static void BM_FaceTickMoving       (benchmark::State& s) { tickMoving (s); }
static void BM_FaceTickAtRest       (benchmark::State& s) { tickAtRest (s); }
static void BM_FaceTickAndPaint1x   (benchmark::State& s) { tickAndPaint (s, 1); }
static void BM_FaceTickAndPaint2x   (benchmark::State& s) { tickAndPaint (s, 2); }

BENCHMARK (BM_FaceTickMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FaceTickAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FaceTickAndPaint1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceTickAndPaint2x)->Unit (benchmark::kMillisecond);
