/*
 * Runs the phases of the decimation on a fixed set of worker threads, with the calling thread
 * working along as record 0. A phase sets taskKind, resets taskCounter and raises one startFlag
 * per record; each worker that takes its flag runs the task and counts itself as ended, and the
 * caller waits for that count. Waits spin briefly and then sleep in a group that the other side
 * wakes. Exceptions are kept in the thread's record and rethrown on the calling thread once the
 * phase is over, so a new phase may start only after the last one was waited for.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include <system_error>

namespace {

// About ten to fifty microseconds of spinning before a wait sleeps.
constexpr int kSpinsBeforeSleep = 20000;

}  // namespace

void __Algo_Main_Base__::LaunchWorkerThreads() {
    if (solvedThreadCount < 1) {
        solvedThreadCount = threadCount >= 1 ? threadCount : autoCalcNumThreads();
    }
    const int wanted = solvedThreadCount;
    // Reset before the first start, because each worker counts itself once on arrival.
    taskKind = TASK_NONE;
    taskCounter.store(0);
    // Sized before any worker starts: a worker holds its record's address.
    threadData.resize(wanted);
    for (int i = 0; i < wanted; ++i) {
        threadData[i].threadIndex = i;
        threadData[i].engine = this;
        threadData[i].initThreadData();
    }
    initializeMainThread(threadData[0]);
    std::exception_ptr failure;
    m_startedWorkers = 0;
    for (int i = 1; i < wanted; ++i) {
        try {
            startWorkerThread(threadData[i]);
        } catch (const std::system_error&) {
            // The run goes on with the threads it has.
            break;
        } catch (...) {
            // Held back until the workers already started have arrived and are counted in
            // m_startedWorkers, so that the caller can still stop them.
            failure = std::current_exception();
            break;
        }
        ++m_startedWorkers;
    }
    // If 8 threads are wanted and the fifth worker cannot start, 4 workers run and the count
    // becomes 5. Running workers hold the addresses of the records in front, so the shrink below
    // must not move them.
    solvedThreadCount = 1 + m_startedWorkers;
    threadData.resize(solvedThreadCount);
    assignThreadSlices();
    // Without this wait a late arrival would add to the counter of the next task and pass for a
    // worker that has finished it.
    waitForAllWorkerThreadsTaskEnded(TASK_NONE);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The end of slice i and the start of slice i + 1 come from the same call, so the slices join
// without gap or overlap. They depend on the vertex and triangle counts and must be assigned again
// when those change.
void __Algo_Main_Base__::assignThreadSlices() {
    const int n = solvedThreadCount;
    for (int i = 0; i < n; ++i) {
        KR_PM_ByThreadData& record = threadData[i];
        record.vertexSlice[0] = getScopeItemIndex(i, vertexCount(), n);
        record.vertexSlice[1] = getScopeItemIndex(i + 1, vertexCount(), n);
        record.triangleSlice[0] = getScopeItemIndex(i, triangleCount(), n);
        record.triangleSlice[1] = getScopeItemIndex(i + 1, triangleCount(), n);
    }
}

void __Algo_Main_Base__::startWorkerThread(KR_PM_ByThreadData& record) {
    record.threadHandle = std::thread(&__Algo_Main_Base__::pthreadFunc, &record);
}

int __Algo_Main_Base__::pthreadFunc(void* data) {
    KR_PM_ByThreadData& record = *static_cast<KR_PM_ByThreadData*>(data);
    __Algo_Main_Base__& engine = *record.engine;
    engine.taskCounter.fetch_add(1);
    wake(engine.m_callerSleep);
    for (;;) {
        // False means that the calling thread took the flag back: there is no task to run or to
        // count.
        if (!engine.waitForStartFlag(record)) {
            continue;
        }
        // Read once: after this thread has counted its task, the calling
        // thread may already be setting up the next one.
        const int kind = engine.taskKind;
        // Nothing may escape here: an exception leaving a thread's function ends the program, and
        // an uncounted task would keep the caller waiting for ever.
        engine.runTaskCatching(record, kind);
        record.signalTaskEndedToMainThread(kind);
        wake(engine.m_callerSleep);
        if (kind == TASK_QUIT) {
            return 0;
        }
    }
}

void __Algo_Main_Base__::initializeMainThread(KR_PM_ByThreadData& record) { record.threadIndex = 0; }

void __Algo_Main_Base__::MT_doTask(KR_PM_ByThreadData& record, long long kind) {
    switch (kind) {
        case TASK_VERTEX_FLAGS:
            ThFunc_buildVtxFlags(record);
            break;
        case TASK_TRIANGLE_QUADRICS:
            ThFunc_initTrianglesQuadrics(record.triangleSlice[0], record.triangleSlice[1]);
            break;
        case TASK_VERTEX_QUADRICS:
            ThFunc_initVerticesQuadrics(record.vertexSlice[0], record.vertexSlice[1]);
            break;
        case TASK_VERTEX_QUADRICS_DIRECT:
            ThFunc_initVertexQuadrics_NoTriKp(record.vertexSlice[0], record.vertexSlice[1]);
            break;
        case TASK_COLLAPSE_COSTS:
            ThFunc_initCollapseCosts(record, false);
            break;
        case TASK_COLLAPSE_COSTS_DIRECT:
            ThFunc_initCollapseCosts(record, true);
            break;
        case TASK_COLLAPSE_PREPARE:
            prepareCollapseScratch(record);
            break;
        case TASK_COLLAPSE_RESERVE:
            reserveFootprints(record);
            break;
        case TASK_COLLAPSE_LOOP:
            if (useStoredPositionsLoop) {
                func84H(record);
            } else {
                func84(record);
            }
            break;
        case TASK_COLLAPSE_QUADRICS:
            refreshRoundQuadrics(record);
            break;
        case TASK_COLLAPSE_COST_UPDATE:
            updateRoundCosts(record);
            break;
        case TASK_PREPASS_PROPOSE:
            proposeCollapses(record);
            break;
        case TASK_PREPASS_COLLAPSE:
            collapsePrePassCells(record);
            break;
        case TASK_PREPASS_CELLS:
            locatePrePassCells();
            break;
        // TASK_NONE and TASK_QUIT have no work here; the worker's loop itself acts on TASK_QUIT
        // after counting it.
        default:
            break;
    }
}

void __Algo_Main_Base__::runTaskCatching(KR_PM_ByThreadData& record, int kind) {
    try {
        MT_doTask(record, kind);
    } catch (...) {
        // Each thread writes only its own record, so no lock is needed. m_loopFailed lets loops
        // that poll it on other threads stop early.
        record.m_taskFailure = std::current_exception();
        m_loopFailed.store(true);
    }
}

void __Algo_Main_Base__::signalStartTaskToAllWorkerThreads(int kind) {
    taskKind = kind;
    // Reset before any flag goes up: a quick worker could otherwise finish first and have its
    // count wiped out.
    taskCounter.store(0);
    // Sequentially consistent stores: each flag is published after the task
    // kind and the reset counter.
    for (int i = 0; i < solvedThreadCount; ++i) {
        threadData[i].startFlag.store(1);
    }
    wake(m_workerSleep);
}

// The condition is tested again under the lock before sleeping and after each wake-up, so a
// spurious wake-up does no harm. It must read atomics, since the spinning part tests it without
// the lock.
template <typename Condition>
void __Algo_Main_Base__::waitUntil(_SleepGroup& group, Condition condition) {
    for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
        if (condition()) {
            return;
        }
    }
    std::unique_lock<std::mutex> lock(group.mutex);
    group.sleepers.fetch_add(1);
    group.wakeUp.wait(lock, condition);
    group.sleepers.fetch_sub(1);
}

// The calling thread is not in the count, so with no workers this returns at once.
void __Algo_Main_Base__::waitForAllWorkerThreadsTaskEnded(int) {
    waitUntil(m_callerSleep, [this] { return taskCounter.load() >= m_startedWorkers; });
}

bool __Algo_Main_Base__::waitForStartFlag(KR_PM_ByThreadData& record) {
    waitUntil(m_workerSleep, [&record] { return record.startFlag.load() != 0; });
    // The calling thread lets a worker off with the same exchange: one of
    // the two takes the flag.
    return record.startFlag.exchange(0) != 0;
}

void __Algo_Main_Base__::wake(_SleepGroup& group) {
    // The sleeper counts itself before it tests its condition under the
    // lock, and the waker reads the count after it changed that condition
    // (both sequentially consistent): a sleeper that the waker does not see
    // sees the change.
    if (group.sleepers.load() == 0) {
        return;
    }
    // The lock keeps the notification from falling between a sleeper's test of its condition and
    // its going to sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(group.mutex);
    group.wakeUp.notify_all();
}

// Waits for every started worker, as tasks split into fixed slices require: a slice whose worker
// was let off would stay undone. The caller's own exception is caught too, so it leaves only when
// no worker is still in the task.
void __Algo_Main_Base__::runPhase(int kind) {
    signalStartTaskToAllWorkerThreads(kind);
    runTaskCatching(threadData[0], kind);
    waitForAllWorkerThreadsTaskEnded(kind);
    rethrowTaskFailure();
}

// Only for tasks that draw their items from a shared counter, where any thread can do any item.
void __Algo_Main_Base__::runSharedPhase(int kind) {
    signalStartTaskToAllWorkerThreads(kind);
    runTaskCatching(threadData[0], kind);
    // The shared counter is spent: a worker that has not taken the task
    // would find nothing to do, and only the others are waited for.
    const int takers = m_startedWorkers - letOffWaitingWorkers();
    waitUntil(m_callerSleep, [this, takers] { return taskCounter.load() >= takers; });
    rethrowTaskFailure();
}

int __Algo_Main_Base__::letOffWaitingWorkers() {
    int letOff = 0;
    for (int i = 1; i <= m_startedWorkers; ++i) {
        letOff += threadData[i].startFlag.exchange(0) != 0 ? 1 : 0;
    }
    return letOff;
}

// The failure of the lowest thread index wins. All records are cleared, so that an old failure
// does not come up again after the next phase; m_loopFailed is left as it is.
void __Algo_Main_Base__::rethrowTaskFailure() {
    std::exception_ptr first;
    for (KR_PM_ByThreadData& record : threadData) {
        if (record.m_taskFailure && !first) {
            first = record.m_taskFailure;
        }
        record.m_taskFailure = nullptr;
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

void __Algo_Main_Base__::releaseOneWorkerThread(KR_PM_ByThreadData& record) {
    if (record.threadHandle.joinable()) {
        record.threadHandle.join();
    }
    record.threadHandle = std::thread();
}

// TASK_QUIT must have been signalled before, or the wait and the joins would not end.
void __Algo_Main_Base__::ReleaseWorkerThreads() {
    waitForAllWorkerThreadsTaskEnded(TASK_QUIT);
    for (int i = 1; i < threadData.size(); ++i) {
        releaseOneWorkerThread(threadData[i]);
    }
    m_startedWorkers = 0;
}

// Can be called again, or after a launch that started no worker: the count is then zero and
// nothing happens.
void __Algo_Main_Base__::stopWorkerThreads() {
    if (m_startedWorkers == 0) {
        return;
    }
    signalStartTaskToAllWorkerThreads(TASK_QUIT);
    ReleaseWorkerThreads();
}
