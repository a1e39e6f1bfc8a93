/*
 * Applies, describes and stores the record of moved UV coordinates, and finds the index by which
 * such a record names its UV set. An undo or redo goes from the object's UId to the mesh, then by
 * index to the set, and checks the held arrays against the number of coordinates there. The set
 * receives pointers to the record's own arrays, so what it exchanges stays in the record for the
 * opposite step.
 */
#include "framework3d/scene/KRMoveUVsURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"
#include "framework3d/scene/KRUndoRecordCheck.h"

KR_TYPED_DEFINE(KRMoveUVsURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRMoveUVsURI::~KRMoveUVsURI() = default;

int KRMoveUVsURI::findUVSetIndex(const KRMeshUVs& uvs) {
    const KRMesh* mesh = uvs.getMesh3D();
    for (int i = 0; mesh != nullptr && i < mesh->getNumUVSets(); ++i) {
        // Compared by address: another set with equal coordinates does not match.
        if (mesh->getUVs(i, false) == &uvs) {
            return i;
        }
    }
    return -1;
}

void KRMoveUVsURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMesh* mesh = findCurrentMesh(event, objectUId);
    KRMeshUVs* uvs = mesh != nullptr ? mesh->getUVsForModif(uvSetIndex, false) : nullptr;
    if (uvs == nullptr) {
        return;
    }
    // The limit is the set's number of coordinates, not the mesh's vertex or corner count.
    if (!KRUndoRecordCheck::valuesFit(uvIndices, uvCoords.size(), uvs->getNumUVCoords())) {
        KRUndoRecordCheck::reportSkipped("KRMoveUVsURI", "UV indices or count do not fit the UV set");
        return;
    }
    KRSetUVCoordsData move;
    move.newCoords = &uvCoords;
    move.uvIndices = &uvIndices;
    move.fromUndoRedo = true;
    move.swapIndicesIntoUndo = false;
    uvs->setUVCoords(move);
}

bool KRMoveUVsURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    // Only an empty index list with coordinates means the whole set; two empty arrays give "Move 0
    // UVs".
    if (uvIndices.empty() && !uvCoords.empty()) {
        desc = KRStringW("Move All UVs");
    } else {
        desc = KRStringW::SPrintf("Move %d UVs", static_cast<int>(uvIndices.size()));
    }
    return true;
}

std::int64_t KRMoveUVsURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return uvIndices.capacity() * static_cast<std::int64_t>(sizeof(int)) +
           uvCoords.capacity() * static_cast<std::int64_t>(sizeof(KRVec2f)) +
           static_cast<std::int64_t>(sizeof(KRMoveUVsURI));
}

bool KRMoveUVsURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    // The result is kept and tested last, so the coordinates are written even after the indices
    // failed.
    const bool ok = io.getBinaryFile().writeArray(uvIndices);
    return io.getBinaryFile().writeArray(uvCoords) && ok;
}

bool KRMoveUVsURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMoveUVsURI*>(item);
    return self != nullptr && io.getBinaryFile().readArray(self->uvIndices) &&
           io.getBinaryFile().readArray(self->uvCoords);
}
