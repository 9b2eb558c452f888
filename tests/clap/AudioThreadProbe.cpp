#include "AudioThreadProbe.h"

#include <pthread.h>

#include <cstddef>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    // glibc's own lock under its older exported name, the same function.
    int brakRealMutexLock (pthread_mutex_t*);
}

__asm__ (".symver brakRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
    // Constant-initialised thread-locals of the executable: safe to touch
    // from inside malloc.
    thread_local bool probing = false;
    thread_local int heapCalls = 0;
    thread_local int mutexLocks = 0;
}

extern "C"
{
    void* malloc (size_t n)
    {
        if (probing) ++heapCalls;
        return __libc_malloc (n);
    }

    void* calloc (size_t count, size_t size)
    {
        if (probing) ++heapCalls;
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t n)
    {
        if (probing) ++heapCalls;
        return __libc_realloc (p, n);
    }

    void free (void* p)
    {
        if (probing && p != nullptr) ++heapCalls;
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        if (probing) ++mutexLocks;
        return brakRealMutexLock (m);
    }
}

namespace claptest
{
    AudioThreadProbe::AudioThreadProbe()
    {
        heapCalls = 0;
        mutexLocks = 0;
        probing = true;
    }

    AudioThreadProbe::~AudioThreadProbe() { probing = false; }

    ProbeCounts AudioThreadProbe::counts() const { return { heapCalls, mutexLocks }; }
}
