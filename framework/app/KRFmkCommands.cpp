/*
 * Creates the framework's own commands from a table and keeps a counted reference to each in a
 * slot. One shared object, made by initFmkCommands and destroyed by releaseFmkCommands, is also
 * the handler passed along with the table's commands. createCommands needs the command manager to
 * exist and does nothing without it. The getters read the slots, which are null until they are
 * filled and again after releaseCommands.
 */
#include "framework/app/KRFmkCommands.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRSetParamValueCmd.h"

KR_TYPED_DEFINE(KRFmkCommands, KRCommandHandler);

KRFmkCommands* KRFmkCommands::m_fmkCmds = nullptr;

namespace {

// The table is indexed by slot, so a row added or moved must be matched in the Slot enumeration,
// under the same build condition. A surplus row does not compile, but a missing one leaves the
// last id null.
struct CommandRow {
    const char* id;
    // The label the desktop build registers under the id; null for none.
    const char* text;
    // Taken off the flags that createCommand gave the command, before flagsSet is added; a bit
    // named in both ends up set.
    int flagsCleared;
    int flagsSet;
};

constexpr int kFrameworkBit = KRCommand::kDefaultCommand;

// In slot order.
constexpr CommandRow kCommandRows[KRFmkCommands::kSlotCount] = {
    {"SetParamValue", nullptr, 0, 0},
    {"DefineNewUndoStep", nullptr, kFrameworkBit, 0},
    {"undo", nullptr, kFrameworkBit | KRCommand::kDocumentLockSensitive, KRCommand::kRepeatOnHeldKeys},
    {"redo", nullptr, kFrameworkBit, KRCommand::kRepeatOnHeldKeys},
    {"clear-undo", "Clear Undo history", kFrameworkBit, 0},
    {"repeat", nullptr, kFrameworkBit, 0},
    {"reset-hotkeys", "Reset All Hotkeys", kFrameworkBit, 0},
    {"reset-layout", "Reset UI Layout", kFrameworkBit, 0},
    {"reset-layout-curroom", "Reset UI Layout of Current Room", kFrameworkBit, 0},
    {"execute-script-file", "Exec Script File", kFrameworkBit, 0},
    {"add-text-rsc", "", kFrameworkBit, 0},
#if LOFTAN_DESKTOP
    {"add-menu", "", kFrameworkBit, 0},
    {"add-menu-switch", "", kFrameworkBit, 0},
    {"add-menu-command", "", kFrameworkBit, 0},
    {"add-menu-separator", "", kFrameworkBit, 0},
    {"log-mem-leak-counters", "Log Memory Leak Counters", kFrameworkBit, 0},
#endif
    {"log-mem-info", "Log Memory Info", kFrameworkBit, 0},
    {"start-track-memleak", "Start Track Mem Leaks", kFrameworkBit, 0},
    {"log-tracked-memleak", "Log Tracked Mem Leaks", kFrameworkBit, 0},
};

bool isSlot(int slot) { return slot >= 0 && slot < KRFmkCommands::kSlotCount; }

}  // namespace

void KRFmkCommands::initFmkCommands() {
    // A repeated call keeps the existing object and its commands.
    if (m_fmkCmds == nullptr) {
        m_fmkCmds = new KRFmkCommands();
    }
}

void KRFmkCommands::releaseFmkCommands() {
    if (m_fmkCmds == nullptr) {
        return;
    }
    // The slots are emptied while m_fmkCmds still points to a live object, so code that runs
    // during the release can still reach it.
    m_fmkCmds->releaseCommands();
    delete m_fmkCmds;
    m_fmkCmds = nullptr;
}

KRFmkCommands::~KRFmkCommands() = default;

void KRFmkCommands::createCommands() {
    KRCommandMgr* mgr = KRCommandMgr::s_mgr;
    if (mgr == nullptr) {
        return;
    }
    // This command has a class of its own, so it is built here and handed to the manager; the loop
    // starts at the slot after it.
    KRSetParamValueCmd* setParamValue = new KRSetParamValueCmd(kCommandRows[kSetParamValue].id);
    m_commands[kSetParamValue] = setParamValue;
    mgr->addCommand(setParamValue);
    for (int slot = kSetParamValue + 1; slot < kSlotCount; ++slot) {
        const CommandRow& row = kCommandRows[slot];
#if LOFTAN_DESKTOP
        if (row.text != nullptr) {
            // Registered first, so the text exists by the time createCommand receives the id.
            KRResourceServer::addTextRsc_PRIVATE(row.id, row.text);
        }
#endif
        KRCommand* cmd = mgr->createCommand(static_cast<KRCommandHandler*>(this), KRStringC(row.id), KRStringC(row.id));
        m_commands[slot] = cmd;
        // When the manager gives no command the slot stays null, and the loop goes on with the
        // next row.
        if (cmd != nullptr) {
            cmd->removeFlags(row.flagsCleared);
            cmd->addFlags(row.flagsSet);
        }
    }
}

void KRFmkCommands::releaseCommands() {
    for (KRCountedPtr<KRCommand>& cmd : m_commands) {
        cmd = nullptr;
    }
}

KRCommand* KRFmkCommands::getCommand(Slot slot) const { return isSlot(slot) ? m_commands[slot].get() : nullptr; }

KRSetParamValueCmd* KRFmkCommands::getSetParamValueCmd() const {
    return dynamic_cast<KRSetParamValueCmd*>(m_commands[kSetParamValue].get());
}

// Reads the table and not the slots, so it answers before any command exists.
const char* KRFmkCommands::getCommandId(Slot slot) { return isSlot(slot) ? kCommandRows[slot].id : nullptr; }

#if !LOFTAN_DESKTOP
// Outside the desktop build this handler carries out none of its commands and answers false.
bool KRFmkCommands::onExecuteCommand(const KRCommand*, KRExecuteCommandEvent&) { return false; }
#endif
