/*
 * Keeps one context's hot keys and carries a key event to the command or bool param bound to it.
 * The add operations resolve their argument to a target and end in the one that appends.
 * doKeyEvent looks the event up, applies the lock and repeat rules, offers it to the target's
 * scope and only then runs the command or switches the param, which also adds the hit to the
 * manager's ring and may define an undo step.
 */
#include "framework/ui/KRHotKeyContext.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRReplayHooks.h"
#include "framework/app/KRScriptTextServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRHotKeyEvent.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRHotKeyScopeInterface.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRTool.h"
#include "framework/ui/KRToolSwitchParam.h"

namespace {

// Room kept for the hot keys of a context, so that the pointers handed out
// stay valid while the usual few hundred are added.
constexpr long long kReservedHotKeys = 500;

void markModified() {
    if (KRHotKeyMgr::s_mgr) {
        KRHotKeyMgr::s_mgr->setModified(true);
    }
}

bool documentIsLocked() { return KRApplication::s_app && KRApplication::s_app->documentIsLocked(); }

void defineNewUndoStep() {
    if (KRUndoMgr* undo = KRUndoMgr::getUndoMgr()) {
        undo->defineNewUndoStep();
    }
}

// Writes the script lines that repeat the switch: the hit, the new value and, for an
// undo-sensitive param, the undo step that switchParam defines under the same flag. Key code 65
// without modifiers turning a param on gives kr.ShowKeyboardShortCutHit(65, 0), then a
// kr.SetParamValue line ending in 1.
void recordParamSwitch(const KRKeyEvent& event, const KRBoolParam& param, bool value) {
    if (!KRReplayHooks::recording()) {
        return;
    }
    KRStringC hit;
    hit.printf("kr.ShowKeyboardShortCutHit(%d, %d)", event.getKeyCode(), static_cast<int>(event.getModifiers()));
    KRReplayHooks::record(hit);
    KRStringC line("kr.SetParamValue(");
    KRScriptTextServer::appendQuoted(line, param.getId());
    line.appendPrintf(", %d)", value ? 1 : 0);
    KRReplayHooks::record(line);
    if (param.hasFlags(KRParam::kUndoSensitive)) {
        KRReplayHooks::record(KRStringC("kr.DefineNewUndoStep()"));
    }
}

// The ring entry of a hit, empty when the hit is not recorded.
KRStringC hitText(const KRHotKey& hotKey, const KRKeyEvent& event) {
    // A scope is offered other event types of the same press too, such as the key-up; letting just
    // these two through keeps the rest out of the ring.
    if (dynamic_cast<KRHotKeyScopeInterface*>(hotKey.getTarget())) {
        const _KRKeyEventType type = event.getKeyEventType();
        if (type != kKRKeyEvent_Down && type != kKRKeyEvent_LongKeyStart) {
            return KRStringC();
        }
    }
    // Ctrl and S give 'Ctrl+S', single quotes included; a hot key without text gives an empty
    // entry, which recordHit drops.
    const KRStringC text = KRStringServer::toAscii(hotKey.toString());
    KRStringC quoted;
    if (!text.empty()) {
        quoted.printf("'%s'", text.c_str());
    }
    return quoted;
}

void recordHit(const KRStringC& text) {
    if (!text.empty()) {
        KRHotKeyMgr::recordHit(text);
    }
}

// runCommand passes true for the replay line; switchParam passes false because recordParamSwitch
// has already written the lines for the change.
KRExecuteCommandEvent hotKeyCommandEvent(KRKeyEvent& source, bool writeReplayLine) {
    KRExecuteCommandEvent event;
    event.setSource(&source);
    event.setSourceType(KRExecuteCommandEvent::kSourceHotKey);
    event.setWriteReplayLine(writeReplayLine);
    event.setRememberAsRepeatLast(true);
    return event;
}

KRCommand* findCommandById(const KRStringC& id) {
    return KRCommandMgr::s_mgr ? KRCommandMgr::s_mgr->findCommand(id) : nullptr;
}

KRParam* findParamById(const KRStringC& id) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool ? pool->findParam(id) : nullptr;
}

}  // namespace

KRHotKeyContext::KRHotKeyContext(const KRStringC& name, KRHotKeyContext* parent) : m_name(name), m_parent(parent) {
    m_hotKeys.reserve(kReservedHotKeys);
}

KRHotKey* KRHotKeyContext::findHotKey(int keyCode, KRModifierFlags modifiers) const {
    auto* self = const_cast<KRHotKeyContext*>(this);
    // The cached entry is compared again, since updShortCut may have rewritten it and rmvShortCut
    // may have put another hot key at that index. The range test covers a list that has become
    // shorter, as after clearShortCuts. A failed search leaves the cache alone.
    if (keyCode == m_cacheKeyCode && modifiers == m_cacheModifiers && m_cacheIndex >= 0 &&
        m_cacheIndex < m_hotKeys.size()) {
        KRHotKey& cached = self->m_hotKeys[m_cacheIndex];
        if (cached.getKeyCode() == keyCode && cached.getModifiers() == modifiers) {
            return &cached;
        }
    }
    for (long long i = 0; i < m_hotKeys.size(); ++i) {
        KRHotKey& hotKey = self->m_hotKeys[i];
        if (hotKey.getKeyCode() != keyCode || hotKey.getModifiers() != modifiers) {
            continue;
        }
        m_cacheIndex = static_cast<int>(i);
        m_cacheKeyCode = keyCode;
        m_cacheModifiers = modifiers;
        return &hotKey;
    }
    return nullptr;
}

KRHotKey* KRHotKeyContext::findHotKey(const KRExecutiveLayerObject* target) const {
    for (const KRHotKey& hotKey : m_hotKeys) {
        if (hotKey.getTarget() == target) {
            return const_cast<KRHotKey*>(&hotKey);
        }
    }
    return nullptr;
}

KRHotKey* KRHotKeyContext::findHotKeyFromCmd(const KRCommand* command) const {
    return command ? findHotKey(static_cast<const KRExecutiveLayerObject*>(command)) : nullptr;
}

void KRHotKeyContext::findHotKeysFromCmd(KRArray<KRHotKey*>& out, const KRCommand* command) const {
    if (!command) {
        return;
    }
    for (const KRHotKey& hotKey : m_hotKeys) {
        if (hotKey.getTarget() == static_cast<const KRExecutiveLayerObject*>(command)) {
            out.push_back(const_cast<KRHotKey*>(&hotKey));
        }
    }
}

// Does not use findHotKey, which would stop at the first match: with a bool param and then a
// command on one combination, the param is passed over and the command returned.
KRCommand* KRHotKeyContext::findCommand(int keyCode, KRModifierFlags modifiers) const {
    for (const KRHotKey& hotKey : m_hotKeys) {
        if (hotKey.getKeyCode() != keyCode || hotKey.getModifiers() != modifiers) {
            continue;
        }
        if (KRCommand* command = hotKey.getCommand()) {
            return command;
        }
    }
    return nullptr;
}

bool KRHotKeyContext::addHotKey(int keyCode, KRModifierFlags modifiers, KRExecutiveLayerObject* target, bool) {
    // The other add operations rely on this test: a failed id lookup, a param that is not a bool
    // param or a tool without a switch param arrives here as null.
    if (!target) {
        return false;
    }
    m_hotKeys.push_back(KRHotKey(keyCode, modifiers, target));
    markModified();
    return true;
}

bool KRHotKeyContext::addHotKey(int keyCode, KRModifierFlags modifiers, KRTool* tool, bool flag) {
    return tool && addHotKey(keyCode, modifiers, static_cast<KRExecutiveLayerObject*>(tool->getParamForUI()), flag);
}

bool KRHotKeyContext::addHotKey(int keyCode, KRModifierFlags modifiers, const KRStringC& id, bool flag) {
    if (KRCommand* command = findCommandById(id)) {
        return addHotKey(keyCode, modifiers, command, flag);
    }
    return addHotKey_Param(keyCode, modifiers, id, flag);
}

bool KRHotKeyContext::addHotKey_Cmd(int keyCode, KRModifierFlags modifiers, const KRStringC& id, bool flag) {
    return addHotKey(keyCode, modifiers, static_cast<KRExecutiveLayerObject*>(findCommandById(id)), flag);
}

bool KRHotKeyContext::addHotKey_Param(int keyCode, KRModifierFlags modifiers, const KRStringC& id, bool flag) {
    auto* param = dynamic_cast<KRBoolParam*>(findParamById(id));
    return addHotKey(keyCode, modifiers, static_cast<KRExecutiveLayerObject*>(param), flag);
}

bool KRHotKeyContext::updShortCut(KRHotKey* hotKey, int keyCode, KRModifierFlags modifiers,
                                  KRExecutiveLayerObject* target, bool) {
    if (!hotKey || !target) {
        return false;
    }
    hotKey->setKeyCode(keyCode);
    hotKey->setModifiers(modifiers);
    hotKey->setTarget(target);
    markModified();
    return true;
}

bool KRHotKeyContext::rmvShortCut(KRHotKey* hotKey) {
    // The address test accepts just hot keys stored in this context, so one found in a parent is
    // refused. After the erase, pointers to this context's hot keys must be looked up again.
    if (!hotKey || hotKey < m_hotKeys.begin() || hotKey >= m_hotKeys.end()) {
        return false;
    }
    m_hotKeys.erase(hotKey);
    markModified();
    return true;
}

void KRHotKeyContext::clearShortCuts() { m_hotKeys.clear(); }

KRHotKey* KRHotKeyContext::getLastAddedShorCut() { return m_hotKeys.empty() ? nullptr : &m_hotKeys.back(); }

bool KRHotKeyContext::doKeyEvent(KRKeyEvent& event) {
    if (event.isModifierKey(true)) {
        return false;
    }
    // One hot key gets its chance: if its target refuses the event, a second one on the same
    // combination is not tried here.
    KRHotKey* hotKey = findHotKey(event.getKeyCode(), event.getModifiers());
    if (!hotKey || !hotKey->getTarget()) {
        return false;
    }
    // The target may release the last other count on itself while it acts.
    KRCountedPtr<KRExecutiveLayerObject> hold(hotKey->getTarget());
    KRCommand* command = hotKey->getCommand();
    KRBoolParam* param = command ? nullptr : hotKey->getBoolParam();
    if (!command && !param) {
        return false;
    }
    const bool lockSensitive = command ? command->hasFlags(KRCommand::kDocumentLockSensitive)
                                       : param->hasFlags(KRParam::kDocumentLockSensitive);
    // A bool param toggles once per physical press.
    const bool repeats = command && command->hasFlags(KRCommand::kRepeatOnHeldKeys);
    // Tested before the scope is asked, so a scope sees no auto-repeats, unless its target is a
    // command with kRepeatOnHeldKeys, and no events for a lock-sensitive target while the document
    // is locked.
    if ((lockSensitive && documentIsLocked()) || (!repeats && event.isAutoRepeat())) {
        return false;
    }
    // Scopes get key-ups and long presses as well, so the key-down test must stay after this call;
    // before it, a scope would not hear that its key was released.
    if (offerToScope(*hotKey, event)) {
        return true;
    }
    if (event.getKeyEventType() != kKRKeyEvent_Down) {
        return false;
    }
    return command ? runCommand(*hotKey, *command, event) : switchParam(*hotKey, *param, event);
}

bool KRHotKeyContext::offerToScope(KRHotKey& hotKey, KRKeyEvent& event) {
    auto* scope = dynamic_cast<KRHotKeyScopeInterface*>(hotKey.getTarget());
    if (!scope) {
        return false;
    }
    // Built before the handler runs, because the handler is given the hot key itself and may
    // change it.
    const KRStringC text = hitText(hotKey, event);
    KRHotKeyEvent hotKeyEvent(&event, &hotKey);
    scope->onHotKeyEvent(hotKeyEvent);
    if (hotKeyEvent.getShowText()) {
        recordHit(text);
    }
    // Showing the text and taking the event are separate: a scope that leaves the event unconsumed
    // lets doKeyEvent go on to run the command or switch the param.
    return event.isConsumed();
}

bool KRHotKeyContext::runCommand(KRHotKey& hotKey, KRCommand& command, KRKeyEvent& event) {
    // Taken before the command runs: it may change the hot keys (a reset).
    const KRStringC text = hitText(hotKey, event);
    KRExecuteCommandEvent commandEvent = hotKeyCommandEvent(event, true);
    command.execute(commandEvent);
    // The step is defined after the command, so that the command's changes come before it. The
    // outcome of the command is not looked at: the event is consumed either way.
    defineNewUndoStep();
    recordHit(text);
    event.consume();
    return true;
}

bool KRHotKeyContext::switchParam(KRHotKey& hotKey, KRBoolParam& param, KRKeyEvent& event) {
    const bool value = !param.getValue();
    // Recorded before the param changes, so the lines precede anything the change itself records.
    // A param that is off gives value true, written as 1, and the same value goes to the command
    // server.
    recordParamSwitch(event, param, value);
    const KRStringC text = hitText(hotKey, event);
    KRExecuteCommandEvent commandEvent = hotKeyCommandEvent(event, false);
    KRCommandServer::executeBoolParamModifCommand(&param, value, commandEvent);
    if (param.hasFlags(KRParam::kUndoSensitive)) {
        defineNewUndoStep();
    }
    recordHit(text);
    // Redrawing waits until the change has been executed, or the views could be drawn with the old
    // value.
    if (param.hasFlags(KRParam::kRedrawViews) && KRApplication::s_app) {
        KRApplication::s_app->redrawAllDocumentViews();
    }
    event.consume();
    return true;
}

// Goes through the same filter as a hit from doKeyEvent, so a key-up on a target with a scope adds
// nothing.
void addCurHotKeyEventText(const KRHotKey* hotKey, const KRKeyEvent& event) {
    if (hotKey) {
        recordHit(hitText(*hotKey, event));
    }
}

void addCurHotKeyEventText(const KRHotKeyEvent& event) {
    if (event.getShowText() && event.getHotKey() && event.getKeyEvent()) {
        addCurHotKeyEventText(event.getHotKey(), *event.getKeyEvent());
    }
}
