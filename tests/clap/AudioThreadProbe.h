#pragma once

// Counts heap calls and mutex locks made by the calling thread while a probe
// is open. The test executable interposes malloc and friends and
// pthread_mutex_lock, and the dlopen'ed plug-in binds to them like any other
// library in the process.
namespace claptest
{
    struct ProbeCounts
    {
        int heapCalls = 0;
        int mutexLocks = 0;
    };

    class AudioThreadProbe
    {
    public:
        AudioThreadProbe();
        ~AudioThreadProbe();
        ProbeCounts counts() const;
    };
}
