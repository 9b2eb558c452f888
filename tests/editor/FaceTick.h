#pragma once

// The face's animation tick, driven directly (never through the timer) with a
// fixed random stream, a test clock and the processor's counter, level and
// parameters stored by the test. Repaints are observed through a cached-image
// probe on the visible editor: Component::repaint hands the cached image every
// area it invalidates, and a probe that declines stops it there.
#include "BrakEditor.h"
#include "BrakProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace facetick
{
    inline double testNowMs = 0.0;
    inline double testClock() { return testNowMs; }

    inline constexpr double tickMs = 1000.0 / 60.0;

    // Counts without allocating, so it can stay in place while the heap is
    // watched.
    struct RepaintProbe final : juce::CachedComponentImage
    {
        size_t repaints = 0;
        juce::Rectangle<int> lastArea;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++repaints; lastArea = {}; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { ++repaints; lastArea = area; return false; }
        void releaseResources() override {}
    };

    class FaceTick : public ::testing::Test
    {
    protected:
        FaceTick()
        {
            testNowMs = 5000.0;
            editor = std::make_unique<BrakEditor> (processor);
            editor->animator.stopTimer();
            editor->clock = testClock;
            editor->random.setSeed (1234);
            editor->setVisible (true);
            probe = new RepaintProbe();
            editor->setCachedComponentImage (probe);
        }

        ~FaceTick() override { editor = nullptr; }

        // One tick gapMs after the previous one. A new audio block (counter
        // moves) unless the test freezes the counter.
        void tick (double gapMs = tickMs, bool newBlock = true)
        {
            if (newBlock)
                ++processor.blockCounter;
            testNowMs += gapMs;
            editor->advanceAnimation();
        }

        // Repaints asked for by one tick.
        size_t repaintsOfTick (bool newBlock = true)
        {
            const auto before = probe->repaints;
            tick (tickMs, newBlock);
            return probe->repaints - before;
        }

        void setLevel (float hangover) { processor.publishedHangover.store (hangover); }
        void setTear (float percent) { processor.parameters.getRawParameterValue ("tear")->store (percent); }

        int aliveScraps() const
        {
            int n = 0;
            for (auto& s : editor->scraps)
                n += s.alive ? 1 : 0;
            return n;
        }

        BrakProcessor processor;
        std::unique_ptr<BrakEditor> editor;
        RepaintProbe* probe = nullptr; // owned by the editor
    };
}
