#pragma once

#include "framework/math/KRLinearSolver.h"

#include <SuiteSparse_config.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

// Holds every CHOLMOD allocation made on another thread than the test's
// (a solve's worker) until released: the worker is certainly still at work
// when the caller is asked whether to go on waiting, however fast the
// machine. A test program using it links SuiteSparse's configuration
// library, whose allocation hook it sets.
class WorkerAllocationsHeld {
public:
    WorkerAllocationsHeld() : m_saved(SuiteSparse_config.malloc_func) {
        s_testThread = std::this_thread::get_id();
        s_released = false;
        SuiteSparse_config.malloc_func = &heldMalloc;
    }
    ~WorkerAllocationsHeld() {
        release();
        KRLinearSolver::waitForAbandonedSolves();
        SuiteSparse_config.malloc_func = m_saved;
    }
    WorkerAllocationsHeld(const WorkerAllocationsHeld&) = delete;
    WorkerAllocationsHeld& operator=(const WorkerAllocationsHeld&) = delete;

    void release() {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_released = true;
        s_releasedSignal.notify_all();
    }

private:
    static void* heldMalloc(size_t size) {
        if (std::this_thread::get_id() != s_testThread) {
            std::unique_lock<std::mutex> lock(s_mutex);
            s_releasedSignal.wait(lock, [] { return s_released; });
        }
        return std::malloc(size);
    }

    static inline std::mutex s_mutex;
    static inline std::condition_variable s_releasedSignal;
    static inline bool s_released = false;
    static inline std::thread::id s_testThread;
    void* (*m_saved)(size_t);
};
