#pragma once

#include <pthread.h>

// The framework's mutex: a POSIX mutex and a flag telling whether it has been
// initialised. The mutex is usable only while isInitialized() is true; lock()
// and unlock() on a mutex that is not initialised do nothing, so a caller that
// must not run unserialised tests isInitialized() first.
//
// Not copyable: the mutex lives at one address for its whole life.
class KRCriticalSection {
public:
    // Not initialised unless `initNow`.
    explicit KRCriticalSection(bool initNow = false);
    // Destroys the mutex when it is initialised.
    ~KRCriticalSection();

    KRCriticalSection(const KRCriticalSection&) = delete;
    KRCriticalSection& operator=(const KRCriticalSection&) = delete;

    // Initialises the mutex unless it already is (never twice). True when the
    // mutex is usable afterwards.
    bool init();
    bool isInitialized() const { return m_initialized; }

    void lock() {
        if (m_initialized) {
            pthread_mutex_lock(&m_mutex);
        }
    }
    void unlock() {
        if (m_initialized) {
            pthread_mutex_unlock(&m_mutex);
        }
    }

private:
    pthread_mutex_t m_mutex;
    bool m_initialized = false;
};

// Holds a critical section locked for its scope, so that every exit path
// unlocks it.
class KRCriticalSectionLock {
public:
    explicit KRCriticalSectionLock(KRCriticalSection& section) : m_section(section) { m_section.lock(); }
    ~KRCriticalSectionLock() { m_section.unlock(); }

    KRCriticalSectionLock(const KRCriticalSectionLock&) = delete;
    KRCriticalSectionLock& operator=(const KRCriticalSectionLock&) = delete;

private:
    KRCriticalSection& m_section;
};
