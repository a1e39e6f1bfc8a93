#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

// Curve tracing is written once over the position type of the traced
// embedding: KRVec3f for a mesh's positions, KRVec2f for the coordinates of a
// UV set, handled everywhere as the point (u, v, 0) in the plane whose normal
// is +Z. These helpers give the templates that lifting.

inline KRVec3f krLiftPosition(const KRVec3f& p) { return p; }
inline KRVec3f krLiftPosition(const KRVec2f& p) { return KRVec3f(p.x, p.y, 0.0f); }

template <typename Position>
KRVec3f krTracedPosition(const KRStaticArray<const Position>& positions, int vertex) {
    return krLiftPosition(positions[vertex]);
}

template <typename Position>
KRVec3d krTracedPositionD(const KRStaticArray<const Position>& positions, int vertex) {
    return KRVec3d(krLiftPosition(positions[vertex]));
}

// The normal of a face as the face walk sees it: the face's entry of the
// mesh's face normals for 3D positions, +Z for UV positions.
template <typename Position>
KRVec3f __getFaceNormalAdapter(int face, const KRArray<KRVec3f>* faceNormals);

template <>
inline KRVec3f __getFaceNormalAdapter<KRVec3f>(int face, const KRArray<KRVec3f>* faceNormals) {
    return (*faceNormals)[face];
}

template <>
inline KRVec3f __getFaceNormalAdapter<KRVec2f>(int, const KRArray<KRVec3f>*) {
    return KRVec3f(0.0f, 0.0f, 1.0f);
}

template <typename Position>
constexpr bool __isVec2f__() {
    return false;
}

template <>
constexpr bool __isVec2f__<KRVec2f>() {
    return true;
}
