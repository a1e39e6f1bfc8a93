/*
 * Checks the thread manager's pool: its size, the count of threads in each mode, handlers, task
 * data, priorities, the worker loop and the singleton. Modes are set by hand and the loop is
 * called directly on the test's own thread, so the results do not depend on scheduling. Most tests
 * work on the fixture's own manager, while the process-wide one is set aside for the length of a
 * test. Tests that need several threads skip themselves on smaller machines, because the pool is
 * limited to the hardware count.
 */
#include "framework/app/KRAppThreadMgr.h"

#include "framework/app/KRAppThreadHandler.h"
#include "framework/core/KRSystemServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Types = KRAppThreadTypes;

// Counts its calls and sends its thread to quit mode after `callsBeforeQuit`.
class CountingHandler : public KRAppThreadHandler {
public:
    explicit CountingHandler(int callsBeforeQuit = 1) : m_callsBeforeQuit(callsBeforeQuit) {}

    void doTask(KRAppThread* thread) override {
        ++calls;
        // The switch to quit mode is what lets the worker loop return. With a limit of 3, the
        // third call makes it.
        if (calls >= m_callsBeforeQuit) {
            thread->setMode(Types::kModeQuit);
        }
    }

    int calls = 0;

private:
    int m_callsBeforeQuit;
};

// Filled by position: {1, hardware - 1, 0} means one waiting, the rest in quit mode, none in run
// mode.
struct ModeCounts {
    int waiting, quit, run;
};

void expectCounts(const KRAppThreadMgr& mgr, ModeCounts expected) {
    EXPECT_EQ(mgr.getNumThreadsInMode(Types::kModeWaiting), expected.waiting);
    EXPECT_EQ(mgr.getNumThreadsInMode(Types::kModeQuit), expected.quit);
    EXPECT_EQ(mgr.getNumThreadsInMode(Types::kModeRun), expected.run);
}

class KRAppThreadMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        hardware = KRSystemServer::idealThreadCount();
        // The singleton is put aside so that each test starts without one.
        savedSingleton = KRAppThreadMgr::s_mgr;
        KRAppThreadMgr::s_mgr = nullptr;
    }
    void TearDown() override {
        // Whatever singleton the test made is released before the saved pointer goes back; the
        // other way round it would be lost and the saved one released.
        KRAppThreadMgr::releaseSingleton();
        KRAppThreadMgr::s_mgr = savedSingleton;
    }

    // A pool of n threads (n at most the hardware count), all waiting.
    void makePool(int n) {
        mgr.updateAppThreads(true, n);
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_EQ(mgr.getNumThreads(), n);
    }

    int hardware = 1;
    KRAppThreadMgr* savedSingleton = nullptr;
    KRAppThreadMgr mgr;
};

}  // namespace

TEST_F(KRAppThreadMgrTest, PoolIsCutToTheHardwareAndResizedThroughModes) {
    if (hardware < 2) {
        GTEST_SKIP() << "needs at least two hardware threads";
    }
    // Two more than the machine offers are asked for, and the pool stops at the hardware count.
    mgr.updateAppThreads(true, hardware + 2);
    ASSERT_EQ(mgr.getNumThreads(), hardware);
    for (int i = 0; i < hardware; ++i) {
        EXPECT_EQ(mgr.getThread(i)->getIndex(), i);
        EXPECT_EQ(mgr.getThread(i)->getManager(), &mgr);
        EXPECT_FALSE(mgr.getThread(i)->isRunning());
        EXPECT_TRUE(mgr.getThread(i)->isMutexReady());
    }
    expectCounts(mgr, {hardware, 0, 0});

    // Fewer threads: the extra ones quit and stay in the pool.
    mgr.updateAppThreads(false, 1);
    EXPECT_EQ(mgr.getNumThreads(), hardware);
    EXPECT_EQ(mgr.getThread(0)->getMode(), Types::kModeWaiting);
    EXPECT_EQ(mgr.getThread(1)->getMode(), Types::kModeQuit);
    // On a machine with 4 hardware threads this is {1, 3, 0}: the pool still holds 4.
    expectCounts(mgr, {1, hardware - 1, 0});

    // Asking for them again with start brings them back to waiting.
    mgr.updateAppThreads(true, hardware);
    expectCounts(mgr, {hardware, 0, 0});

    // A negative number counts as zero: the whole pool goes to quit mode, yet no thread leaves it
    // until deleteAppThreads.
    mgr.updateAppThreads(false, -4);
    EXPECT_EQ(mgr.getNumThreads(), hardware);
    expectCounts(mgr, {0, hardware, 0});

    mgr.deleteAppThreads(false, true);
    EXPECT_EQ(mgr.getNumThreads(), 0);
    expectCounts(mgr, {0, 0, 0});
    EXPECT_EQ(mgr.getThread(0), nullptr);
}

TEST_F(KRAppThreadMgrTest, EveryModeChangeIsCounted) {
    if (hardware < 2) {
        GTEST_SKIP() << "needs at least two hardware threads";
    }
    makePool(2);
    KRAppThread& worker = *mgr.getThread(1);
    EXPECT_TRUE(worker.setMode(Types::kModeRun));
    expectCounts(mgr, {1, 0, 1});
    // Setting the mode a thread already has succeeds but must not count it twice.
    EXPECT_TRUE(worker.setMode(Types::kModeRun));
    expectCounts(mgr, {1, 0, 1});
    // Values outside the three modes are refused, leaving both the thread's mode and the counts
    // alone.
    for (int invalid : {-1, 3, 42}) {
        EXPECT_FALSE(worker.setMode(invalid));
        EXPECT_EQ(worker.getMode(), Types::kModeRun);
    }
    expectCounts(mgr, {1, 0, 1});
    EXPECT_EQ(mgr.getNumThreadsInMode(3), 0);

    // A thread of its own is counted from construction to destruction.
    {
        // Naming the manager is enough to be counted: waiting goes from 1 to 2. The thread is not
        // in the pool, though, and its index stays -1.
        KRAppThread extra(&mgr);
        EXPECT_EQ(extra.getIndex(), -1);
        expectCounts(mgr, {2, 0, 1});
        extra.setMode(Types::kModeQuit);
        expectCounts(mgr, {1, 1, 1});
    }
    expectCounts(mgr, {1, 0, 1});
}

// Attaching to a second handler detaches from the first, so the thread is never counted by both.
// The handlers are declared before the thread and so outlive it.
TEST_F(KRAppThreadMgrTest, HandlersCountTheThreadsAttachedToThem) {
    CountingHandler first, second;
    KRAppThread thread(nullptr);
    thread.attachHandler(&first);
    EXPECT_EQ(first.getNumAttachedThreads(), 1);
    thread.attachHandler(&second);
    EXPECT_EQ(first.getNumAttachedThreads(), 0);
    EXPECT_EQ(second.getNumAttachedThreads(), 1);
    thread.detachHandler();
    EXPECT_EQ(second.getNumAttachedThreads(), 0);
    EXPECT_EQ(thread.getHandler(), nullptr);
}

TEST_F(KRAppThreadMgrTest, MakingExtraThreadsWaitLeavesThreadZeroAlone) {
    if (hardware < 3) {
        GTEST_SKIP() << "needs at least three hardware threads";
    }
    makePool(3);
    CountingHandler mine, other;
    for (int i = 0; i < 3; ++i) {
        KRAppThread& thread = *mgr.getThread(i);
        thread.attachHandler(i == 2 ? &other : &mine);
        thread.setMode(Types::kModeRun);
        thread.setWaitState(7);
        // A separate block for each thread, so that the checks can tell whose data was freed and
        // whose was kept.
        thread.setTaskData(std::malloc(16));
    }

    // Only thread 1 is attached to `mine` beyond thread 0.
    mgr.makeAllExtraThreadWaiting(5, &mine, true, true);
    const KRAppThread& zero = *mgr.getThread(0);
    const KRAppThread& one = *mgr.getThread(1);
    const KRAppThread& two = *mgr.getThread(2);
    EXPECT_EQ(zero.getMode(), Types::kModeRun);
    EXPECT_EQ(zero.getHandler(), &mine);
    EXPECT_NE(zero.getTaskData(), nullptr);
    EXPECT_EQ(one.getMode(), Types::kModeWaiting);
    EXPECT_EQ(one.getWaitState(), 5);
    EXPECT_EQ(one.getHandler(), nullptr);
    EXPECT_EQ(one.getTaskData(), nullptr);
    EXPECT_EQ(two.getMode(), Types::kModeRun);
    EXPECT_EQ(two.getWaitState(), 7);
    // Threads 0 and 1 were attached to it; thread 1 has been detached, and thread 0 remains
    // because it is not an extra thread.
    EXPECT_EQ(mine.getNumAttachedThreads(), 1);
    expectCounts(mgr, {1, 0, 2});

    // No handler: every extra thread, keeping handlers and data when not asked.
    mgr.makeAllExtraThreadWaiting(1, nullptr, false, false);
    EXPECT_EQ(two.getMode(), Types::kModeWaiting);
    EXPECT_EQ(two.getHandler(), &other);
    EXPECT_NE(two.getTaskData(), nullptr);
    expectCounts(mgr, {2, 0, 1});
    // Thread 2 is already waiting and is still detached and its data freed: the call does not pass
    // over threads for being in that mode.
    mgr.makeAllExtraThreadWaiting(1, nullptr, true, true);
    EXPECT_EQ(other.getNumAttachedThreads(), 0);
    EXPECT_EQ(two.getTaskData(), nullptr);

    // The calls above leave thread 0 out, so the test cleans up after it. The pool belongs to the
    // fixture and outlives the local handlers, which must not stay attached.
    mgr.getThread(0)->freeTaskData();
    mgr.getThread(0)->detachHandler();
}

TEST_F(KRAppThreadMgrTest, ASingleThreadPoolHasNoExtraThreads) {
    makePool(1);
    CountingHandler handler;
    KRAppThread& zero = *mgr.getThread(0);
    zero.attachHandler(&handler);
    // Quit mode would make thread 0 a candidate for the wait below if it were taken for an extra
    // thread.
    zero.setMode(Types::kModeQuit);

    mgr.makeAllExtraThreadWaiting(0, nullptr, true, true);
    mgr.waitAllExtraThreadInQuitModeAreFinished(nullptr, 100, true);
    EXPECT_EQ(zero.getMode(), Types::kModeQuit);
    EXPECT_EQ(zero.getHandler(), &handler);
    EXPECT_EQ(zero.getWaitState(), Types::kWaitStateIdle);
    zero.detachHandler();
}

TEST_F(KRAppThreadMgrTest, PriorityRangesAreCutToThePool) {
    makePool(1);
    // The pairs cover an end of -1, bounds beyond both sides of a pool of one, a start behind its
    // end, and an end below -1.
    const struct {
        int first, end;
    } ranges[] = {{0, -1}, {-3, 100}, {5, 2}, {0, -7}};
    for (const auto& r : ranges) {
        mgr.setAppThreadsPriority(5, r.first, r.end);
    }
    EXPECT_EQ(mgr.getThread(0)->getPriority(), 0);
}

TEST_F(KRAppThreadMgrTest, WorkerLoopRunsTheTaskUntilQuitMode) {
    KRAppThread thread(&mgr);
    // With quit mode set beforehand and no handler attached, the loop has to return at once.
    thread.setMode(Types::kModeQuit);
    thread.run();

    CountingHandler handler(3);
    thread.attachHandler(&handler);
    thread.setMode(Types::kModeRun);
    thread.run();
    EXPECT_EQ(handler.calls, 3);
    EXPECT_EQ(thread.getMode(), Types::kModeQuit);
    // The handler is declared after the thread and so is destroyed first; it must be detached
    // before that.
    thread.detachHandler();
}

TEST_F(KRAppThreadMgrTest, SingletonIsCreatedOnceAndReleasedWithItsThreads) {
    // SetUp has left no singleton, so this also shows that releasing nothing is allowed.
    KRAppThreadMgr::releaseSingleton();
    EXPECT_EQ(KRAppThreadMgr::s_mgr, nullptr);

    KRAppThreadMgr::initSingleton();
    KRAppThreadMgr* first = KRAppThreadMgr::s_mgr;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getNumThreads(), 0);
    KRAppThreadMgr::initSingleton();
    EXPECT_EQ(KRAppThreadMgr::s_mgr, first);

    // Gives the singleton threads of its own, so the release has more than an empty manager to
    // take down.
    first->updateAppThreads(true, 2);
    KRAppThreadMgr::releaseSingleton();
    EXPECT_EQ(KRAppThreadMgr::s_mgr, nullptr);
}
