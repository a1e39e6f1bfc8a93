/*
 * Routes undo operations to whichever stack is current, so callers need not know which one that is
 * or whether there is one. JUST_DO is the exception: it applies an item itself and uses the stack
 * just to fill in the event. PUSH_AND_DO falls back on it when no stack is set, so the change
 * still happens but is not recorded.
 */
#include "framework/app/KRUndoMgr.h"

#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoItem.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/core/KRCountedPtr.h"

KRUndoMgr* KRUndoMgr::s_mgr = nullptr;

void KRUndoMgr::initSingleton() {
    if (s_mgr == nullptr) {
        s_mgr = new KRUndoMgr();
    }
}

void KRUndoMgr::releaseSingleton() {
    // The stack is not owned, so it outlives the manager; a manager made later starts without a
    // current stack.
    delete s_mgr;
    s_mgr = nullptr;
}

void KRUndoMgr::JUST_DO(KRUndoRedoItem* item, KRUndoRedoEvent* event) {
    if (item == nullptr) {
        return;
    }
    // Keeps the item alive while its handler runs, even if the event drops its own reference. An
    // item nobody else holds is deleted when this goes out of scope.
    KRCountedPtr<KRUndoRedoItem> hold(item);
    if (event != nullptr) {
        // A stack the caller has already set wins over the current one.
        if (event->getUndoRedoStack() == nullptr) {
            event->setUndoRedoStack(m_curStack);
        }
        // The event keeps its reference after the call, so the item lives at least until the event
        // is destroyed or given another item.
        event->setUndoRedoItem(item);
        item->applyDo(*event);
        return;
    }
    KRUndoRedoEvent made(item);
    made.setUndoRedoStack(m_curStack);
    item->applyDo(made);
}

void KRUndoMgr::PUSH_AND_DO(KRUndoRedoItem* item, KRUndoRedoEvent* event) {
    if (m_curStack != nullptr) {
        m_curStack->PUSH_AND_DO(item, event);
        return;
    }
    if (event != nullptr) {
        // JUST_DO leaves the kind alone, so an event reused from an undo or redo must be turned
        // into a do here.
        event->setKind(KRUndoRedoEvent::kDo);
    }
    JUST_DO(item, event);
}

void KRUndoMgr::enableUndoRedo(bool on) {
    if (m_curStack != nullptr) {
        m_curStack->setUndoRedoEnabled(on);
    }
}

void KRUndoMgr::JUST_PUSH(KRUndoRedoItem* item) {
    if (m_curStack != nullptr) {
        m_curStack->JUST_PUSH(item);
        return;
    }
    // Not recorded: an item nobody else holds goes now instead of leaking.
    KRCountedPtr<KRUndoRedoItem> dropped(item);
}

void KRUndoMgr::popLastUndoRedoItem() {
    if (m_curStack != nullptr) {
        m_curStack->popLastUndoRedoItem();
    }
}

void KRUndoMgr::defineNewUndoStep() {
    if (m_curStack != nullptr) {
        m_curStack->defineNewUndoStep();
    }
}

void KRUndoMgr::beginUndoStep() {
    if (m_curStack != nullptr) {
        m_curStack->beginUndoStep();
    }
}

void KRUndoMgr::endUndoStep() {
    if (m_curStack != nullptr) {
        m_curStack->endUndoStep();
    }
}

void KRUndoMgr::lockUndo() {
    if (m_curStack != nullptr) {
        m_curStack->lockUndo();
    }
}

void KRUndoMgr::unlockUndo() {
    if (m_curStack != nullptr) {
        m_curStack->unlockUndo();
    }
}

void KRUndoMgr::doUndo() {
    if (m_curStack != nullptr) {
        m_curStack->doUndo();
    }
}

void KRUndoMgr::doRedo() {
    if (m_curStack != nullptr) {
        m_curStack->doRedo();
    }
}

void KRUndoMgr::clearUndoRedoStack() {
    if (m_curStack != nullptr) {
        m_curStack->clearUndoRedoStack();
    }
}

KRUndoRedoItem* KRUndoMgr::getLastUndoRedoItem(bool currentStepOnly) const {
    return m_curStack != nullptr ? m_curStack->getLastUndoRedoItem(currentStepOnly) : nullptr;
}

// Answers true without a stack, as nothing can be recorded then.
bool KRUndoMgr::undoIsLocked() const { return m_curStack != nullptr ? m_curStack->undoIsLocked() : true; }

// The -1 tells a missing stack apart from a count of 0.
int KRUndoMgr::getUndoStepsCount() const { return m_curStack != nullptr ? m_curStack->getUndoStepsCount() : -1; }

bool KRUndoMgr::goToStepsCount(int count) { return m_curStack != nullptr ? m_curStack->goToStepsCount(count) : false; }
