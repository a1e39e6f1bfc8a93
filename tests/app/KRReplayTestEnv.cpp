#include "KRReplayTestEnv.h"

#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"

#include <sstream>

void KRFakeReplayView::addNewLine(const KRStringW& line) {
    text += line.toUtf8();
    text += '\n';
}

void KRFakeReplayView::removeAfterPos(long long pos) {
    if (pos >= 0 && pos < static_cast<long long>(text.size())) {
        text.resize(static_cast<size_t>(pos));
    }
}

std::vector<std::string> KRFakeReplayView::lines() const {
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

void KRReplayTest::SetUp() {
    LoftanTempEnvTest::SetUp();
    m_previousShower = KRMessageBox::setShower([](const KRMessageBox::Request&) { return KRMessageBox::Yes; });
    KRCommandMgr::initSingleton();
    KRParamMgr::initSingleton();
    KRScriptMgr::initSingleton();
    KRReplayMgr::s_mgr = new KRReplayMgr();
    recorder()->buildParams();
    recorder()->setReplayFile(KRStringW(replayPath().c_str()));
}

void KRReplayTest::TearDown() {
    KRReplayMgr::s_mgr = nullptr;
    KRScriptMgr::releaseSingleton();
    KRParamMgr::releaseSingleton();
    KRCommandMgr::releaseSingleton();
    KRMessageBox::setShower(m_previousShower);
    LoftanTempEnvTest::TearDown();
}

void KRReplayTest::setRecording(bool on) { recorder()->getRecordingParam()->setValue(on, nullptr); }
