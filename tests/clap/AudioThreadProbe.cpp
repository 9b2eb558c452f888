#include "AudioThreadProbe.h"

#include <pthread.h>

#include <cstddef>

namespace
{
    // Constant-initialised thread-locals of the executable: safe to touch
    // from inside malloc.
    thread_local bool probing = false;
    thread_local int heapCalls = 0;
    thread_local int mutexLocks = 0;
}

#if defined (__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc and friends in this build (replacing them here
// would mix two allocators), so the heap calls are counted through its
// allocator hooks instead; they see operator new as well.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
    void countAllocation (const volatile void*, size_t) { if (probing) ++heapCalls; }
    void countRelease (const volatile void* p) { if (probing && p != nullptr) ++heapCalls; }

    const int heapHooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, countRelease);
}
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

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
}
#endif

#if defined (__SANITIZE_ADDRESS__)
// The sanitizer runtime intercepts the lock itself (and the glibc name below
// would bind to its interceptor, which has nothing behind it): pass through
// its interceptor instead.
extern "C" int __interceptor_pthread_mutex_lock (pthread_mutex_t*);
#define brakRealMutexLock __interceptor_pthread_mutex_lock
#else
extern "C"
{
    // glibc's own lock under its older exported name, the same function.
    int brakRealMutexLock (pthread_mutex_t*);
}

__asm__ (".symver brakRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
#endif

extern "C"
{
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
