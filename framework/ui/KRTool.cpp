/*
 * Connects a tool to its hot key, its switch param and the view redraws. A hot key event is turned
 * into a wanted on or off state, which a command applies to the switch param; the param in turn
 * drives the tool manager. The param is made on first use and takes its id and name from the tool
 * at that moment, so both should be set earlier.
 */
#include "framework/ui/KRTool.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRFmkParams.h"
#include "framework/app/KRResourceServer.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRHotKeyEvent.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRToolMgr.h"
#include "framework/ui/KRToolSwitchParam.h"

KR_TYPED_DEFINE(KRTool, KRHotKeyScopeInterface);

bool KREnterToolEvent::isFromHotKey() const {
    const auto* command = dynamic_cast<const KRExecuteCommandEvent*>(m_source);
    if (!command) {
        return false;
    }
    // A command built by the switch param carries only the source, not the hot key source type, so
    // both are tested.
    return command->getSourceType() == KRExecuteCommandEvent::kSourceHotKey ||
           dynamic_cast<const KRKeyEvent*>(command->getSource()) != nullptr;
}

KRTool::~KRTool() {
    // The pool may keep the param: it must no longer reach this tool.
    if (m_switchParam && m_switchParam->getTool() == this) {
        m_switchParam->setTool(nullptr);
    }
}

KRToolSwitchParam* KRTool::getParamForUI() {
    if (m_switchParam) {
        return m_switchParam.get();
    }
    m_switchParam = new KRToolSwitchParam();
    // Binding comes before adding to the pool, so the param already has the tool's id when it is
    // added.
    m_switchParam->setTool(this);
    if (KRParamMgr::s_mgr) {
        KRParamMgr::s_mgr->getMainPool().addParam(m_switchParam.get());
    }
    return m_switchParam.get();
}

void KRTool::autoSetRscFromId() {
    // The name goes first: if getParamForUI makes the param on the next line, binding copies this
    // name into it.
    setToolNameRsc(KRResourceServer::findTextRsc(m_toolId + "-toolname"));
    getParamForUI()->setHelpTextRsc(KRResourceServer::findTextRsc(m_toolId + "-toolhelp"));
}

void KRTool::goToStep(int step) {
    const int left = m_curStep;
    // getCurStep still gives the old step in the leaving handler and the new one in the entering
    // handler.
    onLeavingCurStep(step);
    m_curStep = step;
    onEnteringCurStep(left);
}

void KRTool::redrawViews() {
    if (KRToolMgr::s_mgrFmk) {
        KRToolMgr::s_mgrFmk->redrawViews();
    }
}

void KRTool::redrawView(const KRUIEvent& event) {
    if (KRToolMgr::s_mgrFmk) {
        KRToolMgr::s_mgrFmk->redrawView(event);
    }
}

namespace {

// The value a key event asks for, false when it asks for none.
bool wantedValue(const KRKeyEvent& key, bool present, bool& wanted) {
    switch (key.getKeyEventType()) {
        case kKRKeyEvent_Down: {
            const KRBoolParam* atTap =
                KRFmkParams::s_fmkParams ? KRFmkParams::s_fmkParams->getToolsReturnsAtTapParam() : nullptr;
            // With the preference on, a press toggles: a running tool gives false. Otherwise a
            // press asks for true, and a running tool stays on.
            wanted = atTap && atTap->getValue() ? !present : true;
            return true;
        }
        case kKRKeyEvent_LongKeyStart:
            wanted = true;
            return true;
        case kKRKeyEvent_LongKeyEnd:
            wanted = false;
            return true;
        default:
            return false;
    }
}

}  // namespace

void KRTool::onHotKeyEvent(KRHotKeyEvent& event) {
    KRKeyEvent* key = event.getKeyEvent();
    if (!key) {
        return;
    }
    const bool present = m_switchParam && m_switchParam->getValue();
    bool wanted = false;
    // Auto-repeats and requests that change nothing are still consumed. In a long press, the start
    // usually finds the tool already on from the press, and the end switches it off.
    if (key->isAutoRepeat() || !wantedValue(*key, present, wanted) || wanted == present) {
        key->consume();
        return;
    }
    KRCountedPtr<KRTool> hold = this;
    KRExecuteCommandEvent command;
    command.setSourceType(KRExecuteCommandEvent::kSourceHotKey);
    command.setSource(key);
    command.setRememberAsRepeatLast(true);
    KRCommandServer::executeBoolParamModifCommand(getParamForUI(), wanted, command);
    event.setShowText(true);
    if (KRApplication::s_app) {
        KRApplication::s_app->redrawAllDocumentViews();
    }
    key->consume();
}
