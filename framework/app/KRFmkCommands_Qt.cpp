// The desktop build's handler of the framework commands.
#if LOFTAN_DESKTOP

#include "KRFmkCommands.h"

#include "KRApplication.h"
#include "KRCommand.h"
#include "KRCommandMgr.h"
#include "KRExecuteCommandEvent.h"
#include "KRFileDialogServer.h"
#include "KRFrame.h"
#include "KRHotKeyMgr.h"
#include "KRLogServer.h"
#include "KRMemLeaks.h"
#include "KRMessageBox.h"
#include "KRResourceServer.h"
#include "KRRoomMgr.h"
#include "KRSMenu.h"
#include "KRSSubMenu.h"
#include "KRScriptMgr.h"
#include "KRTextResource.h"
#include "KRUndoMgr.h"

namespace {

// The log channel of the memory-leak counters.
constexpr int kMemLeakChannel = 5;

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
    if (thenRedraw) {
        redraw();
    }
}

}  // namespace

KRFmkCommands::Slot KRFmkCommands::findSlot(const KRCommand* cmd) const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (cmd != nullptr && m_commands[slot].get() == cmd) {
            return static_cast<Slot>(slot);
        }
    }
    return kSlotCount;
}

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
            if (KRCommandMgr::s_mgr == nullptr || !KRCommandMgr::s_mgr->doRepeatLast()) {
                KRMessageBox::messageBox(KRStringC("warning"), KRStringC("Nothing to repeat!"));
            }
            return true;
        case kResetHotkeys:
            if (KRHotKeyMgr::s_mgr != nullptr) {
                KRHotKeyMgr::s_mgr->resetShortCuts();
            }
            return true;
        case kResetLayout:
            if (KRRoomMgr::s_mgr != nullptr) {
                KRRoomMgr::s_mgr->resetLayoutingToDefault(nullptr);
            }
            return true;
        case kResetLayoutCurRoom:
            // Without a current room there is no room to reset: a null room
            // would reset them all.
            if (KRRoomMgr::s_mgr != nullptr && KRRoomMgr::s_mgr->getCurrentRoom() != nullptr) {
                KRRoomMgr::s_mgr->resetLayoutingToDefault(KRRoomMgr::s_mgr->getCurrentRoom());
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
            addMenuEntry(slot, event);
            return true;
        case kLogMemLeakCounters:
            logMemLeakCounters();
            return false;
        default:
            return false;
    }
}

void KRFmkCommands::executeScriptFile(KRExecuteCommandEvent& event) {
    KRStringW file = event.getArgAsStringW(KRStringC("filename"), KRStringW());
    if (file.empty()) {
        KRFileDialogServer::openFileDialog(file, KRStringW("py (*.py)"), 0, KRStringW(), KRStringC("ExecuteScriptFile"),
                                           KRStringW("Open"), nullptr);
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
    event.setReturnedValue(KRResourceServer::addTextRsc(new KRTextResource(id, text)));
}

namespace {

// The text resource of that id, made with the id as its text when there is
// none, so that a script's menu shows at least its name.
KRTextResource* titleFor(const KRStringC& name) {
    if (KRTextResource* title = KRResourceServer::findTextRsc(name)) {
        return title;
    }
    KRResourceServer::addTextRsc(new KRTextResource(name, KRStringW(name)));
    return KRResourceServer::findTextRsc(name);
}

}  // namespace

void KRFmkCommands::addMenuEntry(Slot slot, KRExecuteCommandEvent& event) {
    KRFrame* mainFrame = KRApplication::getMainFrame_Static();
    KRMenuBar* bar = mainFrame != nullptr ? mainFrame->getMenuBar() : nullptr;
    if (bar == nullptr) {
        event.setReturnedValue(false);
        return;
    }
    const KRStringC name = event.getArgAsStringC(KRStringC("name"), KRStringC());
    const KRStringC parentId = event.getArgAsStringC(KRStringC("parent"), KRStringC());
    const KRStringC after = event.getArgAsStringC(KRStringC("after"), KRStringC());
    const KRStringC before = event.getArgAsStringC(KRStringC("before"), KRStringC());
    KRSSubMenu* parent = parentId.empty() ? nullptr : bar->findSubMenu(parentId);
    KRSMenuPlacement placement;
    if (!after.empty()) {
        placement = KRSMenuPlacement(1, after);
    } else if (!before.empty()) {
        placement = KRSMenuPlacement(2, before);
    }
    switch (slot) {
        case kAddMenuSwitch:
            bar->addNewMenuComponent_Switch(name, parent, &placement);
            break;
        case kAddMenuCommand:
            bar->addNewMenuComponent_Cmd(name, parent, &placement);
            break;
        case kAddMenuSeparator:
            bar->addNewMenuSeparator(parent, &placement);
            break;
        default:
            bar->addNewSubMenu(titleFor(name), parent, &placement);
            break;
    }
    event.setReturnedValue(true);
}

void KRFmkCommands::logMemLeakCounters() {
    const bool wasOn = KRLogServer::isChannelEnabled(kMemLeakChannel);
    KRLogServer::enableChannel(kMemLeakChannel, true);
    KRMemLeaks::logCounters();
    KRLogServer::enableChannel(kMemLeakChannel, wasOn);
}

#endif
