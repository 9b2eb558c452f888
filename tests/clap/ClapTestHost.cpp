/*
 * Implements the test host's side of CLAP: loading the module, the host's extension tables, the
 * answering of request_callback, and a main loop that polls descriptors and fires timers. Each
 * host callback reaches its own TestHost through host_data. Timer and descriptor registrations go
 * into that host's maps via tableChange, which fails the test when a change happens inside
 * on_timer or on_fd. pump alternates answering a pending request with callLoop, which walks those
 * maps live. Instance ties a plug-in to its host from create to destroy; the event and stream
 * types adapt vectors to CLAP's ctx-based callback structs.
 */
#include "ClapTestHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace claptest
{
    namespace
    {
        // host_data is set to the TestHost in its constructor, so a clap_host_t made anywhere else
        // must never reach these callbacks.
        TestHost& hostOf (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }

        // rescan counts calls and ORs their flags, so a test sees the union of every flag asked
        // for; clear is accepted and ignored.
        const clap_host_params_t hostParams {
            [] (const clap_host_t* h, uint32_t flags) { ++hostOf (h).rescanCount; hostOf (h).rescanFlags |= flags; },
            [] (const clap_host_t*, clap_id, uint32_t) {},
            [] (const clap_host_t* h) { ++hostOf (h).requestFlushCount; }
        };

        const clap_host_state_t hostState {
            [] (const clap_host_t* h)
            {
                auto& host = hostOf (h);
                ++host.markDirtyCount;
                // "Main thread" here means the thread that constructed the TestHost, as recorded
                // in mainThread.
                host.markDirtyOffMainThread += std::this_thread::get_id() != host.mainThread ? 1 : 0;
            }
        };
        const clap_host_latency_t hostLatency { [] (const clap_host_t*) {} };
        const clap_host_tail_t hostTail { [] (const clap_host_t*) {} };

        // request_resize records each size asked for and always accepts; request_show and
        // request_hide also answer true without doing anything.
        const clap_host_gui_t hostGui {
            [] (const clap_host_t*) {},
            [] (const clap_host_t* h, uint32_t w, uint32_t hh) { hostOf (h).resizeRequests.emplace_back (w, hh); return true; },
            [] (const clap_host_t*) { return true; },
            [] (const clap_host_t*) { return true; },
            [] (const clap_host_t*, bool) {}
        };

        // The host call the plug-in is inside, on the main thread, whichever
        // test host made it (null outside them).
        const char* callUnderway = nullptr;

        // Saves the enclosing label and restores it on scope exit, so a nested span unwinds to the
        // outer one. A null name marks the span as outside any call. callUnderway is shared by
        // every TestHost, so a change on one host made inside another host's on_timer also fails
        // the test.
        struct CallUnderway
        {
            explicit CallUnderway (const char* name) : outer (callUnderway) { callUnderway = name; }
            ~CallUnderway() { callUnderway = outer; }
            const char* outer;
        };

        const clap_host_timer_support_t hostTimers {
            [] (const clap_host_t* h, uint32_t period, clap_id* id)
            {
                auto& host = hostOf (h);
                // Counted before inserting, so a registration made inside on_timer is reported
                // even though it succeeds.
                host.tableChange ("register_timer");
                *id = host.nextTimerId++;
                host.timers[*id] = period;
                host.timerDue[*id] = std::chrono::steady_clock::now() + std::chrono::milliseconds (period);
                return true;
            },
            [] (const clap_host_t* h, clap_id id)
            {
                auto& host = hostOf (h);
                host.tableChange ("unregister_timer");
                host.timerDue.erase (id);
                // Unregistering the same id twice returns false the second time.
                return host.timers.erase (id) == 1;
            }
        };

        const clap_host_posix_fd_support_t hostFds {
            [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
            {
                auto& host = hostOf (h);
                host.tableChange ("register_fd");
                // The attempt counts as a table change even when refuseFds rejects it; a duplicate
                // fd fails and keeps its old flags.
                return ! host.refuseFds && host.fds.emplace (fd, flags).second; // registering twice is an error
            },
            [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
            {
                auto& host = hostOf (h);
                host.tableChange ("modify_fd");
                const auto it = host.fds.find (fd);
                // An unknown fd fails and leaves the table as it was, though the attempt was still
                // counted.
                if (it == host.fds.end()) return false;
                it->second = flags;
                return true;
            },
            [] (const clap_host_t* h, int fd)
            {
                auto& host = hostOf (h);
                host.tableChange ("unregister_fd");
                return host.fds.erase (fd) == 1;
            }
        };

        bool onHostsAudioThread (const clap_host_t* h)
        {
            return hostOf (h).audioThread.load() == std::this_thread::get_id();
        }

        bool onHostsAnsweringThread (const clap_host_t* h)
        {
            // answeringThread is set only while a fromAnotherThread answer is running
            // on_main_thread.
            return hostOf (h).answeringThread.load() == std::this_thread::get_id();
        }

        // With isMainThreadAnswer false, no thread is main and every thread is audio; otherwise
        // the audio thread and the answering thread are excluded from main.
        const clap_host_thread_check_t hostThreadCheck {
            [] (const clap_host_t* h)
            { return hostOf (h).isMainThreadAnswer && ! onHostsAudioThread (h) && ! onHostsAnsweringThread (h); },
            [] (const clap_host_t* h) { return ! hostOf (h).isMainThreadAnswer || onHostsAudioThread (h); }
        };

        const void* hostExtension (const clap_host_t* h, const char* id)
        {
            auto& host = hostOf (h);
            const std::string name (id);

            // Withholds every extension, params and state included.
            if (! host.offerExtensions)
                return nullptr;

            if (name == BRAK_CLAP_EXT_PARAMS) return &hostParams;
            if (name == BRAK_CLAP_EXT_STATE) return &hostState;
            if (name == BRAK_CLAP_EXT_LATENCY) return &hostLatency;
            if (name == BRAK_CLAP_EXT_TAIL) return &hostTail;
            if (name == BRAK_CLAP_EXT_GUI) return &hostGui;
            // Only timer support, descriptor support and thread-check can be withheld one by one.
            if (name == BRAK_CLAP_EXT_TIMER_SUPPORT) return host.offerTimers ? &hostTimers : nullptr;
            if (name == BRAK_CLAP_EXT_POSIX_FD_SUPPORT) return host.offerFdSupport ? &hostFds : nullptr;
            if (name == BRAK_CLAP_EXT_THREAD_CHECK) return host.offerThreadCheck ? &hostThreadCheck : nullptr;
            return nullptr;
        }
    }

    ClapModule& ClapModule::get()
    {
        // Built once, on first use; if dlopen fails, a non-fatal failure is recorded and factory
        // stays null, so every Instance ends up with no plug-in instead of crashing.
        static ClapModule module = []
        {
            ClapModule m;
            m.handle = dlopen (BRAK_CLAP_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);

            if (m.handle == nullptr)
            {
                ADD_FAILURE() << "dlopen failed: " << dlerror();
                return m;
            }

            m.entry = static_cast<const clap_plugin_entry_t*> (dlsym (m.handle, "clap_entry"));

            // factory stays null when clap_entry is missing or its init returns false.
            if (m.entry != nullptr && m.entry->init (BRAK_CLAP_MODULE_PATH))
                m.factory = static_cast<const clap_plugin_factory_t*> (m.entry->get_factory (BRAK_CLAP_PLUGIN_FACTORY_ID));

            return m;
        }();

        return module;
    }

    TestHost::TestHost()
    {
        host.clap_version = BRAK_CLAP_VERSION_INIT;
        // The plug-in reaches this object through this pointer, so it must stay at this address
        // while any plug-in made with it lives.
        host.host_data = this;
        host.name = "Brak test host";
        host.vendor = "Quenwick";
        host.url = "";
        host.version = "1";
        host.get_extension = hostExtension;
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t* h) { ++hostOf (h).requestProcessCount; };
        host.request_callback = [] (const clap_host_t* h) { hostOf (h).callbackRequest(); };
    }

    TestHost::~TestHost()
    {
        // Joined here so an answering thread that still uses this host cannot outlive it.
        joinAnswering();
    }

    void TestHost::joinAnswering()
    {
        if (answering.joinable())
            answering.join();
    }

    // On the main thread: the plug-in asks from inside the host's calls.
    void TestHost::callbackRequest()
    {
        ++callbackRequests;

        // requestsInCall is reset before each on_fd and on_timer call, so this keeps the largest
        // count seen within a single call.
        if (callUnderway != nullptr)
            mostRequestsInOneCall = std::max (mostRequestsInOneCall, ++requestsInCall);

        // A request from inside an at-once answer is counted and refused; it does not set
        // callbackRequested, so pump never answers it either.
        if (answeringAtOnce)
        {
            ++requestsInsideAnAnswer;
            ADD_FAILURE() << "request_callback from inside the on_main_thread that answered one at once:"
                             " a host that answers at once would go round without end";
            return;
        }

        // exchange returns the previous value: a second request before any answer counts toward
        // requestsWhileAsked.
        const bool alreadyAsked = callbackRequested.exchange (true);
        requestsWhileAsked += alreadyAsked ? 1 : 0;

        // With no instance registered the request stays pending for answerIfDue.
        if (plugin == nullptr)
            return;

        switch (answerNow())
        {
            case Answer::late:
                // The deadline is set only by the first request: asked at 0 ms and again at 30 ms
                // with lateMs 40, it is still due at 40 ms.
                if (! alreadyAsked)
                    callbackDue = std::chrono::steady_clock::now() + std::chrono::milliseconds (lateMs);
                break;

            case Answer::atOnce:
            {
                // Whatever the plug-in changes in the host's tables here, it
                // changes inside the call it asked from: inside on_timer or
                // on_fd, a change fails the test as one made there directly.
                answeringAtOnce = true;
                // Labelled only when the request came from inside on_timer or on_fd, so table
                // changes in the answer fail the test there; outside them, null keeps such changes
                // legal.
                const CallUnderway inside (callUnderway != nullptr
                                               ? "on_main_thread, called at once from inside request_callback inside on_timer or on_fd"
                                               : nullptr);
                // Cleared before the call so pump does not answer this same request a second time.
                callbackRequested = false;
                ++answers;
                plugin->on_main_thread (plugin);
                answeringAtOnce = false;
                break;
            }

            case Answer::fromAnotherThread:
                // A previous answering thread must be joined first: assigning to a joinable
                // std::thread terminates the program.
                joinAnswering();
                answering = std::thread ([this, p = plugin]
                {
                    answeringThread = std::this_thread::get_id();
                    callbackRequested = false;
                    ++answers;
                    p->on_main_thread (p);
                    answeringThread = std::thread::id();
                });
                break;

            case Answer::later:
            case Answer::never:
                break;
        }
    }

    // Answers only in the later and late modes; requests left pending under atOnce,
    // fromAnotherThread or never wait here until answerNow switches to later.
    void TestHost::answerIfDue (const clap_plugin_t* p)
    {
        // With answer atOnce and answersBeforeLater 1, the first request is answered at once and
        // every later one is answered here.
        const auto how = answerNow();

        if (! callbackRequested.load()
            || (how != Answer::later && how != Answer::late)
            || (how == Answer::late && std::chrono::steady_clock::now() < callbackDue))
            return;

        // Cleared before the call, so a request made inside on_main_thread counts as new and is
        // answered on the next turn.
        callbackRequested = false;
        ++answers;
        p->on_main_thread (p);
    }

    void TestHost::tableChange (const char* what)
    {
        // Always counted, so callLoop can notice a change by comparing counts; the test fails only
        // inside a labelled call.
        ++tableChanges;

        if (callUnderway == nullptr)
            return;

        ++changesInsideCallbacks;
        ADD_FAILURE() << "the plug-in called " << what << " from inside " << callUnderway
                      << ": a host walking its table there may be standing on the entry changed";
    }

    void TestHost::pump (const clap_plugin_t* target, int milliseconds)
    {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);

        for (;;)
        {
            // Runs at the start of every turn and once more before leaving, always outside any
            // on_fd or on_timer call.
            answerIfDue (target);

            const auto now = Clock::now();

            if (now >= end)
                break;

            // Wait for a descriptor, the next timer due or the end, 5 ms at most.
            auto until = std::min (end, now + std::chrono::milliseconds (5));

            // std::max keeps an overdue timer from setting a deadline in the past: a timer 2 ms
            // overdue makes this turn's wait zero.
            for (const auto& [id, due] : timerDue)
                until = std::min (until, std::max (now, due));

            callLoop (target, until, false);
        }
    }

    void TestHost::callOnce (const clap_plugin_t* target, int waitMs)
    {
        callLoop (target, std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMs), true);
    }

    void TestHost::callLoop (const clap_plugin_t* target, std::chrono::steady_clock::time_point until, bool everyTimer)
    {
        using Clock = std::chrono::steady_clock;

        // Looked up every turn; when the plug-in offers neither extension, descriptors are still
        // polled but nothing is called.
        const auto* timerExt = static_cast<const clap_plugin_timer_support_t*> (
            target->get_extension (target, BRAK_CLAP_EXT_TIMER_SUPPORT));
        const auto* fdExt = static_cast<const clap_plugin_posix_fd_support_t*> (
            target->get_extension (target, BRAK_CLAP_EXT_POSIX_FD_SUPPORT));

        auto now = Clock::now();
        // Rounded up, so 2.3 ms left waits 3 ms instead of spinning at 0; an until already past
        // gives 0.
        const auto waitMs = (int) std::chrono::ceil<std::chrono::milliseconds> (std::max (until, now) - now).count();
        std::vector<pollfd> polled;

        // Every descriptor is polled for reading only, whatever flags it was registered with.
        for (const auto& [fd, flags] : fds)
            polled.push_back ({ fd, POLLIN, 0 });

        if (polled.empty())
            std::this_thread::sleep_until (until);
        else if (poll (polled.data(), polled.size(), waitMs) <= 0)
            polled.clear();

        const auto changesBefore = tableChanges;

        for (auto it = fds.begin(); it != fds.end() && fdExt != nullptr; ++it)
        {
            const auto ready = std::find_if (polled.begin(), polled.end(),
                                             [fd = it->first] (const pollfd& p) { return p.fd == fd && p.revents != 0; });

            if (ready == polled.end())
                continue;

            ++fdCalls;
            requestsInCall = 0;
            const CallUnderway inside ("on_fd");
            fdExt->on_fd (target, it->first, CLAP_POSIX_FD_READ);

            // After a change the iterator may name a freed entry, so the walk stops.
            if (tableChanges != changesBefore)
                break;
        }

        now = Clock::now();

        // If an on_fd call changed a table, no timer is fired this turn.
        for (auto it = timers.begin(); it != timers.end() && timerExt != nullptr && tableChanges == changesBefore; ++it)
        {
            // operator[] adds an epoch entry for a timer missing from timerDue, which makes it due
            // at once.
            auto& due = timerDue[it->first];

            if (now < due && ! everyTimer)
                continue;

            // Rescheduled from the moment of firing: period 16 fired at 20 ms next falls due at 36
            // ms, so lateness is never caught up.
            due = now + std::chrono::milliseconds (it->second);
            ++timerCalls;
            requestsInCall = 0;
            const CallUnderway inside ("on_timer");
            timerExt->on_timer (target, it->first);

            if (tableChanges != changesBefore)
                break;
        }
    }

    Instance::Instance (TestHost& h, const char* id) : host (h)
    {
        auto& module = ClapModule::get();

        // Without a factory, plugin stays null and initialised false.
        if (module.factory == nullptr)
            return;

        plugin = module.factory->create_plugin (module.factory, &host.host, id);
        host.plugin = plugin;

        if (plugin != nullptr)
            initialised = plugin->init (plugin);
    }

    // The host forgets the instance before destroying it: nothing answers
    // on its behalf from then on.
    Instance::~Instance()
    {
        // Joined first so no answering thread is inside on_main_thread when destroy runs.
        host.joinAnswering();

        // Cleared only if this host still names this instance, so a newer instance on the same
        // host keeps its answers.
        if (host.plugin == plugin)
            host.plugin = nullptr;

        if (plugin != nullptr)
            plugin->destroy (plugin);
    }

    EventsIn::EventsIn()
    {
        list.ctx = this;
        // ctx points at this object, so it must not move once list is handed to a plug-in; events
        // come back in the order they were added, with out-of-range indexes giving null.
        list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<EventsIn*> (l->ctx)->values.size(); };
        list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        {
            auto& all = static_cast<EventsIn*> (l->ctx)->values;
            return i < all.size() ? &all[i].header : nullptr;
        };
    }

    void EventsIn::addValue (clap_id id, double value, uint32_t time)
    {
        clap_event_param_value_t e {};
        e.header = { (uint32_t) sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = id;
        // -1 in these fields is CLAP's wildcard for any note, port, channel or key.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        values.push_back (e);
    }

    EventsOut::EventsOut()
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e)
        {
            auto& self = *static_cast<EventsOut*> (l->ctx);

            // capacity counts events, not bytes; a capacity of 0 rejects every push.
            if (self.events.size() >= self.capacity)
                return false;

            const auto* bytes = reinterpret_cast<const uint8_t*> (e);
            // Copies e->size bytes, so header() later sees the event exactly as it was pushed.
            self.events.emplace_back (bytes, bytes + e->size);
            return true;
        };
    }

    OutStream::OutStream()
    {
        stream.ctx = this;
        stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<OutStream*> (s->ctx);

            if (self.fail)
                return -1;

            // At most maxPerWrite bytes are taken: 10 offered with maxPerWrite 3 stores 3 and
            // returns 3, leaving the plug-in to write the rest.
            const auto n = std::min<uint64_t> (size, self.maxPerWrite);
            const auto* data = static_cast<const char*> (buffer);
            self.bytes.insert (self.bytes.end(), data, data + n);
            return (int64_t) n;
        };
    }

    InStream::InStream (std::vector<char> data) : bytes (std::move (data))
    {
        stream.ctx = this;
        stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<InStream*> (s->ctx);

            if (self.position >= self.failAt)
                return -1;

            const auto left = self.bytes.size() - self.position;
            // bytes 10, position 4, size 8, maxPerRead 5, failAt 7 gives n = 3; the next read, at
            // position 7, returns -1.
            const auto n = std::min<uint64_t> ({ size, left, self.maxPerRead, self.failAt - self.position });
            if (n > 0) // an empty vector's data() may be null, which memcpy must not get
                std::memcpy (buffer, self.bytes.data() + self.position, n);

            self.position += n;
            // overclaim is added only to reads that moved data, so end of stream still reports 0.
            return (int64_t) n + (n > 0 ? self.overclaim : 0);
        };
    }

    // Returns "(null)" for a null pointer, so messages can print C strings from the plug-in
    // unchecked.
    std::string cString (const char* s) { return s != nullptr ? std::string (s) : std::string ("(null)"); }
}
