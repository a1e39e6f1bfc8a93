#pragma once

#include "framework/app/KRSerializable.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRTyped.h"

class KRNativeFormatIO;
class KRUndoRedoEvent;
class KRUndoRedoHandler;

// The base of every undo item: the record of one undoable change. Items are
// shared through KRCountedPtr<KRUndoRedoItem> (the stack's entries, the events
// that apply them) and deleted when the last reference goes.
//
// A concrete item derives virtually from this class and from
// KRUndoRedoHandler, returns itself from getUndoRedoHandler, and registers a
// class builder that makes an empty item so that native files can recreate it
// by name. An item without a handler is silently not applied, not saved and
// not read.
//
// Abstract: no builder, copyClone and emptyClone return null.
class KRUndoRedoItem : public virtual KRTyped, public virtual KRCounted, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    // Saves (reads) the item through its handler's onSerialize
    // (onDeserialize); false when there is no handler.
    bool onSerialize(KRNativeFormatIO& io) const override;
    bool onDeserialize(KRNativeFormatIO& io) override;
    // The code that applies this item; concrete items return themselves.
    virtual KRUndoRedoHandler* getUndoRedoHandler() = 0;

    // Hand the event to the handler's onUndoRedo (nothing without a handler),
    // keeping an owned item alive until the handler returns even when its
    // last owner lets go of it meanwhile. The event's kind tells the handler
    // what to do: stacks use applyDo for do and redo, applyUndo for undo.
    void applyDo(KRUndoRedoEvent& event);
    void applyUndo(KRUndoRedoEvent& event);

private:
    void apply(KRUndoRedoEvent& event);
};
