#pragma once

#include "ClapAbi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace brak::clap
{
    // JUCE's GUI runtime inside a CLAP host.
    //
    // One runtime lives while any plug-in instance of this module lives: the
    // first instance initialises JUCE's GUI, the last one shuts it down.
    //
    // JUCE's message loop on Linux is a set of file descriptors (its message
    // queue, the X display connection) plus a callback per descriptor. A
    // plug-in has no loop of its own, so the descriptors are handed to the
    // host through posix-fd-support; the host's main thread then calls on_fd,
    // which runs the matching JUCE callback. All descriptors go to a single
    // host instance at a time (the first attached one), so that a callback
    // never runs twice for one event; when that instance goes, the next one
    // takes them over. Timers from timer-support pump the queue as well, for
    // hosts that offer timers only.
    //
    // Threads: everything here except acquire() runs on the host's main
    // thread, which becomes JUCE's message thread.
    class JuceRuntime
    {
    public:
        // A host that can run JUCE's loop: the instance's host and its
        // posix-fd-support extension (may be null).
        struct HostLoop
        {
            const clap_host_t* host = nullptr;
            const clap_host_posix_fd_support_t* fdSupport = nullptr;
        };

        // Thread-safe: hosts may call the factory from any thread.
        static std::shared_ptr<JuceRuntime> acquire();

        ~JuceRuntime();

        // Makes the calling thread (the host's main thread) JUCE's message
        // thread. Must run before any descriptor is handed to a host, since
        // moving the message thread rebuilds JUCE's queue.
        static void adoptCallingThreadAsMessageThread();

        void attach (HostLoop& loop);
        void detach (HostLoop& loop);

        // The host reports a descriptor ready.
        void onFd (int fd);

        // Runs every JUCE message and descriptor callback that is ready now.
        void pump();

        // How often a host's timer must run pump() for every JUCE timer to
        // be called on time, in ms: the shortest period of the running
        // timers, within 16 ms (the display's rate) and a second.
        static uint32_t loopPeriodMs();

        // Whether a host watches JUCE's descriptors, the message queue's
        // among them: every JUCE message then wakes the host by itself.
        bool descriptorsWakeAHost() const { return ! handedOver.empty(); }

    private:
        JuceRuntime();

        struct FdListener;
        void handOverDescriptors();
        void takeBackDescriptors();

        juce::ScopedJuceInitialiser_GUI juceGui;
        std::unique_ptr<FdListener> fdListener;
        std::vector<HostLoop*> loops;
        HostLoop* owner = nullptr;
        std::vector<int> handedOver;
    };
}
