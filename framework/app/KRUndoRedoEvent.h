#pragma once

#include "framework/app/KREvent.h"
#include "framework/app/KRUndoRedoItem.h"
#include "framework/core/KRCountedPtr.h"

class KRTyped;
class KRUndoRedoStack;

// The event handed to an undo item's handler for one application of the
// item: its kind (do, undo or redo), the item, the stack applying it (null
// outside any stack) and, on a recorded do, the previous item of the open
// step offered for merging together with the handler's merge declaration.
//
// The event holds one reference on its item and one on the previous item;
// destroying it releases the previous item, then the item. The stack is not
// owned.
class KRUndoRedoEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

public:
    enum Kind : unsigned char { kDo = 0, kUndo = 1, kRedo = 2 };

    // Kind do, no item, no stack, no previous item, no merge.
    KRUndoRedoEvent() = default;
    // The same with the item (one reference taken).
    explicit KRUndoRedoEvent(const KRUndoRedoItem* item);
    // Copies the event part and every field; the items are shared, each
    // gaining a reference.
    KRUndoRedoEvent(const KRUndoRedoEvent& other) = default;
    KRUndoRedoEvent& operator=(const KRUndoRedoEvent& other) = default;
    ~KRUndoRedoEvent() override = default;

    Kind getKind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    bool isDo() const { return m_kind == kDo; }
    bool isUndo() const { return m_kind == kUndo; }
    bool isRedo() const { return m_kind == kRedo; }

    KRUndoRedoItem* getUndoRedoItem() const { return m_item.get(); }
    // Replaces the item: the new one is referenced before the old one is
    // released.
    void setUndoRedoItem(const KRUndoRedoItem* item);

    KRUndoRedoStack* getUndoRedoStack() const { return m_stack; }
    void setUndoRedoStack(KRUndoRedoStack* stack) { m_stack = stack; }
    // The document of the event's stack; null when the event has no stack.
    KRTyped* getDocument() const;

    // The previous item offered for merging (reference handling as for the
    // item).
    void setPrevURIForMerging(KRUndoRedoItem* item) { m_prevItem = item; }
    KRUndoRedoItem* getPrevURIForMerging() const { return m_prevItem.get(); }

    // Declares that the handler merged the new change with the previous
    // item. With keepPrevious the stack records nothing (the previous item
    // stands for both changes); without, the previous item is replaced by the
    // new one.
    void declareMerged(bool keepPrevious) {
        m_mergeDeclared = true;
        m_keepPrevious = keepPrevious;
    }
    bool isMergeDeclared() const { return m_mergeDeclared; }
    // Meaningful only when a merge is declared.
    bool getKeepPrevious() const { return m_keepPrevious; }
    // Drops the previous item and any merge declaration, so that an event can
    // be used for a new recorded do.
    void resetMerging();

private:
    Kind m_kind = kDo;
    KRCountedPtr<KRUndoRedoItem> m_item;
    KRUndoRedoStack* m_stack = nullptr;
    // Declared after the item so that it is released first.
    KRCountedPtr<KRUndoRedoItem> m_prevItem;
    bool m_mergeDeclared = false;
    bool m_keepPrevious = false;
};
