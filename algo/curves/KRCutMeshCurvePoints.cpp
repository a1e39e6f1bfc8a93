/*
 * Decides whether a curve may be cut and where its points lie. curveCanBeCut has to pass first,
 * because curvePointPosition uses edge and face numbers as array indices without checking them.
 * The exact-equality test for closure is shared by the preprocessing and the segment building, so
 * both treat a curve alike.
 */
#include "algo/curves/KRCutMeshCurvePoints.h"

#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>

namespace {}  // namespace

bool curveIsClosed(const KRContiguousCurvOnMesh& curve) {
    // A curve of a single positioned point counts as closed, since front and back are then the
    // same element.
    return !curve.positions.empty() && curve.positions.front() == curve.positions.back();
}

bool curveCanBeCut(const KRContiguousCurvOnMesh& curve, const KRMeshTopoCache& cache, int faceCount) {
    // Runs before the loop, which reads edgeParams at indices bounded by edgeIndices alone.
    if (!curve.checkIntegrity(nullptr, false, false)) {
        return false;
    }
    for (long long i = 0; i < curve.edgeIndices.size(); ++i) {
        const int e = curve.edgeIndices[i];
        // -1 passes, as it marks a point on no edge.
        if (e < -1 || e >= cache.numEdges || !std::isfinite(curve.edgeParams[i])) {
            return false;
        }
    }
    for (int f : curve.faceIndices) {
        if (f < -1 || f >= faceCount) {
            return false;
        }
    }
    for (const KRVec3f& p : curve.positions) {
        if (!p.isFinite()) {
            return false;
        }
    }
    return true;
}

KRVec3f curvePointPosition(const KRContiguousCurvOnMesh& curve, int i, int face, const KRMesh& mesh,
                           const KRMeshTopoCache& cache) {
    if (curve.positions.size() == curve.getNumPoints()) {
        return curve.positions[i];
    }
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const int e = curve.edgeIndices[i];
    if (e >= 0) {
        const float t = curve.edgeParams[i];
        // With t = 0.25 the point lies a quarter of the way from the edge's first vertex to its
        // second.
        return positions[cache.edges[2 * e]] * (1.0f - t) + positions[cache.edges[2 * e + 1]] * t;
    }
    const KRStaticArray<const int> corners = face >= 0 ? mesh.getFaceVertices(face) : KRStaticArray<const int>();
    return corners.empty() ? KRVec3f(0.0f, 0.0f, 0.0f) : KRBasicGeom::getBaryCenter(corners, positions);
}
