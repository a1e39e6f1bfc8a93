/*
 * Covers the life of the parameter manager singleton and the use of its main pool by listeners
 * that name no pool. The fixture sets the global pointer to null, lets each test create its own
 * manager, and puts the saved one back at the end. An event log attached to a parameter in the
 * main pool shows what release and value changes report.
 */
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamValueChangedEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts without a manager; whatever manager existed before is put
// back afterwards.
class KRParamMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = KRParamMgr::s_mgr;
        KRParamMgr::s_mgr = nullptr;
    }
    void TearDown() override {
        // Must come before the pointer is restored, or the saved manager would be released and the
        // test's own one lost.
        KRParamMgr::releaseSingleton();
        KRParamMgr::s_mgr = m_saved;
    }

private:
    KRParamMgr* m_saved = nullptr;
};

class EventLog : public KRParamListener {
public:
    void onValueChanged(KRParamValueChangedEvent&) override { m_log.push_back("changed"); }
    void onParamRemovedFromPool(KREvent&) override { m_log.push_back("removed"); }
    void onParamDelete(KREvent&) override { m_log.push_back("deleted"); }
    std::vector<std::string> m_log;
};

TEST_F(KRParamMgrTest, TheSingletonLivesFromInitToRelease) {
    EXPECT_EQ(KRParamMgr::getMainPoolOfSingleton(), nullptr);
    KRParamMgr* mgr = KRParamMgr::initSingleton();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(KRParamMgr::s_mgr, mgr);
    EXPECT_EQ(KRParamMgr::initSingleton(), mgr);
    EXPECT_EQ(KRParamMgr::getMainPoolOfSingleton(), &mgr->getMainPool());

    EventLog log;
    mgr->getMainPool().createIntParam(&log, "", "n");
    KRParamMgr::releaseSingleton();
    EXPECT_EQ(KRParamMgr::s_mgr, nullptr);
    // The release empties the main pool, and the removal is heard before the deletion.
    EXPECT_EQ(log.m_log, (std::vector<std::string>{"removed", "deleted"}));
    // A second release has nothing to do.
    KRParamMgr::releaseSingleton();
}

TEST_F(KRParamMgrTest, ListenersWithoutAPoolUseTheMainPool) {
    EventLog log;
    EXPECT_FALSE(log.startListening("n", nullptr));  // no manager yet

    KRIntParam* n = KRParamMgr::initSingleton()->getMainPool().createIntParam(nullptr, "", "n");
    EXPECT_FALSE(log.startListening("missing", nullptr));
    EXPECT_EQ(n->getListeners().size(), 0);
    ASSERT_TRUE(log.startListening("n", nullptr));
    n->setValue(3, nullptr);
    EXPECT_EQ(log.m_log, (std::vector<std::string>{"changed"}));
    // The parameter lives until TearDown, later than the log, so the log leaves it here.
    EXPECT_TRUE(log.stopListening("n", nullptr));
    EXPECT_EQ(n->getListeners().size(), 0);
}

}  // namespace
