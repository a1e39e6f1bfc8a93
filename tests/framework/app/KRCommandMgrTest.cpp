/*
 * Tests the command manager: registering, finding and running commands, creating them from
 * functions, handlers and scripts, and repeating the last command or script. Test callbacks log
 * each run in g_runs, and CountedCommand counts deletions, so the tests can check both what ran
 * and who still held a reference. The managers are reached through the static s_mgr pointers, so
 * the fixture installs fresh ones for each test. Tests that null such a pointer must put it back
 * before TearDown, which deletes through it.
 */
#include "framework/app/KRCommandMgr.h"

#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRScriptCmd.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRIntParam.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every run of a test command, in order: the command's id and the value of
// its "n" argument (-1 without one).
std::vector<std::pair<KRStringC, int>> g_runs;
// Counts destroyed CountedCommand objects; SetUp resets it for each test that uses the fixture.
int g_deletedCommands = 0;

bool recordRun(const KRCommand* cmd, KRExecuteCommandEvent& event) {
    g_runs.emplace_back(cmd->getId(), event.getArgAsInt("n", -1));
    return true;
}

// Raises n by one in the event it runs with.
bool incrementN(const KRCommand* cmd, KRExecuteCommandEvent& event) {
    // Recorded before the change, so the log holds the value the run started with.
    recordRun(cmd, event);
    event.setArgAsInt("n", event.getArgAsInt("n", 0) + 1, true);
    return true;
}

// Unregisters itself while it runs.
bool removeSelf(const KRCommand* cmd, KRExecuteCommandEvent& event) {
    recordRun(cmd, event);
    // Callbacks receive a const command while removal needs a mutable one. The entry goes from the
    // manager in s_mgr, which must be the one running the command.
    KRCommandMgr::s_mgr->removeCommand(const_cast<KRCommand*>(cmd));
    return true;
}

class CountedCommand : public KRCommand {
public:
    explicit CountedCommand(const KRStringC& id) : KRCommand(id) {}
    ~CountedCommand() override { ++g_deletedCommands; }
};

// Sends handler callbacks to the same log as function callbacks, so tests can compare the two.
class NamedHandler : public KRCommandHandler {
public:
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override { return recordRun(cmd, event); }
};

// Runs each test with fresh command and script managers in place of any
// that exist, and puts the previous ones back afterwards.
class KRCommandMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_runs.clear();
        g_deletedCommands = 0;
        m_savedCmdMgr = KRCommandMgr::s_mgr;
        m_savedScriptMgr = KRScriptMgr::s_mgr;
        // Assigned directly, because initSingleton keeps a manager that already exists.
        KRCommandMgr::s_mgr = new KRCommandMgr();
        KRScriptMgr::s_mgr = new KRScriptMgr();
    }
    void TearDown() override {
        // Both managers are deleted while the s_mgr pointers still refer to them; the saved ones
        // go back afterwards.
        delete KRScriptMgr::s_mgr;
        delete KRCommandMgr::s_mgr;
        KRScriptMgr::s_mgr = m_savedScriptMgr;
        KRCommandMgr::s_mgr = m_savedCmdMgr;
        // Resources are released only after the commands that point to them are gone.
        KRResourceServer::releaseAllTextRsc();
        KRResourceServer::releaseAllImgRsc();
        KRResourceServer::s_lastTextRscId_PRIVATE.clear();
    }
    // Reads s_mgr on every call, so it must not be used while a test has set that pointer to null.
    KRCommandMgr& mgr() { return *KRCommandMgr::s_mgr; }

private:
    KRCommandMgr* m_savedCmdMgr = nullptr;
    KRScriptMgr* m_savedScriptMgr = nullptr;
};

TEST_F(KRCommandMgrTest, RegistryHoldsReferencesAndRemovesByIdentity) {
    KRCommand* cmd = new CountedCommand("a");
    mgr().addCommand(cmd);
    // Adding the same object twice makes two entries, each with its own reference; the null added
    // next is ignored.
    mgr().addCommand(cmd);
    mgr().addCommand(nullptr);
    EXPECT_EQ(mgr().getCommands().size(), 2);
    EXPECT_EQ(cmd->getRefCount(), 2);

    // Lives on the stack and was never added, so the manager must not release it. Matching by id
    // instead of address would remove the wrong entry.
    KRCommand stranger("a");
    mgr().removeCommand(&stranger);  // same id, another object: nothing
    EXPECT_EQ(mgr().getCommands().size(), 2);

    mgr().removeCommand(cmd);  // only the first entry
    EXPECT_EQ(mgr().getCommands().size(), 1);
    EXPECT_EQ(g_deletedCommands, 0);
    mgr().removeCommand(cmd);  // the last reference: deleted
    EXPECT_EQ(mgr().getCommands().size(), 0);
    EXPECT_EQ(g_deletedCommands, 1);
}

TEST_F(KRCommandMgrTest, FirstCommandWithTheIdWins) {
    KRCommand* first = mgr().createCommand(&recordRun, KRStringC("none"), KRStringC("dup"));
    KRCommand* second = mgr().createCommand(&recordRun, KRStringC("none"), KRStringC("dup"));
    // Flags of 0 do not keep a command from being stored for repeating below.
    second->setFlags(0);
    EXPECT_EQ(mgr().findCommand("dup"), first);
    // Ids are compared with case.
    EXPECT_EQ(mgr().findCommand("Dup"), nullptr);

    KRExecuteCommandEvent event;
    // The event has no "n" yet; with true as the last argument the call adds it.
    event.setArgAsInt("n", 5, true);
    EXPECT_TRUE(mgr().executeCommand("dup", event));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].second, 5);

    mgr().setRepeatLast_Cmd(second, event);
    EXPECT_TRUE(mgr().doRepeatLast());
    // Replays by id: the first one runs again.
    EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(KRCommandMgrTest, ExecuteAnswersWhetherACommandWasFound) {
    // This command has no callback. Running it still answers true, because the result says whether
    // a command was found, not whether it did anything.
    mgr().addCommand(new KRCommand("silent"));
    EXPECT_FALSE(mgr().executeCommand("unknown"));
    EXPECT_TRUE(mgr().executeCommand("silent"));
    // The cast picks the command-pointer overload, as a bare nullptr could also match the id one.
    EXPECT_FALSE(mgr().executeCommand(static_cast<KRCommand*>(nullptr)));
    KRExecuteCommandEvent event;
    EXPECT_FALSE(mgr().executeCommand(static_cast<KRCommand*>(nullptr), event));

    KRCommand unregistered("free");
    unregistered.setFunction(&recordRun);
    EXPECT_TRUE(mgr().executeCommand(&unregistered));
    EXPECT_TRUE(mgr().executeCommand(&unregistered, event));
    EXPECT_EQ(g_runs.size(), 2u);
    // References taken during a run are given back without deleting the command, which matters
    // here because it is a stack object.
    EXPECT_EQ(unregistered.getRefCount(), 0);
}

TEST_F(KRCommandMgrTest, CommandRemovingItselfWhileRunningStaysAliveUntilItReturns) {
    // The manager's entry is the only lasting reference and removeSelf drops it mid-run. The
    // running call must hold one of its own, and releasing that deletes the command, so cmd
    // dangles after executeCommand.
    CountedCommand* cmd = new CountedCommand("self");
    cmd->setFunction(&removeSelf);
    mgr().addCommand(cmd);
    EXPECT_TRUE(mgr().executeCommand("self"));
    EXPECT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(mgr().findCommand("self"), nullptr);
    EXPECT_EQ(g_deletedCommands, 1);
}

TEST_F(KRCommandMgrTest, CreationSetsLabelCallbackAndFlags) {
    KRResourceServer::addTextRsc_PRIVATE("lbl", "Label");
    KRTextResource* label = KRResourceServer::findTextRsc("lbl");
    // Goes out of scope before TearDown deletes the commands, so a command can only borrow its
    // handler.
    NamedHandler handler;

    KRCommand* byHandler = mgr().createCommand(&handler, KRStringC("lbl"), KRStringC("h"));
    EXPECT_EQ(byHandler->getTextRscEloI(), label);
    // A command with a handler has 0x40 set on top of the 0x122 that the function form gets; a
    // null handler below also gives plain 0x122.
    EXPECT_EQ(byHandler->getFlags(), 0x162);
    EXPECT_EQ(byHandler->getRefCount(), 1);

    KRCommand* byFunction = mgr().createCommand(&recordRun, label, KRStringC("f"));
    EXPECT_EQ(byFunction->getTextRscEloI(), label);
    EXPECT_EQ(byFunction->getFlags(), 0x122);

    // An unknown label id leaves the label null but still creates and registers the command.
    KRCommand* noLabel =
        mgr().createCommand(static_cast<KRCommandHandler*>(nullptr), KRStringC("missing"), KRStringC("n"));
    EXPECT_EQ(noLabel->getTextRscEloI(), nullptr);
    EXPECT_EQ(noLabel->getFlags(), 0x122);

    EXPECT_TRUE(mgr().executeCommand("h"));
    EXPECT_TRUE(mgr().executeCommand("f"));
    EXPECT_TRUE(mgr().executeCommand("n"));
    // Three commands were executed but only two logged, since "n" has no callback.
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].first, KRStringC("h"));
    EXPECT_EQ(g_runs[1].first, KRStringC("f"));
}

TEST_F(KRCommandMgrTest, QuickCommandRegistersInTheSingleton) {
    KRResourceServer::addTextRsc_PRIVATE("quick", "Quick");
    // Cleared so that the value checked below can only come from __quickCmd.
    KRResourceServer::s_lastTextRscId_PRIVATE.clear();
    KRCommand* cmd = KRCommandMgr::__quickCmd(&recordRun, "quick", "unused");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(KRResourceServer::s_lastTextRscId_PRIVATE, KRStringC("quick"));
    // The one id passed serves both as the command's id and as the id of its label resource.
    EXPECT_EQ(mgr().findCommand("quick"), cmd);
    ASSERT_NE(cmd->getTextRscEloI(), nullptr);
    EXPECT_EQ(cmd->getTextRscEloI()->getId(), KRStringC("quick"));

    KRCommandMgr* saved = KRCommandMgr::s_mgr;
    KRCommandMgr::s_mgr = nullptr;
    // Without a manager nothing can be registered, and the caller gets null.
    EXPECT_EQ(KRCommandMgr::__quickCmd(&recordRun, "other"), nullptr);
    KRCommandMgr::s_mgr = saved;
}

TEST_F(KRCommandMgrTest, ScriptCommands) {
    KRResourceServer::addTextRsc_PRIVATE("labelled", "Labelled");
    KRResourceServer::addImageRsc(new KRImageResource("iconic"));

    // In the two-argument form the command id is also used to look up resources: only a text
    // exists for this one, so there is no image.
    KRCommand* labelled = mgr().createScriptCommand("labelled", KRStringW(L"kr.ExecCmd('x')"));
    EXPECT_NE(labelled->getTextRscEloI(), nullptr);
    EXPECT_EQ(labelled->getImgRscEloI(), nullptr);
    EXPECT_EQ(mgr().findCommand("labelled"), labelled);

    // The three-argument form takes the resource id first and the command id second.
    KRCommand* iconic = mgr().createScriptCommand("iconic", "cmd-iconic", KRStringW(L"kr.ExecCmd('x')"));
    EXPECT_EQ(iconic->getTextRscEloI(), nullptr);
    ASSERT_NE(iconic->getImgRscEloI(), nullptr);
    EXPECT_EQ(iconic->getImgRscEloI()->getId(), KRStringC("iconic"));
    EXPECT_EQ(dynamic_cast<KRScriptCmd*>(iconic)->getScript(), KRStringW(L"kr.ExecCmd('x')"));

    // An empty id skips registration, so the manager holds no reference and the caller has to take
    // one; the counted pointer does that.
    KRCountedPtr<KRCommand> unregistered(mgr().createScriptCommand("", KRStringW(L"")));
    EXPECT_EQ(unregistered->getRefCount(), 1);  // ours only
    EXPECT_EQ(mgr().getCommands().size(), 2);
    EXPECT_EQ(mgr().findCommand(""), nullptr);
}

TEST_F(KRCommandMgrTest, RepeatLastReplaysTheStoredEventItself) {
    KRCommand* cmd = mgr().createCommand(&incrementN, KRStringC(""), KRStringC("inc"));
    KRCountedPtr<KRParam> n(new KRIntParam("n", 10));
    KRExecuteCommandEvent event;
    event.addArgument(n.get());
    // Set so that the checks below can tell the stored copy's flag from the caller's.
    event.setRememberAsRepeatLast(true);
    mgr().setRepeatLast_Cmd(cmd, event);
    EXPECT_EQ(mgr().getRepeatLastCmdId(), KRStringC("inc"));
    EXPECT_EQ(mgr().getRepeatLastEvent().getArg(0), n.get());

    // The stored copy shares the argument: a later change shows in the replay.
    dynamic_cast<KRIntParam*>(n.get())->setValue(20, nullptr);
    EXPECT_TRUE(mgr().doRepeatLast());
    EXPECT_TRUE(mgr().doRepeatLast());
    ASSERT_EQ(g_runs.size(), 2u);
    // The first replay sees 20 and incrementN raises it in the stored event, so the second sees
    // 21. Replaying a fresh copy of the event's values would show 20 twice.
    EXPECT_EQ(g_runs[0].second, 20);
    EXPECT_EQ(g_runs[1].second, 21);
    // The stored copy drops the flag while the caller's event keeps it.
    EXPECT_FALSE(mgr().getRepeatLastEvent().getRememberAsRepeatLast());
    EXPECT_TRUE(event.getRememberAsRepeatLast());

    // A command gone since: still true, nothing runs.
    mgr().removeCommand(cmd);
    EXPECT_TRUE(mgr().doRepeatLast());
    EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(KRCommandMgrTest, RepeatLastKeepsOneFormAtATime) {
    mgr().createCommand(&recordRun, KRStringC(""), KRStringC("x"));
    KRCommand* x = mgr().findCommand("x");
    KRCommand* repeat = mgr().createCommand(&recordRun, KRStringC(""), KRStringC("repeat"));
    KRExecuteCommandEvent event;

    EXPECT_FALSE(mgr().doRepeatLast());

    // The id "repeat" is refused, so that repeating the last command cannot end up repeating
    // itself.
    mgr().setRepeatLast_Cmd(repeat, event);  // never stored
    mgr().setRepeatLast_Cmd(nullptr, event);
    EXPECT_TRUE(mgr().getRepeatLastCmdId().empty());
    EXPECT_FALSE(mgr().doRepeatLast());

    mgr().setRepeatLast_Cmd(x, event);
    // Storing a script clears the stored command. Its two lines run in order, giving n=1 and then
    // n=2.
    mgr().setRepeatLast_Script(KRStringW(L"kr.ExecCmd('x', n=1)\nkr.ExecCmd('x', n=2)"));
    EXPECT_TRUE(mgr().getRepeatLastCmdId().empty());
    EXPECT_TRUE(mgr().doRepeatLast());
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[1].second, 2);

    // The reverse also holds: storing a command clears the script.
    mgr().setRepeatLast_Cmd(x, event);
    EXPECT_TRUE(mgr().getRepeatLastScript().empty());
    mgr().setRepeatLast_Cmd(repeat, event);  // leaves x stored
    EXPECT_EQ(mgr().getRepeatLastCmdId(), KRStringC("x"));

    mgr().clearRepeatLast();
    EXPECT_FALSE(mgr().doRepeatLast());

    // A script with no script manager to run it is not replayed.
    mgr().setRepeatLast_Script(KRStringW(L"kr.ExecCmd('x')"));
    KRScriptMgr* saved = KRScriptMgr::s_mgr;
    KRScriptMgr::s_mgr = nullptr;
    // mgr() is still usable here, because only the script manager's pointer is null.
    EXPECT_FALSE(mgr().doRepeatLast());
    KRScriptMgr::s_mgr = saved;
    EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(KRCommandMgrTest, DestructorReleasesCommandsAndTheStoredEvent) {
    // Separate from s_mgr, so that the test can delete it itself and watch what is released.
    KRCommandMgr* local = new KRCommandMgr();
    CountedCommand* cmd = new CountedCommand("c");
    local->addCommand(cmd);
    KRCountedPtr<KRParam> arg(new KRIntParam("n", 1));
    KRExecuteCommandEvent event;
    event.addArgument(arg.get());
    local->setRepeatLast_Cmd(cmd, event);
    // The three holders are arg, the caller's event and the manager's stored copy of that event.
    // Deleting the manager drops only the last.
    EXPECT_EQ(arg->getRefCount(), 3);
    delete local;
    EXPECT_EQ(g_deletedCommands, 1);
    EXPECT_EQ(arg->getRefCount(), 2);
}

// Runs without the fixture, so it saves and restores s_mgr itself.
TEST(KRCommandMgrSingletonTest, InitAndReleaseAreIdempotent) {
    KRCommandMgr* saved = KRCommandMgr::s_mgr;
    KRCommandMgr::s_mgr = nullptr;
    // The second round shows that the singleton can be created again after a release.
    for (int round = 0; round < 2; ++round) {
        KRCommandMgr::initSingleton();
        KRCommandMgr* first = KRCommandMgr::s_mgr;
        ASSERT_NE(first, nullptr);
        first->addCommand(new KRCommand("kept"));
        // A second init must keep the manager and its registered commands instead of replacing it.
        KRCommandMgr::initSingleton();
        EXPECT_EQ(KRCommandMgr::s_mgr, first);
        EXPECT_NE(KRCommandMgr::s_mgr->findCommand("kept"), nullptr);
        KRCommandMgr::releaseSingleton();
        EXPECT_EQ(KRCommandMgr::s_mgr, nullptr);
        // Releasing when no manager exists has to be a no-op.
        KRCommandMgr::releaseSingleton();
        EXPECT_EQ(KRCommandMgr::s_mgr, nullptr);
    }
    KRCommandMgr::s_mgr = saved;
}

}  // namespace
