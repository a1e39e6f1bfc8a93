/*
 * Checks that a critical section becomes usable through init() or a true constructor argument,
 * that a repeated init() still returns true, and that a scoped lock lets one thread through at a
 * time.
 */
#include "framework/core/KRCriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(KRCriticalSectionTest, IsUsableOnlyOnceInitialisedAndNeverInitialisedTwice) {
    KRCriticalSection later;
    EXPECT_FALSE(later.isInitialized());
    // Locking a section that is not initialised does nothing, so it cannot
    // deadlock.
    later.lock();
    later.lock();
    later.unlock();

    EXPECT_TRUE(later.init());
    EXPECT_TRUE(later.init());
    EXPECT_TRUE(later.isInitialized());

    KRCriticalSection atOnce(true);
    EXPECT_TRUE(atOnce.isInitialized());
}

TEST(KRCriticalSectionTest, LockSerialisesThreads) {
    KRCriticalSection section(true);
    long long counter = 0;
    const int perThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                // The lock lasts for one pass of the loop. Without it, concurrent increments could
                // be lost and the total fall short of 80000.
                KRCriticalSectionLock lock(section);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 4LL * perThread);
}

}  // namespace
