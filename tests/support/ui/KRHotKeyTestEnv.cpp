/*
 * Runs an application object with real command, param and hot-key managers for one test, and
 * releases them in the reverse of the order in which start creates them. Commands made here share
 * one callback, which counts runs by command id in a map that start empties. KRHotKeyTest nests
 * this environment inside the temporary folder's lifetime.
 */
#include "KRHotKeyTestEnv.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRFmkCommands.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRHotKeyMgr.h"

#include <map>

namespace {

std::map<std::string, int> g_runs;

bool countRun(const KRCommand* command, KRExecuteCommandEvent&) {
    ++g_runs[command->getId().c_str()];
    return true;
}

}  // namespace

void KRCommandTestEnv::start(const std::string& dataFolder) {
    g_runs.clear();
    // Read before the new application is constructed, so that stop can put the former pointer
    // back.
    m_savedApp = KRApplication::s_app;
    m_app = new KRApplication();
    m_app->setLocalAppDatasFolder(KRStringW(dataFolder.c_str()));
    KRCommandMgr::initSingleton();
    KRParamMgr::initSingleton();
    KRFmkCommands::initFmkCommands();
    KRFmkCommands::m_fmkCmds->createCommands();
    KRHotKeyMgr::initShortCutMgr();
}

void KRCommandTestEnv::stop() {
    KRHotKeyMgr::releaseShortCutMgr();
    KRFmkCommands::releaseFmkCommands();
    KRParamMgr::releaseSingleton();
    KRCommandMgr::releaseSingleton();
    delete m_app;
    m_app = nullptr;
    KRApplication::s_app = m_savedApp;
}

KRCommand* KRCommandTestEnv::makeCommand(const char* id, int flags) {
    KRCommand* command = KRCommandMgr::s_mgr->createCommand(&countRun, KRStringC(id), KRStringC(id));
    command->setFlags(flags);
    return command;
}

// An id that has not run since start gives 0, because the map's operator[] inserts a zero count.
int KRCommandTestEnv::runsOf(const char* id) { return g_runs[id]; }

KRBoolParam* KRCommandTestEnv::makeBoolParam(const char* id) {
    return KRParamMgr::s_mgr->getMainPool().createBoolParam(nullptr, KRStringC(id), KRStringC(id), false);
}

void KRHotKeyTest::SetUp() {
    LoftanTempEnvTest::SetUp();
    m_env.start(tempDir());
}

void KRHotKeyTest::TearDown() {
    // The managers go while the data folder still exists; the base class deletes it.
    m_env.stop();
    LoftanTempEnvTest::TearDown();
}
