/*
 * Forwards saving, reading and applying an item to whatever handler getUndoRedoHandler returns,
 * asked again on each call.
 */
#include "framework/app/KRUndoRedoItem.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/app/KRUndoRedoHandler.h"

KR_TYPED_DEFINE_ABSTRACT(KRUndoRedoItem, KRSerializable);

bool KRUndoRedoItem::onSerialize(KRNativeFormatIO& io) const {
    // Saving does not change the item; the handler interface takes it
    // non-const because the same handler also applies it.
    KRUndoRedoItem* self = const_cast<KRUndoRedoItem*>(this);
    KRUndoRedoHandler* handler = self->getUndoRedoHandler();
    return handler != nullptr && handler->onSerialize(self, io);
}

bool KRUndoRedoItem::onDeserialize(KRNativeFormatIO& io) {
    KRUndoRedoHandler* handler = getUndoRedoHandler();
    return handler != nullptr && handler->onDeserialize(this, io);
}

// Takes the same path as applyUndo, so the caller must set the event's kind beforehand.
void KRUndoRedoItem::applyDo(KRUndoRedoEvent& event) { apply(event); }

void KRUndoRedoItem::applyUndo(KRUndoRedoEvent& event) { apply(event); }

void KRUndoRedoItem::apply(KRUndoRedoEvent& event) {
    // Must precede the handler call: onUndoRedo may clear the stack that owns this item, and the
    // handler is usually the item itself, still executing.
    KRAutoProtectFromDelete protect(this);
    KRUndoRedoHandler* handler = getUndoRedoHandler();
    if (handler != nullptr) {
        handler->onUndoRedo(event);
    }
}
