/*
 * Keeps commands in one array of counted references and funnels execution by id or by pointer into
 * KRCommand::execute. createCommand builds a command, attaches its label and callback, then hands
 * it to addCommand, whose reference keeps it alive. The repeat state is three members changed
 * together: a non-empty command id selects the stored event, an empty one the stored script.
 * initSingleton must run before code that reaches the registry through s_mgr.
 */
#include "framework/app/KRCommandMgr.h"

#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRScriptCmd.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/app/KRTextResource.h"

KRCommandMgr* KRCommandMgr::s_mgr = nullptr;

const char* const KRCommandMgr::s_repeatCommandId = "repeat";

void KRCommandMgr::initSingleton() {
    // A second call keeps the existing manager and its commands.
    if (s_mgr == nullptr) {
        s_mgr = new KRCommandMgr();
    }
}

void KRCommandMgr::releaseSingleton() {
    delete s_mgr;
    s_mgr = nullptr;
}

KRCommandMgr::~KRCommandMgr() {
    m_repeatLastEvent.clear();
    m_repeatLastScript.clear();
    m_repeatLastCmdId.clear();
    for (KRCountedPtr<KRCommand>& cmd : m_commands) {
        cmd = nullptr;
    }
    m_commands.clear();
}

void KRCommandMgr::addCommand(KRCommand* cmd) {
    if (cmd != nullptr) {
        m_commands.push_back(KRCountedPtr<KRCommand>(cmd));
    }
}

void KRCommandMgr::removeCommand(KRCommand* cmd) {
    for (long long i = 0; i < m_commands.size(); ++i) {
        // One entry goes per call: a command added twice stays registered, and alive, until a
        // second removal.
        if (m_commands[i].get() == cmd) {
            // Held until the entry is gone, so that its destructor never runs
            // while the array is being changed.
            const KRCountedPtr<KRCommand> keep(cmd);
            m_commands.erase(m_commands.begin() + i);
            return;
        }
    }
}

KRCommand* KRCommandMgr::findCommand(const KRStringC& id) const {
    for (const KRCountedPtr<KRCommand>& cmd : m_commands) {
        if (cmd->getId() == id) {
            return cmd.get();
        }
    }
    return nullptr;
}

bool KRCommandMgr::executeCommand(const KRStringC& id) {
    KRExecuteCommandEvent event;
    return executeCommand(id, event);
}

bool KRCommandMgr::executeCommand(const KRStringC& id, KRExecuteCommandEvent& event) {
    const KRCountedPtr<KRCommand> cmd(findCommand(id));
    if (!cmd) {
        return false;
    }
    cmd->execute(event);
    return true;
}

bool KRCommandMgr::executeCommand(KRCommand* cmd) {
    if (cmd == nullptr) {
        return false;
    }
    // No reference is taken here, unlike in the lookup by id: the caller must keep cmd alive while
    // it runs.
    cmd->execute();
    return true;
}

bool KRCommandMgr::executeCommand(KRCommand* cmd, KRExecuteCommandEvent& event) {
    if (cmd == nullptr) {
        return false;
    }
    cmd->execute(event);
    return true;
}

KRCommand* KRCommandMgr::createCommand(KRCommandHandler* handler, const KRTextResource* textRsc, const KRStringC& id) {
    // Starts with a count of 0, and addCommand takes the reference that keeps it, so the returned
    // pointer is valid only while the command stays registered or the caller holds a reference.
    KRCommand* cmd = new KRCommand(id);
    cmd->setTextRsc(textRsc);
    if (handler != nullptr) {
        cmd->setHandler(handler);
    }
    addCommand(cmd);
    return cmd;
}

KRCommand* KRCommandMgr::createCommand(KRCommand::Function fn, const KRTextResource* textRsc, const KRStringC& id) {
    KRCommand* cmd = new KRCommand(id);
    cmd->setTextRsc(textRsc);
    if (fn != nullptr) {
        cmd->setFunction(fn);
    }
    addCommand(cmd);
    return cmd;
}

KRCommand* KRCommandMgr::createCommand(KRCommandHandler* handler, const KRStringC& rscId, const KRStringC& id) {
    return createCommand(handler, KRResourceServer::findTextRsc(rscId), id);
}

KRCommand* KRCommandMgr::createCommand(KRCommand::Function fn, const KRStringC& rscId, const KRStringC& id) {
    return createCommand(fn, KRResourceServer::findTextRsc(rscId), id);
}

KRCommand* KRCommandMgr::__quickCmd(KRCommand::Function fn, const KRStringC& id) {
    // Done before the manager test, so the id is remembered even when null is returned.
    KRResourceServer::s_lastTextRscId_PRIVATE = id;
    if (s_mgr == nullptr) {
        return nullptr;
    }
    return s_mgr->createCommand(fn, id, id);
}

KRCommand* KRCommandMgr::__quickCmd(KRCommand::Function fn, const KRStringC& id, const KRStringC&) {
    return __quickCmd(fn, id);
}

KRCommand* KRCommandMgr::createScriptCommand(const KRStringC& rscId, const KRStringC& id, const KRStringW& script) {
    KRScriptCmd* cmd = new KRScriptCmd(id);
    cmd->setScript(script);
    // The icon lookup runs only when no label is found, so the command never gets both here.
    if (const KRTextResource* label = KRResourceServer::findTextRsc(rscId)) {
        cmd->setTextRsc(label);
    } else {
        cmd->setImgRsc(KRResourceServer::findImageRsc(rscId));
    }
    if (!id.empty()) {
        addCommand(cmd);
    }
    return cmd;
}

KRCommand* KRCommandMgr::createScriptCommand(const KRStringC& id, const KRStringW& script) {
    return createScriptCommand(id, id, script);
}

void KRCommandMgr::setRepeatLast_Cmd(KRCommand* cmd, KRExecuteCommandEvent& event) {
    if (cmd == nullptr || cmd->getId() == s_repeatCommandId) {
        return;
    }
    // An empty id stored here reads as "no command" in doRepeatLast, and since the script is
    // dropped too, nothing is left to repeat.
    m_repeatLastCmdId = cmd->getId();
    m_repeatLastEvent = event;
    m_repeatLastScript.clear();
}

void KRCommandMgr::setRepeatLast_Script(const KRStringW& script) {
    m_repeatLastCmdId.clear();
    m_repeatLastEvent.clear();
    m_repeatLastScript = script;
}

void KRCommandMgr::clearRepeatLast() {
    m_repeatLastCmdId.clear();
    m_repeatLastEvent.clear();
    m_repeatLastScript.clear();
}

bool KRCommandMgr::doRepeatLast() {
    // After setRepeatLast_Script the id is empty, so the script runs; after setRepeatLast_Cmd with
    // a command whose id is "save", the id is "save" and the stored event is used.
    if (m_repeatLastCmdId.empty()) {
        if (m_repeatLastScript.empty() || KRScriptMgr::s_mgr == nullptr) {
            return false;
        }
        // A copy: the script may store a new repeat-last while it runs.
        const KRStringW script = m_repeatLastScript;
        KRScriptMgr::s_mgr->executeScriptMultiLines(script);
        return true;
    }
    // With the request still set, running the command could store it again, assigning
    // m_repeatLastEvent to itself while the command is using it.
    m_repeatLastEvent.setRememberAsRepeatLast(false);
    executeCommand(m_repeatLastCmdId, m_repeatLastEvent);
    return true;
}
