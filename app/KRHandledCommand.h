#pragma once

#include "framework/core/KRCountedPtr.h"

class KRCommand;
class KRCommandHandler;

// The commands a window makes for itself, with the window as their handler.
// They are registered with the command manager, which outlives the window:
// a window that goes takes its own commands out again, so that running one
// by id afterwards finds nothing rather than a freed handler.
class KRHandledCommand {
public:
    KRHandledCommand() = delete;

    // A registered command with that id as id and text-resource id; null
    // without a command manager.
    static KRCountedPtr<KRCommand> create(KRCommandHandler* handler, const char* id);
    // The same for a developer tool: it writes no replay line and is not
    // one of the default commands.
    static KRCountedPtr<KRCommand> createDeveloperCommand(KRCommandHandler* handler, const char* id);
    // Empties the slot; a command whose handler is that one (not a copy's
    // shared one) is detached and leaves the command manager.
    static void release(KRCountedPtr<KRCommand>& slot, const KRCommandHandler* handler);
};
