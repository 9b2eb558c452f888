#pragma once

// A small CLAP host of our own: loads the built Brak.clap with dlopen as any
// host would, and offers the host side of the extensions the plug-in uses.

#include "ClapAbi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace claptest
{
    // The loaded module, opened once for the whole test run.
    struct ClapModule
    {
        static ClapModule& get();

        void* handle = nullptr;
        const clap_plugin_entry_t* entry = nullptr;
        const clap_plugin_factory_t* factory = nullptr;
    };

    // The host side. Every extension can be withheld to see how the plug-in
    // copes with a host that lacks it.
    struct TestHost
    {
        TestHost();

        clap_host_t host {};

        // false: get_extension answers nothing at all, as the host a
        // scanner creates plug-ins with.
        bool offerExtensions = true;
        bool offerFdSupport = true;
        bool offerTimers = true;
        bool offerThreadCheck = true;
        bool isMainThreadAnswer = true; // what thread-check says for is_main_thread
        // A thread of the host's own that processes audio: thread-check
        // calls from it always answer "audio thread".
        std::atomic<std::thread::id> audioThread {};

        int requestFlushCount = 0;
        // clap_host_state.mark_dirty: the calls, and those made on another
        // thread than the one that made the host (its main thread).
        int markDirtyCount = 0;
        int markDirtyOffMainThread = 0;
        std::thread::id mainThread = std::this_thread::get_id();
        int requestProcessCount = 0;
        int rescanCount = 0;
        uint32_t rescanFlags = 0;
        std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
        std::map<clap_id, uint32_t> timers; // id -> period
        std::map<int, clap_posix_fd_flags_t> fds;
        clap_id nextTimerId = 100;

        // posix-fd-support offered, but register_fd fails.
        bool refuseFds = false;

        // How the host answers request_callback with on_main_thread:
        //  - later: from its loop (pump), outside any other call, at the
        //    next turn of the loop;
        //  - late: the same, once lateMs have passed since the request;
        //  - atOnce: from inside request_callback, as a host does that
        //    answers at once when asked on its main thread (so inside
        //    whatever call of the host the plug-in asks from: a change made
        //    in it inside on_timer or on_fd counts as made there);
        //  - fromAnotherThread: from a thread of the host's own, started by
        //    request_callback and running beside the main thread; thread-
        //    check tells it is not the main thread;
        //  - never: request_callback is heard, on_main_thread never called.
        // After answersBeforeLater answers the host answers later.
        enum class Answer { later, late, atOnce, fromAnotherThread, never };
        Answer answer = Answer::later;
        int answersBeforeLater = INT_MAX;
        int lateMs = 40;

        // The instance this host answers at once or from its thread (set by
        // Instance from create to destroy).
        const clap_plugin_t* plugin = nullptr;

        // request_callback calls; those made while an earlier one was still
        // unanswered (one is enough until the host answers); those made from
        // inside an on_main_thread the host called at once (each would be
        // answered inside it again, without end: the host does not answer
        // them, and fails the test); the most made inside one on_timer or
        // on_fd; and the host's calls to on_main_thread.
        int callbackRequests = 0;
        int requestsWhileAsked = 0;
        int requestsInsideAnAnswer = 0;
        int mostRequestsInOneCall = 0;
        std::atomic<int> answers { 0 };

        // What the loop did: on_timer and on_fd calls, and calls that register, modify
        // or unregister a timer or descriptor of this host made while the
        // plug-in was inside any test host's on_timer or on_fd. Each of those
        // also fails the running test: a host may be walking that very table.
        int timerCalls = 0;
        int fdCalls = 0;
        int changesInsideCallbacks = 0;

        // Runs the plug-in's share of the main loop for about the given time,
        // as a host's loop does: on_main_thread when the plug-in asked for it,
        // outside any other call; on_fd for its descriptors that are ready;
        // on_timer for each of its timers whose period has passed. The tables
        // are walked live, not copied; a change to one during a call ends the
        // walk there (besides failing the test), since its iterator may name
        // a freed entry by then.
        void pump (const clap_plugin_t* target, int milliseconds = 50);

        // One call of the loop and nothing after it: on_timer for every
        // timer, or, where there are none, on_fd for each descriptor ready
        // within waitMs.
        void callOnce (const clap_plugin_t* target, int waitMs);

        // Waits for the host's thread answering request_callback, if any.
        void joinAnswering();
        ~TestHost();

        // For the host's functions in ClapTestHost.cpp.
        std::map<clap_id, std::chrono::steady_clock::time_point> timerDue;
        std::atomic<bool> callbackRequested { false };
        std::chrono::steady_clock::time_point callbackDue {};
        bool answeringAtOnce = false;
        int requestsInCall = 0;
        std::thread answering;
        std::atomic<std::thread::id> answeringThread {};
        unsigned tableChanges = 0;
        void tableChange (const char* what);
        void callbackRequest();
        Answer answerNow() const { return answers.load() < answersBeforeLater ? answer : Answer::later; }
        void answerIfDue (const clap_plugin_t* target);
        void callLoop (const clap_plugin_t* target, std::chrono::steady_clock::time_point until, bool everyTimer);
    };

    // One plug-in instance from the module's factory, created and initialised.
    struct Instance
    {
        explicit Instance (TestHost& host, const char* id = "com.quenwick.brak");
        ~Instance();

        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;

        template <typename Ext>
        const Ext* ext (const char* id) const
        {
            return static_cast<const Ext*> (plugin->get_extension (plugin, id));
        }

        TestHost& host;
        const clap_plugin_t* plugin = nullptr;
        bool initialised = false;
    };

    // Parameter-value events in, any events out.
    struct EventsIn
    {
        EventsIn();
        void addValue (clap_id id, double value, uint32_t time = 0);

        std::vector<clap_event_param_value_t> values;
        clap_input_events_t list {};
    };

    struct EventsOut
    {
        EventsOut();
        std::vector<std::vector<uint8_t>> events;
        size_t capacity = SIZE_MAX; // try_push fails beyond this many events
        clap_output_events_t list {};

        const clap_event_header_t& header (size_t i) const
        {
            return *reinterpret_cast<const clap_event_header_t*> (events[i].data());
        }
    };

    // Streams over memory that can hand the bytes over a few at a time or
    // fail at a given point, as real host streams may.
    struct OutStream
    {
        OutStream();
        std::vector<char> bytes;
        size_t maxPerWrite = SIZE_MAX;
        bool fail = false;
        clap_ostream_t stream {};
    };

    struct InStream
    {
        explicit InStream (std::vector<char> data);
        std::vector<char> bytes;
        size_t position = 0;
        size_t maxPerRead = SIZE_MAX;
        size_t failAt = SIZE_MAX; // read returns -1 once this position is reached
        int64_t overclaim = 0;    // added to what each read reports, as a broken stream might
        clap_istream_t stream {};
    };

    std::string cString (const char* s);
}
