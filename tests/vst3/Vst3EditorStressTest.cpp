// Brak.vst3's editor opened through JUCE's VST3 hosting, shown in a window,
// resized, hidden and closed many times in a row while another thread keeps
// processing audio, as a host does when the user keeps opening the plug-in
// window. Needs an X server: registered under Xvfb only.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11WindowManagerAtoms.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace vst3test;

TEST (Vst3EditorStress, ManyOpenResizeCloseRoundsWhileAudioRuns)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3EditorStressUnderXvfb entry runs it)";

    const x11test::XErrorCount xErrors;
    const x11test::WindowManagerAtoms atoms;
    ASSERT_TRUE (atoms.isMade());
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, BRAK_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (instance->hasEditor());
    auto* tear = instance->getParameters()[0];

    unsigned long editorTeardownBegan = 0;

    {
        AudioThread audio (*instance);

        for (int round = 0; round < 10; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr) << round;
            // The face editor's design size: the plug-in's own view is there.
            const auto initial = editor->getBounds();
            EXPECT_EQ (initial.getWidth(), 520) << round;
            EXPECT_EQ (initial.getHeight(), 520) << round;
            editor->addToDesktop (0);
            editor->setVisible (true);
            pump (round == 0 ? 200 : 40);

            // The host moves a knob now and then while the window is open.
            tear->setValueNotifyingHost ((float) round / 10.0f);

            for (const auto& [w, h] : { std::pair { 700, 600 }, { 1040, 1040 }, { 521, 900 }, { 1, 1 }, { initial.getWidth(), initial.getHeight() } })
            {
                editor->setSize (w, h);
                pump (15);
            }

            // Closed in every state a host may leave it in: shown, hidden,
            // hidden and shown again.
            if (round % 3 != 0)
            {
                editor->setVisible (false);
                pump (10);
            }

            if (round % 3 == 2)
            {
                editor->setVisible (true);
                pump (10);
            }

            editorTeardownBegan = x11test::XErrorCount::lastRequestSent (x11test::frameworkDisplay());
            editor.reset();
            pump (10);
            EXPECT_EQ (instance->getActiveEditor(), nullptr) << round;
        }

        EXPECT_GT (audio.blocks(), 0);
    }

    // The host side's windows (the one it embeds the plug-in's in) are on
    // this process's framework connection: its teardown's errors are
    // counted after a round trip there. The plug-in keeps a connection of
    // its own inside its module, out of reach here; its errors reach the
    // same handler whenever it reads that connection.
    instance->releaseResources();
    instance.reset();
    pump (20);
    auto* display = x11test::frameworkDisplay();
    ASSERT_NE (display, nullptr);
    const auto teardownEnded = x11test::XErrorCount::lastRequestSent (display);
    EXPECT_GT (teardownEnded, editorTeardownBegan) << "closing the last editor sent requests";
    xErrors.roundTrip (display);

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    if (xErrors.frameworkAtomErrors() > 0)
        std::cout << xErrors.describe();
}
