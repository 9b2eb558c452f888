#pragma once

#include <PlainTestProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace looktest
{

/** A processor with one percent parameter "tear" (0 to 100 in steps of 0.1,
    default 35), as the engine declares its parameters, for knobs to attach to. */
class OneParameterProcessor : public testsupport::PlainTestProcessor
{
public:
    OneParameterProcessor()
        : testsupport::PlainTestProcessor ("test"),
          state (*this, nullptr, "STATE",
                 { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "tear", 1 }, "Tear",
                                                                juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f),
                                                                35.0f) })
    {
    }

    juce::AudioProcessorValueTreeState state;
};

/** A pointer event on c from the main mouse source. */
inline juce::MouseEvent pointerOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, {}, now, 1, false };
}

} // namespace looktest
