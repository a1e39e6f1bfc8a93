/*
 * Undo item that renames a scene object or the scene file by exchanging the held name with the
 * current one, so the same code serves undo and redo. The target is found again by UId at each
 * application, and the UId and name are what gets saved.
 */
#include "framework3d/scene/KRSetNameURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"

KR_TYPED_DEFINE(KRSetNameURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRSetNameURI::~KRSetNameURI() = default;

void KRSetNameURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRScene* scene = getScene(event);
    if (scene == nullptr) {
        return;
    }
    if (objectUId == kSceneUId) {
        scene->swapFileName(name);
        return;
    }
    KRSceneObject* object = scene->findSOFromUId(objectUId);
    // When the UId finds nothing, the held name stays as it is.
    if (object != nullptr) {
        object->swapUserName(name);
    }
}

bool KRSetNameURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    desc = KRStringW(objectUId == kSceneUId ? "Set Scene Name" : "Set SceneObject Name");
    return true;
}

std::int64_t KRSetNameURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(KRSetNameURI) + name.capacity() * 4);
}

bool KRSetNameURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    const bool ok = io.getBinaryFile().writeUInt(objectUId);
    // The name is written even after a failed UId write, while reading stops at the first failure;
    // both use the order UId, name.
    return io.getBinaryFile().writeStringW(name) && ok;
}

bool KRSetNameURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRSetNameURI*>(item);
    return self != nullptr && io.getBinaryFile().readUInt(self->objectUId) &&
           io.getBinaryFile().readStringW(self->name);
}
