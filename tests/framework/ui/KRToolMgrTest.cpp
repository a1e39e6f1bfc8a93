// Tools over real commands, params and hot keys: starting, leaving and
// returning, refusals, feedback tools, the switch param from menus and from
// hot keys, and a tool destroyed while its param stays in the pool.

#include "KRHotKeyTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRFmkParams.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyEvent.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRTool.h"
#include "framework/ui/KRToolMgr.h"
#include "framework/ui/KRToolSwitchParam.h"

#include <string>
#include <vector>

namespace {

// Shared by both tools of the fixture, so one list shows the order of calls across tools, such as
// "leave:select" before "enter:move". SetUp empties it, and a test clears it again to look at one
// step alone.
std::vector<std::string> g_log;

// A tool that logs what it is told, may refuse to be entered, and may run
// as a feedback tool.
class LoggingTool : public KRTool {
public:
    explicit LoggingTool(const char* id) { setToolId(KRStringC(id)); }

    // The entry is logged before the refusal, so a refused start still leaves an "enter:" record.
    // With refuseCode 0 the event is left untouched and the tool is entered normally.
    void onEnterTool(KREnterToolEvent& event) override {
        g_log.push_back("enter:" + getToolId());
        if (refuseCode) {
            event.doNotEnter(refuseCode, refuseLeaves);
        }
    }
    void onLeaveTool(KRLeaveToolEvent&) override { g_log.push_back("leave:" + getToolId()); }
    // The answer decides what switching the param on does: true runs the tool beside the current
    // one, false makes it the current tool.
    bool launchAsFeedback(KRTyped*) override { return feedback; }
    // The argument is the step being left, while onLeavingCurStep gets the step that comes next.
    void onEnteringCurStep(int left) override { g_log.push_back("entering:" + std::to_string(left)); }
    void onLeavingCurStep(int next) override { g_log.push_back("leaving:" + std::to_string(next)); }

    int refuseCode = 0;
    bool refuseLeaves = true;
    bool feedback = false;
};

KRKeyEvent keyEvent(_KRKeyEventType type) {
    KRKeyEvent event('T', type);
    return event;
}

class KRToolMgrTest : public KRHotKeyTest {
protected:
    // The order matters: createParams is called through s_fmkParams, so initFmkParams comes first,
    // and the manager is published and has its commands before the tools are added.
    void SetUp() override {
        KRHotKeyTest::SetUp();
        g_log.clear();
        KRFmkParams::initFmkParams();
        KRFmkParams::s_fmkParams->createParams();
        // Step 0 lets the end of a held key bring back the previous tool; with step 1 the same
        // event only leaves the tool.
        KRApplication::s_app->setStartUpStep(0);
        mgr = new KRToolMgr();
        KRToolMgr::s_mgrFmk = mgr;
        mgr->buildCommands();
        select = new LoggingTool("select");
        move = new LoggingTool("move");
        mgr->addTool(select.get());
        mgr->addTool(move.get());
    }
    void TearDown() override {
        // The manager goes first, while the fixture still holds the tools and the params still
        // exist; the rest is taken down after it, the base fixture last.
        delete mgr;
        select = move = nullptr;
        KRFmkParams::s_fmkParams->releaseParams();
        KRFmkParams::releaseFmkParams();
        KRHotKeyTest::TearDown();
    }
    static bool on(KRTool& tool) { return tool.getParamForUI()->getValue(); }
    // Answers only whether the command exists. An unknown tool id still gives true, so callers
    // check the current tool themselves. A null toolId runs the command without an "id" argument.
    bool runCommand(const char* id, const char* toolId) {
        KRExecuteCommandEvent event;
        if (toolId) {
            event.setArgAsStringC(KRStringC("id"), KRStringC(toolId), true);
        }
        KRCommand* command = KRCommandMgr::s_mgr->findCommand(KRStringC(id));
        if (!command) {
            return false;
        }
        command->execute(event);
        return true;
    }
    // The tool's hot key as the hot-key manager would see it.
    static bool hit(_KRKeyEventType type) {
        KRKeyEvent event = keyEvent(type);
        return KRHotKeyMgr::s_mgr->doKeyEvent(event);
    }

    KRToolMgr* mgr = nullptr;
    KRCountedPtr<LoggingTool> select;
    KRCountedPtr<LoggingTool> move;
};

TEST_F(KRToolMgrTest, StartLeaveAndReturnKeepTheParamsAndThePreviousTool) {
    mgr->startTool(select.get(), nullptr);
    EXPECT_TRUE(mgr->toolIsStarted(select.get()));
    EXPECT_TRUE(on(*select));
    EXPECT_EQ(mgr->getPreviousToolId(), "");
    g_log.clear();
    // Starting the tool that is already current is a no-op: it is neither left nor entered again.
    mgr->startTool(select.get(), nullptr);
    EXPECT_TRUE(g_log.empty());

    mgr->startTool(move.get(), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"leave:select", "enter:move"}));
    EXPECT_FALSE(on(*select));
    EXPECT_TRUE(on(*move));
    EXPECT_EQ(mgr->getPreviousToolId(), "select");

    // Two returns without "clearprevid" toggle between the tools.
    EXPECT_TRUE(mgr->returnToPreviousTool());
    EXPECT_EQ(mgr->getCurrentToolId(), "select");
    EXPECT_EQ(mgr->getPreviousToolId(), "move");
    EXPECT_TRUE(mgr->returnToPreviousTool());
    EXPECT_EQ(mgr->getCurrentToolId(), "move");

    KRExecuteCommandEvent clear;
    clear.setArgAsBool(KRStringC("clearprevid"), true, true);
    // Current is "move" and previous is "select" here. The return goes to "select" but empties the
    // previous id instead of storing "move", so the next return has no target: it answers false
    // and leaves "select" as well.
    EXPECT_TRUE(mgr->returnToPreviousTool(clear));
    EXPECT_EQ(mgr->getCurrentToolId(), "select");
    EXPECT_FALSE(mgr->returnToPreviousTool());
    EXPECT_EQ(mgr->getCurrentTool(false), nullptr);
    EXPECT_FALSE(on(*select));

    // Leaving keeps the previous tool; none to none empties it.
    mgr->startTool(move.get(), nullptr);
    mgr->startTool(nullptr, nullptr);
    EXPECT_EQ(mgr->getPreviousToolId(), "move");
    // With no tool current there is nothing new to remember, so "move" stays the previous tool.
    mgr->startTool(nullptr, nullptr);
    EXPECT_EQ(mgr->getPreviousToolId(), "move");
    // The previous id becomes that of the tool current at the moment of the start. None is current
    // here, so the kept "move" gives way to an empty id.
    mgr->startTool(select.get(), nullptr);
    EXPECT_EQ(mgr->getPreviousToolId(), "");
}

TEST_F(KRToolMgrTest, ARefusingToolIsLeftAtOnceUnlessItStays) {
    mgr->startTool(select.get(), nullptr);
    // select is left, then move is entered, refuses and is left at once. The previous id must stay
    // "select" and not become "move", or the return below would go back to the tool that refused.
    move->refuseCode = 1;
    mgr->startTool(move.get(), nullptr);
    EXPECT_EQ(mgr->getCurrentTool(false), nullptr);
    EXPECT_FALSE(on(*move));
    EXPECT_EQ(mgr->getPreviousToolId(), "select");
    EXPECT_TRUE(mgr->returnToPreviousTool());
    EXPECT_EQ(mgr->getCurrentToolId(), "select");

    // refuseCode is still 1, so move refuses again, but now stays current with its param on.
    move->refuseLeaves = false;
    mgr->startTool(move.get(), nullptr);
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    EXPECT_TRUE(on(*move));
}

TEST_F(KRToolMgrTest, CommandsNameTheirToolByTheFirstArgument) {
    EXPECT_TRUE(runCommand("SetCurrentTool", "move"));
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    // An id that no tool has acts like starting no tool: "move" is left and becomes the previous
    // tool, which is why the return command finds it.
    EXPECT_TRUE(runCommand("SetCurrentTool", "nobody"));
    EXPECT_EQ(mgr->getCurrentTool(false), nullptr);
    EXPECT_TRUE(runCommand("ReturnToPreviousTool", nullptr));
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    EXPECT_TRUE(runCommand("LeaveCurrentTool", nullptr));
    EXPECT_EQ(mgr->getCurrentTool(false), nullptr);

    // A command the manager did not build is answered with false, so its caller can tell that it
    // was not handled.
    KRCommand other{KRStringC("Other")};
    KRExecuteCommandEvent event;
    EXPECT_FALSE(mgr->onExecuteCommand(&other, event));
    EXPECT_FALSE(KRCommandMgr::s_mgr->findCommand(KRStringC("SetCurrentTool"))->getFlags() &
                 KRCommand::kDocumentLockSensitive);
    EXPECT_TRUE(KRCommandMgr::s_mgr->findCommand(KRStringC("StartFeedback"))->getFlags() &
                KRCommand::kDocumentLockSensitive);
}

TEST_F(KRToolMgrTest, FeedbackToolsRunBesideTheCurrentToolOnce) {
    mgr->startTool(select.get(), nullptr);
    move->feedback = true;
    g_log.clear();
    // Only move is entered; a "leave:select" in the log would mean that the feedback tool had
    // replaced the current one.
    move->getParamForUI()->setValue(true, nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"enter:move"});
    EXPECT_TRUE(mgr->hasActiveFeedback(move.get()));
    EXPECT_EQ(mgr->getCurrentToolId(), "select");
    // A second start of an active feedback tool must not enter it again, so the log keeps its
    // single entry.
    mgr->startFeedback(move.get());
    EXPECT_EQ(g_log.size(), 1u);

    move->getParamForUI()->setValue(false, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter:move", "leave:move"}));
    EXPECT_FALSE(mgr->hasActiveFeedback(move.get()));
    EXPECT_EQ(mgr->getCurrentToolId(), "select");
}

// A menu entry switches the param with no key event: switched off, the
// tool is left and the previous one does not come back.
TEST_F(KRToolMgrTest, TheSwitchParamStartsAndLeavesTheTool) {
    mgr->startTool(select.get(), nullptr);
    move->getParamForUI()->setValue(true, nullptr);
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    EXPECT_FALSE(on(*select));
    move->getParamForUI()->setValue(false, nullptr);
    EXPECT_EQ(mgr->getCurrentTool(false), nullptr);
    // The main pool holds the switch param under the tool's own id, and it is the same object that
    // the tool hands out.
    EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(KRStringC("move")), move->getParamForUI());
}

TEST_F(KRToolMgrTest, HoldingTheHotKeyReturnsToTheToolBefore) {
    ASSERT_TRUE(KRHotKeyMgr::s_mgr->getRootContext()->addHotKey('T', 0, move.get(), false));
    EXPECT_FALSE(KRHotKeyMgr::s_mgr->getRootContext()->addHotKey('U', 0, static_cast<KRTool*>(nullptr), false));
    mgr->startTool(select.get(), nullptr);

    EXPECT_TRUE(hit(kKRKeyEvent_Down));
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    EXPECT_TRUE(hit(kKRKeyEvent_LongKeyStart));
    // The key's Up comes while the long press is still open and must not end it; LongKeyEnd does
    // that.
    EXPECT_TRUE(hit(kKRKeyEvent_Up));
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    EXPECT_TRUE(hit(kKRKeyEvent_LongKeyEnd));
    EXPECT_EQ(mgr->getCurrentToolId(), "select");
    // Unlike a plain returnToPreviousTool(), which would store "move" here, the return by hot key
    // leaves no previous tool.
    EXPECT_EQ(mgr->getPreviousToolId(), "");

    // A tap while the tool is current changes nothing (the preference is
    // off); with it on, the tap returns.
    mgr->startTool(move.get(), nullptr);
    // The key counts as handled although the tool stays as it was.
    EXPECT_TRUE(hit(kKRKeyEvent_Down));
    EXPECT_EQ(mgr->getCurrentToolId(), "move");
    KRFmkParams::s_fmkParams->getToolsReturnsAtTapParam()->setValue(true, nullptr);
    EXPECT_TRUE(hit(kKRKeyEvent_Down));
    EXPECT_EQ(mgr->getCurrentToolId(), "select");
}

TEST_F(KRToolMgrTest, WhileStartingUpAKeyNeverReturnsToThePreviousTool) {
    KRApplication::s_app->setStartUpStep(1);
    mgr->startTool(select.get(), nullptr);
    mgr->startTool(move.get(), nullptr);
    KRKeyEvent end = keyEvent(kKRKeyEvent_LongKeyEnd);
    // The previous tool is "select", so outside start-up this event would bring it back. Here the
    // tool is only left.
    move->getParamForUI()->setValue(false, &end);
    EXPECT_EQ(mgr->getCurrentTool(false), nullptr);
}

TEST_F(KRToolMgrTest, ADestroyedToolLeavesItsParamInert) {
    KRCountedPtr<LoggingTool> gone = new LoggingTool("gone");
    // This second reference keeps the param alive after the tool is gone. The tool's last
    // reference is dropped below, which must clear the param's pointer to it.
    KRCountedPtr<KRToolSwitchParam> param = gone->getParamForUI();
    ASSERT_EQ(param->getTool(), gone.get());
    gone = nullptr;
    EXPECT_EQ(param->getTool(), nullptr);
    // With no tool behind it, the param refuses to switch on and stays false.
    param->setValue(true, nullptr);
    EXPECT_FALSE(param->getValue());
    KRHotKeyEvent event(nullptr, nullptr);
    // Nothing is checked afterwards: the call only has to return although the param has no tool
    // and the event is built from null pointers.
    param->onHotKeyEvent(event);
}

TEST_F(KRToolMgrTest, TheTitleNamesTheCurrentTool) {
    // The resource has to exist before the first start, since starting a tool rewrites its text.
    KRResourceServer::addTextRsc_PRIVATE("cur-tool-win-title", "");
    KRTextResource* title = KRResourceServer::findTextRsc(KRStringC("cur-tool-win-title"));
    ASSERT_NE(title, nullptr);
    select->setToolNameRsc(new KRTextResource(KRStringC("select-toolname"), KRStringW(L"Select")));
    mgr->startTool(select.get(), nullptr);
    EXPECT_EQ(title->getText(), KRStringW(L"Tool : Select"));
    // move was given no name resource, so the title falls back to the same text as with no tool at
    // all.
    mgr->startTool(move.get(), nullptr);
    EXPECT_EQ(title->getText(), KRStringW(L"Current Tool"));
    mgr->startTool(nullptr, nullptr);
    EXPECT_EQ(title->getText(), KRStringW(L"Current Tool"));
}

TEST_F(KRToolMgrTest, StepsTellTheStepLeftAndTheNext) {
    // Sets a known step to leave. Going from 1 to 3 then logs "leaving:3" first and "entering:1"
    // second. The tool need not be current for this.
    select->goToStep(1);
    g_log.clear();
    select->goToStep(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"leaving:3", "entering:1"}));
    EXPECT_EQ(select->getCurStep(), 3);
}

}  // namespace
