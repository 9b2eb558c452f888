// Two Brak.vst3 instances in one session, as on a track and on the master
// bus, each with its editor open in a window of its own while audio plays
// through both. The user removes one of them; the other face must go on
// moving. JUCE's VST3 hosting gives every editor view the same run loop, as
// Linux hosts do, so the plug-in's views share it too. Needs an X server:
// registered under Xvfb only.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11WindowLook.h>
#include <X11WindowManagerAtoms.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>

using namespace vst3test;

namespace
{
    // One Brak in the session: the instance, the audio playing through it
    // and its editor in a window of its own.
    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<AudioThread> audio;
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        unsigned long window() const
        {
            auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
            return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
        }

        void closeEditor()
        {
            editor.reset();
            pump (50);
        }

        void removeInstance()
        {
            audio.reset();
            instance->releaseResources();
            instance.reset();
            pump (50);
        }
    };
}

TEST (Vst3TwoEditors, WhenOneBrakGoesTheOtherFaceGoesOnMoving)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the Vst3TwoEditorsUnderXvfb entry runs it)";

    const x11test::XErrorCount xErrors;
    const x11test::WindowManagerAtoms atoms;
    ASSERT_TRUE (atoms.isMade());
    x11test::WindowLook look;
    ASSERT_TRUE (look.isOpen());
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, BRAK_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    struct Removal
    {
        const char* what;
        int gone;          // which of the two goes
        bool instanceToo;  // its instance goes after its editor
    };

    for (const auto& removal : { Removal { "the first editor, then its instance", 0, true },
                                 Removal { "the second editor, then its instance", 1, true },
                                 Removal { "the first editor, its instance staying", 0, false } })
    {
        SCOPED_TRACE (removal.what);
        std::array<Slot, 2> slots;

        for (int i = 0; i < 2; ++i)
        {
            auto& slot = slots[(size_t) i];
            juce::String error;
            slot.instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
            ASSERT_NE (slot.instance, nullptr) << error;
            slot.instance->prepareToPlay (sampleRate, blockSize);
            slot.audio = std::make_unique<AudioThread> (*slot.instance);

            slot.editor.reset (slot.instance->createEditorIfNeeded());
            ASSERT_NE (slot.editor, nullptr);
            // Side by side on the 1280-wide screen, overlapping nothing.
            slot.editor->setTopLeftPosition (i * 600, 0);
            slot.editor->addToDesktop (0);
            slot.editor->setVisible (true);
        }

        pump (300);

        // What each face shows in a second before anything goes: the
        // measure, on this machine and its load, for the face left open.
        int before[2] {};

        for (int i = 0; i < 2; ++i)
        {
            before[i] = look.changesOver (slots[(size_t) i].window(), 1000, pump);
            EXPECT_GT (before[i], 0) << "face " << i << " before anything was removed";
        }

        auto& gone = slots[(size_t) removal.gone];
        auto& staying = slots[(size_t) (1 - removal.gone)];
        gone.closeEditor();

        if (removal.instanceToo)
            gone.removeInstance();

        // A face that goes on moving changes about as often as before; one
        // left without events, never. A quarter leaves room for the load.
        for (int second = 1; second <= 3; ++second)
            EXPECT_GE (4 * look.changesOver (staying.window(), 1000, pump), before[1 - removal.gone])
                << "the face left open, in second " << second << " after the other went";

        // The rest goes as a session closes: editors, then instances. The
        // framework's leak detector and its run-loop bookkeeping check that
        // this shuts down cleanly.
        for (auto& slot : slots)
            if (slot.editor != nullptr)
                slot.closeEditor();

        for (auto& slot : slots)
            if (slot.instance != nullptr)
                slot.removeInstance();
    }

    // The host side's windows are on this process's framework connection:
    // the errors of their teardown are counted after a round trip there. The
    // plug-ins' own connection is inside their module, out of reach.
    auto* display = x11test::frameworkDisplay();
    ASSERT_NE (display, nullptr);
    xErrors.roundTrip (display);

    EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    if (xErrors.frameworkAtomErrors() > 0)
        std::cout << xErrors.describe();
}
