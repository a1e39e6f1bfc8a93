// T-junction relaxation: vertices lying on (or next to) the opposite side of
// a flat triangle are moved off it by uniform Laplacian smoothing.

#include "algo/editing/KRHardEdgeCurveAlgo.h"

#include "algo/editing/KRHardEdgeChainStats.h"
#include "algo/editing/KRLaplacianSmoothing.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRSegment.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

using KRHardEdgeChainStats::deg;

// Each cycle refreshes the normals and areas, and each pass inside it smooths once, so one run
// makes at most 4 x 4 = 16 smoothing steps.
constexpr int kMaxCycles = 4;
constexpr int kMaxPasses = 4;
constexpr long long kWorkListReserve = 200;
// The faces around a candidate must lie roughly in the flat triangle's plane,
// so that smoothing within the star does not fold the surface.
constexpr float kStarAgreementDot = 0.75f;
// A relaxed triangle whose normal turned further than this (about 26
// degrees) from its normal before the move failed the pass.
constexpr float kKeptOrientationDot = 0.9f;
// A triangle of the older form that lies flat among two neighbours this
// close in direction is a regular sliver, not a T-junction.
constexpr float kFlatNeighbourDot = 0.95f;

// Every face has three corners, so corner c lies in triangle c / 3.
bool hasTriangleFaces(const KRMesh& mesh) {
    return mesh.getMeshType() == kKRTriMeshType || mesh.getNumCorners() == 3 * mesh.getNumFaces();
}

// Both helpers wrap inside one triangle: for corners 3, 4, 5 of triangle 1, the next of 5 is 3 and
// the previous of 3 is 5.
int nextInTriangle(int c) { return c % 3 == 2 ? c - 2 : c + 1; }
int prevInTriangle(int c) { return c % 3 == 0 ? c + 2 : c - 1; }

// The filters that every candidate vertex passes in both repairs.
bool isMovable(const KRHardEdgeCurveAlgo& algo, const KRMeshTopoCache& topo, const KRStaticArray<KRVec3f>& positions,
               int v) {
    if (algo.lockedVertices != nullptr && krBitOrFalse(*algo.lockedVertices, v)) {
        return false;
    }
    for (const int e : topo.v2e.getBloc(v)) {
        // A block size other than 2 means a border edge or one shared by more than two faces. One
        // such edge at v is enough to reject it.
        if (algo.requireManifoldStar && topo.e2c.getBlocSize(e) != 2) {
            return false;
        }
        const int other = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
        // The comparison is exact, so only a neighbour at the very same position blocks the move;
        // one that is merely close does not.
        if (algo.skipCoincidentNeighbours && positions[other] == positions[v]) {
            return false;
        }
    }
    return true;
}

// One run of fixTJunctionsByRelax2.
class TJunctionRelaxation {
public:
    explicit TJunctionRelaxation(KRHardEdgeCurveAlgo& algo) : m_algo(algo), m_mesh(*algo.mesh) {
        m_vertices.reserve(kWorkListReserve);
        m_triangles.reserve(kWorkListReserve);
        m_triangleNormals.reserve(kWorkListReserve);
    }

    // The topology is requested once here because the moves change positions only, not
    // connectivity; isCandidate then reads it without asking for it again. A cycle that returns
    // false ends the whole run.
    void run() {
        m_mesh.getTopoCache(true);
        for (int cycle = 0; cycle < kMaxCycles; ++cycle) {
            if (!runCycle()) {
                return;
            }
        }
    }

private:
    // False when a pass found nothing more to relax.
    bool runCycle() {
        const KRMeshTrianglesCache& triangles = *m_mesh.getTrianglesCache(true);
        triangles.fixDegeneratedTrianglesNormals_oneShot(2, m_algo.triangleFixFlags);
        // Copies: the smoothing and the moves refresh the caches' arrays.
        m_faceNormals = m_mesh.getNormalsCache(true)->getFaceNormals();
        triangles.makeNormalsCurrent();
        triangles.updateTriangleNormalsAndArea();
        m_areas = triangles.triangleAreas;
        // The limit is 1e-8 of the mesh area but never below 1e-12: an area of 600 gives 6e-6,
        // while an area of 1e-5 would give 1e-13 and is raised to 1e-12.
        m_flatThreshold = std::max(static_cast<float>(1e-8 * static_cast<double>(triangles.getMeshArea())), 1e-12f);
        // All passes of a cycle share the normals and areas copied above, so orientation is judged
        // against the state at the start of the cycle and not against the previous pass.
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            // The stop callback is optional and is asked before every pass. Stopping keeps the
            // moves already made.
            if ((m_algo.stopAsked && m_algo.stopAsked()) || !collectCandidates()) {
                return false;
            }
            // Counts relaxations, not distinct vertices: a vertex picked in two passes adds two.
            m_algo.relaxedVertexCount += static_cast<int>(m_vertices.size());
            relax(pass);
            // A failed pass is not rolled back. The next pass collects candidates again from the
            // moved mesh and smooths with a factor that is no larger.
            if (keptOrientation()) {
                return true;
            }
        }
        return true;
    }

    // Fills three parallel lists: entry i holds a vertex, the flat triangle that selected it and
    // that triangle's normal. The marks stay empty until the first candidate turns up, which is
    // why they are read through krBitOrFalse.
    bool collectCandidates() {
        m_vertices.clear();
        m_triangles.clear();
        m_triangleNormals.clear();
        m_marks.clearArray();
        const int triangleCount = static_cast<int>(std::min(m_areas.size(), m_faceNormals.size()));
        for (int t = 0; t < triangleCount; ++t) {
            if (m_areas[t] > m_flatThreshold) {
                continue;
            }
            const int v = widestCornerVertex(t);
            if (v < 0 || krBitOrFalse(m_marks, v) || !isCandidate(v, t)) {
                continue;
            }
            if (m_marks.empty()) {
                m_marks.assign(m_mesh.getNumVertices(), false);
            }
            m_marks.setBit(v);
            m_vertices.push_back(v);
            m_triangles.push_back(t);
            m_triangleNormals.push_back(m_faceNormals[t]);
        }
        return !m_vertices.empty();
    }

    // The vertex of the widest corner of a needle or a cap, -1 for another
    // triangle.
    int widestCornerVertex(int t) const {
        float minAngle = 10.0f;
        float maxAngle = -10.0f;
        int widest = -1;
        for (int c = 3 * t; c < 3 * t + 3; ++c) {
            const float angle = KRMiscMeshAlgo::calcCornerAngle_TriMesh(m_mesh, c);
            minAngle = std::min(minAngle, angle);
            if (angle > maxAngle) {
                maxAngle = angle;
                widest = c;
            }
        }
        // One extreme angle is enough: 1, 89, 90 passes as a needle and 2, 2, 176 as a cap, while
        // 10, 80, 90 is turned away. If no angle could be compared (NaN), the start values also
        // lead to -1, so widest is never used as an index while unset.
        if (minAngle > deg(1.5) && maxAngle < deg(175)) {
            return -1;
        }
        return m_mesh.getCornerIndices()[widest];
    }

    bool isCandidate(int v, int t) const {
        const KRMeshTopoCache& topo = *m_mesh.getTopoCache(false);
        if (!isMovable(m_algo, topo, m_mesh.getPositions(), v)) {
            return false;
        }
        const KRVec3f& normal = m_faceNormals[t];
        for (const int c : topo.v2c.getBloc(v)) {
            // Written as a negated "greater than" so that a NaN also rejects the vertex. The star
            // includes t itself, so a zero-length normal of t gives 0 and rejects it too. The
            // limit allows about 41 degrees.
            if (!(m_faceNormals[c / 3].dot(normal) > kStarAgreementDot)) {
                return false;
            }
        }
        return true;
    }

    void relax(int pass) {
        KRLaplacianSmoothing smoothing;
        smoothing.setMesh(&m_mesh);
        smoothing.setLaplacianFormula(0);
        smoothing.setSmoothTargetType(0);
        // Later passes move more gently: a relaxFactor of 0.6 gives 0.6, 0.3, 0.2, 0.2. The table
        // needs one entry for each pass.
        const float factors[kMaxPasses] = {m_algo.relaxFactor, m_algo.relaxFactor * 0.5f, m_algo.relaxFactor / 3.0f,
                                           m_algo.relaxFactor / 3.0f};
        smoothing.smoothFactor = factors[pass];
        smoothing.antiReversal = true;
        smoothing.iterationCount = 1;
        KRArray<KRVec3f> positions;
        smoothing.smoothGeometry_Mesh_Uniform(positions, KRArray<float>(), &m_vertices, true);
        KRArray<int> moved(m_vertices);
        KRSetVerticesData move;
        // The move holds only pointers, so both arrays have to stay alive until setVertices
        // returns.
        move.newPositions = &positions;
        move.vertexIndices = &moved;
        m_mesh.setVertices(move);
    }

    // Checks only the triangles that selected a vertex, not the rest of each star, using normals
    // recomputed from the moved positions.
    bool keptOrientation() const {
        const KRStaticArray<const KRVec3f> positions = m_mesh.getPositions();
        const KRArray<int>& corners = m_mesh.getCornerIndices();
        KRVec3f normal;
        for (long long i = 0; i < m_triangles.size(); ++i) {
            KRMiscMeshAlgo::calcTriangleNormal(normal, positions, corners.data() + 3 * m_triangles[i]);
            if (normal.dot(m_triangleNormals[i]) < kKeptOrientationDot) {
                return false;
            }
        }
        return true;
    }

    KRHardEdgeCurveAlgo& m_algo;
    KRMesh& m_mesh;
    KRArray<KRVec3f> m_faceNormals;
    KRArray<float> m_areas;
    float m_flatThreshold = 0.0f;
    // One bit per vertex already listed in this pass, so that two flat triangles sharing a widest
    // corner do not add it twice.
    KRBoolArray m_marks;
    KRArray<int> m_vertices;
    KRArray<int> m_triangles;
    KRArray<KRVec3f> m_triangleNormals;
};

}  // namespace

void KRHardEdgeCurveAlgo::fixTJunctionsByRelax2() {
    relaxedVertexCount = 0;
    if (mesh == nullptr || !hasTriangleFaces(*mesh)) {
        return;
    }
    TJunctionRelaxation(*this).run();
}

// The older form makes a single smoothing step over all candidates, with no stop request and no
// orientation check afterwards. It finds them by the vertex's distance to the opposite side.
void KRHardEdgeCurveAlgo::fixTJunctionsByRelax() {
    relaxedVertexCount = 0;
    if (mesh == nullptr || !hasTriangleFaces(*mesh)) {
        return;
    }
    if (tJunctionDistance <= 0.0f) {
        // The default is stored in the member, so later calls reuse it. A bounding box diameter of
        // 50 gives 5e-5.
        tJunctionDistance = 1e-6f * mesh->getBBox().getDiameter();
    }
    const KRArray<float>& cornerAngles = mesh->getCentersCache(true)->getCornerAngles();
    if (cornerAngles.empty()) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const KRArray<int>& corners = mesh->getCornerIndices();
    KRBoolArray marks(mesh->getNumVertices(), false);
    KRArray<int> vertices;
    const KRArray<KRVec3f>* faceNormals = nullptr;
    const KRArray<float>* areas = nullptr;
    float flatThreshold = 0.0f;
    for (int c = 0; c < static_cast<int>(cornerAngles.size()); ++c) {
        if (cornerAngles[c] >= deg(1)) {
            continue;
        }
        const int next = nextInTriangle(c);
        const int prev = prevInTriangle(c);
        // Corner c is the sharp one; the wider of the other two holds v, and w is the remaining
        // vertex. With angles 0.5, 179, 0.5, corner 0 picks corner 1 as v and tests it against the
        // side from corner 0 to corner 2. Corner 2 reaches the same v, which its mark then skips.
        const bool nextWider = cornerAngles[next] > cornerAngles[prev];
        const int wide = nextWider ? next : prev;
        const int v = corners[wide];
        const int w = corners[nextWider ? prev : next];
        if (cornerAngles[wide] <= deg(178) || marks.getBit(v)) {
            continue;
        }
        KRSegment side;
        side.m_a = positions[corners[c]];
        side.m_b = positions[w];
        KRVec3f nearest;
        if (!(KRBasicGeom::distPointSegment(positions[v], side, nearest) < tJunctionDistance) ||
            !isMovable(*this, topo, positions, v)) {
            continue;
        }
        // Normals, threshold and areas are fetched only once a corner has passed the cheaper
        // tests. The pointers can be kept across iterations because the mesh is not moved inside
        // the loop.
        if (faceNormals == nullptr) {
            faceNormals = &mesh->getNormalsCache(true)->getFaceNormals();
            flatThreshold = degenerateAreaThreshold();
            areas = &mesh->getTrianglesCache(true)->triangleAreas;
        }
        const int t = c / 3;
        // Triangles at or below the threshold are accepted without looking at their neighbours;
        // larger ones are dropped when at least two of their three sides border an aligned
        // triangle.
        if ((*areas)[t] > flatThreshold) {
            int alignedNeighbours = 0;
            for (int k = 3 * t; k < 3 * t + 3; ++k) {
                const int other = topo.fae[k] < 0 ? -1 : krOtherUseOfEdge(topo, topo.fae[k], k);
                if (other >= 0 && (*faceNormals)[other / 3].dot((*faceNormals)[t]) > kFlatNeighbourDot) {
                    ++alignedNeighbours;
                }
            }
            if (alignedNeighbours >= 2) {
                continue;
            }
        }
        vertices.push_back(v);
        marks.setBit(v);
    }
    relaxedVertexCount = static_cast<int>(vertices.size());
    if (vertices.empty()) {
        return;
    }
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh);
    smoothing.setLaplacianFormula(0);
    smoothing.setSmoothTargetType(0);
    smoothing.smoothFactor = relaxFactor;
    smoothing.iterationCount = 1;
    KRArray<KRVec3f> relaxed;
    // Smoothing waits until the loop is done, so every candidate was judged on unmoved positions.
    // The result replaces the mesh's whole vertex array, unlike the indexed move in
    // TJunctionRelaxation.
    smoothing.smoothGeometry_Mesh_Uniform(relaxed, KRArray<float>(), &vertices, false);
    mesh->swapVertices(relaxed);
}
