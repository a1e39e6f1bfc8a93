#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;

// Expresses points lying on vertices, edges or triangles of a triangle mesh
// as weighted sums of its vertices: one block of source vertices per point
// (empty for a point on no item), the weights parallel to the block items.
// Edge and triangle weights are the point's coordinates along the edge line
// and in the triangle's plane, not clamped, so a point past an end
// extrapolates. Items are parallel to positions. The sources' offset list
// must hold its start entry 0. False, nothing appended, when the mesh is not
// a triangle mesh.
bool calcInterpolatingCoefsAtPositionsOnMesh(KRArrayByBlocs<int>& sources, KRArray<float>& weights,
                                             KRStaticArray<const KRVec3f> positions,
                                             KRStaticArray<const KRTopoItem> items, KRMesh& mesh);
