#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"

class KRMeshUVs;

// A caller's handle for writing a UV set's coordinates in place, opened by
// KRMeshUVs::startDirectUVModif and closed by endDirectUVModif (or by the
// handle's destructor when the caller did not close it).
class KRUVCoordsDirectAccess {
public:
    KRUVCoordsDirectAccess() = default;
    KRUVCoordsDirectAccess(const KRUVCoordsDirectAccess&) = delete;
    KRUVCoordsDirectAccess& operator=(const KRUVCoordsDirectAccess&) = delete;
    ~KRUVCoordsDirectAccess();

    // The set's own coordinates, writable while the change is open.
    KRArray<KRVec2f>* coords = nullptr;
    // The set being changed; null when no change is open.
    KRMeshUVs* uvs = nullptr;
    // The change records undo; oldCoords then holds the coordinates as they
    // were when it was opened.
    bool recordUndo = false;
    KRArray<KRVec2f> oldCoords;
};
