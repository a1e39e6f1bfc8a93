#pragma once

#include "algo/curves/_CuttingSegment.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

// The recursive cut of one polygon along cutting segments whose ends all lie
// on its boundary: the first segment splits the polygon by a chord into two
// smaller polygons (or, for a single point, inserts that point into the
// boundary), the other segments go to the side they lie in or are split where
// they cross the chord, and each side is cut again by its own segments.
//
// Vertices are numbered as in the mesh cut: below meshPositions.size() the
// mesh's own, from there on newVertices (index minus that count).

// Tidies a face's segment list for the recursive cut. Each segment is first
// put in boundary order (ends swapped so that param0 <= param1, the value
// cornerCount read as 0), so that a segment along the last side, which ends at
// corner 0, is seen as flat too. Then a point segment between
// two different vertices is removed; a segment lying along one side of the
// polygon (cornerCount corners) is removed when both its ends are corners,
// and otherwise reduced to the point segments of its ends that lie strictly
// inside the side. Segments appended by the call are not examined again.
void CleanFlatCut(KRArray<_CuttingSegment>& segments, int cornerCount);

// Replaces the single block of polygon (its corners in order) by the blocks
// of its pieces, appending the crossing vertices it creates to newVertices.
// Crossings of the first segment at exactly the same fraction along it share
// one vertex. On a triangle mesh a point inside a side is joined to the
// corner after the side's end, so that triangles stay triangles. Pieces of
// fewer than three corners are dropped with their segments. The segments are
// normalised in place; an empty list leaves the polygon as it is.
void CutFaceRec(KRArrayByBlocs<int>& polygon, KRArray<KRVec3f>& newVertices,
                const KRStaticArray<KRVec3f>& meshPositions, KRArray<_CuttingSegment>& segments, bool triangleMesh);
