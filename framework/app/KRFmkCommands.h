#pragma once

#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRCountedPtr.h"

class KRCommand;
class KRExecuteCommandEvent;
class KRSetParamValueCmd;

// The framework's own commands and the handler behind them. createCommands
// creates and registers, in the command manager, in this order:
//   "SetParamValue"          a KRSetParamValueCmd, which does its own work
//   "DefineNewUndoStep", "undo", "redo", "clear-undo", "repeat",
//   "reset-hotkeys", "reset-layout", "reset-layout-curroom",
//   "execute-script-file", "add-text-rsc", (desktop build: "add-menu",
//   "add-menu-switch", "add-menu-command", "add-menu-separator",
//   "log-mem-leak-counters"), "log-mem-info", "start-track-memleak",
//   "log-tracked-memleak"
// The latter are created with this handler as callback, each id also naming
// its label text resource, and with the framework-command bit
// (KRCommand::kDefaultCommand) cleared; "undo" and "redo" also repeat on
// held keys, and "undo" stays available while the document is locked.
//
// Engine build: the handler runs nothing; executing any of them except
// "SetParamValue" does nothing and answers false.
//
// Desktop build: createCommands first registers the label texts the
// commands show ("Clear Undo history", "Reset All Hotkeys", ...), and the
// handler runs them: undo steps, undo and redo, repeat, running a script
// file (the open-file dialog when no "filename" is given), adding text
// resources and menu entries from scripts, and the memory-leak counters.
//
// The handler keeps a reference on each command it made; the command manager
// holds its own and keeps the commands registered after releaseCommands.
// The singleton m_fmkCmds lives from the framework's initialisation to its
// release.
class KRFmkCommands : public virtual KRCommandHandler {
    KR_TYPED_DECLARE();

    // The commands, in creation order.
    enum Slot : int {
        kSetParamValue,
        kDefineNewUndoStep,
        kUndo,
        kRedo,
        kClearUndo,
        kRepeat,
        kResetHotkeys,
        kResetLayout,
        kResetLayoutCurRoom,
        kExecuteScriptFile,
        kAddTextRsc,
#if LOFTAN_DESKTOP
        kAddMenu,
        kAddMenuSwitch,
        kAddMenuCommand,
        kAddMenuSeparator,
        kLogMemLeakCounters,
#endif
        kLogMemInfo,
        kStartTrackMemleak,
        kLogTrackedMemleak,
        kSlotCount,
    };

    static KRFmkCommands* m_fmkCmds;
    // Creates the singleton, holding no command, when there is none.
    static void initFmkCommands();
    // When the singleton exists: releaseCommands, then deletes it.
    static void releaseFmkCommands();

    // Holding no command.
    KRFmkCommands() = default;
    // Holds the same commands (one more reference on each).
    KRFmkCommands(const KRFmkCommands& other) = default;
    KRFmkCommands& operator=(const KRFmkCommands&) = delete;
    ~KRFmkCommands() override;

    // Creates and registers the commands listed above. A second call makes
    // and registers a second set, which the handler then refers to. Nothing
    // without a command manager.
    void createCommands();
    // Lets go of every command held; they stay registered in the manager.
    void releaseCommands();

    // The command of the slot; null before createCommands, after
    // releaseCommands, and for kSlotCount or any other value out of range.
    KRCommand* getCommand(Slot slot) const;
    KRSetParamValueCmd* getSetParamValueCmd() const;
    // The id of the slot's command; null out of range.
    static const char* getCommandId(Slot slot);

    // Engine build: runs nothing, false. Desktop build: runs the command
    // when it is one of this handler's; true for those it handles, false for
    // the memory logs and any other command.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;

private:
#if LOFTAN_DESKTOP
    // The slot of one of the handler's commands; kSlotCount for another.
    Slot findSlot(const KRCommand* cmd) const;
    static void executeScriptFile(KRExecuteCommandEvent& event);
    static void addTextRsc(KRExecuteCommandEvent& event);
    static void addMenuEntry(Slot slot, KRExecuteCommandEvent& event);
    static void logMemLeakCounters();
#endif

    KRCountedPtr<KRCommand> m_commands[kSlotCount];
};
