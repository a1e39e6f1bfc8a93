#pragma once

#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"

class KRMesh;

// The diagonals that a triangulation of n-gons added inside faces, as flags
// per edge use (the mesh's "triedg" map).

// The mesh's flags, or one shared empty array when it has none.
const KRBoolArray& getTriangulationHalfEdgeFlags(const KRMesh& mesh);

// Whether edge (its corners: block edge of edgeToCorners) is a triangulation
// edge: with any, when one of its uses is flagged (false for an edge without
// uses); otherwise when every use is (true for an edge without uses). Uses past
// the flags count as not flagged.
bool isTriangulationEdge(int edge, const KRArrayByBlocs<int>& edgeToCorners, const KRBoolArray& edgeUseFlags, bool any);
