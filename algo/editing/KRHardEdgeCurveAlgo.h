#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "framework3d/mesh/KRTriangleNormalsRepair.h"

#include <functional>

class KRMesh;

// Feature work on the sharp edges of a mesh:
// - the extraction of hard-edge curves: chains of edges whose dihedral angle
//   reaches hardEdgeAngle, classified over at most ten passes into protected
//   curves, curves, weak curves and noise (withdrawn);
// - the repair of the normals of degenerate triangles, which the triangles
//   cache runs after computing its normals (KRTriangleNormalsRepair);
// - the relaxation of T-junctions, needles and caps of triangle meshes.
//
// An algorithm object: set the mesh and the public settings, run, read the
// results, discard it. The mesh is never owned; only its caches are built,
// except by the T-junction repairs, which move vertices (never the faces).
class KRHardEdgeCurveAlgo : public KRTriangleNormalsRepair {
public:
    KRHardEdgeCurveAlgo() = default;

    // minCurveLength = sqrt(area / n) with n the quad count clamped to
    // [10, 10000] (smallCounts) or [1000, 10000]; refEdgeLength =
    // sqrt(area / quadCount) for a quad count above 1, else sqrt(area).
    void setMinLengthFromMeshAreaAndQuadCount(float area, int quadCount, bool smallCounts);

    // Fills curveEdges, curveVertices and curveStatus from the current mesh:
    // the chains of the last split (withdrawn chains no longer among them)
    // followed by the withdrawn chains recorded because they were protected
    // before (status 3).
    void extractCurves();
    // Whether the vertex items, consecutive ones joined by mesh edges, run
    // along a hard edge curve. False for fewer than two items, for an item
    // that is no vertex, or for two consecutive vertices without an edge.
    bool calcHardEdgeFlagInExistingCurves(KRArray<KRTopoItem>& items);
    // The result as the int edge map "HE-ExtractCurveResult": 1 on the edges
    // of protected curves, 2 on the others, 0 elsewhere.
    void DEBUG_addExtractCurvesAsMaps();

    // Triangle meshes only. Relaxes the widest-angle vertex of flat needles
    // and caps with a few uniform Laplacian passes, at most four cycles of at
    // most four passes, until the relaxed triangles keep their orientation.
    // relaxedVertexCount receives the number of vertex moves.
    void fixTJunctionsByRelax2();
    // The older single-pass form: vertices lying within tJunctionDistance of
    // the opposite side of a needle, relaxed once.
    void fixTJunctionsByRelax();

    // ---- Curve extraction settings and results ----
    // Kept for the callers' modes; nothing here reads them.
    int curveMode = 0;
    int auxMode = 0;
    // Radians: an edge whose dihedral angle reaches this is hard.
    float hardEdgeAngle = 0.5235988f;
    float minCurveLength = 0.0f;
    float refEdgeLength = 0.0f;
    // Not owned: flagged edges are never hard.
    KRBoolArray* excludedEdges = nullptr;
    // One block of edges and one of vertices per curve (k + 1 vertices for k
    // edges; a closed curve repeats its first vertex).
    KRArrayByBlocs<int> curveEdges;
    KRArrayByBlocs<int> curveVertices;
    // Per curve: 3 protected, 2 curve, 1 weak curve, 0 not classified (the
    // pass limit was reached).
    KRArray<int> curveStatus;

    // ---- T-junction settings and result ----
    // A candidate vertex needs exactly two uses on each of its edges.
    bool requireManifoldStar = true;
    // A candidate vertex sharing its position with an edge neighbour is left.
    bool skipCoincidentNeighbours = true;
    // Not owned: flagged vertices never move.
    const KRBoolArray* lockedVertices = nullptr;
    // Not owned: handed to the triangles cache's one-shot repair.
    const KRBoolArray* triangleFixFlags = nullptr;
    float relaxFactor = 0.3f;
    // Asked before every pass of fixTJunctionsByRelax2: true ends it there
    // (a pass beside the apex of a fan of 100,000 triangles takes most of a
    // second). Empty: never.
    std::function<bool()> stopAsked;
    // At or below 0 the older repair replaces it by 1e-6 x the bounding-box
    // diameter, and keeps the replacement.
    float tJunctionDistance = -1.0f;
    int relaxedVertexCount = 0;
};
