#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads started once and parked between the loops they help with, so a
// loop costs a wake-up instead of a thread start and join (milliseconds per
// loop on a loaded machine with 8 threads).
//
// One loop at a time: a loop asked for while the team runs another (a loop
// nested in a loop's body, or a loop of another thread) is refused, and the
// caller runs it some other way. Threads are started on a loop's first need
// of them and joined by the destructor.
class KRThreadTeam {
public:
    // maxThreads: the most threads a loop can have, the calling thread
    // included (at least 1).
    explicit KRThreadTeam(int maxThreads);
    // Wakes the parked threads and joins them; no loop may be running.
    ~KRThreadTeam();
    KRThreadTeam(const KRThreadTeam&) = delete;
    KRThreadTeam& operator=(const KRThreadTeam&) = delete;

    // Calls work(worker) on the calling thread (worker 0) and on up to
    // threads - 1 parked threads (workers 1 and up, each below `threads`),
    // and returns true once every call that started has returned. A parked
    // thread that has not started its call when the calling thread's call
    // returns is left out of the loop (a machine's load must not hold the
    // loop up), so work must take its items from state the calls share:
    // the calls that run do all of it. work must not throw. A thread that
    // cannot be started leaves its share to the others. Returns false at
    // once, calling nothing, while the team runs another loop.
    bool tryRun(int threads, const std::function<void(int worker)>& work);

    // The threads started so far, the calling threads not counted.
    int startedThreadCount() const;

private:
    void startThreads(int count);
    void park(int worker);

    const int m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // m_threads[i] is worker i + 1.
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_work = nullptr;
    // Every loop has a generation of its own, so a thread runs its call of a
    // loop once; workers below m_open may still join the current loop.
    unsigned long long m_generation = 0;
    int m_open = 0;
    int m_active = 0;
    bool m_busy = false;
    bool m_stopping = false;
};
