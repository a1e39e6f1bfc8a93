/*
 * Checks a thread team that runs one function on the calling thread and on threads started when a
 * loop first needs them. Work is shared out through an atomic counter, so item counts come out
 * right whichever workers take part. The function captures locals by reference, which works
 * because tryRun returns only after the calls that started have ended. Where the number of calls
 * depends on scheduling, only a lower bound is checked.
 */
#include "framework/core/KRThreadTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A loop's items taken from a shared counter, as the team's callers do.
void countItems(KRThreadTeam& team, int threads, int items, std::vector<std::atomic<int>>& runs,
                std::atomic<int>& badWorker) {
    // Each fetch_add hands out a different index, so an item runs once however many workers join.
    // A worker that draws an index of items or more stops.
    std::atomic<int> next{0};
    const bool ran = team.tryRun(threads, [&](int worker) {
        // Worker numbers lie in 0 to threads - 1. Bad ones are only counted here and checked by
        // the caller after the loop.
        if (worker < 0 || worker >= threads) {
            badWorker.fetch_add(1);
        }
        for (int item = next.fetch_add(1); item < items; item = next.fetch_add(1)) {
            runs[static_cast<size_t>(item)].fetch_add(1);
        }
    });
    EXPECT_TRUE(ran);
}

// A one-way signal whose wait gives up after a while, so a fault shows as a
// failed check instead of a hung test.
class Signal {
public:
    // The flag changes under the lock, so a waiter between its test and its sleep cannot miss the
    // notification. It is never lowered again.
    void raise() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers a raise that came before the wait as well as spurious wake-ups. The
        // result is false if the time runs out.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

}  // namespace

TEST(KRThreadTeamTest, LoopsReuseTheThreadsStartedForTheFirst) {
    KRThreadTeam team(4);
    EXPECT_EQ(0, team.startedThreadCount()) << "nothing started before a loop needs it";
    std::atomic<int> badWorker{0};
    for (int loop = 0; loop < 50; ++loop) {
        std::vector<std::atomic<int>> runs(300);
        countItems(team, 4, 300, runs, badWorker);
        for (const std::atomic<int>& count : runs) {
            ASSERT_EQ(1, count.load()) << "loop " << loop;
        }
        // The calling thread is one of the four, so three are started, and the count stays at
        // three through the later loops.
        EXPECT_EQ(3, team.startedThreadCount()) << "loop " << loop;
    }
    EXPECT_EQ(0, badWorker.load());
}

TEST(KRThreadTeamTest, ALoopHasAtMostTheThreadsItAsksAndTheTeamHas) {
    struct Case {
        int maxThreads;
        int threads;
        int started;
    };
    // The number started is the smaller of asked and allowed, less one for the caller, and not
    // below zero: 4 allowed and 9 asked gives 3. With 0 allowed the caller still runs all 100
    // items.
    for (const Case& c : {Case{4, 1, 0}, Case{4, 2, 1}, Case{4, 9, 3}, Case{1, 3, 0}, Case{0, 3, 0}}) {
        KRThreadTeam team(c.maxThreads);
        std::vector<std::atomic<int>> runs(100);
        std::atomic<int> badWorker{0};
        countItems(team, c.threads, 100, runs, badWorker);
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(1, count.load()) << c.maxThreads << " at most, " << c.threads << " asked";
        }
        EXPECT_EQ(0, badWorker.load()) << c.maxThreads << " at most, " << c.threads << " asked";
        EXPECT_EQ(c.started, team.startedThreadCount()) << c.maxThreads << " at most, " << c.threads << " asked";
    }
}

TEST(KRThreadTeamTest, ALoopAskedForDuringAnotherIsRefused) {
    KRThreadTeam team(3);
    std::atomic<int> refused{0};
    std::atomic<int> calls{0};
    EXPECT_TRUE(team.tryRun(3, [&](int) {
        // The inner call has to return false at once; waiting for the team here would deadlock,
        // since the outer loop cannot end before this call does.
        if (!team.tryRun(3, [&](int) { calls.fetch_add(1); })) {
            refused.fetch_add(1);
        }
    }));
    EXPECT_EQ(0, calls.load()) << "a refused loop calls nothing";
    EXPECT_GE(refused.load(), 1) << "the calling thread's call at least";
    std::atomic<int> after{0};
    EXPECT_TRUE(team.tryRun(3, [&](int) { after.fetch_add(1); })) << "the team is free again";
    EXPECT_GE(after.load(), 1);
}

TEST(KRThreadTeamTest, TheLoopWaitsForEveryCallThatStarted) {
    KRThreadTeam team(2);
    // The two signals force the order: the worker starts, the caller's call ends, then the
    // worker's call ends.
    Signal workerStarted;
    Signal callerDone;
    std::atomic<bool> workerFinished{false};
    std::atomic<bool> waited{true};
    EXPECT_TRUE(team.tryRun(2, [&](int worker) {
        if (worker == 0) {
            // The caller's call ends first, while the worker's still runs.
            waited.store(workerStarted.wait());
            callerDone.raise();
            return;
        }
        workerStarted.raise();
        // callerDone.wait() stands first so that it runs in either case. The caller stored its
        // result before raising, so an earlier false is kept.
        waited.store(callerDone.wait() && waited.load());
        workerFinished.store(true);
    }));
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(workerFinished.load()) << "returned before the worker's call did";
}

TEST(KRThreadTeamTest, ATeamIsDestroyedIdleWhateverItRan) {
    for (const int loops : {0, 1, 5}) {
        std::atomic<int> calls{0};
        {
            // The inner block destroys the team before the count is read; with 0 loops it goes
            // without having started a thread.
            KRThreadTeam team(4);
            for (int loop = 0; loop < loops; ++loop) {
                EXPECT_TRUE(team.tryRun(4, [&](int) { calls.fetch_add(1); }));
            }
        }
        EXPECT_GE(calls.load(), loops) << loops << " loops: the calling thread's calls at least";
    }
}
