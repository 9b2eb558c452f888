// Clicks on the face editor of the built Brak.vst3, hosted through the
// framework's VST3 hosting in a host's window that keeps the X input focus
// on a focus window of its own, with real pointer and key input: the host's
// keys stay the host's unless a part of the editor that is used with the keys
// is clicked, and come back when it closes. The plug-in's components are in
// its module, out of reach: only what the X server says is asked. Needs an X
// server: registered under Xvfb only.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

#include <FaceClicks.h>
#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11FocusHost.h>
#include <X11WindowManagerAtoms.h>

#include <cstdlib>
#include <iostream>
#include <memory>

using namespace vst3test;

namespace
{
    // The built Brak.vst3's editor in a host's window, with another client's
    // window beside the host's; closed again, and the host side's X errors
    // counted, when it goes.
    class EmbeddedFace
    {
    public:
        explicit EmbeddedFace (x11test::FocusHost::Protocols protocols,
                               x11test::FocusHost::Layout layout = x11test::FocusHost::Layout::plain)
            : hostWindow (520, 520, 0, 0, protocols, layout)
        {
        }

        ~EmbeddedFace()
        {
            editor.reset();
            pump (100);

            if (instance != nullptr)
                instance->releaseResources();

            instance.reset();
            pump (50);

            // The host side's windows are on this process's framework
            // connection; the plug-in's own connection is inside its module,
            // out of reach.
            if (auto* display = x11test::frameworkDisplay())
                xErrors.roundTrip (display);

            EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
            if (xErrors.frameworkAtomErrors() > 0)
                std::cout << xErrors.describe();
        }

        // Call under ASSERT_NO_FATAL_FAILURE.
        void open()
        {
            ASSERT_TRUE (atoms.isMade());
            ASSERT_TRUE (hostWindow.isOpen() && another.isOpen()) << "an X server with the XTEST extension";

            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, BRAK_VST3_BUNDLE);
            ASSERT_EQ (found.size(), 1);

            juce::String error;
            instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
            ASSERT_NE (instance, nullptr) << error;
            instance->prepareToPlay (sampleRate, blockSize);

            editor.reset (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 520, 520)) << "the table's points are the view's";

            // The host's side of the plug-in's view goes into the host's
            // area, and the plug-in's own window into that.
            editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow.area());
            editor->setVisible (true);
            pumpAndAnswer (500);
        }

        // The message loop, and the host answering what it is asked.
        void pumpAndAnswer (int milliseconds)
        {
            pump (milliseconds);
            hostWindow.answerWindowManager();
        }

        const x11test::XErrorCount xErrors;
        const x11test::WindowManagerAtoms atoms;
        const juce::ScopedJuceInitialiser_GUI juce;
        x11test::FocusHost hostWindow;
        x11test::FocusHost another { 100, 100, 600, 0 };   // beside the host's, on the 1280-wide screen
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // The plug-in's components are in its module: only what the X server
    // says is asked. Everything in the host's area is the plug-in's view.
    void clickThroughTheTable (x11test::FocusHost::Protocols protocols)
    {
        EmbeddedFace face (protocols);
        ASSERT_NO_FATAL_FAILURE (face.open());

        for (const auto& click : faceclicks::clicks)
        {
            SCOPED_TRACE (click.what);
            faceclicks::perform (face.hostWindow, face.another, click, [] (int ms) { pump (ms); });
            faceclicks::expectKeys (face.hostWindow, face.another, click, face.hostWindow.area());
        }
    }
}

TEST (Vst3FaceClicks, ClicksOnTheFaceLeaveTheHostsKeysAlone)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3FaceClicksUnderXvfb entry runs it)";

    clickThroughTheTable (x11test::FocusHost::Protocols::takeFocus);
}

// A host whose top-level takes the focus only as a window manager sets it.
TEST (Vst3FaceClicks, ClicksOnTheFaceLeaveTheKeysAloneOfAHostThatIsNotAskedToTakeTheFocus)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3FaceClicksUnderXvfb entry runs it)";

    clickThroughTheTable (x11test::FocusHost::Protocols::none);
}

// Close on hosts whose window tree tells which way the keys went back (see
// faceclicks::handBackHosts).
TEST (Vst3FaceClicks, CloseGivesTheKeysToTheHostsOwnFocusWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3FaceClicksUnderXvfb entry runs it)";

    for (const auto& kind : faceclicks::handBackHosts)
    {
        SCOPED_TRACE (kind.what);
        EmbeddedFace face (kind.protocols, kind.layout);
        ASSERT_NO_FATAL_FAILURE (face.open());

        for (const auto& click : { faceclicks::openThePanel, faceclicks::closeThePanel })
        {
            SCOPED_TRACE (click.what);
            faceclicks::perform (face.hostWindow, face.another, click, [] (int ms) { pump (ms); });
            faceclicks::expectKeys (face.hostWindow, face.another, click, face.hostWindow.area());
        }
    }
}
