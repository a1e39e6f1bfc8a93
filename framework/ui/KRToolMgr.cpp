/*
 * Runs the life cycle of tools: one current tool, any number of feedback tools beside it, and a
 * way back to the previous one. Requests come as direct calls or as commands handled in
 * onExecuteCommand, and both end in the same start, leave and feedback methods. These methods also
 * set the tool's switch param, whose setValue can call the manager again through a command. The
 * state is therefore updated in an order that makes the nested call find nothing left to do.
 */
#include "framework/ui/KRToolMgr.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRTool.h"
#include "framework/ui/KRToolSwitchParam.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRRoomMgr.h"
#include "framework/ui/layouts/KRSMenu.h"

#include <algorithm>

KR_TYPED_DEFINE(KRToolMgr, KRCommandHandler);

KRToolMgr* KRToolMgr::s_mgrFmk = nullptr;
bool KRToolMgr::s_inDrag[4] = {false, false, false, false};

namespace {

// The ids serve both to create the commands and to tell them apart in onExecuteCommand, so the two
// places must share these constants.
const char* const kSetCurrentTool = "SetCurrentTool";
const char* const kLeaveCurrentTool = "LeaveCurrentTool";
const char* const kReturnToPreviousTool = "ReturnToPreviousTool";
const char* const kStartFeedback = "StartFeedback";
const char* const kStopFeedback = "StopFeedback";

// Makes the param if the tool has none yet. Callers here pass null or the manager as source, never
// a key event, so the param does not take the change for a key release and return to the previous
// tool.
void switchParam(KRTool& tool, bool value, KRTyped* source) {
    if (KRToolSwitchParam* param = tool.getParamForUI()) {
        param->setValue(value, source);
    }
}

// The id named by a tool command: its first argument's text, whatever its
// name; empty for any other argument or none.
KRStringC firstArgumentId(const KRExecuteCommandEvent& event) {
    KRParam* first = event.getArgCount() > 0 ? event.getArg(0) : nullptr;
    if (const auto* bytes = dynamic_cast<const KRStringCParam*>(first)) {
        return bytes->getValue();
    }
    if (const auto* text = dynamic_cast<const KRStringParam*>(first)) {
        // Tool ids are narrow strings, so wide text is converted before it can be compared with
        // them.
        return KRStringServer::toAscii(text->getValue());
    }
    return KRStringC();
}

}  // namespace

KRToolMgr::~KRToolMgr() {
    // Runs while the registry still holds its tools, so the current tool can get its leave notice
    // and have its param switched off.
    leaveCurrentTool();
    if (s_mgrFmk == this) {
        // Cleared before the tools are released, so a tool destroyed by the next step no longer
        // finds this manager here.
        s_mgrFmk = nullptr;
    }
    m_tools.clear();
    // The registry must not keep commands whose handler is gone.
    for (KRCountedPtr<KRCommand>* command : {&m_stopFeedbackCmd, &m_startFeedbackCmd, &m_returnToPreviousToolCmd,
                                             &m_leaveCurrentToolCmd, &m_setCurrentToolCmd}) {
        // A copied manager shares these command pointers, but their handler is the original. The
        // handler test keeps the copy from removing commands the original still serves.
        if (*command && (*command)->getHandler() == this && KRCommandMgr::s_mgr) {
            KRCommandMgr::s_mgr->removeCommand(command->get());
        }
        *command = nullptr;
    }
}

void KRToolMgr::buildCommands() {
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    // The first command doubles as the mark that all five exist. Without a command manager nothing
    // is made and the getters return null, so the call can be repeated once there is one.
    if (!commands || m_setCurrentToolCmd) {
        return;
    }
    auto create = [&](const char* id) {
        return KRCountedPtr<KRCommand>(commands->createCommand(this, KRStringC(id), KRStringC(id)));
    };
    m_setCurrentToolCmd = create(kSetCurrentTool);
    m_leaveCurrentToolCmd = create(kLeaveCurrentTool);
    m_returnToPreviousToolCmd = create(kReturnToPreviousTool);
    m_startFeedbackCmd = create(kStartFeedback);
    m_stopFeedbackCmd = create(kStopFeedback);
    // Switching tools stays possible while the document is locked.
    for (KRCommand* command :
         {m_setCurrentToolCmd.get(), m_leaveCurrentToolCmd.get(), m_returnToPreviousToolCmd.get()}) {
        command->setFlags(command->getFlags() & ~KRCommand::kDocumentLockSensitive);
    }
}

void KRToolMgr::addTool(KRTool* tool) {
    if (tool) {
        m_tools.push_back(KRCountedPtr<KRTool>(tool));
    }
}

bool KRToolMgr::rmvTool(KRTool* tool) {
    const auto it = std::find_if(m_tools.begin(), m_tools.end(),
                                 [tool](const KRCountedPtr<KRTool>& entry) { return entry.get() == tool; });
    if (it == m_tools.end()) {
        return false;
    }
    // Drops only the registry's reference. A current or feedback tool is not left here and stays
    // in use as a plain pointer, so leave it first or keep it alive.
    m_tools.erase(it);
    return true;
}

// The parameter holds its own reference until the call ends, so the erase cannot destroy the tool
// midway.
bool KRToolMgr::extractTool(KRCountedPtr<KRTool> tool) { return rmvTool(tool.get()); }

KRTool* KRToolMgr::findTool(const KRStringC& id) const {
    for (const KRCountedPtr<KRTool>& tool : m_tools) {
        // The first match in registration order wins, so a later tool with the same id is not
        // found by id.
        if (tool && tool->getToolId() == id) {
            return tool.get();
        }
    }
    return nullptr;
}

void KRToolMgr::startTool(KRTool* tool, KRTyped* source) {
    if (tool == m_currentTool) {
        return;
    }
    KRCountedPtr<KRTool> left = m_currentTool;
    if (left) {
        // The id is kept instead of a pointer, so a previous tool that has since been removed is
        // simply not found. Going from A to B stores A's id here.
        m_previousToolId = left->getToolId();
        m_previousStartedByKeyHold = m_startedByKeyHold;
        KRLeaveToolEvent leave(source);
        left->onLeaveTool(leave);
        // Cleared before the param is switched off: the param's setValue then sees no current tool
        // and, unless the tool launches as feedback, runs no second leave command.
        m_currentTool = nullptr;
        switchParam(*left, false, this);
    } else {
        m_previousToolId.clear();
        m_previousStartedByKeyHold = false;
    }
    // Set before the param is switched on. If the param then runs SetCurrentTool for this tool,
    // the nested startTool stops at its first test and the tool is entered once.
    m_currentTool = tool;
    if (!tool) {
        updateCurToolWindowTitle();
        if (left) {
            redrawViews();
        }
        return;
    }
    KRCountedPtr<KRTool> entered = tool;
    switchParam(*tool, true, nullptr);
    KREnterToolEvent enter(source);
    tool->onEnterTool(enter);
    // A refusal is handled after the fact: the tool was already current with its param on, so it
    // gets a normal leave, including onLeaveTool.
    if (enter.getDoNotEnterCode() != 0 && enter.getLeave()) {
        leaveCurrentTool();
    }
    updateCurToolWindowTitle();
    redrawViews();
}

void KRToolMgr::leaveCurrentTool() {
    KRCountedPtr<KRTool> tool = m_currentTool;
    if (!tool) {
        return;
    }
    KRLeaveToolEvent leave;
    tool->onLeaveTool(leave);
    // Same order as in startTool: the pointer is cleared first so that switching the param off
    // does not leave the tool again.
    m_currentTool = nullptr;
    m_startedByKeyHold = false;
    switchParam(*tool, false, nullptr);
}

bool KRToolMgr::returnToPreviousTool(KRExecuteCommandEvent& event) {
    if (m_previousToolId.empty()) {
        leaveCurrentTool();
        return false;
    }
    // Read before startTool changes the current tool.
    const KRStringC leftId = getCurrentToolId();
    KRTool* previous = findTool(m_previousToolId);
    if (!previous) {
        leaveCurrentTool();
        return false;
    }
    startTool(previous, &event);
    m_startedByKeyHold = m_previousStartedByKeyHold;
    // With A previous and B current, A becomes current and B previous, so a second call goes back
    // to B. With "clearprevid" no previous tool remains, and a second call only leaves A.
    if (event.getArgAsBool(KRStringC("clearprevid"), false)) {
        m_previousToolId.clear();
        m_previousStartedByKeyHold = false;
    } else {
        m_previousToolId = leftId;
    }
    return true;
}

bool KRToolMgr::returnToPreviousTool() {
    KRExecuteCommandEvent event;
    return returnToPreviousTool(event);
}

void KRToolMgr::startFeedback(KRTool* tool) {
    if (!tool) {
        return;
    }
    KRCountedPtr<KRTool> hold = tool;
    // For a tool that launches as feedback, switching the param on runs StartFeedback, and the
    // nested call enters and lists the tool. The test below then ends the outer call, so the tool
    // is not entered twice.
    switchParam(*tool, true, nullptr);
    if (hasActiveFeedback(tool)) {
        return;
    }
    KREnterToolEvent enter;
    tool->onEnterTool(enter);
    m_feedbackTools.push_back(tool);
}

void KRToolMgr::stopFeedback(KRTool* tool) {
    if (!tool) {
        return;
    }
    KRCountedPtr<KRTool> hold = tool;
    // As in startFeedback, the param may already stop the tool through a nested call; the search
    // below then finds nothing and the leave notice is not repeated.
    switchParam(*tool, false, nullptr);
    const auto it = std::find(m_feedbackTools.begin(), m_feedbackTools.end(), tool);
    if (it == m_feedbackTools.end()) {
        return;
    }
    KRLeaveToolEvent leave;
    tool->onLeaveTool(leave);
    // Searched again because onLeaveTool may change the list and make the earlier iterator stale.
    m_feedbackTools.erase(std::find(m_feedbackTools.begin(), m_feedbackTools.end(), tool));
}

bool KRToolMgr::hasActiveFeedback(KRTool* tool) const {
    return std::find(m_feedbackTools.begin(), m_feedbackTools.end(), tool) != m_feedbackTools.end();
}

KRTool* KRToolMgr::getCurrentTool(bool orRoomBaseTool) const {
    if (m_currentTool || !orRoomBaseTool) {
        return m_currentTool;
    }
    return getCurrentRoomBaseTool();
}

KRTool* KRToolMgr::getCurrentRoomBaseTool() {
    KRRoom* room = KRRoomMgr::s_mgr ? KRRoomMgr::s_mgr->getCurrentRoom() : nullptr;
    return room ? room->getBaseTool() : nullptr;
}

KRStringC KRToolMgr::getCurrentToolId() const { return m_currentTool ? m_currentTool->getToolId() : KRStringC(); }

void KRToolMgr::setCurToolIsStartedByKeyHOLD(KRTool* tool, bool held) {
    // A null tool stands for the current one; a report about a tool that is no longer current is
    // ignored.
    if (!tool || tool == m_currentTool) {
        m_startedByKeyHold = held;
    }
}

void KRToolMgr::signalPaint(KRPaintDriver& driver, KRPaintEvent& event) {
    if (KRTool* tool = noticeReceiver()) {
        tool->onPaint(driver, event);
    }
    const long long count = m_feedbackTools.size();
    // The count is taken once, so feedback tools started during painting wait for the next paint;
    // the second bound covers tools stopped meanwhile.
    for (long long i = 0; i < count && i < static_cast<long long>(m_feedbackTools.size()); ++i) {
        if (KRTool* feedback = m_feedbackTools[i]) {
            feedback->onPaint(driver, event);
        }
    }
}

// Unlike painting, undo and redo notices go to a single tool and are not passed to the feedback
// tools.
void KRToolMgr::signalBeforeUndo() {
    if (KRTool* tool = noticeReceiver()) {
        tool->onBeforeUndo();
    }
}

void KRToolMgr::signalUndo() {
    if (KRTool* tool = noticeReceiver()) {
        tool->onUndo();
    }
}

void KRToolMgr::signalBeforeRedo() {
    if (KRTool* tool = noticeReceiver()) {
        tool->onBeforeRedo();
    }
}

void KRToolMgr::signalRedo() {
    if (KRTool* tool = noticeReceiver()) {
        tool->onRedo();
    }
}

// Index 0 does not count as a drag here, though the overload below accepts it.
bool KRToolMgr::isInMouseDrag() { return s_inDrag[1] || s_inDrag[2] || s_inDrag[3]; }

bool KRToolMgr::isInMouseDrag(_KRMouseButtonType button) { return button >= 0 && button < 4 && s_inDrag[button]; }

KRSMenuComponent* KRToolMgr::addToolInMenu(const KRStringC& id, KRSMenu* menu, KRSSubMenu* subMenu,
                                           const KRSMenuPlacement* placement) {
    KRTool* tool = s_mgrFmk ? s_mgrFmk->findTool(id) : nullptr;
    return addToolInMenu(tool, menu, subMenu, placement);
}

KRSMenuComponent* KRToolMgr::addToolInMenu(KRTool* tool, KRSMenu* menu, KRSSubMenu* subMenu,
                                           const KRSMenuPlacement* placement) {
    if (!tool || !menu) {
        return nullptr;
    }
    // May make the switch param, so the tool needs its id and name by now.
    return menu->addNewMenuComponent(tool->getParamForUI(), subMenu, placement);
}

KRTool* KRToolMgr::toolOfFirstArgument(const KRExecuteCommandEvent& event) const {
    const KRStringC id = firstArgumentId(event);
    // An empty id is not looked up, since it would match a registered tool that has no id.
    return id.empty() ? nullptr : findTool(id);
}

bool KRToolMgr::onExecuteCommand(const KRCommand* command, KRExecuteCommandEvent& event) {
    if (!command) {
        return false;
    }
    const KRStringC& id = command->getId();
    // Both commands share this path and the argument decides. An empty id leaves the tool and
    // keeps the previous one; an unknown id reaches startTool as null, which also leaves the tool
    // but records it as the previous one.
    if (id == kSetCurrentTool || id == kLeaveCurrentTool) {
        if (firstArgumentId(event).empty()) {
            leaveCurrentTool();
        } else {
            startTool(toolOfFirstArgument(event), &event);
        }
        return true;
    }
    if (id == kReturnToPreviousTool) {
        returnToPreviousTool(event);
        return true;
    }
    if (id == kStartFeedback || id == kStopFeedback) {
        if (KRTool* tool = toolOfFirstArgument(event)) {
            id == kStartFeedback ? startFeedback(tool) : stopFeedback(tool);
        }
        // True means the command was recognised, even when no tool has the given id.
        return true;
    }
    return false;
}

void updateCurToolWindowTitle() {
    KRTextResource* title = KRResourceServer::findTextRsc(KRStringC("cur-tool-win-title"));
    if (!title) {
        return;
    }
    KRToolMgr* mgr = KRToolMgr::s_mgrFmk;
    // The room lookup is static, so a base tool can supply the title even without a manager.
    KRTool* tool = mgr ? mgr->getCurrentTool(true) : KRToolMgr::getCurrentRoomBaseTool();
    const KRTextResource* name = tool ? tool->getToolNameRsc() : nullptr;
    if (!name || name->getText().empty()) {
        title->setText(KRStringW(L"Current Tool"));
    } else {
        title->setText(KRStringW(L"Tool : ") + name->getText());
    }
}
