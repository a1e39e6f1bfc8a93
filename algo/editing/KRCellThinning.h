#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

// Points thinned to one per cell of a cubic lattice: the passes that compare
// a coarse mesh with a much finer reference stand each cell's reference
// vertices by the one farthest from the mesh, so that their work per face
// follows the face, not the count of reference vertices under it.
class KRCellThinning {
public:
    KRCellThinning() = delete;

    // Of the points listed, the one of largest weight in each cell of pitch
    // cellSize (the first listed among equals), in the order of the list.
    // A pitch that is not positive keeps every point.
    static KRArray<int> heaviestPerCell(KRStaticArray<const int> points, const KRStaticArray<KRVec3f>& positions,
                                        const KRArray<float>& weights, float cellSize);
};
