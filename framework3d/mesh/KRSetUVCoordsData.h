#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"

// The description of one change of UV coordinates, applied by
// KRMeshUVs::setUVCoords. It only points at the caller's arrays and frees
// nothing.
class KRSetUVCoordsData {
public:
    // One new coordinate per entry of uvIndices, or the whole new array.
    KRArray<KRVec2f>* newCoords = nullptr;
    // The changed coordinates; null or empty means all. The undo item may take
    // the list (see swapIndicesIntoUndo).
    KRArray<int>* uvIndices = nullptr;
    // An undo or redo being applied: nothing is recorded and the replaced
    // coordinates come back in newCoords.
    bool fromUndoRedo = false;
    // The undo item takes uvIndices by exchange (leaving it empty) instead of
    // copying it.
    bool swapIndicesIntoUndo = true;
    // May merge into the previous UV-move item of the same UV set.
    bool mergeUndo = false;
    // Written by setUVCoords: true for a listed change.
    bool someUVsOnly = false;
};
