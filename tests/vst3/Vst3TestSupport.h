#pragma once

// What the VST3 host tests that show editors share: the message loop and an
// audio thread of the host's.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <cmath>
#include <thread>

namespace juce
{
    // JUCE's own step of the Linux message loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vst3test
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // Runs the message loop (the host's and, through its run loop, the
    // plug-in's) for about the given time.
    inline void pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }

    // An instance of the plug-in described, prepared for playing.
    inline std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = juce::VST3PluginFormat().createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;

        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);

        return instance;
    }

    // The hosted parameter with that name, as a host lists it.
    inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* parameter : processor.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    // Processes stereo blocks with a loud burst every eighth block on a
    // thread of its own until stopped: about every 4 ms, so the face never
    // comes to rest.
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioProcessor& processor)
            : thread ([this, &processor] { run (processor); })
        {
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

        int blocks() const { return done.load(); }

    private:
        void run (juce::AudioProcessor& processor)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; ! stop; ++block)
            {
                const float level = block % 8 == 0 ? 0.9f : 0.0f;

                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, level * std::sin (0.05f * (float) i));
                    buffer.setSample (1, i, -buffer.getSample (0, i));
                }

                processor.processBlock (buffer, midi);
                ++done;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        }

        std::atomic<bool> stop { false };
        std::atomic<int> done { 0 };
        std::thread thread;
    };
}
