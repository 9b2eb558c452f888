// The face editor on the real art: a rebuild of the mouth rip warp, and one
// paint of the face region with the face in motion, at 1x (520 x 520) and 2x
// (1040 x 1040). The "Plain" paints draw every layer whole; the others leave
// out only work whose pixels cannot show (the tests prove the pictures equal).
#include <benchmark/benchmark.h>

#include "BrakEditor.h"
#include "PlainWarp.h"

#include <memory>

namespace
{
    struct Face
    {
        explicit Face (int size)
        {
            processor = std::make_unique<BrakProcessor>();
            editor = std::make_unique<BrakEditor> (*processor);
            editor->animator.stopTimer();
            editor->setSize (size, size);
        }

        // Cone shaken and swollen, pupil and tongue moved, four scraps in
        // flight, Tear away from its default so that the warp shows.
        void setInMotion()
        {
            processor->parameters.getRawParameterValue ("tear")->store (80.0f);
            processor->parameters.getRawParameterValue ("hang")->store (70.0f);
            editor->coneShiftX = -1.37f;
            editor->coneShiftY = 0.52f;
            editor->coneScale = 1.0087f;
            editor->pupilShiftX = 0.9f;
            editor->pupilShiftY = -0.4f;
            editor->pupilScale = 0.74f;
            editor->tongueAngle = -0.05f;

            for (int i = 0; i < 4; ++i)
            {
                auto& scrap = editor->scraps[(size_t) i];
                scrap.alive = true;
                scrap.image = i;
                scrap.x = 60.0f + 30.0f * (float) i;
                scrap.y = 200.0f + 15.0f * (float) i;
                scrap.angle = 0.7f * (float) i;
                scrap.size = 0.5f;
                scrap.age = 0.3f * (float) i;
            }
        }

        // Components need the framework set up; it is shut down again, in
        // order, when the face goes (a static would outlive the framework's own).
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<BrakProcessor> processor;
        std::unique_ptr<BrakEditor> editor;
    };

    void paintMoving (benchmark::State& state, int size, bool skipHiddenWork)
    {
        Face face (size);
        face.setInMotion();
        face.editor->skipHiddenWork = skipHiddenWork;

        auto canvas = juce::Image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        const auto region = face.editor->designToComponent ({ 0.0f, 0.0f, 345.0f, 470.0f }).getSmallestIntegerContainer();

        // The warp caches are filled by the first paint, as by the first
        // frame after Tear moved; the timed frames only draw.
        {
            juce::Graphics g (canvas);
            face.editor->paint (g);
        }

        for (auto _ : state)
        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (region);
            face.editor->paint (g);
        }

    }

    // A new amount for both layers, as when Tear moves: the panel's call
    // builds the shared map, the cone's call reuses it.
    void warpBoth (benchmark::State& state, int scale)
    {
        Face face (520 * scale);
        auto& editor = *face.editor;
        const auto& panel = editor.kit.panel->getImage (scale);
        const auto& cone = editor.kit.findImage ("cone")->getImage (scale);
        float amount = 1.9f;

        for (auto _ : state)
        {
            amount = amount == 1.9f ? 1.8f : 1.9f;
            editor.warpLayer (editor.panelWarp, panel, amount);
            editor.warpLayer (editor.coneWarp, cone, amount);
        }

        state.counters["per_layer"] = benchmark::Counter ((double) state.iterations() * 2.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // One layer alone, its map built afresh every time.
    void warpOne (benchmark::State& state, int scale, const char* layer)
    {
        Face face (520 * scale);
        auto& editor = *face.editor;
        const bool panel = juce::String (layer) == "panel";
        const auto& source = editor.kit.findImage (layer)->getImage (scale);
        auto& cache = panel ? editor.panelWarp : editor.coneWarp;
        float amount = 1.9f;

        for (auto _ : state)
        {
            amount = amount == 1.9f ? 1.8f : 1.9f;
            editor.warpLayer (cache, source, amount);
        }

    }
}

namespace
{
    // The warp of one layer read straight from its description (the tests'
    // plain reading), for comparison with warpLayer.
    void warpPlain (benchmark::State& state, int scale, const char* layer)
    {
        Face face (520 * scale);
        const auto& source = face.editor->kit.findImage (layer)->getImage (scale);
        float amount = 1.9f;

        for (auto _ : state)
        {
            amount = amount == 1.9f ? 1.8f : 1.9f;
            benchmark::DoNotOptimize (editortest::plainWarp (*face.editor, source, amount));
        }
    }
}

static void BM_FaceWarpPlainReadingPanel2x (benchmark::State& s) { warpPlain (s, 2, "panel"); }
BENCHMARK (BM_FaceWarpPlainReadingPanel2x)->Unit (benchmark::kMillisecond);

static void BM_FacePaintMoving1xPlain (benchmark::State& s) { paintMoving (s, 520, false); }
static void BM_FacePaintMoving1x      (benchmark::State& s) { paintMoving (s, 520, true); }
static void BM_FacePaintMoving2xPlain (benchmark::State& s) { paintMoving (s, 1040, false); }
static void BM_FacePaintMoving2x      (benchmark::State& s) { paintMoving (s, 1040, true); }
static void BM_FaceWarpBothLayers1x   (benchmark::State& s) { warpBoth (s, 1); }
static void BM_FaceWarpBothLayers2x   (benchmark::State& s) { warpBoth (s, 2); }
static void BM_FaceWarpPanelAlone2x   (benchmark::State& s) { warpOne (s, 2, "panel"); }
static void BM_FaceWarpConeAlone2x    (benchmark::State& s) { warpOne (s, 2, "cone"); }

BENCHMARK (BM_FacePaintMoving1xPlain)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FacePaintMoving1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FacePaintMoving2xPlain)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FacePaintMoving2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceWarpBothLayers1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceWarpBothLayers2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceWarpPanelAlone2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceWarpConeAlone2x)->Unit (benchmark::kMillisecond);
