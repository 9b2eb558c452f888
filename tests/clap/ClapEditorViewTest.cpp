// The editor's sizes as the host sees them, with an editor like the face
// editor: resizable from 520 x 520 to 6000 x 6000 at a fixed aspect ratio.
// No window is opened, so no display is needed.
#include "ClapEditorView.h"
#include "PlainTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Stands in for the face editor: limits of 520 to 6000 with a square ratio kept by its
    // constrainer, so every adjusted size the tests expect is square. The second setResizable
    // argument turns the corner resizer off.
    struct SquareEditor final : juce::AudioProcessorEditor
    {
        explicit SquareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            setResizable (true, false);
            setResizeLimits (520, 520, 6000, 6000);
            getConstrainer()->setFixedAspectRatio (1.0);
            setSize (520, 520);
        }
    };

    // Only what an editor needs from its processor.
    struct StubProcessor final : testsupport::PlainTestProcessor
    {
        StubProcessor() : testsupport::PlainTestProcessor ("stub") {}

        bool editorIsResizable = true;

        juce::AudioProcessorEditor* createEditor() override { return new SquareEditor (*this); }
        bool hasEditor() const override { return true; }
    };

    struct ClapEditorView : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
        StubProcessor processor;
        std::vector<std::pair<uint32_t, uint32_t>> asked;
        // Members are built in declaration order, so JUCE's GUI initialiser exists before the
        // processor and the view, and it is destroyed after them. Each size the editor asks the
        // host for lands in asked.
        brak::clap::EditorView view { processor, [this] (uint32_t w, uint32_t h) { asked.emplace_back (w, h); } };

        // Fails the test if the view refuses the adjustment. Otherwise it returns the size as the
        // view left it.
        std::pair<uint32_t, uint32_t> adjusted (uint32_t w, uint32_t h)
        {
            EXPECT_TRUE (view.adjustPhysicalSize (w, h));
            return { w, h };
        }

        std::pair<uint32_t, uint32_t> size()
        {
            uint32_t w = 0, h = 0;
            view.getPhysicalSize (w, h);
            return { w, h };
        }

        // Dereferenced without a check, so it is only valid while the view holds an editor.
        juce::AudioProcessorEditor& editor() { return *processor.getActiveEditor(); }
    };

    using Size = std::pair<uint32_t, uint32_t>;
}

TEST_F (ClapEditorView, AdjustKeepsTheEditorsLimitsAndAspectRatio)
{
    ASSERT_TRUE (view.hasEditor());
    EXPECT_TRUE (view.isResizable());
    EXPECT_EQ (size(), Size (520, 520));

    uint32_t rw = 0, rh = 0;
    ASSERT_TRUE (view.getFixedAspectRatio (rw, rh));
    EXPECT_EQ (rw, rh);

    struct Case { Size wanted; Size expected; };
    // With the square ratio, a wish of 100 x 700 is met at 700 x 700. Anything over 6000 on either
    // side comes back as 6000 x 6000.
    const Case cases[] = {
        { { 1, 1 }, { 520, 520 } },
        { { 100, 700 }, { 700, 700 } }, // the ratio follows the larger change
        { { 800, 800 }, { 800, 800 } },
        { { 7000, 9000 }, { 6000, 6000 } },
        { { 100000, 100000 }, { 6000, 6000 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (adjusted (c.wanted.first, c.wanted.second), c.expected) << c.wanted.first << "x" << c.wanted.second;

    // Off-ratio wishes come back square, inside the limits.
    const auto [w, h] = adjusted (900, 700);
    EXPECT_EQ (w, h);
    EXPECT_GE (w, 520u);
    EXPECT_LE (w, 6000u);
}

TEST_F (ClapEditorView, HostSizeAndScaleReachTheEditor)
{
    ASSERT_TRUE (view.setPhysicalSize (800, 800));
    EXPECT_EQ (size(), Size (800, 800));
    EXPECT_EQ (editor().getWidth(), 800);
    EXPECT_TRUE (asked.empty()) << "a size the host set is not asked for again";

    // At the host's scale 2 the editor keeps its own size and the window
    // doubles; the limits double with it.
    view.setHostScale (2.0);
    EXPECT_EQ (editor().getWidth(), 800);
    EXPECT_EQ (size(), Size (1600, 1600));
    // The physical limits are the logical ones times the scale of 2: 520 becomes 1040, and 6000
    // becomes 12000.
    EXPECT_EQ (adjusted (100, 100), Size (1040, 1040));
    EXPECT_EQ (adjusted (20000, 20000), Size (12000, 12000));

    ASSERT_TRUE (view.setPhysicalSize (1200, 1200));
    // 1200 physical pixels at scale 2 gives the editor 600 logical pixels.
    EXPECT_EQ (editor().getWidth(), 600);
    EXPECT_EQ (size(), Size (1200, 1200));
}

TEST_F (ClapEditorView, TheEditorResizingItselfAsksTheHost)
{
    // The editor's own resize reaches the host through the callback exactly once. At scale 1 the
    // size it asks for equals the logical size.
    editor().setSize (700, 700);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked.back(), Size (700, 700));
    EXPECT_EQ (size(), Size (700, 700));

    view.setHostScale (1.5);
    editor().setSize (600, 600);
    // 600 logical pixels at scale 1.5 are asked for as 900 physical pixels.
    EXPECT_EQ (asked.back(), Size (900, 900));
}

TEST_F (ClapEditorView, ClosingLeavesTheProcessorWithoutAnEditor)
{
    {
        // The processor's editor already belongs to the fixture's view, so this view gets none.
        // Destroying it leaves that editor active.
        brak::clap::EditorView second (processor, nullptr);
        EXPECT_FALSE (second.hasEditor()) << "the processor's editor already has an owner";
    }
    EXPECT_NE (processor.getActiveEditor(), nullptr);

    StubProcessor other;
    {
        // A view on a processor with no editor makes one, and going out of scope removes it again.
        brak::clap::EditorView view2 (other, nullptr);
        ASSERT_NE (other.getActiveEditor(), nullptr);
    }
    EXPECT_EQ (other.getActiveEditor(), nullptr);
}
