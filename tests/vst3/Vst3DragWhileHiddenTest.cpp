// A drag on the Tear knob of the built Brak.vst3's editor, hosted through
// the framework's VST3 hosting, while the host hides its window and shows it
// again, with real pointer input: the host hears every gesture begun end,
// and the value it heard last is the plug-in's parameter's. The plug-in's
// components are in its module, out of reach: the host hears the gestures
// and values through its own parameter, and reads the plug-in's value from
// the state the plug-in saves. Needs an X server: registered under Xvfb
// only.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

#include <DragWhileHidden.h>
#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11FocusHost.h>
#include <X11WindowManagerAtoms.h>

#include <cstdlib>
#include <memory>

using namespace vst3test;

namespace
{
    class HostedFace : public dragwhilehidden::Face,
                       private juce::AudioProcessorParameter::Listener
    {
    public:
        ~HostedFace() override
        {
            if (tear != nullptr)
                tear->removeListener (this);

            editor.reset();
            vst3test::pump (100);

            if (instance != nullptr)
                instance->releaseResources();

            instance.reset();
            vst3test::pump (50);

            if (auto* display = x11test::frameworkDisplay())
                xErrors.roundTrip (display);

            EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
        }

        // Call under ASSERT_NO_FATAL_FAILURE.
        void open()
        {
            ASSERT_TRUE (atoms.isMade());
            ASSERT_TRUE (hostWindow.isOpen()) << "an X server with the XTEST extension";

            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, BRAK_VST3_BUNDLE);
            ASSERT_EQ (found.size(), 1);

            juce::String error;
            instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
            ASSERT_NE (instance, nullptr) << error;
            instance->prepareToPlay (sampleRate, blockSize);

            for (auto* p : instance->getParameters())
                if (p->getName (32) == "Tear")
                    tear = p;

            ASSERT_NE (tear, nullptr);
            tear->addListener (this);

            editor.reset (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 520, 520)) << "the table's points are the view's";
            editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow.area());
            editor->setVisible (true);
            pump (500);
        }

        x11test::FocusHost& window() override { return hostWindow; }

        void pump (int milliseconds) override
        {
            vst3test::pump (milliseconds);
            hostWindow.answerWindowManager();
        }

        // The plug-in's own Tear, from the state it saves: the framework's
        // host wraps the component's state (base64, under "IComponent"),
        // which holds the processor's as the framework writes it, the
        // parameter tree's XML with Tear in percent.
        float parameterValue() override
        {
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            const auto wrapper = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

            if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
            {
                ADD_FAILURE() << "no component state";
                return -1.0f;
            }

            juce::MemoryBlock component;
            component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
            const auto tree = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());

            if (tree != nullptr)
                for (auto* child : tree->getChildIterator())
                    if (child->getStringAttribute ("id") == "tear")
                        return (float) child->getDoubleAttribute ("value") / 100.0f;

            ADD_FAILURE() << "no Tear in the plug-in's state";
            return -1.0f;
        }

        const x11test::XErrorCount xErrors;
        const x11test::WindowManagerAtoms atoms;
        const juce::ScopedJuceInitialiser_GUI juce;
        x11test::FocusHost hostWindow { 520, 520 };
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::AudioProcessorParameter* tear = nullptr;

    private:
        // The plug-in's beginEdit, performEdit and endEdit, as the host's
        // parameter passes them on.
        void parameterValueChanged (int, float value) override
        {
            heard.lastValue = value;
            ++heard.values;
        }

        void parameterGestureChanged (int, bool starting) override
        {
            ++(starting ? heard.begun : heard.ended);
        }
    };
}

TEST (Vst3DragWhileHidden, ADragOnAKnobReachesTheHostWholeWhileTheWindowIsHiddenAndShown)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3DragWhileHiddenUnderXvfb entry runs it)";

    for (const auto& row : dragwhilehidden::rows)
    {
        SCOPED_TRACE (row.what);
        HostedFace face;
        ASSERT_NO_FATAL_FAILURE (face.open());
        dragwhilehidden::perform (face, row);
    }
}
