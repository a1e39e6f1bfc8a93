/*
 * Applies, describes and stores the record of moved vertices. An undo or redo finds the mesh by
 * UId, checks the held indices and positions against its vertex count, and passes both arrays to
 * the mesh by pointer. Since the mesh works on the record's own arrays, the positions it gives
 * back are there for the opposite step.
 */
#include "framework3d/scene/KRMovePointsURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/scene/KRUndoRecordCheck.h"

KR_TYPED_DEFINE(KRMovePointsURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRMovePointsURI::~KRMovePointsURI() = default;

void KRMovePointsURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMesh* mesh = findCurrentMesh(event, objectUId);
    if (mesh == nullptr) {
        return;
    }
    // Checked before the mesh is touched, because the record may meet a mesh whose vertex count
    // differs from the one it was made for.
    if (!KRUndoRecordCheck::valuesFit(vertexIndices, positions.size(), mesh->getNumVertices())) {
        KRUndoRecordCheck::reportSkipped("KRMovePointsURI", "vertex indices or count do not fit the mesh");
        return;
    }
    KRSetVerticesData move;
    move.newPositions = &positions;
    move.vertexIndices = &vertexIndices;
    move.undoRedoKind = static_cast<unsigned char>(event.getKind());
    move.swapIndicesIntoUndo = false;
    mesh->setVertices(move);
}

bool KRMovePointsURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const {
    // No indices with 500 positions reads "Move All Vertices"; with both arrays empty the text is
    // "Move 0 Vertices".
    if (vertexIndices.empty() && !positions.empty()) {
        desc = KRStringW("Move All Vertices");
    } else {
        desc = KRStringW::SPrintf("Move %d Vertices", static_cast<int>(vertexIndices.size()));
    }
    return true;
}

std::int64_t KRMovePointsURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    // Capacity rather than size, so that reserved but unused elements count as well.
    return vertexIndices.capacity() * static_cast<std::int64_t>(sizeof(int)) +
           positions.capacity() * static_cast<std::int64_t>(sizeof(KRVec3f)) +
           static_cast<std::int64_t>(sizeof(KRMovePointsURI));
}

bool KRMovePointsURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    const bool ok = io.getBinaryFile().writeArray(vertexIndices);
    return io.getBinaryFile().writeArray(positions) && ok;
}

bool KRMovePointsURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMovePointsURI*>(item);
    // Same order as written; the positions are not attempted once the indices fail.
    return self != nullptr && io.getBinaryFile().readArray(self->vertexIndices) &&
           io.getBinaryFile().readArray(self->positions);
}
