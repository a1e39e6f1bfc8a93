/*
 * Tests the plug-in manager: its singleton, its list of folders and the sending of messages to the
 * listed plug-ins. Small plug-ins log what reaches them in a vector shared by the test, so one
 * comparison checks both the receivers and their order. Most tests use a manager of their own on
 * the stack; the fixture releases the singleton after each one.
 */
#include "framework/app/KRPlugInMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the messages it receives, in a log shared by all plug-ins of a test.
class RecordingPlugIn : public KRPlugIn {
public:
    RecordingPlugIn(int id, std::vector<std::pair<int, KRPlugInMessageType>>* log) : m_id(id), m_log(log) {}
    void onPlugInMessage(KRPlugInMessageType message) override { m_log->emplace_back(m_id, message); }

private:
    int m_id;
    // Belongs to the test; sharing one log is what makes the order between plug-ins visible.
    std::vector<std::pair<int, KRPlugInMessageType>>* m_log;
};

// Adds a further plug-in to the manager at its first message.
class SpawningPlugIn : public KRPlugIn {
public:
    SpawningPlugIn(KRPlugInMgr* mgr, KRPlugIn* spawned) : m_mgr(mgr), m_spawned(spawned) {}
    void onPlugInMessage(KRPlugInMessageType) override {
        // Cleared after the first message, so later messages add nothing more.
        if (m_spawned != nullptr) {
            m_mgr->addPlugIn(m_spawned);
            m_spawned = nullptr;
        }
    }

private:
    KRPlugInMgr* m_mgr;
    KRPlugIn* m_spawned;
};

// Leaves no singleton behind.
class KRPlugInMgrTest : public ::testing::Test {
protected:
    // The singleton is static and would outlive a test that stops at a failed assertion, which
    // would break the next test's check for null.
    void TearDown() override { KRPlugInMgr::releasePlugInMgr(); }
};

// Two different values are enough, as the manager only passes a message on.
constexpr KRPlugInMessageType kStepA = 0x42537461u;
constexpr KRPlugInMessageType kStepB = 0x52506C67u;

}  // namespace

TEST_F(KRPlugInMgrTest, SingletonIsCreatedAndReleasedOnceEach) {
    ASSERT_EQ(KRPlugInMgr::getMgr(), nullptr);
    // The second round shows that a manager can be created again after a release. Releasing
    // without a manager, before and after, must do nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        KRPlugInMgr::releasePlugInMgr();
        EXPECT_EQ(KRPlugInMgr::getMgr(), nullptr);
        KRPlugInMgr::initPlugInMgr();
        KRPlugInMgr* first = KRPlugInMgr::getMgr();
        ASSERT_NE(first, nullptr);
        // Marks this manager: after the second init the folder is still there, so that call
        // neither replaced nor reset it.
        first->addPlugInsFolder(KRStringW(L"/opt/plugins"));
        KRPlugInMgr::initPlugInMgr();
        EXPECT_EQ(KRPlugInMgr::getMgr(), first);
        EXPECT_EQ(first->getPlugInsFolders().size(), 1);
        KRPlugInMgr::releasePlugInMgr();
        EXPECT_EQ(KRPlugInMgr::getMgr(), nullptr);
        KRPlugInMgr::releasePlugInMgr();
        EXPECT_EQ(KRPlugInMgr::getMgr(), nullptr);
    }
}

TEST_F(KRPlugInMgrTest, FoldersAreListedInOrderWithDuplicates) {
    KRPlugInMgr mgr;
    EXPECT_TRUE(mgr.getPlugInsFolders().empty());
    mgr.addPlugInsFolder(KRStringW(L"/a"));
    mgr.addPlugInsFolder(KRStringW(L"/b"));
    mgr.addPlugInsFolder(KRStringW(L"/a"));
    const KRArray<KRStringW> expected = {KRStringW(L"/a"), KRStringW(L"/b"), KRStringW(L"/a")};
    EXPECT_TRUE(mgr.getPlugInsFolders() == expected);
}

TEST_F(KRPlugInMgrTest, MessagesReachEveryPlugInInListOrder) {
    std::vector<std::pair<int, KRPlugInMessageType>> log;
    RecordingPlugIn first(1, &log);
    RecordingPlugIn second(2, &log);
    KRPlugInMgr mgr;
    mgr.sendPlugInsMessage(kStepA);
    EXPECT_TRUE(log.empty());

    // Added before `first`, so the expected order 2, 1 can only come from the list and not from
    // the ids. The null in between is dropped.
    mgr.addPlugIn(&second);
    mgr.addPlugIn(nullptr);
    mgr.addPlugIn(&first);
    mgr.sendPlugInsMessage(kStepA);
    // The second message starts after the first has reached everyone, so the log is grouped by
    // message.
    mgr.sendPlugInsMessage(kStepB);
    const std::vector<std::pair<int, KRPlugInMessageType>> expected = {
        {2, kStepA}, {1, kStepA}, {2, kStepB}, {1, kStepB}};
    EXPECT_EQ(log, expected);
}

// Loading does nothing, and a plug-in added during a send gets the message
// too, even when the list's storage moves.
TEST_F(KRPlugInMgrTest, LoadingAddsNothingAndLatePlugInsAreReached) {
    std::vector<std::pair<int, KRPlugInMessageType>> log;
    RecordingPlugIn late(9, &log);
    KRPlugInMgr mgr;
    SpawningPlugIn spawner(&mgr, &late);
    mgr.addPlugInsFolder(KRStringW(L"/plugins"));
    mgr.loadAllPlugIns();
    mgr.loadAllPlugIns(KRStringW(L"/plugins"));
    // The three loading calls leave the list of plug-ins empty, even with a folder registered.
    mgr.loadPlugIn(KRStringW(L"/plugins/one.so"), true);
    EXPECT_TRUE(mgr.getPlugIns().empty());

    mgr.addPlugIn(&spawner);
    mgr.sendPlugInsMessage(kStepB);
    ASSERT_EQ(mgr.getPlugIns().size(), 2);
    // The late plug-in was added while this very message was being sent, and it got it once. The
    // spawner does not log.
    EXPECT_EQ(log, (std::vector<std::pair<int, KRPlugInMessageType>>{{9, kStepB}}));

    // Both entries stay listed after the call. They are stack objects of this test.
    mgr.deleteAllPlugIns();
    EXPECT_EQ(mgr.getPlugIns().size(), 2);
}
