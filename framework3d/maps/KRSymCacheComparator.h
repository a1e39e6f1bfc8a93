#pragma once

#include "framework/math/KRVec3f.h"

// The orders in which the symmetry detection sweeps vertices. Each comparator
// carries what it compares by, so that sorts of different meshes (or
// threads) never share state. Used with indexedSort, whose heap sort stays
// inside the array even when NaN coordinates break the ordering.

// Points by one coordinate (0, 1, 2).
struct krSymCacheComparator {
    int axis = 0;

    bool operator()(const KRVec3f& a, const KRVec3f& b) const { return a[axis] < b[axis]; }
};

// Points by their projection on a direction.
struct krSymCacheComparator_Vec {
    KRVec3f direction;

    bool operator()(const KRVec3f& a, const KRVec3f& b) const { return a.dot(direction) < b.dot(direction); }
};

// Vertex indices by the projection of their positions on an axis.
struct CompareVec_ByAxis_SubSel {
    const KRVec3f* points = nullptr;
    KRVec3f axis;

    bool operator()(int a, int b) const { return points[a].dot(axis) < points[b].dot(axis); }
};
