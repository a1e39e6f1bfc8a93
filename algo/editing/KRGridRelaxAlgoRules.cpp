// One iteration of the grid relaxation: the grid rule for regular vertices,
// the border rule for valence-three border vertices and the free rule for
// every other vertex.

#include "algo/editing/KRGridRelaxAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// How far each rule moves a vertex of strength 1 towards its target.
constexpr float kGridStep = 0.33f;
// A free vertex of strength 0.5 covers 0.4 * 0.5 = 0.2 of the way to its target in one iteration.
constexpr float kFreeStep = 0.4f;
// Two feature edges bending more than this (summed dihedral angles) make a
// crease the crossing pair must not pull the vertex off.
constexpr float kCreaseAngleSum = 3.14159265358979f / 6.0f;

KRVec3f nearestOnSegment(const KRVec3f& p, const KRVec3f& a, const KRVec3f& b) {
    KRVec3f nearest;
    KRBasicGeom::distPointSegment(p, a, b, nearest);
    return nearest;
}

// The nearer of p's closest points on the segments a-v and b-v (b's on a
// tie).
KRVec3f nearerOnTwoSegments(const KRVec3f& p, const KRVec3f& v, const KRVec3f& a, const KRVec3f& b) {
    // Both segments end at v, so a later blend from v towards the result stays on that segment.
    // This is what lets a vertex slide along a feature line or border without leaving it.
    const KRVec3f onA = nearestOnSegment(p, a, v);
    const KRVec3f onB = nearestOnSegment(p, b, v);
    return onA.distance(p) < onB.distance(p) ? onA : onB;
}

// An amount of 0 gives p and 1 gives target; 0.33 keeps 0.67 of p.
KRVec3f blendTowards(const KRVec3f& p, const KRVec3f& target, float amount) {
    return p * (1.0f - amount) + target * amount;
}

// The rules read the mesh's positions and write nothing to the mesh, so a result does not depend
// on the order in which vertices are relaxed. m_corners and m_edges are scratch arrays refilled
// per vertex, so one instance cannot serve two threads at once.
class KRGridRelaxRules {
public:
    KRGridRelaxRules(const KRGridRelaxAlgo& algo, const KRMesh& mesh)
        : m_algo(algo), m_mesh(mesh), m_cache(*mesh.getTopoCache(true)), m_positions(mesh.getPositions()) {}

    KRVec3f relaxed(int v, float s);

private:
    const KRVec3f& pos(int v) const { return m_positions[v]; }
    // The edge e must touch v: for an edge that does not, this returns its first vertex.
    int far(int e, int v) const { return m_cache.edges[2 * e] == v ? m_cache.edges[2 * e + 1] : m_cache.edges[2 * e]; }
    bool isFeature(int e) const {
        return m_algo.featureEdgeFlags != nullptr && krBitOrFalse(*m_algo.featureEdgeFlags, e);
    }
    bool isBorder(int e) const { return m_cache.e2c.getBlocSize(e) == 1; }
    float boundedLength(int e, int v) const;
    KRVec3f prediction(int e, int v) const;
    KRVec3f pairPrediction(int e, int f, int v) const { return (prediction(e, v) + prediction(f, v)) * 0.5f; }
    KRVec3f ratioPoint(int e, int f, int v) const;
    float dihedral(int e) const;

    KRVec3f gridRule(int v, float s, const KRArray<int>& edges);
    KRVec3f borderRule(int v, float s, const KRArray<int>& edges);
    KRVec3f freeRule(int v, float s);

    const KRGridRelaxAlgo& m_algo;
    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_cache;
    const KRStaticArray<KRVec3f>& m_positions;
    KRArray<int> m_corners;
    KRArray<int> m_edges;
};

// The lower bound is tested first and so wins over the upper one. With bounds 1 and 2, a length of
// 0.5 becomes 1, 1.5 stays and 3 becomes 2.
float KRGridRelaxRules::boundedLength(int e, int v) const {
    const float length = pos(far(e, v)).distance(pos(v));
    const float lower = (*m_algo.prescribedEdgeLengths)[e];
    return length < lower ? lower : std::min(length, (*m_algo.maxPrescribedEdgeLengths)[e]);
}

KRVec3f KRGridRelaxRules::prediction(int e, int v) const {
    // The prediction starts at the far end and goes the bounded length along the prescribed
    // direction, which points from the edge's first vertex to its second. With direction (1,0,0),
    // length 2 and the far end at (5,0,0), v lands at (3,0,0) as first vertex and at (7,0,0) as
    // second.
    const KRVec3f offset = (*m_algo.edgeDirections)[e] * boundedLength(e, v);
    const KRVec3f& n = pos(far(e, v));
    return m_cache.edges[2 * e] == v ? n - offset : n + offset;
}

// The point between the far ends of e and f at the share of e's bounded
// length (the middle when both lengths are 0).
KRVec3f KRGridRelaxRules::ratioPoint(int e, int f, int v) const {
    const float l = boundedLength(e, v);
    const float lf = boundedLength(f, v);
    // With bounded lengths 1 and 3, t is 0.25: the point lies a quarter of the way from e's far
    // end to f's, nearer the end of the shorter edge.
    const float t = l + lf > 0.0f ? l / (l + lf) : 0.5f;
    return blendTowards(pos(far(e, v)), pos(far(f, v)), t);
}

float KRGridRelaxRules::dihedral(int e) const {
    const KRArray<float>& angles = m_mesh.getCentersCache(true)->getEdgeAngles();
    // An edge past the end of the angle table counts as flat and adds nothing to the bend test in
    // gridRule.
    return e < angles.size() ? angles[e] : 0.0f;
}

KRVec3f KRGridRelaxRules::relaxed(int v, float s) {
    const int valence = v < m_cache.v2e.getNumBlocs() ? static_cast<int>(m_cache.v2e.getBlocSize(v)) : 0;
    // Leaving here without edges also protects freeRule, which divides by the number of edges.
    if (s == 0.0f || valence == 0) {
        return pos(v);
    }
    if (valence == 4) {
        const bool single =
            KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertex(m_corners, m_edges, m_mesh, v, true, -1);
        // With only four edges at v, a fan of five entries must repeat one: the ring of four
        // corners is closed. A valence-four vertex with another fan, such as one on a border,
        // takes the free rule.
        return single && m_corners.size() == 4 && m_edges.size() == 5 ? gridRule(v, s, m_edges) : freeRule(v, s);
    }
    if (valence == 3) {
        bool onBorder = false;
        for (const int e : m_cache.v2e.getBloc(v)) {
            onBorder = onBorder || isBorder(e);
        }
        // borderRule uses direction predictions alone, so a vertex with no direction weight goes
        // to the free rule. Two corners and three edges make an open fan, with the border edges
        // first and last and the inner edge between them.
        if (onBorder && (*m_algo.directionBlend)[v] > 0.0f &&
            KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertex(m_corners, m_edges, m_mesh, v, true, -1) &&
            m_corners.size() == 2 && m_edges.size() == 3) {
            return borderRule(v, s, m_edges);
        }
    }
    return freeRule(v, s);
}

KRVec3f KRGridRelaxRules::gridRule(int v, float s, const KRArray<int>& edges) {
    const int e0 = edges[0];
    const int e1 = edges[1];
    const int e2 = edges[2];
    const int e3 = edges[3];
    // In fan order opposite edges are two apart: e0 and e2 form one grid line, e1 and e3 the
    // crossing one. d and c count the feature edges on each.
    const int d = (isFeature(e0) ? 1 : 0) + (isFeature(e2) ? 1 : 0);
    const int c = (isFeature(e1) ? 1 : 0) + (isFeature(e3) ? 1 : 0);
    // Features on both lines, or a single feature edge ending here, pin the vertex. What passes is
    // one complete feature line (d or c is 2) or no feature at all.
    if ((d >= 1 && c >= 1) || (d + c == 1)) {
        return pos(v);
    }
    float a = 1.0f;
    KRVec3f directionTarget;
    if (d == 2 || c == 2) {
        KRVec3f along = d == 2 ? pairPrediction(e0, e2, v) : pairPrediction(e1, e3, v);
        KRVec3f across = d == 2 ? pairPrediction(e1, e3, v) : pairPrediction(e0, e2, v);
        const float bend = d == 2 ? dihedral(e0) + dihedral(e2) : dihedral(e1) + dihedral(e3);
        // Two line edges of 20 degrees each sum to 40, above the limit of 30, so the crossing
        // pair's prediction is replaced by the vertex's own position and stops pulling.
        if (bend > kCreaseAngleSum) {
            across = pos(v);
        }
        directionTarget = (along + across) * 0.5f;
    } else {
        // Without features the weight a mixes both targets: 0.25 takes a quarter from the
        // directions and the rest from the length ratios. On a feature line a stays 1 and the
        // ratios are not used.
        a = (*m_algo.directionBlend)[v];
        if (a > 0.0f) {
            directionTarget = (pairPrediction(e0, e2, v) + pairPrediction(e1, e3, v)) * 0.5f;
        }
    }
    KRVec3f ratioTarget;
    if (a < 1.0f) {
        ratioTarget = (ratioPoint(e0, e2, v) + ratioPoint(e1, e3, v)) * 0.5f;
    }
    KRVec3f target = directionTarget * a + ratioTarget * (1.0f - a);
    if (d == 2) {
        target = nearerOnTwoSegments(target, pos(v), pos(far(e0, v)), pos(far(e2, v)));
    }
    if (c == 2) {
        target = nearerOnTwoSegments(target, pos(v), pos(far(e1, v)), pos(far(e3, v)));
    }
    return blendTowards(pos(v), target, kGridStep * s);
}

KRVec3f KRGridRelaxRules::borderRule(int v, float s, const KRArray<int>& edges) {
    const int e0 = edges[0];
    const int e1 = edges[1];
    const int e2 = edges[2];
    // A feature running along the inner edge ends at the border here, so its end stays in place.
    if (isFeature(e1)) {
        return pos(v);
    }
    KRVec3f target = (pairPrediction(e0, e2, v) + prediction(e1, v)) * 0.5f;
    // The target is put back on the two border edges whether or not they are features, which keeps
    // the vertex on the outline.
    target = nearerOnTwoSegments(target, pos(v), pos(far(e0, v)), pos(far(e2, v)));
    return blendTowards(pos(v), target, kGridStep * s);
}

KRVec3f KRGridRelaxRules::freeRule(int v, float s) {
    KRVec3f target;
    int featureCount = 0;
    int features[2] = {-1, -1};
    const KRStaticArray<const int> edges = m_cache.v2e.getBloc(v);
    for (const int e : edges) {
        target += pos(far(e, v));
        if (isFeature(e)) {
            // Only the first two feature edges are stored, but the count goes on so that a
            // junction of three or more is recognised below and pinned, like the end of a single
            // feature.
            if (featureCount < 2) {
                features[featureCount] = e;
            }
            ++featureCount;
        }
    }
    target /= static_cast<float>(edges.size());
    if (featureCount == 1 || featureCount > 2) {
        return pos(v);
    }
    if (featureCount == 2) {
        target = nearerOnTwoSegments(target, pos(v), pos(far(features[0], v)), pos(far(features[1], v)));
    }
    return blendTowards(pos(v), target, kFreeStep * s);
}

}  // namespace

void KRGridRelaxAlgo::doGridRelax_PrescribedLenAndDir_oneIter(KRArray<KRVec3f>& out) {
    if (mesh == nullptr) {
        return;
    }
    KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    // This comes before the input checks, so the neighbour table is brought up to date even when
    // nothing is relaxed.
    if (cache.v2v.size() != cache.v2e.getNumItems()) {
        KRMeshTopoCache::build_v2v(cache.v2v, cache.v2e, cache.edges);
    }
    if (!hasRelaxInputs() || vertices == nullptr || vertices->empty()) {
        return;
    }
    KRGridRelaxRules rules(*this, *mesh);
    // The shorter of the two arrays ends the loop, and a vertex without a weight moves at full
    // strength 1.
    for (long long i = 0; i < vertices->size() && i < out.size(); ++i) {
        const float s = vertexWeights != nullptr && i < vertexWeights->size() ? (*vertexWeights)[i] : 1.0f;
        out[i] = rules.relaxed((*vertices)[i], s);
    }
}

void projectOnFeatureEdges(KRVec3f& point, const KRVec3f& vertexPosition, int* twoVertices,
                           const KRStaticArray<KRVec3f>& positions) {
    // twoVertices must point to two valid indices into positions, the far ends of the two feature
    // edges.
    point = nearerOnTwoSegments(point, vertexPosition, positions[twoVertices[0]], positions[twoVertices[1]]);
}
