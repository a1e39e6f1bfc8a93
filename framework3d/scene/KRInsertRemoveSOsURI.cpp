/*
 * Replays the insertion or removal of scene objects for undo and redo. onUndoRedo finds the scene
 * and picks a direction, then insertAll or removeAll walks the parallel arrays of objects, parent
 * ids and child positions. removeAll records the positions that a later insertAll uses, so the
 * arrays must keep the same order.
 */
#include "framework3d/scene/KRInsertRemoveSOsURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"
#include "framework3d/scene/KRSelectionMgr.h"

KR_TYPED_DEFINE(KRInsertRemoveSOsURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRInsertRemoveSOsURI::~KRInsertRemoveSOsURI() = default;

void KRInsertRemoveSOsURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRScene* scene = getScene(event);
    if (scene == nullptr) {
        return;
    }
    // An insert item on redo gives true != false and inserts; on undo it gives true != true and
    // removes. A remove item on undo gives false != true and inserts.
    if ((action == kInsert) != event.isUndo()) {
        insertAll(*scene);
    } else {
        removeAll(*scene);
    }
}

void KRInsertRemoveSOsURI::insertAll(KRScene& scene) {
    for (long long i = 0; i < objects.size() && i < parentUIds.size(); ++i) {
        KRSceneObject* parent = scene.findSOFromUId(parentUIds[i]);
        if (parent != nullptr && objects[i] != nullptr) {
            // An object without a recorded position is passed with -1.
            const int index = i < childIndices.size() ? childIndices[i] : -1;
            parent->insertChild(objects[i], index, 0);
        }
    }
    scene.getSelectionMgr().updateSelectedObjectsListFromSelectedFlags();
}

void KRInsertRemoveSOsURI::removeAll(KRScene& scene) {
    // Makes room for every object, so that the write to childIndices[i] below stays in bounds.
    if (childIndices.size() < objects.size()) {
        childIndices.resize(objects.size(), -1);
    }
    // With A at 1 and B at 2 under one parent, going backwards records 2 and then 1, and inserting
    // A, then B restores both. Going forwards would record 1 for both and put B before A.
    for (long long i = objects.size() - 1; i >= 0; --i) {
        KRSceneObject* parent = i < parentUIds.size() ? scene.findSOFromUId(parentUIds[i]) : nullptr;
        if (parent == nullptr) {
            continue;
        }
        int index = childIndices[i];
        if (objects[i] != nullptr) {
            index = parent->getChildIndex(objects[i]);
            childIndices[i] = index;
        }
        if (index < 0 || index >= parent->getNumChildren()) {
            return;
        }
        parent->rmvChild(index, 0);
    }
}

bool KRInsertRemoveSOsURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    desc = KRStringW(action == kInsert ? "Insert Objects" : "Remove Objects");
    return true;
}

std::int64_t KRInsertRemoveSOsURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    std::int64_t bytes = 0;
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        if (object != nullptr) {
            bytes += object->getDynMemoryUsed(true);
        }
    }
    return bytes;
}

bool KRInsertRemoveSOsURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeArray(parentUIds);
    ok = file.writeArray(childIndices) && ok;
    return file.writeInt(action) && ok;
}

bool KRInsertRemoveSOsURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    // The method is const, so the data is filled in through the item passed in, which must be of
    // this type.
    auto* self = dynamic_cast<KRInsertRemoveSOsURI*>(item);
    if (self == nullptr) {
        return false;
    }
    const KRBinaryFile& file = io.getBinaryFile();
    return file.readArray(self->parentUIds) && file.readArray(self->childIndices) && file.readInt(self->action);
}
