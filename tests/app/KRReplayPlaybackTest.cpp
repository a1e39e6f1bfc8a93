// A script recorded in one run of the application plays back in a fresh
// one: a command with text that needs escaping and parameter changes made
// through the command server come back with the same values.

#include "KRRecordingPeer.h"
#include "KRUITestEnv.h"
#include "LoftanTestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringParam.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<KRStringW> g_names;

bool takeName(const KRCommand*, KRExecuteCommandEvent& event) {
    g_names.push_back(event.getArgAsStringW(KRStringC("name"), KRStringW()));
    return true;
}

class KRReplayPlayback : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        ensureQtApplication();
        m_previousFactory = KRNativePeerFactory::install(&m_factory);
        g_names.clear();
    }
    void TearDown() override {
        stop();
        KRNativePeerFactory::install(m_previousFactory);
        LoftanTempEnvTest::TearDown();
    }

    // A fresh application with the framework started, the test's command
    // and parameters, and the recorder writing to "replay.py".
    void start() {
        m_app = std::make_unique<KRApplication>();
        m_app->init_Fmk();
        KRApplication::buildParamsAndCommands_Fmk();
        KRCommandMgr::s_mgr->createCommand(&takeName, KRStringC(), KRStringC("open-mesh"));
        KRParamPool& pool = KRParamMgr::s_mgr->getMainPool();
        m_density = pool.createIntParam(nullptr, KRStringC(), KRStringC("density"));
        m_ratio = pool.createFloatParam(nullptr, KRStringC(), KRStringC("ratio"));
        KRReplayMgr::s_mgr->setReplayFile(KRStringW(tempPath("replay.py").c_str()));
    }
    void stop() {
        if (!m_app) {
            return;
        }
        m_app->releaseParamsAndCommands_Fmk();
        m_app->release_Fmk();
        m_app.reset();
    }

    KRRecordingPeerFactory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
    std::unique_ptr<KRApplication> m_app;
    KRIntParam* m_density = nullptr;
    KRFloatParam* m_ratio = nullptr;
};

TEST_F(KRReplayPlayback, ACommandAndParameterChangesPlayBackInAFreshApplication) {
    const KRStringW name(u"it's \"C:\\new\\mesh\", #1\nnext line \u00e9");
    start();
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(true, nullptr);
    KRExecuteCommandEvent open;
    open.setWriteReplayLine(true);
    open.addArgument(new KRStringParam(KRStringC("name"), name));
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("open-mesh"), open));
    KRExecuteCommandEvent density;
    density.setWriteReplayLine(true);
    ASSERT_TRUE(KRCommandServer::executeIntParamModifCommand(m_density, 12, density));
    KRExecuteCommandEvent ratio;
    ratio.setWriteReplayLine(true);
    ASSERT_TRUE(KRCommandServer::executeFloatParamModifCommand(m_ratio, 0.375f, ratio));
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(false, nullptr);
    const std::string script = readFileBytes(tempPath("replay.py"));
    ASSERT_EQ(std::count(script.begin(), script.end(), '\n'), 4) << script;
    stop();

    g_names.clear();
    start();
    ASSERT_EQ(m_density->getValue(), 0);
    KRCommandMgr::s_mgr->executeCommand(KRReplayMgr::s_mgr->getPlayCmd());
    ASSERT_EQ(g_names.size(), 1u);
    EXPECT_EQ(g_names[0], name);
    EXPECT_EQ(m_density->getValue(), 12);
    EXPECT_EQ(m_ratio->getValue(), 0.375f);
    EXPECT_FALSE(KRReplayMgr::s_mgr->isPlaying());
    EXPECT_EQ(readFileBytes(tempPath("replay.py")), script);
}

}  // namespace
