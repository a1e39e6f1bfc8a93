/*
 * Applies and stores the move of an object within the scene tree. Object and destination are
 * looked up by UId at each undo or redo, so the record holds no pointers into the tree. After a
 * successful move the record is overwritten with the former place, which makes the next
 * application the reverse one.
 */
#include "framework3d/scene/KRMoveSceneObjectURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"

KR_TYPED_DEFINE(KRMoveSceneObjectURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRMoveSceneObjectURI::~KRMoveSceneObjectURI() = default;

void KRMoveSceneObjectURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRScene* scene = getScene(event);
    KRSceneObject* object = scene != nullptr ? scene->findSOFromUId(objectUId) : nullptr;
    KRSceneObject* destination = scene != nullptr ? scene->findSOFromUId(parentUId) : nullptr;
    // An object without a parent has no place to be moved from, so it is left alone as well.
    if (object == nullptr || destination == nullptr || object->getParent() == nullptr) {
        return;
    }
    KRSceneObject* from = object->getParent();
    // Index and parent are noted before the move, since afterwards the object no longer tells
    // where it was.
    const int index = from->getChildIndex(object);
    const unsigned int fromUId = from->getUId();
    // A refused move leaves the record as it was. With an object at index 2 under UId 5 and a
    // record of (9, 0), success leaves (5, 2) in the record.
    if (from->moveChild(index, destination, childIndex)) {
        childIndex = index;
        parentUId = fromUId;
    }
}

bool KRMoveSceneObjectURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    desc = KRStringW("Move Object");
    return true;
}

std::int64_t KRMoveSceneObjectURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(KRMoveSceneObjectURI));
}

bool KRMoveSceneObjectURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeUInt(objectUId);
    ok = file.writeUInt(parentUId) && ok;
    return file.writeInt(childIndex) && ok;
}

bool KRMoveSceneObjectURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMoveSceneObjectURI*>(item);
    if (self == nullptr) {
        return false;
    }
    const KRBinaryFile& file = io.getBinaryFile();
    return file.readUInt(self->objectUId) && file.readUInt(self->parentUId) && file.readInt(self->childIndex);
}
