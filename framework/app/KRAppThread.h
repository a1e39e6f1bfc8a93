#pragma once

#include "framework/app/KRThread.h"

#include <pthread.h>

#include <atomic>

class KRAppThreadHandler;
class KRAppThreadMgr;

// The names shared by application worker threads and their manager.
class KRAppThreadTypes {
public:
    // A worker's mode. The manager sets waiting and quit; the task's owner
    // sets run once it has attached its handler.
    enum Mode : int {
        kModeWaiting = 0,
        kModeQuit = 1,
        kModeRun = 2,
        kNumModes = 3,
    };
    // The wait state the worker loop sets each time it waits.
    static constexpr int kWaitStateIdle = 2;
};

// One application worker of a KRAppThreadMgr pool. Its run loop waits,
// quits, or calls the task function of the handler attached to it. In the
// engine no thread ever runs it: the pool's objects are created, moved
// between modes and deleted, and the computation runs its chunks itself.
//
// Every mode change is counted by the owning manager (the thread is counted
// as waiting from its construction until its destruction takes it off the
// count of its mode). Mode, handler, wait state and task data are atomic, so
// a worker loop running on another thread reads them race-free.
class KRAppThread : public virtual KRThread, public KRAppThreadTypes {
public:
    // Waiting, no handler, no index (-1), no task data, wait state 2; counted
    // as waiting by mgr (which may be null: then nothing is counted).
    explicit KRAppThread(KRAppThreadMgr* mgr);
    // Takes the thread off its mode's count. The handler is not touched (it
    // may be gone by then) and the task data is not freed: it stays its
    // owner's.
    virtual ~KRAppThread();

    // The worker loop: returns in quit mode; in waiting mode sets the wait
    // state to 2 and yields; in run mode calls the attached handler's doTask
    // again and again (and checks again while no handler is attached).
    void run() override;

    int getMode() const { return m_mode.load(); }
    // Moves the thread to mode (counted by the manager); false, changing
    // nothing, for a value that is no mode.
    bool setMode(int mode);

    KRAppThreadHandler* getHandler() const { return m_handler.load(); }
    // Attaches handler (null detaches), keeping the attached counts of the
    // previous and the new handler.
    void attachHandler(KRAppThreadHandler* handler);
    void detachHandler() { attachHandler(nullptr); }

    int getWaitState() const { return m_waitState.load(); }
    void setWaitState(int state) { m_waitState.store(state); }

    // A block of task data filled by the handler's owner. It must come from
    // malloc (or calloc/realloc): makeAllExtraThreadWaiting releases it with
    // free when asked to.
    void* getTaskData() const { return m_taskData.load(); }
    void setTaskData(void* data) { m_taskData.store(data); }
    // Releases the task data (free) and clears it.
    void freeTaskData();

    int getIndex() const { return m_index; }
    KRAppThreadMgr* getManager() const { return m_mgr; }
    bool isMutexReady() const { return m_mutexReady; }

private:
    friend class KRAppThreadMgr;

    std::atomic<int> m_waitState{kWaitStateIdle};
    pthread_mutex_t m_mutex;
    bool m_mutexReady = false;
    KRAppThreadMgr* m_mgr;
    std::atomic<KRAppThreadHandler*> m_handler{nullptr};
    int m_index = -1;
    std::atomic<int> m_mode{kModeWaiting};
    std::atomic<void*> m_taskData{nullptr};
};
