/*
 * Measures chains of sharp edges so that they can be told apart from noise. __calcStatsAlong walks
 * a chain once and compares each edge with the one before it: the turn and angle jump between
 * them, the other edges at their shared vertex, and a weight for how smoothly they join. The
 * search at a chain's end is separate from that walk and looks outwards, at the flagged edges met
 * there. EdgeMeasures holds references into the mesh's caches, so the mesh must outlive it.
 */
#include "algo/editing/KRHardEdgeChainStats.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace KRHardEdgeChainStats {

namespace {

// The vertex shared by two consecutive chain edges, -1 when none.
int sharedVertex(const KRArray<int>& edges, int e, int h) {
    const auto isEndOfH = [&](int v) { return edges[2 * h] == v || edges[2 * h + 1] == v; };
    if (isEndOfH(edges[2 * e])) {
        return edges[2 * e];
    }
    return isEndOfH(edges[2 * e + 1]) ? edges[2 * e + 1] : -1;
}

// How well two consecutive edges continue each other as one feature curve:
// 1 for a smooth continuation, down to 0 for a sharp bend or an angle jump.
float continuityWeight(float turn, float jump, float ratio, float pairMeanAngle, float angleSum, float side) {
    // The second test measures the turn against the pair's own dihedral angles: with a mean of 60
    // degrees, turns under 42 still count as smooth while the side ratio is below 2.5.
    if ((turn < deg(8) && jump < deg(5)) || (ratio < 2.5f && turn < 0.7f * pairMeanAngle)) {
        return 1.0f;
    }
    if (jump < deg(5)) {
        const float ten = deg(10);
        const float twenty = deg(20);
        if (turn >= deg(32)) {
            return 0.0f;
        }
        // The weight falls linearly beyond 10 degrees: a turn of 20 gives 1 - 0.8 * 10 / 20 = 0.6.
        // Just under 32 it is about 0.12, and from 32 on it is 0.
        return turn < ten ? 1.0f : 1.0f - 0.8f * (turn - ten) / twenty;
    }
    if ((turn < deg(25) && jump < deg(20)) ||
        (turn < deg(36) && jump < deg(12) && angleSum > deg(60) && side < deg(24))) {
        // The jump counts twice as much as the turn. A jump of 10 with a turn of 9 averages 9.7
        // degrees and gives 1; a jump of 15 with a turn of 10 averages 13.3 and gives 0.5.
        return (2.0f * jump + turn) / 3.0f < deg(10) ? 1.0f : 0.5f;
    }
    return 0.0f;
}

}  // namespace

EdgeMeasures::EdgeMeasures(const KRMesh& mesh)
    : topo(*mesh.getTopoCache(true)),
      positions(mesh.getPositions()),
      angles(mesh.getCentersCache(true)->getEdgeAngles()),
      lengths(mesh.getCentersCache(true)->getEdgeLengths()) {}

void calcAnglesStats_OtherEdgesAroundVtx(float& maxAngle, float& sum, int vertex, const KRArrayByBlocs<int>& v2e,
                                         const KRArray<float>& angles, const KRBoolArray& hard,
                                         const KRBoolArray& excluded) {
    maxAngle = 0.0f;
    sum = 0.0f;
    for (const int e : v2e.getBloc(vertex)) {
        if (krBitOrFalse(hard, e) || krBitOrFalse(excluded, e)) {
            continue;
        }
        maxAngle = std::max(maxAngle, angles[e]);
        sum += angles[e];
    }
}

void __calcStatsAlong(__MetaEdgesInfo& info, const KRStaticArray<const int>& chain, const EdgeMeasures& measures,
                      const KRBoolArray& hard, const KRBoolArray& excluded) {
    const KRArray<float>& angles = measures.angles;
    const KRArray<float>& lengths = measures.lengths;
    // The chain must hold at least one edge.
    const int e0 = chain[0];
    info.length = lengths[e0];
    info.maxAngle = info.minAngle = info.meanAngle = angles[e0];
    info.weightedAngle = angles[e0] * lengths[e0];
    // The minima start at FLT_MAX so that the first pair sets them; a chain of one edge has no
    // pair, and they are put back to 0 at the end.
    info.minTurnAngle = info.minAngleJump = info.minContinuity = FLT_MAX;
    info.maxTurnAngle = info.maxAngleJump = info.maxSideAngle = 0.0f;
    info.maxSideRatio = info.meanSideRatio = info.straightness = info.maxContinuity = 0.0f;
    float totalWeight = 0.0f;
    for (long long i = 1; i < chain.size(); ++i) {
        const int e = chain[i - 1];
        const int h = chain[i];
        const int o = sharedVertex(measures.topo.edges, e, h);
        // Consecutive edges without a shared vertex count as running straight on, and get no side
        // angle below.
        const float turn =
            o < 0 ? 0.0f : KRMiscMeshAlgo::calcEdgesDirAngle(measures.topo.edges, measures.positions, e, h, o);
        const float jump = std::fabs(angles[e] - angles[h]);
        info.maxAngle = std::max(info.maxAngle, angles[h]);
        info.minAngle = std::min(info.minAngle, angles[h]);
        info.meanAngle += angles[h];
        info.weightedAngle += lengths[h] * angles[h];
        info.length += lengths[h];
        info.minTurnAngle = std::min(info.minTurnAngle, turn);
        info.maxTurnAngle = std::max(info.maxTurnAngle, turn);
        info.minAngleJump = std::min(info.minAngleJump, jump);
        info.maxAngleJump = std::max(info.maxAngleJump, jump);
        float side = 0.0f;
        float sideSum = 0.0f;
        if (o >= 0) {
            calcAnglesStats_OtherEdgesAroundVtx(side, sideSum, o, measures.topo.v2e, angles, hard, excluded);
        }
        info.maxSideAngle = std::max(info.maxSideAngle, side);
        const float pairMeanAngle = (angles[e] + angles[h]) * 0.5f;
        const float ratio = side / pairMeanAngle;
        info.maxSideRatio = std::max(info.maxSideRatio, ratio);
        info.meanSideRatio += ratio;
        // meanAngle still holds the running sum of the angles up to h here; it is divided by the
        // edge count only after the loop.
        const float w = continuityWeight(turn, jump, ratio, pairMeanAngle, info.meanAngle, side);
        const float m = lengths[e] + lengths[h];
        // Each weight counts by the length of its pair, so long edges dominate: weights 1 and 0 on
        // pairs of length 3 and 1 give a straightness of 0.75.
        info.straightness += w * m;
        totalWeight += m;
        info.minContinuity = std::min(info.minContinuity, w);
        info.maxContinuity = std::max(info.maxContinuity, w);
    }
    if (totalWeight != 0.0f) {
        info.straightness /= totalWeight;
    }
    const float k = static_cast<float>(chain.size());
    // A single edge leaves straightness and both continuities at 0, which the classification has
    // to allow for.
    if (chain.size() == 1) {
        info.weightedAngle = angles[e0];
        info.meanSideRatio = 0.0f;
        info.minTurnAngle = info.minAngleJump = info.minContinuity = 0.0f;
        return;
    }
    info.weightedAngle /= info.length;
    info.meanAngle /= k;
    info.meanSideRatio /= k;
}

void calcMetaEdgeExtremityAngleWithOtherHardEdges(float* angles, int* others, int endEdge, int endVertex,
                                                  const KRMesh& mesh, const KRBoolArray& hard,
                                                  const KRBoolArray& excluded) {
    angles[0] = angles[1] = 0.0f;
    others[0] = others[1] = -1;
    KRArray<int> corners;
    KRArray<int> fan;
    KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(corners, fan, mesh, endVertex, endEdge, true, true);
    const long long n = fan.size();
    // The searches below skip the first and last entries of the fan, so with two or fewer there is
    // nothing to look at.
    if (n <= 2) {
        return;
    }
    const KRArray<int>& edges = mesh.getTopoCache(false)->edges;
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const auto otherEnd = [&](int e) { return edges[2 * e] == endVertex ? edges[2 * e + 1] : edges[2 * e]; };
    const KRVec3f& centre = positions[endVertex];
    // Both directions point away from the end vertex, so an edge that carries the chain straight
    // on makes an angle of 180 degrees, not 0.
    const KRVec3f toEnd = positions[otherEnd(endEdge)] - centre;
    const auto angleWith = [&](int e) {
        return static_cast<float>(KRMiscMeshAlgo::cornerAngleFromEdges(toEnd, positions[otherEnd(e)] - centre));
    };
    const auto flagged = [&](int e) { return krBitOrFalse(hard, e) || krBitOrFalse(excluded, e); };
    for (long long i = 1; i < n - 1; ++i) {
        if (flagged(fan[i])) {
            others[0] = fan[i];
            angles[0] = angleWith(fan[i]);
            break;
        }
    }
    if (others[0] == -1 && fan[n - 1] == fan[0]) {
        return;
    }
    for (long long i = n - 2; i >= 1; --i) {
        // A lone flagged edge is met by both searches and must fill only the first slot. In a fan
        // of seven with flags at 2 and 5, the slots get fan[2] and fan[5].
        if (fan[i] != others[0] && flagged(fan[i])) {
            others[1] = fan[i];
            angles[1] = angleWith(fan[i]);
            break;
        }
    }
}

}  // namespace KRHardEdgeChainStats
