// The command-line job's progress file: a new figure is written at most
// every 100 ms, the same figure again after 400 ms; the final forms always.
#include "LoftanTestEnv.h"
#include "engine/Zozedude_PBarListener.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRTimeServer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::time_t s_now = 0;
std::time_t fakeClock() { return s_now; }

class Zozedude_PBarListenerTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        KRTimeServer::resetForTesting();
        s_now = 1000;
        KRTimeServer::setClockSource(&fakeClock);
        KRTimeServer::InitTimeServer();
        m_libraryMode = s_staticDatas.libraryMode;
        s_staticDatas.libraryMode = false;
        handle.progressFilePath = KRStringW(path().c_str());
        bar.startNewLevel(100.0f);
    }
    void TearDown() override {
        s_staticDatas.libraryMode = m_libraryMode;
        KRTimeServer::resetForTesting();
        LoftanTempEnvTest::TearDown();
    }

    std::string path() const { return tempPath("progress.txt"); }
    // The file's content, or "(none)" when nothing was written since the
    // last call, which removes it.
    std::string takeWritten() const {
        std::ifstream in(path());
        if (!in) {
            return "(none)";
        }
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::filesystem::remove(path());
        return text.str();
    }
    void refreshAt(float done) {
        bar.setProgressInCurrentLevel(done);
        listener.onRefresh(bar);
    }

    Zozedude_RemeshingData handle;
    Zozedude_PBarListener listener{&handle};
    KRProgressBar bar;

private:
    bool m_libraryMode = false;
};

}  // namespace

TEST_F(Zozedude_PBarListenerTest, TheProgressFormWaitsForTheIntervalTheFinalFormsNever) {
    refreshAt(10.0f);
    EXPECT_EQ("0.1000\n\n", takeWritten()) << "the first form is written at once";
    refreshAt(20.0f);
    EXPECT_EQ("(none)", takeWritten()) << "a new figure within the interval waits";
    s_now += 1;
    refreshAt(20.0f);
    EXPECT_EQ("0.2000\n\n", takeWritten()) << "and goes out at the next refresh after it";
    refreshAt(20.0f);
    EXPECT_EQ("(none)", takeWritten()) << "the same figure is not written again at once";
    s_now += 1;
    refreshAt(20.0f);
    EXPECT_EQ("0.2000\n\n", takeWritten()) << "but after a long stretch without a write";

    listener.sendErrorMsg(-1, KRStringC("Error: Remeshing Failed."));
    EXPECT_EQ("-1\nError: Remeshing Failed.\n", takeWritten()) << "within the interval";
    refreshAt(30.0f);
    EXPECT_EQ("0.3000\n\n", takeWritten()) << "a new run's first form is written at once";
    listener.sendSuccessMsg();
    EXPECT_EQ("2\n\n", takeWritten());
    listener.sendSuccessMsg();
    EXPECT_EQ("2\n\n", takeWritten()) << "a final form is written every time";
}

TEST_F(Zozedude_PBarListenerTest, AFormThatCouldNotBeWrittenIsTriedAgain) {
    handle.progressFilePath = KRStringW((tempDir() + "/missing/progress.txt").c_str());
    refreshAt(10.0f);
    handle.progressFilePath = KRStringW(path().c_str());
    refreshAt(10.0f);
    EXPECT_EQ("0.1000\n\n", takeWritten());
}

// A reader of a progress file that cannot be written would see the run's
// last figure for ever: the user log says so once, and again only after a
// write succeeded in between.
TEST_F(Zozedude_PBarListenerTest, AProgressFileThatCannotBeWrittenIsToldInTheUserLog) {
    const bool wasEnabled = KRLogServer::isUserLogEnabled();
    KRLogServer::enableUserLog(true);
    KRArray<KRStringC> lines;
    {
        const KRLogServer::ThreadCapture capture(lines);
        handle.progressFilePath = KRStringW((tempDir() + "/missing/progress.txt").c_str());
        refreshAt(10.0f);
        s_now += 1;
        refreshAt(20.0f);
        listener.sendErrorMsg(-1, KRStringC("Error: Remeshing Failed."));
        ASSERT_EQ(1, lines.size()) << "told once, however many forms fail";
        EXPECT_NE(std::string::npos, lines[0].find("Warning : the progress file cannot be written ("));
        EXPECT_NE(std::string::npos, lines[0].find("/missing/progress.txt)"));
        handle.progressFilePath = KRStringW(path().c_str());
        listener.sendStopMsg();
        handle.progressFilePath = KRStringW((tempDir() + "/missing/progress.txt").c_str());
        listener.sendStopMsg();
    }
    KRLogServer::enableUserLog(wasEnabled);
    EXPECT_EQ(2, lines.size()) << "told again after a write succeeded";
    EXPECT_EQ("-1\nRemeshing stopped. (Aborted)\n", takeWritten());
}

// The stop form is the job's alone: a host that stopped a library run knows.
TEST_F(Zozedude_PBarListenerTest, TheStopFormGoesToTheFileNotToAHost) {
    listener.sendStopMsg();
    EXPECT_EQ("-1\nRemeshing stopped. (Aborted)\n", takeWritten());
    s_staticDatas.libraryMode = true;
    const TSLib_ProgressCallback saved = s_staticDatas.progressCallback;
    static int calls = 0;
    calls = 0;
    s_staticDatas.progressCallback = [](const char*, int, float) {
        ++calls;
        return true;
    };
    listener.sendStopMsg();
    s_staticDatas.progressCallback = saved;
    s_staticDatas.libraryMode = false;
    EXPECT_EQ(0, calls);
    EXPECT_EQ("(none)", takeWritten());
}
