// The desktop build's forms of command execution: the replay recorder gets
// a line for every recorded execution, and the repeat command remembers the
// last command asked for.
#if LOFTAN_DESKTOP

#include "framework/app/KRCommand.h"

#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRReplayHooks.h"
#include "framework/app/KRScriptTextServer.h"

namespace {

// These wrappers give execute and autoWriteReplayScript one place each through which the recorder
// is asked and fed.
bool isRecording() { return KRReplayHooks::recording(); }

void record(const KRStringC& line) { KRReplayHooks::record(line); }

// A name the script language can call as it stands.
bool isScriptName(const KRStringC& id) {
    // An empty id is refused before id[0] is read, and a leading digit because the id is written
    // as a name after "kr.".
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

}  // namespace

void KRCommand::execute(KRExecuteCommandEvent& event) const {
    // Withdrawn before onExecute, so the command already sees that no line is wanted and
    // autoWriteReplayScript returns at once.
    if (!isRecording()) {
        event.setWriteReplayLine(false);
    }
    onExecute(event);
    // Set when onExecute already had its line written; without this test such an execution would
    // be recorded twice.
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
    // The source's line goes out first, as a record of its own.
    if (withSourceLine && event.getSource() != nullptr) {
        const KRStringC line = KRReplayHooks::sourceLineOf(id, event.getSource());
        if (!line.empty()) {
            record(line);
        }
    }
    KRStringC line;
    // With "undo" and an integer n of 3, getParamsString gives ", n=3"; dropping its first two
    // characters yields "kr.undo(n=3)", and no arguments yield "kr.undo()". An id such as
    // "clear-undo" fails isScriptName because of its hyphen and takes the other form.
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
