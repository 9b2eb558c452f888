// Two Brak.clap instances with their editors open while audio plays through
// both, and the first one made goes. The first instance attached whose host
// offers descriptors is the one whose host runs the framework's
// descriptors; while it does, the other's editor needs no timer of its own.
// When it goes, the other must take the descriptors over or, where its host
// refuses them or offers none, take a timer, and its face must go on
// moving. Run under Xvfb only, with the other editor cases.
#include "ClapAudioThread.h"
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"
#include "X11WindowLook.h"

#include <cstdlib>
#include <iostream>
#include <memory>

using namespace claptest;
using x11test::X11Parent;

namespace
{
    // One Brak in the session: the instance on a host of its own (each
    // instance gets its own host struct, as in real hosts), its editor in a
    // host window and the audio playing through it.
    struct Slot
    {
        TestHost host;
        std::unique_ptr<Instance> instance;
        std::unique_ptr<X11Parent> window;
        std::unique_ptr<AudioThread> audio;

        const clap_plugin_gui_t* gui() const { return instance->ext<clap_plugin_gui_t> ("clap.gui"); }

        void open (int x)
        {
            instance = std::make_unique<Instance> (host);
            ASSERT_TRUE (instance->initialised);
            const auto* plugin = instance->plugin;
            ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
            ASSERT_TRUE (gui()->create (plugin, "x11", false));
            gui()->set_scale (plugin, 1.0);
            uint32_t w = 0, h = 0;
            ASSERT_TRUE (gui()->get_size (plugin, &w, &h));
            window = std::make_unique<X11Parent> ((int) w, (int) h);
            ASSERT_TRUE (window->isOpen());
            window->moveTo (x, 0);
            clap_window_t parent {};
            parent.api = "x11";
            parent.x11 = window->window();
            ASSERT_TRUE (gui()->set_parent (plugin, &parent));
            ASSERT_TRUE (gui()->show (plugin));
            audio = std::make_unique<AudioThread> (host, plugin);
        }

        void remove()
        {
            audio.reset();
            gui()->destroy (instance->plugin);
            instance->plugin->deactivate (instance->plugin);
            instance.reset();
            window.reset();
        }
    };

    // The host's main loop: every instance still there gets its share.
    void pumpAll (Slot (&slots)[2], int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 10)
            for (auto& slot : slots)
                if (slot.instance != nullptr)
                    slot.host.pump (slot.instance->plugin, 5);
    }

    // What each instance's host offers for running the loop.
    struct Hosts
    {
        bool firstDescriptors;
        bool secondDescriptors;
        bool secondRefusesDescriptors;
        TestHost::Answer secondAnswers = TestHost::Answer::later;
    };

    void theOtherFaceGoesOnMoving (Hosts hosts)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

        const x11test::XErrorCount xErrors;
        x11test::WindowLook look;
        ASSERT_TRUE (look.isOpen());

        {
            Slot slots[2];
            slots[0].host.offerFdSupport = hosts.firstDescriptors;
            slots[1].host.offerFdSupport = hosts.secondDescriptors;
            slots[1].host.refuseFds = hosts.secondRefusesDescriptors;
            slots[1].host.answer = hosts.secondAnswers;

            for (int i = 0; i < 2; ++i)
            {
                slots[i].open (i * 600);

                if (::testing::Test::HasFatalFailure())
                    return;
            }

            const auto pump = [&slots] (int ms) { pumpAll (slots, ms); };
            pump (300);

            // What each face shows in a second before anything goes: the
            // measure, on this machine and its load, for the face left open.
            int before[2] {};

            for (int i = 0; i < 2; ++i)
            {
                before[i] = look.changesOver (slots[i].window->window(), 1000, pump);
                EXPECT_GT (before[i], 0) << "face " << i << " before anything was removed";
            }

            if (hosts.firstDescriptors)
            {
                EXPECT_FALSE (slots[0].host.fds.empty()) << "the first instance's host runs the descriptors";
                EXPECT_TRUE (slots[1].host.fds.empty()) << "and only that one";
                EXPECT_TRUE (slots[1].host.timers.empty()) << "they wake the other's editor too";
            }
            else
            {
                EXPECT_EQ (slots[1].host.timers.size(), 1u) << "no descriptors anywhere: a timer for each editor";
            }

            slots[0].remove();

            const bool secondHoldsDescriptors = hosts.secondDescriptors && ! hosts.secondRefusesDescriptors;

            if (secondHoldsDescriptors)
            {
                EXPECT_FALSE (slots[1].host.fds.empty()) << "the descriptors are handed on to the instance left";
            }

            // A face that goes on moving changes about as often as before; one
            // left without events, never. A quarter leaves room for the load.
            for (int second = 1; second <= 3; ++second)
                EXPECT_GE (4 * look.changesOver (slots[1].window->window(), 1000, pump), before[1])
                    << "the face left open, in second " << second << " after the other went";

            // Its loop woken by its own host: the descriptors, or else one timer.
            EXPECT_EQ (slots[1].host.fds.empty(), ! secondHoldsDescriptors);
            EXPECT_EQ (slots[1].host.timers.size(), secondHoldsDescriptors ? 0u : 1u);

            // The last editor, then the last instance: the framework shuts
            // down as it always does, with every descriptor taken back.
            slots[1].remove();
            EXPECT_TRUE (slots[1].host.fds.empty());
            EXPECT_TRUE (slots[1].host.timers.empty());

            for (const auto& slot : slots)
                EXPECT_EQ (slot.host.changesInsideCallbacks, 0);
        }

        // With the last instance gone the plug-in's framework has shut down
        // and closed its X connection, which waits for the server's answer to
        // everything sent on it: every error of the teardown is counted.
        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
        if (xErrors.frameworkAtomErrors() > 0)
            std::cout << xErrors.describe();
    }
}

TEST (ClapEditor, TwoOpenTheFirstGoesAndTheOtherFaceMovesOnAHostWithDescriptorsAndTimers)
{
    theOtherFaceGoesOnMoving ({ true, true, false });
}

TEST (ClapEditor, TwoOpenTheFirstGoesAndTheOtherFaceMovesOnAHostWithTimersOnly)
{
    theOtherFaceGoesOnMoving ({ false, false, false });
}

// The other's host refuses register_fd: the descriptors, once with the first
// instance's host, are with no host at all when it goes.
TEST (ClapEditor, TwoOpenTheFirstGoesAndTheOtherFaceMovesOnAHostThatRefusesDescriptors)
{
    theOtherFaceGoesOnMoving ({ true, true, true });
}

// The other's host offers timers only, as a host without descriptor support.
TEST (ClapEditor, TwoOpenTheFirstGoesAndTheOtherFaceMovesOnAHostWithTimersOnlyBesideOneWithDescriptors)
{
    theOtherFaceGoesOnMoving ({ true, false, false });
}

// The same, where the other's host answers request_callback at once, from
// inside the call the plug-in asks from: here the first instance's destroy,
// which leaves the other's editor with nothing to wake it until it has a
// timer of its own.
TEST (ClapEditor, TwoOpenTheFirstGoesAndTheOtherFaceMovesOnAHostWithTimersOnlyThatAnswersAtOnceBesideOneWithDescriptors)
{
    theOtherFaceGoesOnMoving ({ true, false, false, TestHost::Answer::atOnce });
}
