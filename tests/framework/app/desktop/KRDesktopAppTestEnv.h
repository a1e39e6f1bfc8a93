#pragma once

#include "KRRecordingPeer.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRApplication.h"

#include <string>
#include <vector>

// An application object of the desktop build in a temporary HOME, over the
// display-less Qt platform and the recording peers, with the user log on in
// the test's folder. The framework is not started: a test calls init_Fmk
// when it needs the managers; the application releases it when it goes.
class KRDesktopAppTest : public LoftanTempEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The lines of the user log written so far.
    std::vector<std::string> userLogLines() const;

    KRRecordingPeerFactory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
    bool m_userLogWasOn = false;
};

// The same with the framework started, its parameters and commands built,
// and the replay recorder recording into "replay.py" of the test's folder
// (whose first line is then "kr.ReinitApplication()").
class KRRecordingDesktopAppTest : public KRDesktopAppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string replayText() const { return readFileBytes(tempPath("replay.py")); }

    KRApplication m_app;
};
