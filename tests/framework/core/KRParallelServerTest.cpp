/*
 * Checks the team loop forEach: every item runs once, worker numbers stay below the requested
 * thread count, and a thrown failure reaches the caller. Other calls decide how large a team may
 * be from the bound, the machine and the amount of work, and OwnThreadOnly cuts it to one for the
 * current thread. Loop bodies that may run side by side count in atomics, which are checked after
 * forEach has returned. The bound outlives a test, so the fixture saves and restores it.
 */
#include "framework/core/KRParallelServer.h"
#include "framework/core/KRSystemServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The bound for one test, put back afterwards.
class KRParallelServerTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = KRParallelServer::getMaxThreadCount(); }
    void TearDown() override { KRParallelServer::setMaxThreadCount(m_saved); }

private:
    int m_saved = 0;
};

}  // namespace

TEST_F(KRParallelServerTest, EveryItemRunsOnceOnAWorkerOfTheTeam) {
    for (const int threads : {1, 2, 5}) {
        // One counter per item: a skipped item leaves 0 and a repeated one gives 2, which a single
        // total could hide.
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<int> badWorker{0};
        KRParallelServer::forEach(1000, threads, [&](long long item, int worker) {
            runs[static_cast<size_t>(item)].fetch_add(1);
            // Worker numbers run from 0 to threads - 1, so a body can use them to index per-thread
            // data.
            if (worker < 0 || worker >= threads) {
                badWorker.fetch_add(1);
            }
        });
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(1, count.load()) << threads << " threads";
        }
        EXPECT_EQ(0, badWorker.load());
    }
    int calls = 0;
    KRParallelServer::forEach(0, 4, [&](long long, int) { ++calls; });
    EXPECT_EQ(0, calls) << "nothing to do";
}

TEST_F(KRParallelServerTest, LoopsOfAnySizeNestedOrSideBySideRunEveryItemOnce) {
    struct Case {
        long long count;
        int threads;
    };
    // {1, 8} and {3, 8} ask for more threads than there are items, {8, 8} for just as many, and
    // 5000 items do not divide evenly by 3.
    const Case cases[] = {{1, 1}, {1, 8}, {3, 8}, {8, 8}, {5000, 3}, {5000, 8}};
    // Many loops in a row: a team kept from one loop to the next must start
    // every loop afresh.
    for (int round = 0; round < 20; ++round) {
        for (const Case& c : cases) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
            std::atomic<int> badWorker{0};
            KRParallelServer::forEach(c.count, c.threads, [&](long long item, int worker) {
                runs[static_cast<size_t>(item)].fetch_add(1);
                if (worker < 0 || worker >= c.threads) {
                    badWorker.fetch_add(1);
                }
            });
            for (const std::atomic<int>& count : runs) {
                ASSERT_EQ(1, count.load()) << c.count << " items on " << c.threads << " threads";
            }
            EXPECT_EQ(0, badWorker.load()) << c.count << " items on " << c.threads << " threads";
        }
    }
    // The 40 inner loops share one array of 50 slots each: outer 2, item 7 is slot 2 * 50 + 7 =
    // 107, so no two calls should meet in a slot.
    std::vector<std::atomic<int>> inner(40 * 50);
    KRParallelServer::forEach(40, 4, [&](long long outer, int) {
        KRParallelServer::forEach(
            50, 3, [&](long long item, int) { inner[static_cast<size_t>(outer * 50 + item)].fetch_add(1); });
    });
    for (const std::atomic<int>& count : inner) {
        EXPECT_EQ(1, count.load()) << "a loop inside a loop's body";
    }
    // Two host threads run three loops of 1000 items each: host 1, loop 2, item 5 is slot 3000 +
    // 2000 + 5 = 5005.
    std::vector<std::atomic<int>> sides(2 * 3000);
    std::vector<std::thread> hosts;
    for (int host = 0; host < 2; ++host) {
        hosts.emplace_back([&sides, host] {
            for (int loop = 0; loop < 3; ++loop) {
                KRParallelServer::forEach(1000, 4, [&](long long item, int) {
                    sides[static_cast<size_t>(host * 3000 + loop * 1000 + item)].fetch_add(1);
                });
            }
        });
    }
    for (std::thread& host : hosts) {
        host.join();
    }
    for (const std::atomic<int>& count : sides) {
        EXPECT_EQ(1, count.load()) << "loops of two threads at once";
    }
}

TEST_F(KRParallelServerTest, TheFirstFailureIsRethrownOnceTheTeamHasStopped) {
    for (const int threads : {1, 4}) {
        std::atomic<int> running{0};
        std::atomic<int> done{0};
        EXPECT_THROW(KRParallelServer::forEach(10000, threads,
                                               [&](long long item, int) {
                                                   running.fetch_add(1);
                                                   const bool fails = item == 10;
                                                   // Taken back before the throw, so a count left above
                                                   // 0 can only mean a body still running after forEach
                                                   // has ended.
                                                   running.fetch_sub(1);
                                                   if (fails) {
                                                       throw std::runtime_error("item 10");
                                                   }
                                                   done.fetch_add(1);
                                               }),
                     std::runtime_error)
            << threads << " threads";
        EXPECT_EQ(0, running.load()) << "no call still runs";
        // One thread goes in order, so items 0 to 9 finish before item 10 throws. With four
        // threads the number done depends on timing and is not checked.
        if (threads == 1) {
            EXPECT_EQ(10, done.load()) << "the items after the failure are skipped";
        }
        std::atomic<int> after{0};
        KRParallelServer::forEach(100, threads, [&](long long, int) { after.fetch_add(1); });
        EXPECT_EQ(100, after.load()) << "a loop after a failed one";
    }
}

TEST_F(KRParallelServerTest, TheTeamFollowsTheBoundTheMachineAndTheWork) {
    const int machine = KRSystemServer::idealThreadCount();
    // 0 means no bound, so the machine alone decides; a negative bound reads back as 0.
    KRParallelServer::setMaxThreadCount(0);
    EXPECT_EQ(machine, KRParallelServer::availableThreadCount());
    KRParallelServer::setMaxThreadCount(-3);
    EXPECT_EQ(0, KRParallelServer::getMaxThreadCount()) << "no bound";
    KRParallelServer::setMaxThreadCount(2);
    EXPECT_EQ(std::min(machine, 2), KRParallelServer::availableThreadCount());
    // The second argument is the work that makes one thread worthwhile: 999 falls short of a
    // single share of 1000, while 1000000 holds 1000 shares and is cut down by the bound.
    EXPECT_EQ(1, KRParallelServer::threadCountFor(999, 1000)) << "less than one thread's worth";
    EXPECT_EQ(std::min(machine, 2), KRParallelServer::threadCountFor(1000000, 1000));
    KRParallelServer::setMaxThreadCount(machine + 5);
    EXPECT_EQ(machine, KRParallelServer::availableThreadCount()) << "never beyond the machine";
}

// A thread that must keep to itself runs its loops alone, nested guards
// included, while another thread's loops still get the team.
TEST_F(KRParallelServerTest, AThreadKeptToItselfRunsItsLoopsAlone) {
    KRParallelServer::setMaxThreadCount(0);
    const int machine = KRSystemServer::idealThreadCount();
    std::atomic<int> otherWorkers{0};
    std::atomic<int> otherAvailable{0};
    {
        // Works for the calling thread only, from here to the end of the scope; the end of the
        // nested guard must not lift this one.
        const KRParallelServer::OwnThreadOnly alone;
        EXPECT_EQ(1, KRParallelServer::availableThreadCount());
        EXPECT_EQ(1, KRParallelServer::threadCountFor(1000000, 1));
        {
            const KRParallelServer::OwnThreadOnly nested;
            EXPECT_EQ(1, KRParallelServer::availableThreadCount());
        }
        std::atomic<int> badWorker{0};
        std::atomic<int> items{0};
        const std::thread::id self = std::this_thread::get_id();
        KRParallelServer::forEach(200, 4, [&](long long, int worker) {
            badWorker += worker != 0 || std::this_thread::get_id() != self ? 1 : 0;
            ++items;
        });
        EXPECT_EQ(0, badWorker.load());
        EXPECT_EQ(200, items.load());
        std::thread other([&] {
            otherAvailable = KRParallelServer::availableThreadCount();
            // Each worker sets its own bit. Only worker 0's bit is checked later, as a second
            // worker may find no item left.
            KRParallelServer::forEach(2000, 2, [&](long long, int worker) { otherWorkers.fetch_or(1 << worker); });
        });
        other.join();
    }
    EXPECT_EQ(machine, otherAvailable.load());
    EXPECT_NE(0, otherWorkers.load() & 1);
    EXPECT_EQ(machine, KRParallelServer::availableThreadCount()) << "the guard's end puts the team back";

    // Kept to itself while a flag says so: the team comes back when it
    // drops, unless an outer guard keeps the thread for good.
    std::atomic<bool> crowded{true};
    {
        // The guard follows later changes of the flag instead of reading it once, so the flag has
        // to outlive the guard.
        const KRParallelServer::OwnThreadOnly whileCrowded(crowded);
        EXPECT_EQ(1, KRParallelServer::availableThreadCount());
        crowded = false;
        EXPECT_EQ(machine, KRParallelServer::availableThreadCount());
        crowded = true;
        // This unconditional guard holds until the end of the scope, so dropping the flag no
        // longer brings the team back.
        const KRParallelServer::OwnThreadOnly alone;
        const KRParallelServer::OwnThreadOnly nested(crowded);
        crowded = false;
        EXPECT_EQ(1, KRParallelServer::availableThreadCount());
    }
    EXPECT_EQ(machine, KRParallelServer::availableThreadCount());
}
