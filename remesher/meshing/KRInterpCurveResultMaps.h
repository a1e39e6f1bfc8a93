#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;
struct ARA_SubMeshData;

// The per-element data of a part mesh carried onto its quad result once the
// result is cut along the interpolating curves: hard edges along the
// hard-edge curves, and the polygroups of the part faces the result faces
// cover. Missing maps leave the result's maps as they are.
class KRInterpCurveResultMaps {
public:
    // The result edges on curves whose part edges (or, between two part
    // vertices, the part edge best following the result edge) are hard
    // become the result's hard edges; nothing without a hard-edge curve.
    static void transferHardEdges(ARA_SubMeshData& part);
    // Sets, in hardPartEdges (sized to the part mesh's edges, bits already
    // set kept), the part edges along the hard-edge curves; the number of
    // bits newly set.
    static int flagHardPartEdges(KRBoolArray& hardPartEdges, ARA_SubMeshData& part);
    // Sets onHardEdge (sized to the mesh's vertices) to the ends of the
    // mesh's hard edges; false, onHardEdge untouched, when it has none.
    static bool flagHardEdgeVertices(const KRMesh& mesh, KRBoolArray& onHardEdge);
    // Every result face takes the group its corners lie in; faces across
    // several groups take the one most common among their neighbours
    // reached without crossing a curve edge, 0 when none is.
    static void transferPolygroups(ARA_SubMeshData& part);
    // Without curves: the whole result takes the group of the part's face 0.
    static void giveWholeResultFirstPolygroup(ARA_SubMeshData& part);
};

// The part triangle around item (a vertex or an edge of the triangle mesh
// partMesh) that lies most in direction dir; -1 for none.
int findTriangleFromItemAndDir(KRTopoItem item, const KRVec3f& dir, const KRMesh& partMesh,
                               KRStaticArray<const KRVec3f> partPositions, const KRArray<int>& triangleCorners,
                               const KRArrayByBlocs<int>* vertexToCorners, const KRArrayByBlocs<int>* edgeToCorners,
                               const KRArray<int>* edgeVertices);
