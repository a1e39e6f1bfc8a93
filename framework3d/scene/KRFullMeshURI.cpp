/*
 * Undoes and redoes by swapping, so one handler serves both directions: with A in the item and B
 * in the scene, undo leaves B in the item and redo swaps them back. The target mesh is looked up
 * by objectUId at each event.
 */
#include "framework3d/scene/KRFullMeshURI.h"

#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

KR_TYPED_DEFINE(KRFullMeshURI, KRUndoRedoItem3D, KRUndoRedoHandler);

// Virtual bases are constructed by the most derived class, so each is named here; one left out
// would be default-constructed instead of copied.
KRFullMeshURI::KRFullMeshURI(const KRFullMeshURI& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      KRUndoRedoItem(other),
      KRUndoRedoItem3D(other),
      KRUndoRedoHandler(other),
      mesh(other.mesh),
      objectUId(other.objectUId) {}

KRFullMeshURI::~KRFullMeshURI() = default;

void KRFullMeshURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMesh* current = findCurrentMesh(event, objectUId);
    if (current != nullptr) {
        current->swap(mesh);
    }
}

bool KRFullMeshURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    desc = KRStringW("Full Mesh Modif");
    return true;
}

std::int64_t KRFullMeshURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return mesh.getDynMemoryUsed() + static_cast<std::int64_t>(sizeof(KRFullMeshURI));
}

// objectUId is not written here.
bool KRFullMeshURI::onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    const auto* self = dynamic_cast<const KRFullMeshURI*>(item);
    return self != nullptr && KRNativeFormatIO_Fmk3D::writeMesh(io, self->mesh, nullptr);
}

bool KRFullMeshURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRFullMeshURI*>(item);
    return self != nullptr && KRNativeFormatIO_Fmk3D::readMesh(io, self->mesh, nullptr);
}
