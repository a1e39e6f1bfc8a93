/*
 * Checks that a listener can register with and leave a parameter named by id, either in a given
 * pool or, with a null pool, in the manager's main pool. One parameter goes into each pool, and a
 * table runs the same start, change and stop sequence over found and unknown ids. The null-pool
 * case needs a manager, so the fixture provides one before the parameters are made.
 */
#include "framework/params/KRParamListener.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"

#include <gtest/gtest.h>

namespace {

// Makes the parameter manager for one test when there is none, and releases
// it again only when the test made it.
class KRParamListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_madeManager = KRParamMgr::s_mgr == nullptr;
        KRParamMgr::initSingleton();
    }
    void TearDown() override {
        if (m_madeManager) {
            KRParamMgr::releaseSingleton();
        }
    }

private:
    bool m_madeManager = false;
};

TEST_F(KRParamListenerTest, StartAndStopListeningFindTheParameterById) {
    KRParamPool pool;
    KRCountedPtr<KRFloatParam> inPool(new KRFloatParam(KRStringC("listener-test-pool")));
    pool.addParam(inPool.get());
    KRCountedPtr<KRFloatParam> inMain(new KRFloatParam(KRStringC("listener-test-main")));
    KRParamMgr::s_mgr->getMainPool().addParam(inMain.get());

    struct Case {
        const char* what;
        KRParamPool* pool;
        const char* id;
        // Null marks a case in which starting and stopping must both report failure.
        KRFloatParam* expected;
    } cases[] = {
        {"named pool", &pool, "listener-test-pool", inPool.get()},
        {"main pool when none is named", nullptr, "listener-test-main", inMain.get()},
        {"unknown id", &pool, "listener-test-none", nullptr},
        {"id only in another pool", &pool, "listener-test-main", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRParamTestListener listener;
        const bool found = c.expected != nullptr;
        EXPECT_EQ(listener.startListening(KRStringC(c.id), c.pool), found);
        // Starting twice is not merged into one: the parameter then lists two entries, and a
        // single value change reaches the listener twice.
        EXPECT_EQ(listener.startListening(KRStringC(c.id), c.pool), found);
        if (found) {
            EXPECT_EQ(c.expected->getListeners().size(), 2);
            c.expected->setValue(c.expected->getValue() + 1.0f, nullptr);
            EXPECT_EQ(listener.count("onValueChanged"), 2u);
        }
        EXPECT_EQ(listener.stopListening(KRStringC(c.id), c.pool), found);
        EXPECT_EQ(listener.stopListening(KRStringC(c.id), c.pool), found);
        if (found) {
            EXPECT_EQ(c.expected->getListeners().size(), 0);
        } else {
            EXPECT_TRUE(listener.calls.empty());
        }
    }
    // The manager may be older than the test, so its main pool must not keep this entry
    // afterwards.
    KRParamMgr::s_mgr->getMainPool().removeParam(inMain.get());
}

}  // namespace
