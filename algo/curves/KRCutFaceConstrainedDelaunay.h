#pragma once

#include "algo/curves/_CuttingSegment.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2d.h"
#include "framework/math/KRVec3f.h"

// The cut of a face in which a curve starts or ends, which chords cannot
// divide: the face is flattened into its plane, its boundary (through every
// boundary end of its segments) and its segments become the constraints of a
// two-dimensional constrained Delaunay triangulation, and the face is
// replaced by the triangles inside its boundary. Vertices are numbered as in
// the mesh cut (below meshPositions.size() the mesh's own, from there on
// newVertices); points the triangulation adds where segments cross become new
// vertices. The face is given as one block of corner vertices and comes back
// as one block of three vertices per triangle, oriented like the face; with
// no triangle (a degenerate face) it comes back with no block.

// Three corners: the plane of the triangle.
bool CutFace_ConstrainedDelaunay_Tri(KRArrayByBlocs<int>& face, KRArray<KRVec3f>& newVertices,
                                     const KRStaticArray<KRVec3f>& meshPositions,
                                     const KRStaticArray<const _CuttingSegment>& segments);
// Any face of at least three corners: the plane of its Newell normal. False,
// face unchanged, for fewer corners.
bool CutFace_ConstrainedDelaunay_NGon(KRArrayByBlocs<int>& face, KRArray<KRVec3f>& newVertices,
                                      const KRStaticArray<KRVec3f>& meshPositions,
                                      const KRStaticArray<const _CuttingSegment>& segments);

// Moves point into the counter-clockwise triangle of the first three entries
// of points: at most three passes over the sides; a point outside a side of
// non-zero length goes to its foot on that side and then 0.001 of the way
// towards the opposite corner. A point already inside is not moved.
void clipPointInTriangle(KRVec2d& point, const KRArray<KRVec2d>& points);
