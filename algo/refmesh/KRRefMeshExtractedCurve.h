#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

// A feature curve held by the reference mesh builder: one position and one
// mesh item (a vertex) per point, its kind for the remesher and its origin as
// bit flags.
struct KRRefMeshExtractedCurve {
    static constexpr unsigned char kCreaseFlag = 1;
    static constexpr unsigned char kPolygroupBorderFlag = 2;
    // A curve that is not a crease but runs along hard edges.
    static constexpr unsigned char kAlongHardEdgesFlag = 4;
    // In place of kAlongHardEdgesFlag when automatic hard-edge detection is
    // off (the curve then has curveType 3).
    static constexpr unsigned char kAlongHardEdgesNoDetectionFlag = 8;

    KRArray<KRVec3f> points;
    KRArray<KRTopoItem> items;
    int curveType = 2;
    unsigned char flags = 0;
};
