#pragma once

#include "framework/app/KRAppThread.h"
#include "framework/core/KRArray.h"

class KRAppThreadHandler;

// The pool of application worker threads (singleton s_mgr between framework
// start-up and release). Entry 0 stands for the calling thread: it is never
// started, and the computation owning the pool runs its own share there.
//
// In the engine KRThread starts no thread, so no worker ever runs: the pool's
// objects are created, counted and moved between modes, and the caller runs
// every chunk of its work itself.
//
// The manager keeps the number of its threads in each mode (waiting, quit,
// run); it runs on one thread and takes no lock.
class KRAppThreadMgr : public KRAppThreadTypes {
public:
    static KRAppThreadMgr* s_mgr;

    // Creates s_mgr when there is none.
    static void initSingleton();
    // When s_mgr exists: deletes its threads, deletes it and clears s_mgr.
    static void releaseSingleton();

    // An empty pool, every count 0.
    KRAppThreadMgr() = default;
    // Deletes the threads as deleteAppThreads(false, true) does.
    ~KRAppThreadMgr();
    KRAppThreadMgr(const KRAppThreadMgr&) = delete;
    KRAppThreadMgr& operator=(const KRAppThreadMgr&) = delete;

    // Sizes the pool for n threads, n cut to the hardware thread count (a
    // negative n counts as 0): threads beyond n go to quit mode and stay in
    // the pool; missing ones are created with their index. With startThreads
    // and n > 1, threads 1 to n-1 that are not running go to waiting mode and
    // are started (in the engine none starts).
    void updateAppThreads(bool startThreads, int n);
    // Empties the pool. Threads that are not running are deleted. A running,
    // unfinished thread is left alone with keepRunning; otherwise it is asked
    // to quit and waited for 500 ms, then deleted once finished, or
    // terminated and deleted with terminateUnfinished, or left alone. Threads
    // left alone are no longer in the pool.
    void deleteAppThreads(bool keepRunning, bool terminateUnfinished);
    // For every thread from index 1 (only those attached to handler when it
    // is not null): wait state = waitState, waiting mode, task data freed
    // when freeTaskData, handler detached when detach. Nothing for a pool of
    // at most one thread.
    void makeAllExtraThreadWaiting(int waitState, KRAppThreadHandler* handler, bool detach, bool freeTaskData);
    // For every thread from index 1 in quit mode (attached to handler when it
    // is not null): wait(ms) when ms is not 0, then terminate() when asked.
    void waitAllExtraThreadInQuitModeAreFinished(KRAppThreadHandler* handler, unsigned long ms, bool terminate);
    // setPriority on the threads with index in [first, end), end -1 meaning
    // the pool's size; the range is cut to the pool.
    void setAppThreadsPriority(int priority, int first, int end);

    int getNumThreads() const { return static_cast<int>(m_threads.size()); }
    // The thread at index i; null outside the pool.
    KRAppThread* getThread(int i) const;
    // The number of threads in a mode; 0 for a value that is no mode.
    int getNumThreadsInMode(int mode) const;

private:
    friend class KRAppThread;

    // One mode change of a thread: the old mode's count - 1 and the new
    // mode's count + 1; -1 stands for "no mode" (creation, destruction).
    void countModeChange(int oldMode, int newMode);
    template <typename F>
    void forEachExtraThread(KRAppThreadHandler* handler, F&& f);

    KRArray<KRAppThread*> m_threads;
    int m_modeCounts[kNumModes] = {0, 0, 0};
};
