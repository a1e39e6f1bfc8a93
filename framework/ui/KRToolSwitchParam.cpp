/*
 * Turns a change of a tool's on/off param into the matching tool manager action. setValue stores
 * the value, records a replay line and then runs a command or the return to the previous tool. The
 * manager sets the same param while it starts or leaves a tool, so setValue must recognise such
 * calls and end them early.
 */
#include "framework/ui/KRToolSwitchParam.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRFmkParams.h"
#include "framework/app/KRReplayHooks.h"
#include "framework/app/KRScriptTextServer.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRTool.h"
#include "framework/ui/KRToolMgr.h"

KR_TYPED_DEFINE(KRToolSwitchParam, KRBoolParam, KRHotKeyScopeInterface);

namespace {

// The framework preference, when it exists.
const KRBoolParam* toolsReturnsAtTap() {
    return KRFmkParams::s_fmkParams ? KRFmkParams::s_fmkParams->getToolsReturnsAtTapParam() : nullptr;
}

void executeWithId(KRCommand* command, KRExecuteCommandEvent& event, const KRStringC& toolId) {
    if (!command) {
        return;
    }
    // The manager reads the tool from argument 0 whatever its name, so the event must arrive here
    // without other arguments.
    event.setArgAsStringC(KRStringC("id"), toolId, true);
    command->execute(event);
}

}  // namespace

KRToolSwitchParam::KRToolSwitchParam() { setFlags(getFlags() & ~(kUndoSensitive | kDocumentLockSensitive)); }

void KRToolSwitchParam::setTool(KRTool* tool) {
    // Unbinding with null leaves the id and text as they were.
    m_tool = tool;
    if (!tool) {
        return;
    }
    setId_internal(tool->getToolId());
    setTextRsc(tool->getToolNameRsc());
}

void KRToolSwitchParam::onHotKeyEvent(KRHotKeyEvent& event) {
    if (m_tool) {
        m_tool->onHotKeyEvent(event);
    }
}

void KRToolSwitchParam::setValue(bool value, KRTyped* source) {
    // Ends the recursion when the manager sets a value the param already has.
    if (value == getValue() || !m_tool) {
        return;
    }
    // Keeps the tool alive while the commands below run its handlers.
    KRCountedPtr<KRTool> tool = m_tool;
    const KRStringC toolId = tool->getToolId();
    const bool feedback = tool->launchAsFeedback(source);
    // Stored before any command runs, so the manager's own switch of this param finds it
    // unchanged.
    KRBoolParam::setValue(value, source);
    KRToolMgr* mgr = KRToolMgr::s_mgrFmk;
    // Off with no current tool means the manager has already left it, so there is nothing to run
    // or record.
    if (!mgr || (!value && !mgr->getCurrentTool(false) && !feedback)) {
        return;
    }
    recordReplayLine(value, feedback, toolId);
    KRExecuteCommandEvent event;
    event.setSource(source);
    if (feedback) {
        executeWithId(value ? mgr->getStartFeedbackCommand() : mgr->getStopFeedbackCommand(), event, toolId);
        return;
    }
    if (returnsToPrevious(value, toolId, source)) {
        // Forgets the tool being left, so a further return does not bring it back.
        event.setArgAsBool(KRStringC("clearprevid"), true, true);
        mgr->returnToPreviousTool(event);
        return;
    }
    if (value) {
        executeWithId(mgr->getSetCurrentToolCommand(), event, toolId);
    } else if (KRCommand* leave = mgr->getLeaveCurrentToolCommand()) {
        // Without an argument, the command leaves the current tool.
        leave->execute(event);
    }
}

bool KRToolSwitchParam::returnsToPrevious(bool value, const KRStringC& toolId, const KRTyped* source) const {
    const auto* key = dynamic_cast<const KRKeyEvent*>(source);
    if (!key) {
        return false;
    }
    if (KRApplication::s_app && KRApplication::s_app->getStartUpStep() != 0) {
        return false;
    }
    const KRBoolParam* atTap = toolsReturnsAtTap();
    const _KRKeyEventType type = key->getKeyEventType();
    // With the preference off, a plain press does not return to the previous tool, but the end of
    // a long press still can.
    if (atTap && !atTap->getValue() && (type == kKRKeyEvent_Down || type == kKRKeyEvent_Typed)) {
        return false;
    }
    // The manager pointer is used untested because setValue has already checked it.
    return !value && !toolId.empty() && toolId == KRToolMgr::s_mgrFmk->getCurrentToolId();
}

// A feedback tool switched off is recorded with its id, so that the replayed
// line stops it.
void KRToolSwitchParam::recordReplayLine(bool value, bool feedback, const KRStringC& toolId) {
    if (!KRReplayHooks::recording()) {
        return;
    }
    KRStringC line(feedback ? (value ? "kr.StartFeedback(" : "kr.StopFeedback(") : "kr.SetCurrentTool(");
    // Switching off a current tool is recorded as SetCurrentTool with an empty id, which that
    // command treats as leaving.
    KRScriptTextServer::appendQuoted(line, value || feedback ? toolId : KRStringC());
    line += ")";
    KRReplayHooks::record(line);
}
