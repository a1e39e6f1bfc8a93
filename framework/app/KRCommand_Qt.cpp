// The desktop build's forms of command execution: the replay recorder gets
// a line for every recorded execution, and the repeat command remembers the
// last command asked for.
#if LOFTAN_DESKTOP

#include "KRCommand.h"

#include "KRCommandMgr.h"
#include "KRExecuteCommandEvent.h"
#include "KRKeyEvent.h"
#include "KRReplayMgr.h"
#include "KRScriptTextServer.h"
#include "KRUIComponent.h"
#include "KRUIComponentsInternal.h"

namespace {

bool isRecording() { return KRReplayMgr::s_mgr && KRReplayMgr::s_mgr->isRecording(); }

void record(const KRStringC& line) {
    if (KRReplayMgr::s_mgr) {
        KRReplayMgr::s_mgr->ADD_SCRIPT(line);
    }
}

// A name the script language can call as it stands.
bool isScriptName(const KRStringC& id) {
    if (id.empty() || (id[0] >= '0' && id[0] <= '9')) {
        return false;
    }
    for (char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

// The line that shows where the command came from, empty when the source
// is neither a widget nor a key event.
KRStringC sourceLine(const KRStringC& id, KRTyped* source) {
    KRStringC line;
    KRUIComponent* component = dynamic_cast<KRUIComponent*>(source);
    if (component != nullptr && KRUIComponentsInternal::isOfClass(component, "KRWidget")) {
        line = "kr.MoveMouseToUIComp(";
        KRScriptTextServer::appendQuoted(line, id);
        line += ')';
    } else if (const KRKeyEvent* key = dynamic_cast<const KRKeyEvent*>(source)) {
        line.printf("kr.ShowKeyboardShortCutHit(%d, %d)", key->getKeyCode(),
                    static_cast<int>(key->getKeyModifierFlags()));
    }
    return line;
}

}  // namespace

void KRCommand::execute(KRExecuteCommandEvent& event) const {
    if (!isRecording()) {
        event.setWriteReplayLine(false);
    }
    onExecute(event);
    if (!event.getReplayLineWritten()) {
        autoWriteReplayScript(event, true);
    }
    if (event.getRememberAsRepeatLast() && KRCommandMgr::s_mgr != nullptr) {
        KRCommandMgr::s_mgr->setRepeatLast_Cmd(const_cast<KRCommand*>(this), event);
    }
}

void KRCommand::autoWriteReplayScript(KRExecuteCommandEvent& event, bool withSourceLine) const {
    const KRStringC& id = getId();
    if (!event.getWriteReplayLine() || hasFlags(kNoReplayLine) || id.empty()) {
        return;
    }
    if (withSourceLine && event.getSource() != nullptr) {
        const KRStringC line = sourceLine(id, event.getSource());
        if (!line.empty()) {
            record(line);
        }
    }
    KRStringC line;
    if (hasFlags(kReplayAsCall) && isScriptName(id)) {
        KRStringC args;
        getParamsString(args, event);
        line = "kr." + id + "(" + (args.size() >= 2 ? KRStringC(args.substr(2)) : KRStringC()) + ")";
    } else {
        KRScriptTextServer::appendExecCmdLine(line, id, event);
    }
    record(line);
    event.setReplayLineWritten(true);
}

#endif
