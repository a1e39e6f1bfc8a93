/*
 * Builds the desktop test fixtures in layers: temporary folder, Qt application, recording peer
 * factory and user log, then a started framework with its recorder on. The factory and log switch
 * are process-wide, so the old values are kept and put back.
 */
#include "KRDesktopAppTestEnv.h"

#include "KRUITestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"

#include <sstream>

void KRDesktopAppTest::SetUp() {
    LoftanTempEnvTest::SetUp();
    ensureQtApplication();
    m_previousFactory = KRNativePeerFactory::install(&m_factory);
    m_userLogWasOn = KRLogServer::isUserLogEnabled();
    KRLogServer::enableUserLog(true);
}

void KRDesktopAppTest::TearDown() {
    KRLogServer::enableUserLog(m_userLogWasOn);
    KRNativePeerFactory::install(m_previousFactory);
    LoftanTempEnvTest::TearDown();
}

std::vector<std::string> KRDesktopAppTest::userLogLines() const {
    std::istringstream text(readFileBytes(tempPath("_UserLog_Remesher.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

void KRRecordingDesktopAppTest::SetUp() {
    KRDesktopAppTest::SetUp();
    m_app.init_Fmk();
    KRApplication::buildParamsAndCommands_Fmk();
    // The path is set before recording is switched on, so the first line has a file to go to.
    KRReplayMgr::s_mgr->setReplayFile(KRStringW(tempPath("replay.py").c_str()));
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(true, nullptr);
}

// Releases the framework while the recording peer factory is still installed.
void KRRecordingDesktopAppTest::TearDown() {
    m_app.releaseParamsAndCommands_Fmk();
    m_app.release_Fmk();
    KRDesktopAppTest::TearDown();
}
