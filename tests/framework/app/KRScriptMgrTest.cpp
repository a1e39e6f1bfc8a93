/*
 * Feeds script lines to the script manager and checks which commands run, with which arguments,
 * what is returned and what is logged. A line given to run() goes to the manager, which parses it
 * and starts the named command in KRCommandMgr; the recording commands there append what they
 * received to g_runs, and the tests compare that list. Arrays, multi-line texts and files run line
 * by line, and a failed line makes the whole result false without stopping the rest. Since g_runs
 * is shared by the tests, it is cleared in SetUp and before each case of a table.
 */
#include "framework/app/KRScriptMgr.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRScriptCmd.h"
#include "framework/app/KRScriptLanguage.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringParam.h"

#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one run of a recording command saw.
struct Run {
    KRStringC cmd;
    int sourceType = 0;
    // Each argument as "name:kind:value", kind i (integer), f (float), w
    // (wide string) or ? (other).
    std::vector<std::string> args;
};

std::vector<Run> g_runs;

// An argument without a name has an empty id, so -7 becomes ":i:-7". %g keeps six significant
// digits, which is why 2147483648 shows as 2.14748e+09.
std::string describe(const KRParam* p) {
    if (const KRIntParam* i = dynamic_cast<const KRIntParam*>(p)) {
        return p->getId() + ":i:" + std::to_string(i->getValue());
    }
    if (const KRFloatParam* f = dynamic_cast<const KRFloatParam*>(p)) {
        KRStringC value;
        value.printf("%g", static_cast<double>(f->getValue()));
        return p->getId() + ":f:" + value;
    }
    if (const KRStringParam* w = dynamic_cast<const KRStringParam*>(p)) {
        return p->getId() + ":w:" + w->getValue().toUtf8();
    }
    return "?";
}

// Keeps copies as text, so a record stays valid after the event and its arguments are gone.
// Returning true makes the script line that started it succeed.
bool recordRun(const KRCommand* cmd, KRExecuteCommandEvent& event) {
    Run run;
    run.cmd = cmd->getId();
    run.sourceType = event.getSourceType();
    for (const KRCountedPtr<KRParam>& arg : event.getArgs()) {
        run.args.push_back(describe(arg.get()));
    }
    g_runs.push_back(run);
    return true;
}

std::vector<KRStringC> ranCommands() {
    std::vector<KRStringC> ids;
    for (const Run& run : g_runs) {
        ids.push_back(run.cmd);
    }
    return ids;
}

// A language that takes every line and keeps it.
class KeepingLanguage : public KRScriptLanguage {
public:
    // Only this overload is replaced; declaring it would hide the base class's others, so the
    // using line below keeps them callable.
    bool executeScriptLine(const KRStringC& line) override {
        m_lines.push_back(line);
        return true;
    }
    using KRScriptLanguage::executeScriptLine;
    std::vector<KRStringC> m_lines;
};

// Fresh command and script managers (the previous ones put back after each
// test) with the recording commands "x", "undo" and "redo", and the user log
// in the test's temporary folder.
class KRScriptMgrTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        g_runs.clear();
        m_savedCmdMgr = KRCommandMgr::s_mgr;
        m_savedScriptMgr = KRScriptMgr::s_mgr;
        KRCommandMgr::s_mgr = new KRCommandMgr();
        KRScriptMgr::s_mgr = new KRScriptMgr();
        for (const char* id : {"x", "undo", "redo"}) {
            KRCommandMgr::s_mgr->createCommand(&recordRun, KRStringC(""), KRStringC(id));
        }
    }
    void TearDown() override {
        delete KRScriptMgr::s_mgr;
        delete KRCommandMgr::s_mgr;
        KRScriptMgr::s_mgr = m_savedScriptMgr;
        KRCommandMgr::s_mgr = m_savedCmdMgr;
        LoftanTempEnvTest::TearDown();
    }
    KRScriptMgr& scripts() { return *KRScriptMgr::s_mgr; }
    bool run(const wchar_t* line) { return scripts().executeScriptLine(KRStringW(line)); }

private:
    KRCommandMgr* m_savedCmdMgr = nullptr;
    KRScriptMgr* m_savedScriptMgr = nullptr;
};

TEST_F(KRScriptMgrTest, ArgumentsAreTypedByTheirText) {
    struct Case {
        const wchar_t* line;
        std::vector<std::string> args;
    };
    // Quotes decide first: '3' stays text while a bare 3 is an integer. 2147483647 is the largest
    // 32-bit integer, so 2147483648 becomes a float. A bare value is read as far as it is a
    // number, which turns 3abc into 3 (as a float), while abc and a lone - have no digits and stay
    // text.
    const Case cases[] = {
        {L"kr.ExecCmd('x', n=3, f=2.5, s='a b', t=true)", {"n:i:3", "f:f:2.5", "s:w:a b", "t:w:true"}},
        {L"kr.ExecCmd('x', '3', -7, .5, 2.5000000, +12)", {":w:3", ":i:-7", ":f:0.5", ":f:2.5", ":i:12"}},
        {L"kr.ExecCmd('x', 2147483647, -2147483648, 2147483648)",
         {":i:2147483647", ":i:-2147483648", ":f:2.14748e+09"}},
        {L"kr.ExecCmd('x', 1e3, 3abc, abc, -)", {":f:1000", ":f:3", ":w:abc", ":w:-"}},
        {L"kr.ExecCmd('x', s='a,b', q=\"it's\")", {"s:w:a,b", "q:w:it's"}},
        {L"kr.ExecCmd('x', s='line\\nnext')", {"s:w:line\nnext"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringW(c.line).toUtf8());
        g_runs.clear();
        EXPECT_TRUE(run(c.line));
        ASSERT_EQ(g_runs.size(), 1u);
        EXPECT_EQ(g_runs[0].cmd, KRStringC("x"));
        EXPECT_EQ(g_runs[0].sourceType, KRExecuteCommandEvent::kSourceScript);
        EXPECT_EQ(g_runs[0].args, c.args);
    }
}

TEST_F(KRScriptMgrTest, LineResultsAndWhatRuns) {
    struct Case {
        const wchar_t* line;
        bool result;
        std::vector<KRStringC> ran;
    };
    // One line runs at most one statement: what follows the first closing parenthesis, such as a
    // second call after a semicolon, is ignored. Function names are case-sensitive. kr.undo() runs
    // the command registered as "undo", whereas the mouse and shortcut calls are accepted without
    // running a command. A line whose quote or parenthesis stays open runs nothing, even if its
    // command id was already complete.
    const Case cases[] = {
        {L"kr.ExecCmd(undo)", true, {"undo"}},
        {L"kr.ExecCmd(\"undo\")", true, {"undo"}},
        {L"kr.ExecCmd('undo') # kr.ExecCmd('redo')", true, {"undo"}},
        {L"kr.ExecCmd('undo'); kr.ExecCmd('redo')", true, {"undo"}},
        {L"# kr.ExecCmd('undo')", true, {}},
        {L"", true, {}},
        {L"nothing to do here", false, {}},
        {L"kr.ExecCmd('unknown')", false, {}},
        {L"kr.execcmd('undo')", false, {}},
        {L"kr.undo()", true, {"undo"}},
        {L"kr.MoveMouseToUIComp('undo')", true, {}},
        {L"kr.ShowKeyboardShortCutHit(90, 1)", true, {}},
        {L"kr.ExecCmd('undo', 3", false, {}},
        {L"kr.ExecCmd('undo", false, {}},
        {L"kr.ExecCmd(", false, {}},
        {L"kr.ExecCmd()", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringW(c.line).toUtf8());
        g_runs.clear();
        EXPECT_EQ(run(c.line), c.result);
        EXPECT_EQ(ranCommands(), c.ran);
    }
}

TEST_F(KRScriptMgrTest, FailuresAreLoggedWithTheReason) {
    const KRStringW savedLogFile = KRLogServer::getUserLogFile();
    const bool savedLogEnabled = KRLogServer::isUserLogEnabled();
    KRLogServer::setUserLogFile(KRStringW(KRStringC(tempPath("user.log"))), true, true);
    KRLogServer::enableUserLog(true);
    // The script escape \n puts a real line feed into the id; the log shows ? in its place, which
    // keeps the message on one line.
    EXPECT_FALSE(run(L"kr.ExecCmd('no-such-cmd\\n')"));
    EXPECT_FALSE(run(L"kr.ExecCmd('x', 'open"));
    g_runs.clear();
    KRArray<KRStringW> lines;
    for (const wchar_t* line : {L"# a console's text", L"", L"junk kr.ExecCmd('undo') more junk"}) {
        lines.push_back(KRStringW(line));
    }
    EXPECT_FALSE(scripts().executeScriptLines(lines));
    EXPECT_TRUE(ranCommands().empty());
    const std::string path = writeTempFile("bad.txt", "\nkr.ExecCmd(x\n");
    EXPECT_FALSE(scripts().executeScriptFile(KRStringW(KRStringC(path))));
    KRCommandMgr::s_mgr->createScriptCommand("loop", KRStringW(L"kr.ExecCmd('loop')"));
    // The script starts the command that holds it, so the lines nest until the limit stops them.
    EXPECT_FALSE(run(L"kr.ExecCmd('loop')"));
    const std::string log = readFileBytes(tempPath("user.log"));
    KRLogServer::enableUserLog(savedLogEnabled);
    KRLogServer::setUserLogFile(savedLogFile, false, true);
    EXPECT_NE(log.find("Script file line 2 not run: no closing parenthesis"), std::string::npos) << log;
    EXPECT_NE(log.find("Script line 3 not run: text before the statement"), std::string::npos) << log;
    EXPECT_NE(log.find("Script line not run: unknown command id"), std::string::npos) << log;
    EXPECT_EQ(log.find("line line"), std::string::npos) << log;
    EXPECT_NE(log.find("nested too deeply"), std::string::npos) << log;
    // Equal first and last positions mean one occurrence: the innermost failure is logged, and the
    // outer levels that fail because of it do not repeat it.
    EXPECT_EQ(log.find("nested too deeply"), log.rfind("nested too deeply")) << log;
    EXPECT_NE(log.find("unknown command id 'no-such-cmd?'"), std::string::npos) << log;
    EXPECT_NE(log.find("quoted text without its closing quote"), std::string::npos) << log;
}

// What a console shows: each line that did not run, numbered, with why.
TEST_F(KRScriptMgrTest, EveryLineThatDidNotRunIsReportedWithItsReason) {
    KRArray<KRStringW> lines;
    for (const wchar_t* line : {L"kr.ExecCmd('undo')", L"kr.execcmd('undo')", L"print('hello')", L"# fine", L"",
                                L"garbage (((", L"kr.ExecCmd('redo', 'open"}) {
        lines.push_back(KRStringW(line));
    }
    KRArray<KRScriptMgr::LineFailure> failures;
    EXPECT_FALSE(scripts().executeScriptLines(lines, failures));
    EXPECT_EQ(ranCommands(), std::vector<KRStringC>{"undo"});
    ASSERT_EQ(failures.size(), 4);
    const long long numbers[] = {2, 3, 6, 7};
    const char* reasons[] = {"unknown function 'kr.execcmd'", "not a script statement", "not a script statement",
                             "quoted text without its closing quote"};
    for (long long i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].lineNumber, numbers[i]);
        EXPECT_EQ(failures[i].line, lines[numbers[i] - 1]);
        EXPECT_NE(failures[i].reason.find(reasons[i]), std::string::npos) << failures[i].reason;
    }

    KRArray<KRScriptMgr::LineFailure> none;
    EXPECT_TRUE(scripts().executeScriptLines(KRArray<KRStringW>{KRStringW(L"kr.redo()")}, none));
    EXPECT_EQ(none.size(), 0);
}

// "kr.ReinitApplication()", the first line of every recording, puts the
// application back into its initial state: its current undo stack empties.
TEST_F(KRScriptMgrTest, ReinitApplicationRunsTheApplicationsReinit) {
    // Nothing passes app to the script manager: constructing it is enough for the call to reach
    // its override. The count shows that the statement calls reinitApplication() once.
    struct CountingApp : KRApplication {
        void reinitApplication() override { ++reinits; }
        int reinits = 0;
    } app;
    EXPECT_TRUE(run(L"kr.ReinitApplication()"));
    EXPECT_EQ(app.reinits, 1);
    EXPECT_TRUE(ranCommands().empty());
}

TEST_F(KRScriptMgrTest, ByteAndFormattedOverloads) {
    // The bytes C3 A9 are one accented letter in UTF-8; they must come back unchanged after the
    // value's trip through wide text.
    EXPECT_TRUE(scripts().executeScriptLine(KRStringC("kr.ExecCmd('x', s='\xc3\xa9')")));
    EXPECT_TRUE(scripts().executeScriptLine("kr.ExecCmd('%s', n=%d)", "x", 42));
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].args, std::vector<std::string>{"s:w:\xc3\xa9"});
    EXPECT_EQ(g_runs[1].args, std::vector<std::string>{"n:i:42"});
}

TEST_F(KRScriptMgrTest, ArraysAndMultiLineTextsRunEveryLine) {
    KRArray<KRStringW> lines;
    lines.push_back(KRStringW(L"kr.ExecCmd('undo')"));
    lines.push_back(KRStringW(L"kr.ExecCmd('nope')"));
    lines.push_back(KRStringW(L"kr.ExecCmd('redo')"));
    EXPECT_FALSE(scripts().executeScriptLines(lines));
    EXPECT_EQ(ranCommands(), (std::vector<KRStringC>{"undo", "redo"}));

    g_runs.clear();
    EXPECT_TRUE(scripts().executeScriptMultiLines(KRStringW(L"kr.ExecCmd('redo')\n# c\nkr.ExecCmd('undo')")));
    EXPECT_EQ(ranCommands(), (std::vector<KRStringC>{"redo", "undo"}));
}

TEST_F(KRScriptMgrTest, WithoutACommandManagerNothingRuns) {
    KRCommandMgr* saved = KRCommandMgr::s_mgr;
    KRCommandMgr::s_mgr = nullptr;
    EXPECT_FALSE(run(L"kr.ExecCmd('x')"));
    EXPECT_TRUE(run(L"# just a comment"));
    KRCommandMgr::s_mgr = saved;
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(KRScriptMgrTest, AnInstalledLanguageGetsTheLines) {
    // The manager gets a plain pointer to a local object. It must be replaced or reset before the
    // object goes out of scope, because the manager itself lives until TearDown.
    KeepingLanguage language;
    scripts().setScriptLanguage(&language);
    EXPECT_TRUE(run(L"kr.ExecCmd('x')"));
    EXPECT_TRUE(scripts().executeScriptLine(KRStringC("bytes")));
    const std::string path = writeTempFile("lang.txt", "one\ntwo");
    EXPECT_TRUE(scripts().executeScriptFile(KRStringW(KRStringC(path))));
    EXPECT_TRUE(g_runs.empty());
    // The language receives the text unparsed, converted to KRStringC, and "bytes" need not be a
    // statement. A file arrives split at its line feeds.
    EXPECT_EQ(language.m_lines, (std::vector<KRStringC>{"kr.ExecCmd('x')", "bytes", "one", "two"}));

    // The default language runs nothing.
    KRScriptLanguage none;
    scripts().setScriptLanguage(&none);
    EXPECT_FALSE(run(L"kr.ExecCmd('x')"));
    // A null language brings back the built-in handling of kr statements.
    scripts().setScriptLanguage(nullptr);
    EXPECT_TRUE(run(L"kr.ExecCmd('x')"));
    EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(KRScriptMgrTest, ScriptFilesRunLineByLine) {
    struct Case {
        const char* name;
        std::string bytes;
        bool result;
        std::vector<KRStringC> ran;
    };
    // In "crlf" the carriage return at a line's end does no harm, while \r inside the quotes is an
    // escape and part of the value. The junk text is given an explicit length of 17 because its
    // zero byte would otherwise end it. The huge line holds 1 << 20 = 1048576 letters; it fails
    // alone and the next line still runs.
    const Case cases[] = {
        {"plain", "kr.ExecCmd('undo')\nkr.ExecCmd('redo')\n", true, {"undo", "redo"}},
        {"no final line feed", "kr.ExecCmd('undo')\nkr.ExecCmd('redo')", true, {"undo", "redo"}},
        {"crlf", "kr.ExecCmd('undo')\r\n# comment\r\n\r\nkr.ExecCmd('x', s='a\\r')\r\n", true, {"undo", "x"}},
        {"bad lines do not stop the rest",
         "kr.ExecCmd('undo'\nkr.ExecCmd('nope')\nkr.ExecCmd('x', 'unterminated)\nkr.ExecCmd('redo')",
         false,
         {"redo"}},
        {"empty file", "", true, {}},
        {"binary junk", std::string("\xff\xfe(kr.ExecCmd(\x00'\x80", 17), false, {}},
        {"a huge line is skipped",
         "kr.ExecCmd('x', '" + std::string(1 << 20, 'a') + "')\nkr.ExecCmd('undo')",
         false,
         {"undo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_runs.clear();
        const std::string path = writeTempFile("script.txt", c.bytes);
        EXPECT_EQ(scripts().executeScriptFile(KRStringW(KRStringC(path))), c.result);
        EXPECT_EQ(ranCommands(), c.ran);
    }
}

TEST_F(KRScriptMgrTest, ScriptFilesThatCannotBeReadGiveFalse) {
    // An empty path, a missing file and a folder all fail, unlike an empty file, which is a script
    // with nothing to run and gives true.
    EXPECT_FALSE(scripts().executeScriptFile(KRStringW()));
    EXPECT_FALSE(scripts().executeScriptFile(KRStringW(KRStringC(tempPath("missing.txt")))));
    EXPECT_FALSE(scripts().executeScriptFile(KRStringW(KRStringC(tempDir()))));
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(KRScriptMgrTest, ScriptCommandRunningItselfIsStopped) {
    KRCommandMgr::s_mgr->createScriptCommand("loop", KRStringW(L"kr.ExecCmd('loop')"));
    KRExecuteCommandEvent event;
    // Two results: executeCommand() is true because the command was found and started, while the
    // script's own failure is in the event's returned value.
    EXPECT_TRUE(KRCommandMgr::s_mgr->executeCommand("loop", event));
    EXPECT_FALSE(event.getReturnedValueAsBool());
    EXPECT_FALSE(run(L"kr.ExecCmd('loop')"));
    // The limit applies to one chain of lines only.
    EXPECT_TRUE(run(L"kr.ExecCmd('x')"));
    EXPECT_EQ(g_runs.size(), 1u);
}

// Uses no fixture, since creation itself is tested and has to start from a null s_mgr.
TEST(KRScriptMgrSingletonTest, InitAndReleaseAreIdempotent) {
    KRScriptMgr* saved = KRScriptMgr::s_mgr;
    KRScriptMgr::s_mgr = nullptr;
    // The second round shows that a released manager can be created again. Within a round, a
    // repeated init keeps the existing object and a repeated release leaves the pointer null.
    for (int round = 0; round < 2; ++round) {
        KRScriptMgr::initSingleton();
        KRScriptMgr* first = KRScriptMgr::s_mgr;
        ASSERT_NE(first, nullptr);
        KRScriptMgr::initSingleton();
        EXPECT_EQ(KRScriptMgr::s_mgr, first);
        KRScriptMgr::releaseSingleton();
        EXPECT_EQ(KRScriptMgr::s_mgr, nullptr);
        KRScriptMgr::releaseSingleton();
        EXPECT_EQ(KRScriptMgr::s_mgr, nullptr);
    }
    KRScriptMgr::s_mgr = saved;
}

}  // namespace
