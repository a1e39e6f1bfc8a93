#pragma once

#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"

#include <cstdint>

class KRNativeFormatIO;
class KRUndoRedoEvent;
class KRUndoRedoItem;

// The code that applies undo items: it makes, takes back and replays the
// change an item records, and describes, sizes and saves the item. Stacks,
// events and the native files talk to an item only through the handler its
// getUndoRedoHandler returns (every concrete item is its own handler).
//
// A handler keeps no state between calls beyond what the item holds.
// Abstract: no builder, copyClone and emptyClone return null.
class KRUndoRedoHandler : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    // Applies the event's item according to the event's kind: do (first
    // application), undo (take the change back) or redo (make it again). On
    // a do event that offers a previous item for merging, it may declare a
    // merge on the event.
    virtual void onUndoRedo(KRUndoRedoEvent& event) = 0;
    // Writes a one-line description of item into desc and returns true; the
    // default leaves desc as it is and returns false.
    virtual bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const;
    // The bytes item holds; 0 by default.
    virtual std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const;
    // The expected time to apply item; -1 (no estimate) by default.
    virtual int onGetEstimatedTime(KRUndoRedoItem* item) const;
    // Writes (reads back) everything item needs in a native file; true on
    // success. The defaults transfer nothing and return false.
    virtual bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const;
    virtual bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const;
};
