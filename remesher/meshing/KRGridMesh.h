#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"

// A regular grid of 3D points, row after row: the point of row r and column c
// is points[r * columnCount + c].
class KRGridMesh {
public:
    KRGridMesh() = default;

    KRArray<KRVec3f> points;
    int columnCount = 0;
    int rowCount = 0;
};
