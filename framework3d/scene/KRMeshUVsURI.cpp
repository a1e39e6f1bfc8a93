/*
 * Applies, describes and stores the record of a UV topology change. An undo or redo looks up the
 * mesh by UId and the UV set by index, compares the held corner indices with the mesh, then swaps
 * the contents. The same code therefore serves both directions, and the memory figure follows
 * whichever set is held at the moment.
 */
#include "framework3d/scene/KRMeshUVsURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KRUndoRecordCheck.h"

KR_TYPED_DEFINE(KRMeshUVsURI, KRUndoRedoItem3D, KRUndoRedoHandler);

// The bases are virtual, so this class constructs them itself; one left out of the list would be
// default-constructed and its state lost in the copy. A new field must be added here by hand too.
KRMeshUVsURI::KRMeshUVsURI(const KRMeshUVsURI& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      KRUndoRedoItem(other),
      KRUndoRedoItem3D(other),
      KRUndoRedoHandler(other),
      uvs(other.uvs),
      objectUId(other.objectUId),
      meshChannel(other.meshChannel),
      uvSetIndex(other.uvSetIndex) {}

KRMeshUVsURI::~KRMeshUVsURI() = default;

void KRMeshUVsURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMesh* mesh = findCurrentMesh(event, objectUId);
    KRMeshUVs* current = mesh != nullptr ? mesh->getUVsForModif(uvSetIndex, false) : nullptr;
    if (current == nullptr) {
        return;
    }
    const long long numCorners = uvs.getCornerIndices().size();
    // An empty corner list passes for any mesh; otherwise the counts must be equal. A mesh with 12
    // corners takes 0 or 12 indices, not 9.
    if (numCorners != 0 && numCorners != mesh->getNumCorners()) {
        KRUndoRecordCheck::reportSkipped("KRMeshUVsURI", "UV faces do not fit the mesh's corners");
        return;
    }
    current->swap(uvs);
}

bool KRMeshUVsURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    desc = KRStringW("UV Topo Modif");
    return true;
}

std::int64_t KRMeshUVsURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return uvs.getDynMemoryUsed() + static_cast<std::int64_t>(sizeof(KRMeshUVsURI));
}

bool KRMeshUVsURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    const bool ok = io.getBinaryFile().writeArray(uvs.getCornerIndices());
    return io.getBinaryFile().writeArray(uvs.getUVCoords()) && ok;
}

bool KRMeshUVsURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    // The method is const, so the data goes into the item passed in, not into this object.
    auto* self = dynamic_cast<KRMeshUVsURI*>(item);
    if (self == nullptr) {
        return false;
    }
    KRArray<int> corners;
    KRArray<KRVec2f> coords;
    // A record cut short installs nothing rather than half a UV set.
    if (!io.getBinaryFile().readArray(corners) || !io.getBinaryFile().readArray(coords)) {
        return false;
    }
    return self->uvs.commitUVs_swap(corners, coords);
}
