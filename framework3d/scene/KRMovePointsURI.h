#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

// Moved vertices of a mesh: the index list (empty: every vertex) and the
// positions the listed vertices had. Undo and redo hand them back to the
// mesh, which exchanges them with the current ones. Recorded after the move.
class KRMovePointsURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRMovePointsURI() = default;
    KRMovePointsURI(const KRMovePointsURI& other) = default;
    ~KRMovePointsURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    // Skipped, and written to the user log, when the indices or the count do
    // not fit the current mesh.
    void onUndoRedo(KRUndoRedoEvent& event) override;
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // The indices, then the positions (not the UId or the channel).
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRArray<int> vertexIndices;
    KRArray<KRVec3f> positions;
    int objectUId = -1;
    int meshChannel = -1;
};
