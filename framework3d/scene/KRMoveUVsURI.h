#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

class KRMeshUVs;

// Moved coordinates of one UV set of a mesh: the index list (empty: every
// coordinate) and the coordinates the listed ones had. Undo and redo hand
// them back to the UV set, which exchanges them with the current ones.
// Recorded after the move (never applied at push).
class KRMoveUVsURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRMoveUVsURI() = default;
    KRMoveUVsURI(const KRMoveUVsURI& other) = default;
    ~KRMoveUVsURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    // Nothing when the object, its mesh or the UV set is gone; skipped, and
    // written to the user log, when the indices or the count do not fit the
    // set's coordinates.
    void onUndoRedo(KRUndoRedoEvent& event) override;
    // "Move All UVs" or "Move %d UVs".
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // The indices, then the coordinates (not the UId, channel or set index).
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    // The position of uvs among its mesh's UV sets; -1 when it is not one
    // of them (or has no mesh).
    static int findUVSetIndex(const KRMeshUVs& uvs);

    KRArray<int> uvIndices;
    KRArray<KRVec2f> uvCoords;
    int objectUId = -1;
    int meshChannel = -1;
    int uvSetIndex = -1;
};
