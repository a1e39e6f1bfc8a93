/*
 * Undo item for a change of selection, which also acts as its own handler. Undo and redo are one
 * operation: the held UIds are exchanged with the scene's current selection, so nothing has to
 * know the direction. The handler methods work on the item passed to them, not on this, and refuse
 * items of another type.
 */
#include "framework3d/scene/KRObjectsSelectionURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSelectionMgr.h"

KR_TYPED_DEFINE(KRObjectsSelectionURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRObjectsSelectionURI::~KRObjectsSelectionURI() = default;

void KRObjectsSelectionURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRScene* scene = getScene(event);
    auto* self = dynamic_cast<KRObjectsSelectionURI*>(event.getUndoRedoItem());
    if (scene == nullptr || self == nullptr) {
        return;
    }
    KRArray<unsigned int> previous;
    scene->getSelectionMgr().getSelectedObjectsUIds(previous);
    scene->getSelectionMgr().setSelectedObjectsFromUIds_internal(self->selectedUIds);
    // With {1, 2} selected and {3} held, one run selects 3 and holds {1, 2}; the next run reverses
    // it. The current UIds must be read before the new ones are set.
    self->selectedUIds.swap(previous);
    event.consume();
}

bool KRObjectsSelectionURI::onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const {
    if (dynamic_cast<const KRObjectsSelectionURI*>(item) == nullptr) {
        return false;
    }
    desc = KRStringW("Objects Selection");
    return true;
}

std::int64_t KRObjectsSelectionURI::onGetMemoryUsed(KRUndoRedoItem* item) const {
    const auto* self = dynamic_cast<const KRObjectsSelectionURI*>(item);
    if (self == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(sizeof(KRObjectsSelectionURI)) + self->selectedUIds.capacity() * 4;
}

bool KRObjectsSelectionURI::onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    const auto* self = dynamic_cast<const KRObjectsSelectionURI*>(item);
    if (self == nullptr) {
        return false;
    }
    // onDeserialize reads this int and drops it, so both sides must keep it for the array to line
    // up.
    const bool ok = io.getBinaryFile().writeInt(0);
    return io.getBinaryFile().writeArray(self->selectedUIds) && ok;
}

bool KRObjectsSelectionURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRObjectsSelectionURI*>(item);
    int unused = 0;
    return self != nullptr && io.getBinaryFile().readInt(unused) && io.getBinaryFile().readArray(self->selectedUIds);
}
