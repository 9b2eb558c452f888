#pragma once

#include "ClapAbi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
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
    // host instance at a time (the first attached one that offers
    // posix-fd-support), so that a callback never runs twice for one event;
    // when that instance goes, the next one takes them over. Timers from
    // timer-support pump the queue as well, for hosts that offer timers only
    // and for every instance whose host does not hold the descriptors.
    //
    // A host may walk its live table of descriptors or timers while it calls
    // on_fd or on_timer, so nothing here changes that table from inside
    // those calls: a change of descriptors the framework makes then waits
    // for settle(), which an instance runs from an on_main_thread made
    // outside any other host call, after asking its host for it with
    // request_callback (see HostCall). Whenever whether the
    // descriptors wake a host changes, every instance is asked the same way
    // to look again at what wakes its editor.
    //
    // Threads: everything here except acquire() runs on the host's main
    // thread, which becomes JUCE's message thread.
    class JuceRuntime
    {
    public:
        // One instance's host: its posix-fd-support extension (null where
        // the host offers none), and how the instance asks its host for a
        // turn on the main thread outside the host's other calls (its
        // on_main_thread then runs settle() and looks at its own timer).
        struct HostLoop
        {
            const clap_host_t* host = nullptr;
            const clap_host_posix_fd_support_t* fdSupport = nullptr;
            std::function<void()> askForMainThread;
        };

        // Thread-safe: hosts may call the factory from any thread.
        static std::shared_ptr<JuceRuntime> acquire();

        ~JuceRuntime();

        // Makes the calling thread (the host's main thread) JUCE's message
        // thread. Must run before any descriptor is handed to a host, since
        // moving the message thread rebuilds JUCE's queue.
        static void adoptCallingThreadAsMessageThread();

        // Every instance, from init to destroy.
        void attach (HostLoop& loop);
        void detach (HostLoop& loop);

        // The host reports a descriptor ready (inside its on_fd).
        void onFd (int fd);

        // Runs every JUCE message and descriptor callback that is ready now
        // (inside the host's on_timer).
        void pump();

        // Sends whatever waits in the framework's X output buffer to the
        // server. Window requests (map, unmap, resize) and paints wait there
        // until something else flushes it, which in a host's loop may be
        // never (a host that only shows or hides us) or the host's next call.
        static void flushDisplay();

        // From an instance's on_main_thread: hands the descriptors over
        // again if the framework changed them during a host's call.
        void settle();

        // Whether settle() has something to do.
        bool settleWaiting() const { return handOverPending; }

        // Whether the main thread is inside a host's on_fd or on_timer (any
        // instance's), where the host may be walking its tables.
        bool insideLoopCall() const { return insideHostCall > 0; }

        // How often a host's timer must run pump() for every JUCE timer to
        // be called on time, in ms: the shortest period of the running
        // timers, within 16 ms (the display's rate) and 200 ms. A host maps
        // its window again without a word to the plug-in: the framework
        // hears it in the first pump after that, so 200 ms (rather than the
        // hidden animator's 250) is what keeps the face back on screen
        // within 300 ms in a host that runs the loop on timers only.
        static uint32_t loopPeriodMs();

        // One call of a host into any instance of this module, on the main
        // thread: made at the top of every such call that can lead to a
        // request_callback (init, destroy, the gui calls, on_timer, on_fd,
        // on_main_thread). Every request_callback is made inside one of
        // them, so a host that answers it at once calls on_main_thread
        // inside another of its calls to this module, perhaps while it walks
        // its table of timers or descriptors: such a turn is known by the
        // call around it.
        class HostCall
        {
        public:
            explicit HostCall (JuceRuntime& r);
            ~HostCall();

            // Whether this call came while another host call to this module
            // was under way on the main thread (any instance's, any host's).
            bool insideAnother() const { return outer; }

            HostCall (const HostCall&) = delete;
            HostCall& operator= (const HostCall&) = delete;

        private:
            JuceRuntime& runtime;
            const bool outer;
        };

        // Which outermost host call the main thread is in, or was in last:
        // a number that changes with every host call made from outside any
        // other.
        uint64_t outermostHostCall() const { return outermostCalls; }

        // Whether a host watches every one of JUCE's descriptors, the
        // message queue's among them: every JUCE message then wakes the host
        // by itself. False while a host refused any of them.
        bool descriptorsWakeAHost() const { return owner != nullptr && ! handedOver.empty() && ! anyRefused; }

    private:
        JuceRuntime();

        struct FdListener;
        void descriptorsChanged();
        void handOverAgain();
        void handOverDescriptors();
        void takeBackDescriptors();
        void askEveryInstance();

        juce::ScopedJuceInitialiser_GUI juceGui;
        std::unique_ptr<FdListener> fdListener;
        std::vector<HostLoop*> loops;
        HostLoop* owner = nullptr;
        std::vector<int> handedOver;
        bool anyRefused = false;

        // How deep inside a host's on_fd or on_timer the main thread is, and
        // whether the framework changed its descriptors meanwhile.
        int insideHostCall = 0;
        bool handOverPending = false;

        // How deep inside host calls of any kind (HostCall) the main thread
        // is, and how many outermost ones it has entered.
        int hostCallDepth = 0;
        uint64_t outermostCalls = 0;
    };
}
