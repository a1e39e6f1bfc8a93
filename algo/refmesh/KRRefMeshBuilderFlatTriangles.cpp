// The repair of the flat triangles (slivers) of the reference mesh.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/editing/KRHardEdgeCurveAlgo.h"
#include "algo/refmesh/_DelaunayEdgeFlipData.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRFlaggedIndexArray.h"

namespace {

constexpr int kMaxFlipPasses = 5;

}  // namespace

void getFlatTriDir(KRVec3f& dir, int t, const KRArray<int>& corners, const KRStaticArray<KRVec3f>& positions) {
    const KRVec3f& a = positions[corners[3 * t]];
    const KRVec3f& b = positions[corners[3 * t + 1]];
    const KRVec3f& c = positions[corners[3 * t + 2]];
    const float u = (b - a).squaredLength();
    const float v = (c - b).squaredLength();
    const float w = (a - c).squaredLength();
    if (u > v) {
        dir = u > w ? b - a : a - c;
        return;
    }
    dir = v > w ? c - b : a - c;
}

void KRRefMeshBuilder::FIX_FLAT_TRIANGLES(KRMesh& mesh) {
    convertECMapToCurves(mesh);
    KRBoolArray features;
    extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, features, true, true, kCurveFlagOnly, true);
    for (int pass = 0; pass < kMaxFlipPasses; ++pass) {
        _DelaunayEdgeFlipData flips;
        flips.flipMode = _DelaunayEdgeFlipData::kFlatTriangleRepair;
        flips.passIndex = pass;
        _doDelaunayEdgeFlip(mesh, features, flips);
        if (flips.flipCount > 0) {
            extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, features, usePolygroups, hardEdgesActive, kCurveRemap,
                                                         true);
        }
        if (!flips.mustRepeat) {
            break;
        }
    }
    KRBoolArray locked;
    KRFlaggedIndexArray<int> featureView;
    featureView.borrowBoolArray(&features);
    KRSubSelAlgo::convertEdgeSelToVertexSel(locked, featureView, mesh);

    KRHardEdgeCurveAlgo relax;
    relax.setMesh(&mesh);
    // A cache that was never filled holds no area: the mesh is measured.
    const float area = meshArea > 0.0f ? meshArea : mesh.getMeshArea();
    relax.setMinLengthFromMeshAreaAndQuadCount(area, targetQuadCount, isPartialRetopo);
    relax.skipCoincidentNeighbours = false;
    relax.lockedVertices = &locked;
    relax.excludedEdges = &features;
    relax.fixTJunctionsByRelax2();
}
