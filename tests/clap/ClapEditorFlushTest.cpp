// What Brak.clap's editor draws in one call of the host's loop reaches the
// X server in that call: the host may make no other call for a long time (a
// timers-only host while the face is hidden, a host that watches the
// descriptors while nothing happens), and a paint left in the framework's
// output buffer would show only then. The face moves with the audio; the
// host calls the plug-in once, and what the server shows afterwards, read
// back on a connection of the test's own, must already be all of it:
// flushing the plug-in's connection (gui.show on a shown editor, which sends
// what waits and draws nothing) must change nothing. Run under Xvfb only,
// with the other editor cases.
#include "ClapAudioThread.h"
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "ClapEditorInWindow.h"
#include "X11WindowLook.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace claptest;
using x11test::WindowLook;

namespace
{
    constexpr int calls = 12;

    // Longer than two frames at the display's rate: the face's next frame
    // is due by then, so most calls paint.
    constexpr int msBetweenCalls = 40;

    void eachCallSendsWhatItDrew (bool descriptors)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

        const x11test::XErrorCount xErrors;
        WindowLook look;
        ASSERT_TRUE (look.isOpen());

        TestHost host;
        host.offerFdSupport = descriptors;

        {
            Instance instance (host);
            ASSERT_TRUE (instance.initialised);
            const auto* plugin = instance.plugin;
            EditorInWindow shown;
            ASSERT_TRUE (showEditorInAWindow (instance, shown));
            const auto* gui = shown.gui;
            const auto w = shown.width, h = shown.height;
            auto& window = *shown.window;

            {
                AudioThread audio (host, plugin);
                host.pump (plugin, 500);

                // What the server shows once three looks 20 ms apart agree,
                // with no call to the plug-in meanwhile: by then the server
                // has handled whatever the plug-in had sent before the first
                // look (it answered two requests of ours since).
                const auto settled = [&]
                {
                    return look.settledFingerprint (window.window(), 0, 0, (int) w, (int) h, [] { return true; },
                                                    [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); },
                                                    5000);
                };

                auto before = settled();
                ASSERT_NE (before, 0u);
                int callsThatPainted = 0;

                for (int call = 0; call < calls; ++call)
                {
                    host.callOnce (plugin, msBetweenCalls);
                    const auto afterCall = settled();
                    ASSERT_TRUE (gui->show (plugin));
                    const auto afterFlush = settled();

                    EXPECT_EQ (afterFlush, afterCall)
                        << "call " << call << ": what it drew reached the server only with a later flush";
                    callsThatPainted += afterCall != before ? 1 : 0;
                    before = afterFlush;
                }

                // The face moved: the calls painted, and what the test
                // compared was a paint each time.
                std::cout << callsThatPainted << " of " << calls << " calls changed the face on screen" << std::endl;
                EXPECT_GT (callsThatPainted, 0);
            }

            gui->destroy (plugin);
            plugin->deactivate (plugin);
            host.pump (plugin, 100);
        }

        EXPECT_EQ (host.changesInsideCallbacks, 0);
        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
    }
}

TEST (ClapEditor, EachCallSendsWhatItDrewToTheServerOnAHostWithTimersOnly)
{
    eachCallSendsWhatItDrew (false);
}

TEST (ClapEditor, EachCallSendsWhatItDrewToTheServerOnAHostWithDescriptors)
{
    eachCallSendsWhatItDrew (true);
}
