// The processor keeps the engine's running values in the kernel's layout from
// block to block. Blocks that change what it holds (the number of channels
// in the buffer, Tear and Hang, Tear at 0, an empty block, a channel reset
// after a non-finite sample) must leave the output and the channel states
// exactly those of the plain reading.
#include "EngineTestSupport.h"

#include <limits>

using namespace enginetest;

TEST_F (ProcessorFixture, BlocksThatChangeChannelsAndParametersMatchTheReading)
{
    prepare (2);

    struct Step { int channels; int samples; float tear; float hang; bool poisonSecond; };
    const Step steps[] = {
        { 2, 300, 35.0f, 40.0f, false },
        { 1, 200, 35.0f, 40.0f, false },   // mono buffer: only channel 0 runs
        { 2, 64,  35.0f, 40.0f, false },   // channel 1 continues from where it stood
        { 2, 0,   80.0f, 10.0f, false },   // empty block with new parameters
        { 2, 7,   80.0f, 10.0f, false },
        { 1, 1,   55.0f, 90.0f, false },
        { 2, 500, 55.0f, 90.0f, false },
        { 2, 32,  0.0f,  90.0f, false },   // Tear 0 zeroes both channels
        { 1, 100, 70.0f, 20.0f, false },
        { 2, 400, 70.0f, 20.0f, true },    // channel 1 is reset after the block
        { 2, 600, 70.0f, 60.0f, false },
        { 1, 128, 70.0f, 60.0f, false },
        { 2, 128, 100.0f, 0.0f, false },
    };

    reference::Engine ref;
    ref.prepare (48000.0, *processor.tearRaw, *processor.hangRaw);

    auto left = burstySignal (4000, 21), right = burstySignal (4000, 22, 0.7f);
    int at = 0;
    bool opened = false;

    for (size_t s = 0; s < std::size (steps); ++s)
    {
        const auto& step = steps[s];
        setPercent (processor, "tear", step.tear);
        setPercent (processor, "hang", step.hang);
        const float tear = *processor.tearRaw, hang = *processor.hangRaw;

        std::vector<std::vector<float>> expected {
            { left.begin() + at, left.begin() + at + step.samples },
            { right.begin() + at, right.begin() + at + step.samples } };
        expected.resize ((size_t) step.channels);
        at += step.samples;

        if (step.poisonSecond)
            expected[1][10] = std::numeric_limits<float>::quiet_NaN();

        juce::AudioBuffer<float> buffer (step.channels, step.samples);
        for (int ch = 0; ch < step.channels && step.samples > 0; ++ch)
            buffer.copyFrom (ch, 0, expected[(size_t) ch].data(), step.samples);

        run (buffer);
        float level;
        {
            juce::ScopedNoDenormals noDenormals;
            level = ref.block (expected, step.channels, tear, hang);
        }

        if (step.poisonSecond)
        {
            ASSERT_FALSE (std::isfinite (ref.channels[1].envelope));
            ref.channels[1].zero();
            level = ref.channels[0].hangover;
            EXPECT_TRUE (processor.channels[1].runningStateIsFinite()) << "step " << s;
        }

        EXPECT_EQ (bitsOf (level), bitsOf (processor.publishedHangover.load())) << "step " << s;
        opened = opened || level > 0.0f;

        int mismatches = 0;
        for (int ch = 0; ch < step.channels; ++ch)
            for (int i = 0; i < step.samples; ++i)
                if (! (step.poisonSecond && ch == 1))
                    mismatches += bitsOf (buffer.getSample (ch, i)) != bitsOf (expected[(size_t) ch][(size_t) i]);
        EXPECT_EQ (mismatches, 0) << "step " << s;

        // The channel states the processor shows are those of the reading.
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& mine = processor.channels[(size_t) ch];
            const auto& theirs = ref.channels[ch];
            EXPECT_EQ (bitsOf (mine.envelope), bitsOf (theirs.envelope)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.hangover), bitsOf (theirs.hangover)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.lp320), bitsOf (theirs.lp320)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.crossPower), bitsOf (theirs.crossPower)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.wetPower), bitsOf (theirs.wetPower)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.dryK.shelfS2), bitsOf (theirs.dryK.s2)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.wetK.highPassS1), bitsOf (theirs.wetK.hs1)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.threshold), bitsOf (theirs.threshold)) << "step " << s << " channel " << ch;
            EXPECT_EQ (bitsOf (mine.hangCoef), bitsOf (theirs.hangCoef)) << "step " << s << " channel " << ch;
        }
    }

    EXPECT_TRUE (opened) << "the signal should open the rattle";
}
