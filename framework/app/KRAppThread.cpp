/*
 * Runs the worker side of the pool: a loop that obeys the worker's mode, and the changes of mode
 * and handler that steer it. Both changes go through atomic exchanges, and the value an exchange
 * returns tells which count to lower, so the manager's mode counts and the handlers' attached
 * counts follow the values really replaced.
 */
#include "framework/app/KRAppThread.h"

#include "framework/app/KRAppThreadHandler.h"
#include "framework/app/KRAppThreadMgr.h"

#include <cstdlib>

KRAppThread::KRAppThread(KRAppThreadMgr* mgr) : m_mgr(mgr) {
    if (m_mgr != nullptr) {
        m_mgr->countModeChange(-1, kModeWaiting);
    }
    m_mutexReady = pthread_mutex_init(&m_mutex, nullptr) == 0;
}

KRAppThread::~KRAppThread() {
    if (m_mgr != nullptr) {
        m_mgr->countModeChange(m_mode.load(), -1);
    }
    if (m_mutexReady) {
        pthread_mutex_destroy(&m_mutex);
    }
}

bool KRAppThread::setMode(int mode) {
    if (mode < 0 || mode >= kNumModes) {
        return false;
    }
    const int previous = m_mode.exchange(mode);
    if (m_mgr != nullptr) {
        m_mgr->countModeChange(previous, mode);
    }
    return true;
}

void KRAppThread::attachHandler(KRAppThreadHandler* handler) {
    KRAppThreadHandler* previous = m_handler.exchange(handler);
    if (previous != nullptr) {
        --previous->m_numAttachedThreads;
    }
    if (handler != nullptr) {
        ++handler->m_numAttachedThreads;
    }
}

// The pointer is cleared as it is taken, so a second call frees null, which does nothing.
void KRAppThread::freeTaskData() { std::free(m_taskData.exchange(nullptr)); }

void KRAppThread::run() {
    for (;;) {
        // Read once per pass, so a quit request takes effect only after the current doTask
        // returns.
        const int mode = m_mode.load();
        if (mode == kModeQuit) {
            return;
        }
        if (mode == kModeWaiting) {
            m_waitState.store(kWaitStateIdle);
            yieldCurrentThread();
            continue;
        }
        if (KRAppThreadHandler* handler = m_handler.load()) {
            handler->doTask(this);
        }
    }
}
