#pragma once

#include "framework/math/KRVec3f.h"

class KRContiguousCurvOnMesh;
class KRMesh;
class KRMeshTopoCache;

// What the mesh cut and its preprocessing read of a contiguous curve beyond
// its arrays.

// Closed when the first and last positions are exactly equal (a curve
// without positions is open).
bool curveIsClosed(const KRContiguousCurvOnMesh& curve);

// The curve invariant, edge and face indices the topology holds, finite
// parameters and positions: what the cut reads without further checks.
bool curveCanBeCut(const KRContiguousCurvOnMesh& curve, const KRMeshTopoCache& cache, int faceCount);

// The position of point i: its own, or, for a curve without positions, the
// point of its edge or the centre of face (the origin for face -1).
KRVec3f curvePointPosition(const KRContiguousCurvOnMesh& curve, int i, int face, const KRMesh& mesh,
                           const KRMeshTopoCache& cache);
