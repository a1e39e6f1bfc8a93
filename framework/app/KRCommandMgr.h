#pragma once

#include "framework/app/KRCommand.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRCommandHandler;
class KRTextResource;

// The registry of every command of the process: it owns them (one reference
// each), finds them by id, runs them by id or by pointer, creates and
// registers them in one step, and keeps what the repeat command replays:
// either the last command with a copy of its event, or a script text (at most
// one of the two at a time).
//
// Lookups walk the commands in registration order comparing ids by exact
// bytes; the first match wins, duplicates are not refused. Nothing here
// reports an error or writes a message: an unknown id gives false or null.
//
// One instance exists between the framework's initialisation and release,
// reached through s_mgr.
class KRCommandMgr {
public:
    static KRCommandMgr* s_mgr;
    // Creates s_mgr when there is none.
    static void initSingleton();
    // Deletes s_mgr, when there is one, and clears it.
    static void releaseSingleton();

    // The id of the framework's repeat command, which is never stored for
    // repeat (replaying it would replay itself).
    static const char* const s_repeatCommandId;

    KRCommandMgr() = default;
    KRCommandMgr(const KRCommandMgr&) = delete;
    KRCommandMgr& operator=(const KRCommandMgr&) = delete;
    // Releases the stored repeat event's arguments and returned value, then
    // every registered command in registration order (each is deleted when
    // that was its last reference).
    virtual ~KRCommandMgr();

    // ---- Registry ---------------------------------------------------------

    // Appends cmd and takes a reference; null is ignored. Neither the id nor
    // the object is checked for an earlier registration.
    void addCommand(KRCommand* cmd);
    // Removes the first entry holding this very object (pointer identity),
    // releasing the manager's reference; nothing when it is not registered.
    void removeCommand(KRCommand* cmd);
    // The first registered command with that id; null when none.
    KRCommand* findCommand(const KRStringC& id) const;
    const KRArray<KRCountedPtr<KRCommand>>& getCommands() const { return m_commands; }

    // ---- Execution --------------------------------------------------------
    // Each answers whether a command was found or given; what the command
    // returned travels in the event. A command found by id is held alive
    // while it runs, even when it removes itself.

    // Runs the first command with that id with a fresh event.
    bool executeCommand(const KRStringC& id);
    bool executeCommand(const KRStringC& id, KRExecuteCommandEvent& event);
    // False for null.
    bool executeCommand(KRCommand* cmd);
    bool executeCommand(KRCommand* cmd, KRExecuteCommandEvent& event);

    // ---- Creation (the command is registered and owned by the manager) ----

    // A command with that id and label (one reference), whose callback is the
    // handler (kHandlerCallback set) when it is not null.
    KRCommand* createCommand(KRCommandHandler* handler, const KRTextResource* textRsc, const KRStringC& id);
    // The same with a function callback (kHandlerCallback clear).
    KRCommand* createCommand(KRCommand::Function fn, const KRTextResource* textRsc, const KRStringC& id);
    // The label is the text resource found by rscId (none when there is none).
    KRCommand* createCommand(KRCommandHandler* handler, const KRStringC& rscId, const KRStringC& id);
    KRCommand* createCommand(KRCommand::Function fn, const KRStringC& rscId, const KRStringC& id);
    // Remembers id as the resource server's last text resource id, then
    // createCommand(fn, id, id) on s_mgr. Null when there is no manager.
    static KRCommand* __quickCmd(KRCommand::Function fn, const KRStringC& id);
    // The same; second is not used.
    static KRCommand* __quickCmd(KRCommand::Function fn, const KRStringC& id, const KRStringC& second);
    // A KRScriptCmd holding script, labelled by the text resource found by
    // rscId or, when there is none, with the image resource of that id as
    // its icon. Registered only when id is not empty: otherwise the caller
    // owns the returned command (count 0).
    KRCommand* createScriptCommand(const KRStringC& rscId, const KRStringC& id, const KRStringW& script);
    KRCommand* createScriptCommand(const KRStringC& id, const KRStringW& script);

    // ---- Repeat-last ------------------------------------------------------

    // Stores cmd's id and a copy of event (sharing its arguments and returned
    // value) and drops the stored script. Nothing for null or for the repeat
    // command.
    void setRepeatLast_Cmd(KRCommand* cmd, KRExecuteCommandEvent& event);
    // Stores the script; drops the stored command id and clears the stored
    // event.
    void setRepeatLast_Script(const KRStringW& script);
    // Drops everything stored.
    void clearRepeatLast();
    // Without a stored command: runs the stored script through the script
    // manager (true), or answers false when there is no script (or no script
    // manager). With one: clears the stored event's repeat-last request and
    // runs the first command with the stored id with the stored event itself,
    // so that what the command changes stays for the next replay; true, also
    // when no command has that id any more.
    bool doRepeatLast();

    const KRStringC& getRepeatLastCmdId() const { return m_repeatLastCmdId; }
    const KRStringW& getRepeatLastScript() const { return m_repeatLastScript; }
    KRExecuteCommandEvent& getRepeatLastEvent() { return m_repeatLastEvent; }

private:
    KRArray<KRCountedPtr<KRCommand>> m_commands;
    KRStringW m_repeatLastScript;
    KRStringC m_repeatLastCmdId;
    KRExecuteCommandEvent m_repeatLastEvent;
};
