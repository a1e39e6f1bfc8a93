// The desktop build's handler of the framework commands.
#if LOFTAN_DESKTOP

#include "framework/app/KRFmkCommands.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRApplicationHooks.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRMemLeaks.h"

namespace {

// The log channel of the memory-leak counters.
constexpr int kMemLeakChannel = 5;

// Without an application object there are no document views to redraw, so the call does nothing.
void redraw() {
    if (KRApplication::s_app != nullptr) {
        KRApplication::s_app->redrawAllDocumentViews();
    }
}

// Runs an operation of the undo manager, then redraws; nothing without a
// manager.
void withUndoMgr(void (KRUndoMgr::*operation)(), bool thenRedraw) {
    KRUndoMgr* undo = KRUndoMgr::getUndoMgr();
    if (undo == nullptr) {
        return;
    }
    (undo->*operation)();
    // The operation has already run at this point, so the views are drawn from the state it left
    // behind.
    if (thenRedraw) {
        redraw();
    }
}

}  // namespace

// Compares object identity, not ids. After a second createCommands the slots refer to the new set,
// so a command of the first set is no longer found and gives kSlotCount.
KRFmkCommands::Slot KRFmkCommands::findSlot(const KRCommand* cmd) const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // An empty slot holds null, so without the null test a null command would match the first
        // empty slot.
        if (cmd != nullptr && m_commands[slot].get() == cmd) {
            return static_cast<Slot>(slot);
        }
    }
    return kSlotCount;
}

// Finds the slot of the command, then dispatches on it. The answer says that the command belongs
// here, not that it had an effect: undo without an undo manager still answers true.
bool KRFmkCommands::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) {
    const Slot slot = findSlot(cmd);
    switch (slot) {
        case kDefineNewUndoStep:
            withUndoMgr(&KRUndoMgr::defineNewUndoStep, false);
            return true;
        case kUndo:
            withUndoMgr(&KRUndoMgr::doUndo, true);
            return true;
        case kRedo:
            withUndoMgr(&KRUndoMgr::doRedo, true);
            return true;
        case kClearUndo:
            withUndoMgr(&KRUndoMgr::clearUndoRedoStack, true);
            return true;
        case kRepeat:
            // The message appears in two cases: there is no command manager, or doRepeatLast
            // answers false. The short-circuit keeps the null manager from being used.
            if (KRCommandMgr::s_mgr == nullptr || !KRCommandMgr::s_mgr->doRepeatLast()) {
                if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
                    hooks->showMessage(KRStringC("warning"), KRStringC("Nothing to repeat!"));
                }
            }
            return true;
        case kResetHotkeys:
            if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
                hooks->resetHotKeys();
            }
            return true;
        case kResetLayout:
            if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
                // The flag separates the two layout commands: false here, true for
                // "reset-layout-curroom".
                hooks->resetRoomLayouts(false);
            }
            return true;
        case kResetLayoutCurRoom:
            if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
                hooks->resetRoomLayouts(true);
            }
            return true;
        case kExecuteScriptFile:
            executeScriptFile(event);
            return true;
        case kAddTextRsc:
            addTextRsc(event);
            return true;
        case kAddMenu:
        case kAddMenuSwitch:
        case kAddMenuCommand:
        case kAddMenuSeparator:
            // The four menu commands share one helper, which needs the slot to tell them apart.
            addMenuEntry(slot, event);
            return true;
        case kLogMemLeakCounters:
            logMemLeakCounters();
            // The counters have been logged by now even though the answer is false.
            return false;
        // Reached by kSetParamValue, the other three memory commands and kSlotCount, which stands
        // for a command that is not held here.
        default:
            return false;
    }
}

void KRFmkCommands::executeScriptFile(KRExecuteCommandEvent& event) {
    KRStringW file = event.getArgAsStringW(KRStringC("filename"), KRStringW());
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    if (file.empty() && hooks != nullptr) {
        // The hook receives the local string itself, so the test below covers both a dialog that
        // left it empty and a missing hooks object. In either case the event's returned value is
        // not touched.
        hooks->chooseScriptFile(file);
    }
    if (file.empty()) {
        return;
    }
    if (KRScriptMgr::s_mgr != nullptr) {
        KRScriptMgr::s_mgr->executeScriptFile(file);
    }
    event.setReturnedValue(true);
}

void KRFmkCommands::addTextRsc(KRExecuteCommandEvent& event) {
    const KRStringC id = event.getArgAsStringC(KRStringC("id"), KRStringC());
    const KRStringW text = event.getArgAsStringW(KRStringC("text"), KRStringW());
    // A missing argument arrives here as an empty string and is passed on unchecked. The resource
    // server's answer becomes the command's returned value.
    event.setReturnedValue(KRResourceServer::addTextRsc(new KRTextResource(id, text)));
}

void KRFmkCommands::addMenuEntry(Slot slot, KRExecuteCommandEvent& event) {
    KRApplicationHooks* hooks = KRApplicationHooks::get();
    if (hooks == nullptr) {
        // The failure is reported through the event only; onExecuteCommand still answers true.
        event.setReturnedValue(false);
        return;
    }
    // "add-menu" has no case of its own below: it keeps this starting value.
    KRApplicationHooks::MenuEntryKind kind = KRApplicationHooks::kSubMenu;
    switch (slot) {
        case kAddMenuSwitch:
            kind = KRApplicationHooks::kSwitchEntry;
            break;
        case kAddMenuCommand:
            kind = KRApplicationHooks::kCommandEntry;
            break;
        case kAddMenuSeparator:
            kind = KRApplicationHooks::kSeparatorEntry;
            break;
        default:
            break;
    }
    event.setReturnedValue(hooks->addMenuEntry(kind, event.getArgAsStringC(KRStringC("name"), KRStringC()),
                                               event.getArgAsStringC(KRStringC("parent"), KRStringC()),
                                               event.getArgAsStringC(KRStringC("after"), KRStringC()),
                                               event.getArgAsStringC(KRStringC("before"), KRStringC())));
}

void KRFmkCommands::logMemLeakCounters() {
    // The channel may be off, which is why it is forced on around the logging. Its state must be
    // read before that, so that the last line can put it back.
    const bool wasOn = KRLogServer::isChannelEnabled(kMemLeakChannel);
    KRLogServer::enableChannel(kMemLeakChannel, true);
    KRMemLeaks::logCounters();
    KRLogServer::enableChannel(kMemLeakChannel, wasOn);
}

#endif
