/*
 * Runs one batch of edge flips on a mesh and tells the caller whether another is worth making. It
 * fills a flip algorithm from the options, adding the folded edges between new vertices after a
 * densification iteration, and writes the flip count and the repeat decision back into the same
 * struct.
 */
#include "algo/refmesh/_DelaunayEdgeFlipData.h"

#include "algo/refmesh/KRDelaunayFlipAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

constexpr double kOneDegree = 0.017453292519943295;
// 100 degrees: an edge folded at least this much between new vertices.
constexpr float kFoldAngle = 1.7453293f;

bool inRange(int v, int first, int end) { return v >= first && v < end; }

// The folded edges whose two ends are both new vertices of the iteration.
void collectFoldedNewEdges(KRArray<int>& out, const KRMesh& mesh, const _DelaunayEdgeFlipData& data) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    const KRArray<float>& angles = mesh.getCentersCache(true)->getEdgeAngles();
    for (int e = 0; e < cache.numEdges; ++e) {
        // Both ends must lie in the half-open range: with new vertices [100, 120), edge 100-119
        // qualifies and edge 119-120 does not.
        if (angles[e] >= kFoldAngle && inRange(cache.edges[2 * e], data.firstNewVertex, data.endNewVertex) &&
            inRange(cache.edges[2 * e + 1], data.firstNewVertex, data.endNewVertex)) {
            out.push_back(e);
        }
    }
}

bool mustRepeatPass(const _DelaunayEdgeFlipData& data, float minCornerAngle) {
    // Without this test a mesh with a sliver that no flip can remove would ask for passes for
    // ever.
    if (data.flipCount == 0) {
        return false;
    }
    const bool sliverLeft = static_cast<double>(minCornerAngle) < kOneDegree;
    switch (data.flipMode) {
        case _DelaunayEdgeFlipData::kDensifyPrePass:
            // Passes 0 to 3 repeat after any flip; from pass 4 on, only while a corner below one
            // degree remains.
            return sliverLeft || data.passIndex <= 3;
        case _DelaunayEdgeFlipData::kFlatTriangleRepair:
            return sliverLeft || data.passIndex <= 0;
        default:
            return false;
    }
}

}  // namespace

void _doDelaunayEdgeFlip(KRMesh& mesh, const KRBoolArray& notFlippable, _DelaunayEdgeFlipData& data) {
    krValidTopoCache(mesh);
    // A copy, because the swap below takes the array away and the caller's flags are const.
    KRBoolArray flags(notFlippable);
    KRArray<int> forced;
    if (data.flipMode == _DelaunayEdgeFlipData::kAfterDensifyIteration && data.firstNewVertex >= 0) {
        collectFoldedNewEdges(forced, mesh, data);
    }
    KRDelaunayFlipAlgo algo;
    algo.setMesh(&mesh);
    algo.setMaxCornerAngleRad(data.maxCornerAngle);
    algo.maxDihedralAngleRad = data.maxDihedralAngle;
    algo.swapNotFlipableEdgeFlags(flags);
    algo.setHandleSymmetry(false);
    algo.edgesToFlip.swap(forced);
    // A mesh the algorithm refuses is left as it is: nothing flipped.
    data.flipCount = algo.doEdgeFlipping() ? algo.flipCount : 0;
    // Reads data.flipCount, so it must come after that is set; a refused mesh counts 0 flips and
    // so never repeats.
    data.mustRepeat = mustRepeatPass(data, algo.minCornerAngle);
}
