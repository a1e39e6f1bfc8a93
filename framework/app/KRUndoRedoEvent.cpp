#include "framework/app/KRUndoRedoEvent.h"

#include "framework/app/KRUndoRedoStack.h"

KR_TYPED_DEFINE(KRUndoRedoEvent, KREvent);

KRUndoRedoEvent::KRUndoRedoEvent(const KRUndoRedoItem* item) { setUndoRedoItem(item); }

void KRUndoRedoEvent::setUndoRedoItem(const KRUndoRedoItem* item) {
    // Taking a reference changes only the count, which is not part of the
    // item's recorded change.
    m_item = const_cast<KRUndoRedoItem*>(item);
}

KRTyped* KRUndoRedoEvent::getDocument() const { return m_stack != nullptr ? m_stack->getDocument() : nullptr; }

void KRUndoRedoEvent::resetMerging() {
    m_prevItem = nullptr;
    m_mergeDeclared = false;
    m_keepPrevious = false;
}
