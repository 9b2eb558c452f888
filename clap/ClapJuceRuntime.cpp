// JUCE's X11 classes, to flush its display connection (as JUCE's own plug-in
// clients do, this asks juce_gui_basics for its X headers).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ClapJuceRuntime.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <mutex>

namespace juce
{
    // Part of JUCE's Linux messaging (juce_linux_Messaging.cpp): runs the
    // ready descriptor callbacks once; false when nothing was ready.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

    // Part of the framework's timers as patched here (juce_Timer.cpp): the
    // shortest period of the running timers in ms, 0 when none runs.
    int getShortestTimerPeriodMs() noexcept;
}

namespace brak::clap
{
    // Told by JUCE whenever it adds or removes a descriptor (the X display
    // connection appears with the first window), so the host's set follows.
    struct JuceRuntime::FdListener final : juce::LinuxEventLoopInternal::Listener
    {
        explicit FdListener (JuceRuntime& r) : runtime (r)
        {
            juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        }

        ~FdListener() override
        {
            juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        }

        void fdCallbacksChanged() override
        {
            runtime.descriptorsChanged();
        }

        JuceRuntime& runtime;
    };

    namespace
    {
        struct InsideHostCall
        {
            explicit InsideHostCall (int& d) : depth (d) { ++depth; }
            ~InsideHostCall() { --depth; }
            int& depth;
        };

        std::mutex& runtimeMutex()
        {
            static std::mutex m;
            return m;
        }

        std::weak_ptr<JuceRuntime>& currentRuntime()
        {
            static std::weak_ptr<JuceRuntime> r;
            return r;
        }
    }

    std::shared_ptr<JuceRuntime> JuceRuntime::acquire()
    {
        const std::lock_guard<std::mutex> lock (runtimeMutex());

        if (auto existing = currentRuntime().lock())
            return existing;

        // The deleter takes the same lock, so a new runtime is never built
        // while the last one is still shutting JUCE down.
        std::shared_ptr<JuceRuntime> created (new JuceRuntime(), [] (JuceRuntime* r)
        {
            const std::lock_guard<std::mutex> deleteLock (runtimeMutex());
            delete r;
        });

        currentRuntime() = created;
        return created;
    }

    JuceRuntime::JuceRuntime() = default;

    JuceRuntime::~JuceRuntime()
    {
        jassert (loops.empty());
        fdListener.reset();
    }

    void JuceRuntime::adoptCallingThreadAsMessageThread()
    {
        auto* mm = juce::MessageManager::getInstance();

        if (! mm->isThisTheMessageThread())
            mm->setCurrentThreadAsMessageThread();
    }

    void JuceRuntime::attach (HostLoop& loop)
    {
        if (fdListener == nullptr)
            fdListener = std::make_unique<FdListener> (*this);

        loops.push_back (&loop);

        if (loop.fdSupport != nullptr && owner == nullptr)
            handOverAgain();
    }

    void JuceRuntime::detach (HostLoop& loop)
    {
        const auto it = std::find (loops.begin(), loops.end(), &loop);

        if (it == loops.end())
            return;

        if (owner == &loop)
        {
            // The host's own destroy call for this instance, not one of its
            // loop's calls: the next instance's host takes them at once.
            const bool woke = descriptorsWakeAHost();
            takeBackDescriptors();
            loops.erase (it);
            handOverDescriptors();
            handOverPending = false;

            if (woke != descriptorsWakeAHost())
                askEveryInstance();
        }
        else
        {
            loops.erase (it);
        }

        if (loops.empty())
            fdListener.reset();
    }

    // The framework added or removed a descriptor. Inside the host's on_fd
    // or on_timer its table must stay as it is: the change waits for an
    // instance's on_main_thread.
    void JuceRuntime::descriptorsChanged()
    {
        if (insideHostCall > 0)
        {
            if (! handOverPending)
            {
                handOverPending = true;
                askEveryInstance();
            }

            return;
        }

        handOverAgain();
    }

    void JuceRuntime::settle()
    {
        if (handOverPending && insideHostCall == 0)
            handOverAgain();
    }

    void JuceRuntime::handOverAgain()
    {
        const bool woke = descriptorsWakeAHost();
        takeBackDescriptors();
        handOverDescriptors();
        handOverPending = false;

        if (woke != descriptorsWakeAHost())
            askEveryInstance();
    }

    void JuceRuntime::handOverDescriptors()
    {
        if (owner != nullptr)
            return;

        const auto first = std::find_if (loops.begin(), loops.end(), [] (const HostLoop* l) { return l->fdSupport != nullptr; });

        if (first == loops.end())
            return;

        owner = *first;
        anyRefused = false;

        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        {
            if (owner->fdSupport->register_fd (owner->host, fd, CLAP_POSIX_FD_READ))
                handedOver.push_back (fd);
            else
                anyRefused = true;
        }
    }

    void JuceRuntime::takeBackDescriptors()
    {
        if (owner != nullptr)
            for (const int fd : handedOver)
                owner->fdSupport->unregister_fd (owner->host, fd);

        handedOver.clear();
        anyRefused = false;
        owner = nullptr;
    }

    // Each instance asks its own host; the first on_main_thread to come
    // settles the descriptors, and every one looks at its own timer.
    void JuceRuntime::askEveryInstance()
    {
        for (auto* loop : loops)
            if (loop->askForMainThread)
                loop->askForMainThread();
    }

    JuceRuntime::HostCall::HostCall (JuceRuntime& r) : runtime (r), outer (r.hostCallDepth > 0)
    {
        if (runtime.hostCallDepth++ == 0)
            ++runtime.outermostCalls;
    }

    JuceRuntime::HostCall::~HostCall()
    {
        --runtime.hostCallDepth;
    }

    void JuceRuntime::onFd (int fd)
    {
        const InsideHostCall inside (insideHostCall);
        adoptCallingThreadAsMessageThread();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);

        // The message queue's descriptor runs the framework's messages, the
        // display-rate tick that paints among them: what it drew goes to
        // the server now, not with whatever next flushes the connection
        // (the next tick's look for the server's answer to the last paint,
        // which would then find none and skip a frame).
        flushDisplay();
    }

    void JuceRuntime::pump()
    {
        const InsideHostCall inside (insideHostCall);
        adoptCallingThreadAsMessageThread();

        // Bounded, so a flood of messages cannot hold the host's main thread.
        for (int i = 0; i < 256; ++i)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                break;

        // A paint sent to the server waits in the X output buffer until the
        // framework's next display-rate tick flushes it, which in a
        // timers-only host is the host's next call: sent now, the face shown
        // again after the host maps its window is on screen one call sooner.
        flushDisplay();
    }

    void JuceRuntime::flushDisplay()
    {
        if (auto* xws = juce::XWindowSystem::getInstanceWithoutCreating())
        {
            if (auto* display = xws->getDisplay())
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                juce::X11Symbols::getInstance()->xFlush (display);
            }
        }
    }

    uint32_t JuceRuntime::loopPeriodMs()
    {
        constexpr int fastest = 16, slowest = 200;
        const int shortest = juce::getShortestTimerPeriodMs();
        return (uint32_t) juce::jlimit (fastest, slowest, shortest > 0 ? shortest : slowest);
    }
}
