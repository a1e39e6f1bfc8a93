/*
 * Creates, parks and deletes the pool's workers and keeps the tally of their modes. Workers report
 * their mode changes back through countModeChange, so the tally holds only while modes are changed
 * through setMode. Index 0 is left out where workers are started, parked or waited for, since it
 * stands for the caller, but deletion and priority changes cover it. A smaller size does not
 * shrink the pool: the surplus only goes to quit mode until deleteAppThreads empties it.
 */
#include "framework/app/KRAppThreadMgr.h"

#include "framework/app/KRAppThreadHandler.h"
#include "framework/core/KRSystemServer.h"

#include <algorithm>

KRAppThreadMgr* KRAppThreadMgr::s_mgr = nullptr;

namespace {

// How long a running worker asked to quit is given to finish before it is
// deleted or terminated.
constexpr unsigned long kQuitWaitMs = 500;

}  // namespace

void KRAppThreadMgr::initSingleton() {
    if (s_mgr == nullptr) {
        s_mgr = new KRAppThreadMgr();
    }
}

void KRAppThreadMgr::releaseSingleton() {
    if (s_mgr == nullptr) {
        return;
    }
    // The destructor repeats this on the emptied pool, where it finds nothing to do.
    s_mgr->deleteAppThreads(false, true);
    delete s_mgr;
    s_mgr = nullptr;
}

KRAppThreadMgr::~KRAppThreadMgr() { deleteAppThreads(false, true); }

void KRAppThreadMgr::countModeChange(int oldMode, int newMode) {
    if (oldMode >= 0 && oldMode < kNumModes) {
        --m_modeCounts[oldMode];
    }
    if (newMode >= 0 && newMode < kNumModes) {
        ++m_modeCounts[newMode];
    }
}

template <typename F>
void KRAppThreadMgr::forEachExtraThread(KRAppThreadHandler* handler, F&& f) {
    for (long long i = 1; i < m_threads.size(); ++i) {
        KRAppThread* thread = m_threads[i];
        if (thread != nullptr && (handler == nullptr || thread->getHandler() == handler)) {
            f(*thread);
        }
    }
}

void KRAppThreadMgr::updateAppThreads(bool startThreads, int n) {
    n = std::max(0, std::min(n, KRSystemServer::idealThreadCount()));
    // With 8 entries and n cut to 4, entries 4 to 7 get quit mode and the size stays 8. A later n
    // of 6 creates nothing; entries 4 and 5 return to waiting only with startThreads and when not
    // running.
    for (long long i = n; i < m_threads.size(); ++i) {
        if (m_threads[i] != nullptr) {
            m_threads[i]->setMode(kModeQuit);
        }
    }
    if (m_threads.size() < n) {
        m_threads.reserve(n);
        for (long long i = m_threads.size(); i < n; ++i) {
            KRAppThread* thread = new KRAppThread(this);
            thread->m_index = static_cast<int>(i);
            m_threads.push_back(thread);
        }
    }
    if (!startThreads || n <= 1) {
        return;
    }
    for (long long i = 1; i < n; ++i) {
        KRAppThread* thread = m_threads[i];
        if (thread != nullptr && !thread->isRunning()) {
            thread->setMode(kModeWaiting);
            thread->start();
        }
    }
}

void KRAppThreadMgr::deleteAppThreads(bool keepRunning, bool terminateUnfinished) {
    for (KRAppThread*& thread : m_threads) {
        if (thread == nullptr) {
            continue;
        }
        if (thread->isRunning() && !thread->isFinished()) {
            if (keepRunning) {
                continue;
            }
            thread->setMode(kModeQuit);
            // Spent per thread, one after the other: four workers that do not finish hold the
            // caller for about 2 seconds.
            thread->wait(kQuitWaitMs);
            if (!thread->isFinished()) {
                if (!terminateUnfinished) {
                    continue;
                }
                thread->terminate();
            }
        }
        // The thread's destructor lowers the count of its last mode, so the manager must still
        // exist here.
        delete thread;
        thread = nullptr;
    }
    m_threads.clear();
}

void KRAppThreadMgr::makeAllExtraThreadWaiting(int waitState, KRAppThreadHandler* handler, bool detach,
                                               bool freeTaskData) {
    forEachExtraThread(handler, [&](KRAppThread& thread) {
        // Lasts only until a running worker's loop next passes through waiting mode, which sets
        // the state to 2.
        thread.setWaitState(waitState);
        thread.setMode(kModeWaiting);
        if (freeTaskData) {
            thread.freeTaskData();
        }
        if (detach && thread.getHandler() != nullptr) {
            thread.detachHandler();
        }
    });
}

void KRAppThreadMgr::waitAllExtraThreadInQuitModeAreFinished(KRAppThreadHandler* handler, unsigned long ms,
                                                             bool terminate) {
    forEachExtraThread(handler, [&](KRAppThread& thread) {
        if (thread.getMode() != kModeQuit) {
            return;
        }
        if (ms != 0) {
            thread.wait(ms);
        }
        if (terminate) {
            thread.terminate();
        }
    });
}

void KRAppThreadMgr::setAppThreadsPriority(int priority, int first, int end) {
    const long long size = m_threads.size();
    // For a pool of 4, first -2 and end 9 become 0 and 4; a negative end other than -1 selects
    // nothing.
    const long long last = (end == -1 || end > size) ? size : end;
    for (long long i = std::max(0, first); i < last; ++i) {
        if (m_threads[i] != nullptr) {
            m_threads[i]->setPriority(priority);
        }
    }
}

KRAppThread* KRAppThreadMgr::getThread(int i) const { return i < 0 || i >= m_threads.size() ? nullptr : m_threads[i]; }

int KRAppThreadMgr::getNumThreadsInMode(int mode) const {
    return mode < 0 || mode >= kNumModes ? 0 : m_modeCounts[mode];
}
