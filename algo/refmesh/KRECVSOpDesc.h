#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

// One edge collapse of the decimation, recorded so that it can be undone (a
// vertex split) and replayed: the removed vertex, its corners (moved onto the
// kept vertex), the triangles that vanished, the kept vertex's position
// before the collapse, and the UV merges with the values they overwrote.
// Copies are deep.
struct KRECVSOpDesc {
    // -1 while the record is empty or after an undo.
    int vertex = -1;
    KRArray<int> movedCorners;
    KRArray<int> removedTriangles;
    KRVec3f keptPosition;
    // Pairs (UV of the removed vertex, UV of the kept vertex it merged into).
    KRArray<int> uvMerges;
    // The merged-into UV's value before the collapse, one per pair.
    KRArray<KRVec2f> uvValues;
    // The UV of each moved corner before the collapse.
    KRArray<int> movedCornerUVs;

    void clear() {
        vertex = -1;
        movedCorners.clear();
        removedTriangles.clear();
        uvMerges.clear();
        uvValues.clear();
        movedCornerUVs.clear();
    }
};
