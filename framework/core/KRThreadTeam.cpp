/*
 * Runs one shared loop at a time on the calling thread and on parked helper threads. tryRun claims
 * the team under the mutex, starts missing threads, publishes the work with a new generation and
 * open count, wakes the helpers and runs worker 0 itself. A helper sleeps in park until a
 * generation it has not run admits its worker number. Afterwards tryRun sets the open count to 0,
 * waits for the active count to reach 0 and frees the team.
 */
#include "framework/core/KRThreadTeam.h"

#include <algorithm>
#include <system_error>

KRThreadTeam::KRThreadTeam(int maxThreads) : m_maxThreads(std::max(1, maxThreads)) {
    // Reserved first: a thread start is then the only thing that can fail.
    m_threads.reserve(static_cast<size_t>(m_maxThreads - 1));
}

KRThreadTeam::~KRThreadTeam() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool KRThreadTeam::tryRun(int threads, const std::function<void(int)>& work) {
    int open = 1;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy || m_stopping) {
            return false;
        }
        m_busy = true;
        const int helpers = std::min(threads, m_maxThreads) - 1;
        startThreads(helpers);
        // With 7 threads parked and 3 asked for, open is 1 + min(2, 7) = 3, so only workers 1 and
        // 2 pass park's test.
        open = 1 + std::min(helpers, static_cast<int>(m_threads.size()));
        ++m_generation;
        m_work = &work;
        m_open = open;
    }
    if (open > 1) {
        m_wake.notify_all();
    }
    work(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Closed before the wait: only the calls that started are waited for.
    m_open = 0;
    m_idle.wait(lock, [this] { return m_active == 0; });
    m_work = nullptr;
    m_busy = false;
    return true;
}

int KRThreadTeam::startedThreadCount() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void KRThreadTeam::startThreads(int count) {
    while (static_cast<int>(m_threads.size()) < count) {
        const int worker = static_cast<int>(m_threads.size()) + 1;
        try {
            m_threads.emplace_back([this, worker] { park(worker); });
        } catch (const std::system_error&) {
            return;
        }
    }
}

void KRThreadTeam::park(int worker) {
    // Generations start at 1: a new thread has run none of them.
    unsigned long long done = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (m_generation != done && worker < m_open); });
        if (m_stopping) {
            return;
        }
        done = m_generation;
        ++m_active;
        // The work outlives the unlock: m_active was raised under the lock, so tryRun cannot
        // return before this call ends.
        const std::function<void(int)>& work = *m_work;
        lock.unlock();
        work(worker);
        lock.lock();
        if (--m_active == 0) {
            m_idle.notify_one();
        }
    }
}
