#pragma once

#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

// What the UV-space measures read of a triangle mesh and its current UV set,
// as plain views, so that the math layer needs no mesh type: triangle t has
// its vertices at corners 3t .. 3t+2 and its UV coordinates at the same
// positions of the UV corners. The mesh layer fills it (KRMeshUVsMathsView).
struct KRUVsMathsMesh {
    KRStaticArray<const KRVec3f> positions;
    KRStaticArray<const int> corners;
    KRStaticArray<const int> uvCorners;
    KRStaticArray<const KRVec2f> uvCoords;
    // One unit normal per triangle; read only by the gradients and the
    // single-precision Jacobian (and metric tensor).
    KRStaticArray<const KRVec3f> faceNormals;
};
