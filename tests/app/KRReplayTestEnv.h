#pragma once

#include "LoftanTestEnv.h"
#include "app/KRReplayMgr.h"
#include "app/KRReplayScriptView.h"
#include "framework/ui/KRMessageBox.h"

#include <string>
#include <vector>

// A replay-script view that keeps its text as one string, a line feed after
// each line.
class KRFakeReplayView : public KRReplayScriptView {
public:
    void addNewLine(const KRStringW& line) override;
    void clearLines() override { text.clear(); }
    long long getCurSize() const override { return static_cast<long long>(text.size()); }
    void removeAfterPos(long long pos) override;
    void executeCommandLine() override { ++commandLinesRun; }
    void showMessage(const KRStringW& said) override { message = said.toUtf8(); }

    std::vector<std::string> lines() const;

    std::string text;
    int commandLinesRun = 0;
    // What the recorder said last.
    std::string message;
};

// The command, parameter and script managers in a temporary HOME, and a
// recorder with its parameter and commands built, installed as s_mgr,
// writing to "replay.py" of the test's folder. A question the recorder asks
// is answered Yes unless a test installs its own answer.
class KRReplayTest : public LoftanTempEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void setRecording(bool on);
    std::string replayPath() const { return tempPath("replay.py"); }
    std::string replayText() const { return readFileBytes(replayPath()); }

    KRReplayMgr* recorder() const { return KRReplayMgr::s_mgr.get(); }
    KRFakeReplayView m_view;

private:
    KRMessageBox::Shower m_previousShower;
};
