/*
 * Checks a command whose action is a script text: running it hands the text to the script manager,
 * which can start other commands, and the outcome becomes the event's returned value. The fixture
 * replaces both global managers with fresh ones and registers "target", a native command that
 * counts its runs in g_targetRuns. A test sets a script, runs the command and compares the counter
 * and the returned value.
 */
#include "framework/app/KRScriptCmd.h"

#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRScriptMgr.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

int g_targetRuns = 0;

bool countRun(const KRCommand*, KRExecuteCommandEvent&) {
    ++g_targetRuns;
    return true;
}

class KRScriptCmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_targetRuns = 0;
        m_savedCmdMgr = KRCommandMgr::s_mgr;
        m_savedScriptMgr = KRScriptMgr::s_mgr;
        KRCommandMgr::s_mgr = new KRCommandMgr();
        KRScriptMgr::s_mgr = new KRScriptMgr();
        KRCommandMgr::s_mgr->createCommand(&countRun, KRStringC(""), KRStringC("target"));
    }
    void TearDown() override {
        // The test's own managers are deleted while s_mgr still points at them; only then do the
        // saved pointers go back.
        delete KRScriptMgr::s_mgr;
        delete KRCommandMgr::s_mgr;
        KRScriptMgr::s_mgr = m_savedScriptMgr;
        KRCommandMgr::s_mgr = m_savedCmdMgr;
    }

private:
    KRCommandMgr* m_savedCmdMgr = nullptr;
    KRScriptMgr* m_savedScriptMgr = nullptr;
};

TEST_F(KRScriptCmdTest, RunsItsScriptAsOneLineAndReturnsTheLineResult) {
    struct Case {
        const wchar_t* script;
        bool returned;
        int targetRuns;
    };
    // The second script has two statements but runs one: the line feed does not split it, and
    // nothing behind the first closing parenthesis is read. An empty script counts as success.
    const Case cases[] = {
        {L"kr.ExecCmd('target')", true, 1},
        {L"kr.ExecCmd('target')\nkr.ExecCmd('target')", true, 1},
        {L"", true, 0},
        {L"kr.ExecCmd('missing')", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringW(c.script).toUtf8());
        g_targetRuns = 0;
        KRScriptCmd cmd("scripted");
        cmd.setScript(KRStringW(c.script));
        KRExecuteCommandEvent event;
        cmd.execute(event);
        EXPECT_EQ(event.getReturnedValueAsBool(), c.returned);
        EXPECT_EQ(g_targetRuns, c.targetRuns);
    }
}

TEST_F(KRScriptCmdTest, WithoutAScriptManagerItReturnsFalse) {
    KRScriptMgr* saved = KRScriptMgr::s_mgr;
    // The fixture's manager must be put back before TearDown, which deletes whatever s_mgr points
    // to.
    KRScriptMgr::s_mgr = nullptr;
    KRScriptCmd cmd("scripted");
    cmd.setScript(KRStringW(L"kr.ExecCmd('target')"));
    KRExecuteCommandEvent event;
    EXPECT_FALSE(cmd.onExecute(event));
    EXPECT_FALSE(event.getReturnedValueAsBool());
    KRScriptMgr::s_mgr = saved;
    EXPECT_EQ(g_targetRuns, 0);
}

TEST_F(KRScriptCmdTest, ClonesKeepTheScript) {
    KRScriptCmd cmd("scripted");
    cmd.setScript(KRStringW(L"kr.ExecCmd('target')"));
    EXPECT_EQ(cmd.getFlags(), 0x122);
    std::unique_ptr<KRTyped> copy(cmd.copyClone());
    const KRScriptCmd* clone = dynamic_cast<const KRScriptCmd*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getId(), KRStringC("scripted"));
    EXPECT_EQ(clone->getScript(), cmd.getScript());

    // An empty clone has the same type but none of the script.
    std::unique_ptr<KRTyped> empty(cmd.emptyClone());
    const KRScriptCmd* emptyCmd = dynamic_cast<const KRScriptCmd*>(empty.get());
    ASSERT_NE(emptyCmd, nullptr);
    EXPECT_TRUE(emptyCmd->getScript().empty());
    EXPECT_EQ(KRClassType::getFromName("KRScriptCmd"), KRScriptCmd::getClassTypeStatic());
}

}  // namespace
