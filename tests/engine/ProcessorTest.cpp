// The processor around the engine: host answers, parameters, saved state,
// layouts, the block frame and what it publishes.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
    // Each of the channels rows gets its own copy of the whole signal, so the buffer's sample
    // count is signal.size() and every channel starts identical.
    juce::AudioBuffer<float> bufferOf (int channels, const std::vector<float>& signal)
    {
        juce::AudioBuffer<float> b (channels, (int) signal.size());
        for (int ch = 0; ch < channels; ++ch)
            b.copyFrom (ch, 0, signal.data(), (int) signal.size());
        return b;
    }

    // Compares bit patterns, not float values, so a sign flip of zero or a changed NaN counts as a
    // difference; it walks a's sample count over the first channels rows only, so b must be at
    // least as long and as wide.
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (bitsOf (a.getSample (ch, i)) != bitsOf (b.getSample (ch, i)))
                    return false;
        return true;
    }

    // An empty list yields a layout with no bus on that side, which the "no input bus" and "no
    // output bus" rows rely on.
    juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<juce::AudioChannelSet> ins,
                                                std::initializer_list<juce::AudioChannelSet> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        for (auto& s : ins) l.inputBuses.add (s);
        for (auto& s : outs) l.outputBuses.add (s);
        return l;
    }
}

TEST_F (ProcessorFixture, AnswersTheHost)
{
    EXPECT_EQ (processor.getName(), "Brak");
    // 0.6000000238418579 is the exact double of the float 0.6f, so a tail computed directly in
    // double as 0.6 would fail this equality.
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.6000000238418579);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Both a valid index and an out-of-range one (7) must give an empty name.
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);

    // Before any block the raw values hold the defaults, nothing is published and no block has
    // been counted.
    EXPECT_EQ (processor.tearRaw->load(), 35.0f);
    EXPECT_EQ (processor.hangRaw->load(), 40.0f);
    EXPECT_EQ (processor.publishedHangover.load(), 0.0f);
    EXPECT_EQ (processor.blockCounter.load(), 0);
}

TEST_F (ProcessorFixture, ParametersAreThePercentKnobs)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 2);

    // Each tuple is index, parameter ID, display name and default percent, checked in parameter
    // order.
    for (auto [index, id, name, def] : { std::tuple { 0, "tear", "Tear", 35.0f }, std::tuple { 1, "hang", "Hang", 40.0f } })
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (32), name);
        EXPECT_EQ (p->getLabel(), "%");
        EXPECT_EQ (p->range.start, 0.0f);
        EXPECT_EQ (p->range.end, 100.0f);
        EXPECT_EQ (p->range.interval, 0.1f);
        EXPECT_EQ (p->range.skew, 1.0f);
        // getDefaultValue is called through the base-class pointer, where it is public; the
        // normalised default is mapped back to percent before comparing.
        EXPECT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), def);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p, processor.parameters.getParameter (id));
    }
    // The cached raw pointer must be the tree's own atomic, not a copy, or it would miss host
    // changes.
    EXPECT_EQ (processor.tearRaw, processor.parameters.getRawParameterValue ("tear"));
}

TEST_F (ProcessorFixture, StateRoundTripsAndIgnoresForeignBytes)
{
    setPercent (processor, "tear", 12.3f);
    setPercent (processor, "hang", 99.9f);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // The framework's binary XML: the "VC2!" magic, then the STATE element.
    ASSERT_GT (blob.getSize(), 8u);
    EXPECT_EQ (std::memcmp (blob.getData(), "VC2!", 4), 0);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("STATE"));
    // One child element per parameter.
    EXPECT_EQ (xml->getNumChildElements(), 2);

    BrakProcessor other;
    other.setStateInformation (blob.getData(), (int) blob.getSize());
    // FLOAT_EQ allows a few ULPs, since 12.3 and 99.9 pass through the 0.1 interval snap and need
    // not come back with the same bits.
    EXPECT_FLOAT_EQ (other.tearRaw->load(), 12.3f);
    EXPECT_FLOAT_EQ (other.hangRaw->load(), 99.9f);

    // Nothing of these may change a parameter.
    juce::MemoryBlock wrongTag;
    // Well-formed binary XML whose PARAM child would set tear to 77 if the root tag were not
    // checked.
    juce::XmlElement foreign ("OTHER");
    foreign.createNewChildElement ("PARAM")->setAttribute ("id", "tear");
    foreign.getChildByName ("PARAM")->setAttribute ("value", 77.0);
    juce::AudioProcessor::copyXmlToBinary (foreign, wrongTag);

    const juce::String garbage ("definitely not a saved state");
    const std::vector<std::pair<const void*, int>> bad {
        { garbage.toRawUTF8(), (int) garbage.getNumBytesAsUTF8() },
        { blob.getData(), 6 },                             // truncated
        { wrongTag.getData(), (int) wrongTag.getSize() },  // binary XML, wrong tag
        { nullptr, 0 },
    };
    // All inputs go to the same processor in turn; the values must stay at the loaded ones, which
    // shows that bad input is ignored rather than resetting parameters to their defaults.
    for (auto [data, size] : bad)
    {
        other.setStateInformation (data, size);
        EXPECT_FLOAT_EQ (other.tearRaw->load(), 12.3f);
        EXPECT_FLOAT_EQ (other.hangRaw->load(), 99.9f);
    }
}

TEST_F (ProcessorFixture, AcceptsOnlyMatchingMonoOrStereo)
{
    using S = juce::AudioChannelSet;
    struct Row { const char* what; juce::AudioProcessor::BusesLayout layout; bool accepted; };
    const Row rows[] = {
        { "stereo -> stereo", layoutOf ({ S::stereo() }, { S::stereo() }), true },
        { "mono -> mono",     layoutOf ({ S::mono() }, { S::mono() }), true },
        { "mono -> stereo",   layoutOf ({ S::mono() }, { S::stereo() }), false },
        { "stereo -> mono",   layoutOf ({ S::stereo() }, { S::mono() }), false },
        { "disabled input",   layoutOf ({ S::disabled() }, { S::stereo() }), false },
        { "no input bus",     layoutOf ({}, { S::stereo() }), false },
        { "no output bus",    layoutOf ({ S::stereo() }, {}), false },
        { "5.1",              layoutOf ({ S::create5point1() }, { S::create5point1() }), false },
        { "quadraphonic",     layoutOf ({ S::quadraphonic() }, { S::quadraphonic() }), false },
    };
    // The row's label is streamed into the failure message so a failing layout is named.
    for (const auto& r : rows)
        EXPECT_EQ (processor.checkBusesLayoutSupported (r.layout), r.accepted) << r.what;
}

TEST_F (ProcessorFixture, TearZeroPassesBitForBitAndStillCounts)
{
    setPercent (processor, "tear", 0.0f);
    prepare (2);

    auto signal = burstySignal (3000, 4);
    auto buffer = bufferOf (2, signal);
    // AudioBuffer copies its samples, so original keeps the input for the bit comparison after
    // processing.
    const auto original = buffer;

    // The note at sample 3 must survive processing, since the processor neither accepts nor
    // produces MIDI.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    run (buffer);
    // A zero-sample block still counts, giving the count of 2 below.
    juce::AudioBuffer<float> empty (2, 0);
    run (empty);

    EXPECT_TRUE (identical (buffer, original, 2));
    EXPECT_EQ (processor.publishedHangover.load(), 0.0f);
    EXPECT_EQ (processor.blockCounter.load(), 2);
    EXPECT_EQ (midi.getNumEvents(), 1);  // MIDI comes back untouched
}

TEST_F (ProcessorFixture, QuietInputPassesBitForBit)
{
    setPercent (processor, "tear", 100.0f);   // lowest threshold, -34 dB
    prepare (2);

    std::vector<float> quiet (4096);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = 0.015f * std::sin ((float) i * 0.3f);  // peak -36.5 dB
    auto buffer = bufferOf (2, quiet);
    const auto original = buffer;
    run (buffer);

    EXPECT_TRUE (identical (buffer, original, 2));
    EXPECT_EQ (processor.publishedHangover.load(), 0.0f);
}

TEST_F (ProcessorFixture, TearZeroBlockRestartsFromZeroedState)
{
    prepare (2);
    auto loud = bufferOf (2, burstySignal (1500, 5));
    run (loud);
    // Guards the test's premise: the loud run must have left nonzero state for the reset to be
    // visible.
    ASSERT_NE (processor.channels[0].envelope, 0.0f);

    setPercent (processor, "tear", 0.0f);
    // A single 16-sample block at Tear 0 is enough to zero every channel's running state.
    juce::AudioBuffer<float> one (2, 16);
    one.clear();
    run (one);
    for (const auto& ch : processor.channels)
    {
        EXPECT_EQ (ch.envelope, 0.0f);
        EXPECT_EQ (ch.hangover, 0.0f);
        EXPECT_EQ (ch.dryPower, 0.0f);
        EXPECT_EQ (ch.wetK.shelfS1, 0.0f);
    }

    // From there Tear 50 behaves exactly like a freshly prepared processor.
    setPercent (processor, "tear", 50.0f);
    // It must be prepared like the fixture's processor, so the only possible difference is state
    // left behind by the earlier loud block.
    BrakProcessor fresh;
    setPercent (fresh, "tear", 50.0f);
    fresh.setRateAndBufferSizeDetails (48000.0, 512);
    fresh.prepareToPlay (48000.0, 512);

    auto a = bufferOf (2, burstySignal (2000, 6));
    auto b = a;
    run (a);
    fresh.processBlock (b, midi);
    EXPECT_TRUE (identical (a, b, 2));
}

TEST_F (ProcessorFixture, MonoProcessesOnlyChannelZero)
{
    prepare (1);
    // A copy of channel 1's state before the mono run; sameBits then shows the unused channel was
    // not touched at all.
    const auto untouched = processor.channels[1];
    auto buffer = bufferOf (1, burstySignal (1000, 7));
    run (buffer);

    EXPECT_GT (processor.channels[0].envelope, 0.0f);
    // With one channel active, the published level is that channel's hangover alone.
    EXPECT_EQ (processor.publishedHangover.load(), processor.channels[0].hangover);
    EXPECT_TRUE (sameBits (processor.channels[1], untouched));
}

TEST_F (ProcessorFixture, ExtraBufferChannelsAreLeftAlone)
{
    prepare (2);
    auto signal = burstySignal (1000, 8);
    auto buffer = bufferOf (4, signal);
    const auto original = buffer;
    run (buffer);

    // Confirms the first two channels were really processed, so the check of channels 2 and 3 is
    // meaningful.
    EXPECT_FALSE (identical (buffer, original, 2)) << "the loud part should rattle";
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (bitsOf (buffer.getSample (ch, i)), bitsOf (original.getSample (ch, i)));
}

TEST_F (ProcessorFixture, EmptyBlockAppliesParametersAndRepublishes)
{
    prepare (2);
    auto loud = bufferOf (2, burstySignal (900, 10));
    run (loud);
    // The published level is the larger of the two channels' hangovers.
    const float level = std::max (processor.channels[0].hangover, processor.channels[1].hangover);
    ASSERT_GT (level, 0.0f);

    setPercent (processor, "tear", 90.0f);
    setPercent (processor, "hang", 5.0f);
    juce::AudioBuffer<float> empty (2, 0);
    // An empty block runs no samples, so the hangovers and the published level stay as they were,
    // while the new Tear and Hang still reach the channels.
    run (empty);

    EXPECT_EQ (processor.publishedHangover.load(), level);
    EXPECT_EQ (processor.channels[0].tear, 0.9f);
    // Evaluated with the same float operations as in the engine, so the result is exactly 0.05f
    // (Hang 5 %).
    EXPECT_EQ (processor.channels[1].hang, 90.0f * 0.0f + 5.0f * 0.01f);
    EXPECT_EQ (processor.blockCounter.load(), 2);
}

TEST_F (ProcessorFixture, HangChangeTakesEffectNextBlockWithoutReset)
{
    setPercent (processor, "hang", 100.0f);
    prepare (1);
    // A constant 0.9 for 600 samples keeps the envelope above the threshold at Hang 100, so the
    // hangover is open at the switch.
    auto loud = bufferOf (1, std::vector<float> (600, 0.9f));
    run (loud);
    const float open = processor.channels[0].hangover;
    ASSERT_GT (open, 0.0f);

    setPercent (processor, "hang", 0.0f);
    // A single silent sample lets exactly one step of the new coefficient be checked.
    juce::AudioBuffer<float> one (1, 1);
    one.clear();
    run (one);
    const auto& ch = processor.channels[0];
    EXPECT_EQ (ch.hang, 0.0f);
    // One step of the new, faster decay from where it was (the envelope,
    // still above the threshold, may raise it instead).
    EXPECT_TRUE (ch.hangover == open * ch.hangCoef || ch.hangover > open * ch.hangCoef);
}
