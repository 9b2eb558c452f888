// The saved-state reader against hostile blobs: whatever arrives, nothing
// crashes, Tear and Hang stay finite and inside their range, the engine keeps
// making finite audio, and a good state still loads afterwards.
#include "EngineTestSupport.h"
#include "HostileStates.h"

#include <cmath>

using namespace enginetest;

namespace
{
    // Copies the processor's saved state into a byte vector, the good state the hostile ones are
    // made from.
    std::vector<char> stateOf (BrakProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        const auto* bytes = static_cast<const char*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }

    // NaN and infinities fail here, as do values outside 0..100.
    bool inRange (float percent) { return std::isfinite (percent) && percent >= 0.0f && percent <= 100.0f; }
}

TEST_F (ProcessorFixture, HostileStatesKeepTheParametersFiniteAndInRange)
{
    // A second processor with known Tear and Hang supplies the valid state that is restored at the
    // end.
    BrakProcessor donor;
    setPercent (donor, "tear", 64.0f);
    setPercent (donor, "hang", 8.0f);
    const auto good = stateOf (donor);

    prepare (2);
    juce::AudioBuffer<float> block (2, 32);

    for (const auto& hostile : brakfuzz::hostileStates (good, 6000, 20261214))
    {
        // These are set before each load, so a blob that is ignored or only partly read shows up
        // as these exact values.
        setPercent (processor, "tear", 62.5f);
        setPercent (processor, "hang", 17.5f);

        processor.setStateInformation (hostile.bytes.data(), (int) hostile.bytes.size());
        const float tear = processor.tearRaw->load();
        const float hang = processor.hangRaw->load();

        EXPECT_TRUE (inRange (tear) && inRange (hang)) << hostile.what << ": Tear " << tear << ", Hang " << hang;

        if (hostile.foreign)
        {
            // A foreign blob must leave both parameters untouched.
            EXPECT_TRUE (tear == 62.5f && hang == 17.5f) << hostile.what << ": Tear " << tear << ", Hang " << hang;
        }

        if (hostile.tearKept)
        {
            EXPECT_EQ (tear, 62.5f) << hostile.what;
        }

        // A loud block through whatever was loaded comes out finite.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, (i % 2 == 0 ? 0.9f : -0.9f));

        // An alternating ±0.9 block drives the engine hard under whatever parameters were loaded.
        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << hostile.what;

        // Stops at the first blob with a failure and names it, rather than running through the
        // remaining blobs.
        if (HasFailure())
            FAIL() << "stopped at " << hostile.what;
    }

    // The reader must still restore a good state after all the hostile ones.
    processor.setStateInformation (good.data(), (int) good.size());
    EXPECT_EQ (processor.tearRaw->load(), 64.0f);
    EXPECT_EQ (processor.hangRaw->load(), 8.0f);
}
