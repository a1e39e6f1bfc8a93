#pragma once

#include <atomic>
#include <functional>

// The loops of the engine that run on several threads: independent items
// handed out to a team of threads, the calling thread among them. The other
// threads are the process's, started on first need, parked between loops
// and joined when the process ends (`KRThreadTeam`); a loop started while
// they run another loop (inside a loop's body, or on another thread) has
// threads of its own for its length.
//
// The team is at most the machine's hardware threads, within a process-wide
// bound that the engine sets from a run's "MaxThreadCount" setting (one run
// at a time). Items are taken in chunks from a shared counter, so a loaded
// machine or a slow item shifts work between threads; a loop whose items are
// independent therefore gives the same result on any number of threads.
class KRParallelServer {
public:
    // 0 or less: no bound beyond the machine.
    static void setMaxThreadCount(int count);
    static int getMaxThreadCount();
    // The machine's threads within the bound, at least 1.
    static int availableThreadCount();
    // The team for `work` units of work when a thread is worth starting for
    // every `minWorkPerThread` of them: at least 1, at most
    // availableThreadCount().
    static int threadCountFor(long long work, long long minWorkPerThread);

    // Calls body(item, worker) for every item of [0, count), worker being
    // the index in [0, threads) of the team thread that runs the call (0 is
    // the calling thread), and returns once every call has returned. A
    // thread that cannot be started, or that has not come to the loop by
    // the time the items are all taken, leaves its share to the others. The
    // first exception a call throws ends the loop (items not yet taken are
    // skipped) and is rethrown once every thread has stopped.
    static void forEach(long long count, int threads, const std::function<void(long long item, int worker)>& body);

    // While one lives, the loops of the thread that made it run on that
    // thread alone and availableThreadCount answers 1 there: the work a
    // thread does beside others of its kind (a part remeshed while other
    // threads remesh the other parts) must not take the machine's threads
    // a second time. With `keep`, only while keep is true: work left alone
    // gets the team back. Guards nest: one without keep holds to its end,
    // otherwise the innermost one's keep decides. Each belongs to the thread
    // that made it; keep must outlive it.
    class OwnThreadOnly {
    public:
        OwnThreadOnly();
        explicit OwnThreadOnly(const std::atomic<bool>& keep);
        ~OwnThreadOnly();
        OwnThreadOnly(const OwnThreadOnly&) = delete;
        OwnThreadOnly& operator=(const OwnThreadOnly&) = delete;

    private:
        const std::atomic<bool>* m_saved;
    };
};
