#pragma once

#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// A mutex for critical sections of a few hundred nanoseconds taken by every
// step of a tight multithreaded loop: waiting threads spin instead of
// sleeping in the kernel, so the lock changes hands without a wake-up, and
// yield their core after a while so that a preempted holder can finish.
class KRSpinMutex {
public:
    KRSpinMutex() = default;
    KRSpinMutex(const KRSpinMutex&) = delete;
    KRSpinMutex& operator=(const KRSpinMutex&) = delete;

    void lock() {
        int spins = 0;
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            while (m_locked.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield) {
                    pause();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    bool try_lock() {
        return !m_locked.load(std::memory_order_relaxed) && !m_locked.exchange(true, std::memory_order_acquire);
    }
    void unlock() { m_locked.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 2000;

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    std::atomic<bool> m_locked{false};
};
