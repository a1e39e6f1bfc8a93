#pragma once

#include <pthread.h>

// A process-private mutex for the short critical sections that every step of
// a tight multithreaded loop takes: a waiting thread spins a little before it
// sleeps in the kernel, so a lock released a moment later changes hands
// without a wake-up, while a long wait (a preempted holder, a busy machine)
// still costs no core.
class KRAdaptiveMutex {
public:
    KRAdaptiveMutex() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_PRIVATE);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~KRAdaptiveMutex() { pthread_mutex_destroy(&m_mutex); }
    KRAdaptiveMutex(const KRAdaptiveMutex&) = delete;
    KRAdaptiveMutex& operator=(const KRAdaptiveMutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
