/*
 * Checks the log service by what lands in its file and by what its getters return. The fixture
 * puts a fake clock under the time service, so the stamps in expected lines are exact, and aims
 * the user log at a file in a temporary folder. A test typically calls startLogging, moves the
 * clock, logs and compares the whole text. The service, the clock source and the cached program
 * path outlive a single test, so set-up and tear-down must bring them back to a known state.
 */
#include "framework/core/KRLogServer.h"

#include "LoftanTestEnv.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRTimeServer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A plain variable without a lock: tests change it only while no other thread is logging.
std::time_t s_now = 0;
std::time_t fakeClock() { return s_now; }

// A final line end adds no empty entry, so "a\nb\n" gives two lines and an empty text gives none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each test starts from an initialised log service whose application clock
// reads `elapsed` seconds, and ends with the service and the clocks as at load.
class KRLogServerTest : public LoftanTempEnvTest {
protected:
    // The order matters: the fake clock must be in place and read 1000000 before InitTimeServer
    // takes its starting time, so that elapsed time begins at zero.
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        KRTimeServer::setClockSource(fakeClock);
        s_now = 1000000;
        KRTimeServer::InitTimeServer();
        KRLogServer::init();
        m_logPath = tempPath("user_log.txt");
    }
    // The service ends first, while its clock is still set. The empty path drops a program name
    // that a test may have cached, so later tests do not see it.
    void TearDown() override {
        KRLogServer::uninit();
        KRTimeServer::resetForTesting();
        KRProcessServer::setCachedProcessFileName(KRStringW());
        LoftanTempEnvTest::TearDown();
    }

    void setElapsed(int seconds) { s_now = 1000000 + seconds; }
    // The first flag empties the file at once if nobody else uses it, the second takes the path as
    // given instead of placing it beside the executable. Setting the file does not turn the log
    // on, hence the second call. Calling this again acts as a new start of the program.
    void startLogging() {
        KRLogServer::setUserLogFile(KRStringW(m_logPath.c_str()), true, true);
        KRLogServer::enableUserLog(true);
    }
    std::string logText() const { return readFileBytes(m_logPath); }

    std::string m_logPath;
};

TEST_F(KRLogServerTest, UserLogAppendsTimeStampedLines) {
    startLogging();
    setElapsed(2);
    KRLogServer::userLog(KRStringC("abc"));
    setElapsed(75);
    KRLogServer::userLog("%d files, %s", 3, "done");
    // Text that looks like a format is logged as it stands.
    KRLogServer::userLog(KRStringC("100%s %d"));
    EXPECT_EQ(logText(), "2.000s: abc\n75.000s: 3 files, done\n75.000s: 100%s %d\n");
}

// Lines a thread keeps back carry the time they were logged at and reach
// the file only when written, in the order the writer chooses; another
// thread's lines go to the file meanwhile.
TEST_F(KRLogServerTest, KeptBackLinesAreWrittenLaterWithTheirOwnTimes) {
    startLogging();
    KRArray<KRStringC> first;
    KRArray<KRStringC> second;
    {
        // While it lives, this thread's lines go into the array instead of the file.
        const KRLogServer::ThreadCapture capture(first);
        setElapsed(1);
        KRLogServer::userLog("part %d", 0);
        {
            // The inner capture takes over from the outer one, and its end hands the thread back:
            // "part 0 again" lands in first.
            const KRLogServer::ThreadCapture nested(second);
            setElapsed(2);
            KRLogServer::userLog(KRStringC("part 1"));
        }
        // A capture belongs to one thread, so this line goes straight to the file, stamped with
        // the 2 seconds the clock still reads.
        std::thread other([] { KRLogServer::userLog(KRStringC("other")); });
        other.join();
        setElapsed(3);
        KRLogServer::userLog(KRStringC("part 0 again"));
    }
    EXPECT_EQ(logText(), "2.000s: other\n");
    setElapsed(9);
    // Writing second before first puts 2.000s ahead of 1.000s: lines are neither sorted nor
    // stamped anew, though the clock now reads 9.
    KRLogServer::writeUserLogLines(second);
    KRLogServer::writeUserLogLines(first);
    KRLogServer::userLog(KRStringC("after"));
    EXPECT_EQ(logText(), "2.000s: other\n2.000s: part 1\n1.000s: part 0\n3.000s: part 0 again\n9.000s: after\n");
    KRLogServer::enableUserLog(false);
    KRLogServer::writeUserLogLines(first);
    EXPECT_EQ(splitLines(logText()).size(), 5u) << "nothing is written while the log is off";
}

// A message that brings its own line end makes one line, not a line and an
// empty one; an empty message is still a line.
TEST_F(KRLogServerTest, AMessageEndingItsLineIsNotFollowedByAnEmptyLine) {
    startLogging();
    KRLogServer::userLog("Part %d: solved again\n", 0);
    KRLogServer::userLog(KRStringC(""));
    KRLogServer::userLog(KRStringC("two\nlines"));
    EXPECT_EQ(logText(), "0.000s: Part 0: solved again\n0.000s: \n0.000s: two\nlines\n");
}

TEST_F(KRLogServerTest, ALinkInPlaceOfTheLogIsNeverWrittenThrough) {
    const std::string target = tempPath("elsewhere.txt");
    { std::ofstream(target) << "precious"; }
    // The log's own path is now a link, so an open that follows links would change the target.
    std::filesystem::create_symlink(target, m_logPath);
    startLogging();
    KRLogServer::userLog(KRStringC("a line"));
    EXPECT_EQ(readFileBytes(target), "precious");
    std::filesystem::remove(m_logPath);
    // The same setting works again once the link is gone, without another setUserLogFile. The line
    // refused before is lost, not kept for later.
    KRLogServer::userLog(KRStringC("now a file"));
    EXPECT_EQ(logText(), "0.000s: now a file\n");
}

TEST_F(KRLogServerTest, TimeStampIgnoresACommaLocale) {
    // Copied, because a later setlocale call may overwrite the text the pointer leads to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale returns null and changes nothing, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    startLogging();
    setElapsed(4);
    KRLogServer::userLog(KRStringC("x"));
    KRLogServer::setAddTimeInLog(true);
    const KRStringW windowLine = KRLogServer::composeWindowLine(L"y");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(logText(), "4.000s: x\n");
    EXPECT_EQ(windowLine, KRStringW(L"4.00s: y"));
}

TEST_F(KRLogServerTest, LogOffWritesNothingButClearingStillEmptiesTheFile) {
    writeTempFile("user_log.txt", "old line\n");
    KRLogServer::setUserLogFile(KRStringW(m_logPath.c_str()), false, true);
    KRLogServer::userLog(KRStringC("while off"));
    KRLogServer::userLog("%s", "while off");
    EXPECT_EQ(logText(), "old line\n");

    // Emptying happens inside setUserLogFile, without waiting for a message, and leaves the log
    // switched off.
    KRLogServer::setUserLogFile(KRStringW(m_logPath.c_str()), true, true);
    EXPECT_FALSE(KRLogServer::isUserLogEnabled());
    EXPECT_TRUE(std::filesystem::exists(m_logPath));
    EXPECT_EQ(logText(), "");

    // Without clearNow an existing log keeps its lines.
    KRLogServer::enableUserLog(true);
    KRLogServer::userLog(KRStringC("kept"));
    KRLogServer::setUserLogFile(KRStringW(m_logPath.c_str()), false, true);
    EXPECT_EQ(logText(), "0.000s: kept\n");
}

// Two copies of a program share their user log: the second start appends to
// the log the first is writing; once nobody uses it, a start empties it. The
// other process is an opening of the log with its shared lock, which is what
// a running copy holds (flock locks belong to the opening, not the process).
TEST_F(KRLogServerTest, AStartEmptiesTheLogOnlyWhenNoOtherProcessUsesIt) {
    startLogging();
    KRLogServer::userLog(KRStringC("first copy"));
    {
        const int other = ::open(m_logPath.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
        // This asks for emptying again, but the other opening's lock forbids it, so the first
        // copy's line stays.
        startLogging();
        KRLogServer::userLog(KRStringC("second copy"));
        EXPECT_EQ(splitLines(logText()), (std::vector<std::string>{"0.000s: first copy", "0.000s: second copy"}));
        ::close(other);
    }
    startLogging();
    EXPECT_EQ(logText(), "");

    // This process's own claim keeps another start from emptying the log.
    const int other = ::open(m_logPath.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A separate opening conflicts even inside one process, so the service's own shared lock
    // refuses this exclusive request. LOCK_NB makes the refusal an immediate failure instead of a
    // hang.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the log is claimed while it is the user log";
    KRLogServer::uninit();
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "released at the end";
    ::close(other);
}

TEST_F(KRLogServerTest, RelativeNameLandsBesideTheExecutable) {
    std::filesystem::create_directory(tempPath("bin"));
    // Nothing needs to exist at bin/tool: only the text of the path is used to find the folder.
    KRProcessServer::setCachedProcessFileName(KRStringW(tempPath("bin/tool").c_str()));
    EXPECT_EQ(getFolderBesideApp(), KRStringW(tempPath("bin").c_str()));

    // The last flag is false, so the bare name is placed in that folder. The file appears although
    // the log was never enabled, since emptying also creates it.
    KRLogServer::setUserLogFile(L"_UserLog_Remesher.txt", true, false);
    EXPECT_EQ(KRLogServer::getUserLogFile(), KRStringW(tempPath("bin/_UserLog_Remesher.txt").c_str()));
    EXPECT_TRUE(std::filesystem::exists(tempPath("bin/_UserLog_Remesher.txt")));
}

TEST_F(KRLogServerTest, UnopenablePathDropsTheMessageAndReleasesTheLock) {
    const std::string missing = tempPath("no_such_folder/log.txt");
    KRLogServer::setUserLogFile(KRStringW(missing.c_str()), true, true);
    KRLogServer::enableUserLog(true);
    KRLogServer::userLog(KRStringC("lost"));
    EXPECT_FALSE(std::filesystem::exists(missing));

    KRLogServer::setUserLogFile(L"", true, true);
    KRLogServer::userLog(KRStringC("lost too"));

    // A held lock would hang here.
    startLogging();
    KRLogServer::userLog(KRStringC("kept"));
    EXPECT_EQ(logText(), "0.000s: kept\n");
}

TEST_F(KRLogServerTest, ChannelsExistOnlyBetweenInitAndUninit) {
    EXPECT_EQ(KRLogServer::getEnabledChannelArray().size(), 600);
    EXPECT_TRUE(KRLogServer::isChannelEnabled(0));
    EXPECT_EQ(KRLogServer::getEnabledChannelArray().getNumberOfBitSet(), 1);
    // One below the range, the first past its end and one far beyond: all three are ignored.
    for (int outside : {-1, 600, 100000}) {
        KRLogServer::enableChannel(outside, true);
        EXPECT_FALSE(KRLogServer::isChannelEnabled(outside)) << outside;
    }
    KRLogServer::enableChannel(599, true);
    KRLogServer::enableChannel(11, true);
    KRLogServer::enableChannel(11, false);
    EXPECT_TRUE(KRLogServer::isChannelEnabled(599));
    EXPECT_FALSE(KRLogServer::isChannelEnabled(11));

    // A second init changes nothing.
    KRLogServer::init();
    EXPECT_TRUE(KRLogServer::isChannelEnabled(599));

    KRLogServer::uninit();
    EXPECT_EQ(KRLogServer::getEnabledChannelArray().size(), 0);
    EXPECT_FALSE(KRLogServer::isChannelEnabled(0));
    KRLogServer::enableChannel(5, true);
    EXPECT_FALSE(KRLogServer::isChannelEnabled(5));

    KRLogServer::init();
    EXPECT_EQ(KRLogServer::getEnabledChannelArray().size(), 600);
    EXPECT_TRUE(KRLogServer::isChannelEnabled(0));
    // Channels start fresh after uninit: 599 was on before, but only the default channel 0 comes
    // back.
    EXPECT_FALSE(KRLogServer::isChannelEnabled(599));
}

TEST_F(KRLogServerTest, UninitRestoresTheSettingsAndInitMakesTheLogUsableAgain) {
    startLogging();
    // The settings are first moved away from their defaults, since resetting an untouched value
    // would prove nothing.
    KRLogServer::enableBetaLog(true);
    KRLogServer::setLogWindowTitle(L"Mine");
    KRLogServer::setAddTimeInLog(false);
    KRLogServer::startBloc();

    KRLogServer::uninit();
    EXPECT_FALSE(KRLogServer::isInitialized());
    EXPECT_FALSE(KRLogServer::isUserLogEnabled());
    EXPECT_TRUE(KRLogServer::getUserLogFile().empty());
    EXPECT_FALSE(KRLogServer::isBetaLogEnabled());
    EXPECT_EQ(KRLogServer::getLogWindowTitle(), KRStringW(L"KRLogWindow"));
    EXPECT_TRUE(KRLogServer::getAddTimeInLog());
    EXPECT_EQ(KRLogServer::getBlocsDepth(), 0);
    EXPECT_TRUE(KRLogServer::getMarginOffsetString().empty());

    KRLogServer::init();
    startLogging();
    KRLogServer::userLog(KRStringC("again"));
    EXPECT_EQ(logText(), "0.000s: again\n");
}

TEST_F(KRLogServerTest, BlocsIndentByTwoSpacesPerLevelAndNeverGoBelowZero) {
    struct Step {
        bool start;
        int depth;
        const wchar_t* margin;
    };
    // The third end comes at depth 0 and is ignored. The start after it must give 1; a count that
    // had gone down to -1 would give 0 and no margin.
    const Step steps[] = {
        {true, 1, L"  "}, {true, 2, L"    "}, {false, 1, L"  "}, {false, 0, L""}, {false, 0, L""}, {true, 1, L"  "},
    };
    for (const Step& step : steps) {
        step.start ? KRLogServer::startBloc() : KRLogServer::endBloc();
        EXPECT_EQ(KRLogServer::getBlocsDepth(), step.depth);
        EXPECT_EQ(KRLogServer::getMarginOffsetString(), KRStringW(step.margin));
    }
}

TEST_F(KRLogServerTest, WindowLineCarriesTheTimeOnlyWhenAsked) {
    setElapsed(3);
    EXPECT_EQ(KRLogServer::composeWindowLine(L"hi"), KRStringW(L"3.00s: hi"));
    KRLogServer::setAddTimeInLog(false);
    EXPECT_EQ(KRLogServer::composeWindowLine(L"hi"), KRStringW(L"hi"));
}

TEST_F(KRLogServerTest, OutputsWithoutABodyStayInert) {
    KRLogServer::setLogFile(L"/tmp/x.log");
    KRLogServer::enableLogInFile(true);
    EXPECT_FALSE(KRLogServer::isLogInFileEnabled());
    EXPECT_TRUE(KRLogServer::getLogFile().empty());
    KRLogServer::showLogWindow(true);
    KRLogServer::enableLogInWindow(true);
    EXPECT_FALSE(KRLogServer::isLogWindowVisible());
    EXPECT_FALSE(KRLogServer::isLogInWindowEnabled());

    startLogging();
    // The beta log is aimed at the user log's file, so any line it wrote there would show up.
    KRLogServer::setBetaLogFile(KRStringW(m_logPath.c_str()), true, true);
    KRLogServer::enableBetaLog(true);
    KRLogServer::betaLog("%s", "beta");
    KRLogServer::betaLog(KRStringC("beta"));
    EXPECT_EQ(logText(), "");
}

TEST_F(KRLogServerTest, ConcurrentMessagesStayWholeLines) {
    startLogging();
    const int threadCount = 4;
    const int perThread = 200;
    // Long lines make a torn write likely if the lock were missing.
    auto messageOf = [](int thread) {
        // Each thread repeats its own letter, so a line mixed from two threads matches none of the
        // expected ones.
        return "thread " + std::to_string(thread) + " " + std::string(300, 'a' + thread);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &messageOf] {
            const KRStringC message = messageOf(t);
            for (int i = 0; i < perThread; ++i) {
                KRLogServer::userLog("%s", message.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Threads may interleave in any order, so the checks are for the total, 4 * 200 = 800 lines,
    // and for every line being one of the four whole messages.
    std::set<std::string> expected;
    for (int t = 0; t < threadCount; ++t) {
        expected.insert("0.000s: " + messageOf(t));
    }
    const std::vector<std::string> lines = splitLines(logText());
    EXPECT_EQ(lines.size(), static_cast<size_t>(threadCount * perThread));
    for (const std::string& line : lines) {
        ASSERT_EQ(expected.count(line), 1u) << line;
    }
}

}  // namespace
