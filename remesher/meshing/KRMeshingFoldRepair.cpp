#include "KRMeshingFoldRepair.h"

#include "ARA_SubMeshData.h"
#include "KRMesh.h"
#include "KRMeshMapBase.h"
#include "KRMeshMaps.h"
#include "KRMeshTopoCache.h"
#include "KRMeshTreeCache.h"
#include "KRMeshingOrientation.h"
#include "KRMiscMeshAlgo.h"

#include <cfloat>

namespace {

// Sweeps over the vertices of turned faces; a fold of one or two cells
// untangles in two or three.
constexpr int kMaxSweeps = 8;
// Fractions of the way to the neighbours' mean tried in turn.
constexpr float kSteps[] = {1.0f, 0.5f, 0.25f};

class FoldRepair {
public:
    explicit FoldRepair(ARA_SubMeshData& part)
        : m_part(part),
          m_mesh(part.resultMesh),
          m_topo(*m_mesh.getTopoCache(true)),
          m_positions(m_mesh.getPositions().begin(), m_mesh.getPositions().end()),
          m_partTriangles(static_cast<int>(part.inputRefMesh->getCornerIndices().size() / 3)) {}

    int run() {
        readSurfaceNormals();
        markFixedVertices();
        int moves = 0;
        for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
            const int kept = sweepTurnedFaces();
            if (kept == 0) {
                break;
            }
            moves += kept;
        }
        if (moves > 0) {
            m_mesh.setVertices(KRStaticArray<KRVec3f>(m_positions));
        }
        return moves;
    }

private:
    // The part surface's normal under each face, read once: the moves keep
    // the vertices on the same triangles' neighbourhood.
    void readSurfaceNormals() {
        m_surfaceNormals.resize(m_mesh.getNumFaces(), KRVec3f(0, 0, 0));
        for (int f = 0; f < m_mesh.getNumFaces(); ++f) {
            m_surfaceNormals[f] = KRMeshingOrientation::partNormalAt(m_part, m_mesh, f);
        }
    }

    void markFixedVertices() {
        const int n = m_mesh.getNumVertices();
        m_fixed = KRBoolArray(n, false);
        for (int v = 0; v < n; ++v) {
            if (v < m_part.outVtxOnInterpCurves.size() && m_part.outVtxOnInterpCurves.getBit(v)) {
                m_fixed.setBit(v);
            }
        }
        KRBoolArray converted;
        const KRBoolArray* hard = m_mesh.getMeshMaps().getHardEdges_AsEdge(converted);
        for (int e = 0; e < m_topo.numEdges; ++e) {
            const bool isHard = hard != nullptr && e < hard->size() && hard->getBit(e);
            if (isHard || m_topo.e2c.getBlocSize(e) != 2) {
                m_fixed.setBit(m_topo.edges[2 * e]);
                m_fixed.setBit(m_topo.edges[2 * e + 1]);
            }
        }
    }

    bool isTurned(int f) const {
        KRVec3f area;
        KRMiscMeshAlgo::calcFaceNormal_NotNormalized(area, KRStaticArray<const KRVec3f>(m_positions),
                                                     m_mesh.getFaceVertices(f));
        return area.dot(m_surfaceNormals[f]) < 0.0f;
    }

    int turnedFacesAround(int v) const {
        int turned = 0;
        for (const int c : m_topo.v2c.getBloc(v)) {
            turned += isTurned(m_topo.c2f[c]) ? 1 : 0;
        }
        return turned;
    }

    KRVec3f surfaceNormalAround(int v) const {
        KRVec3f sum(0, 0, 0);
        for (const int c : m_topo.v2c.getBloc(v)) {
            sum += m_surfaceNormals[m_topo.c2f[c]];
        }
        const float length = sum.length();
        return length > 0.0f ? sum * (1.0f / length) : sum;
    }

    // The neighbours' mean, moved into the tangent plane at the vertex.
    bool tangentTarget(int v, KRVec3f& target) const {
        const KRVec3f normal = surfaceNormalAround(v);
        if (normal.squaredLength() == 0.0f || m_topo.v2e.getBlocSize(v) == 0) {
            return false;
        }
        KRVec3f mean(0, 0, 0);
        for (const int e : m_topo.v2e.getBloc(v)) {
            const int other = m_topo.edges[2 * e] == v ? m_topo.edges[2 * e + 1] : m_topo.edges[2 * e];
            mean += m_positions[other];
        }
        mean = mean * (1.0f / static_cast<float>(m_topo.v2e.getBlocSize(v)));
        target = mean - normal * (mean - m_positions[v]).dot(normal);
        return target.isFinite();
    }

    int referenceTriangleOf(int v) const {
        const int t = v < m_part.outVtxRefTriangle.size() ? m_part.outVtxRefTriangle[v] : -1;
        return t >= 0 && t < m_partTriangles ? t : -1;
    }

    // The part triangles around the corners of the reference triangles of
    // the vertex and of its neighbours: where a move within the ring lands.
    void collectNearbyTriangles(int v, KRArray<int>& triangles) const {
        triangles.clear();
        const KRMeshTopoCache& partTopo = *m_part.inputRefMesh->getTopoCache(true);
        const KRArray<int>& corners = m_part.inputRefMesh->getCornerIndices();
        const auto addAround = [&](int t) {
            for (int k = 0; t >= 0 && k < 3; ++k) {
                for (const int c : partTopo.v2c.getBloc(corners[3 * t + k])) {
                    if (triangles.find(c / 3) < 0) {
                        triangles.push_back(c / 3);
                    }
                }
            }
        };
        addAround(referenceTriangleOf(v));
        for (const int e : m_topo.v2e.getBloc(v)) {
            addAround(referenceTriangleOf(m_topo.edges[2 * e] == v ? m_topo.edges[2 * e + 1] : m_topo.edges[2 * e]));
        }
    }

    // The point moved onto the nearest of those triangles; false when none
    // takes it.
    bool projectOnPart(int v, KRVec3f& point, int& triangle) const {
        KRArray<int> triangles;
        collectNearbyTriangles(v, triangles);
        const KRStaticArray<KRVec3f>& p = m_part.inputRefMesh->getPositions();
        const KRArray<int>& corners = m_part.inputRefMesh->getCornerIndices();
        float best = -1.0f;
        KRVec3f nearest = point;
        for (const int t : triangles) {
            const KRVec3f& a = p[corners[3 * t]];
            const KRVec3f& b = p[corners[3 * t + 1]];
            const KRVec3f& c = p[corners[3 * t + 2]];
            KRVec3f foot = point;
            float distance = 0.0f;
            projectPointOnTriangle(foot, distance, point, a, b, c, (b - a).cross(c - a).normalized());
            if (foot.isFinite() && distance < FLT_MAX && (best < 0.0f || distance < best)) {
                best = distance;
                nearest = foot;
                triangle = t;
            }
        }
        point = nearest;
        return best >= 0.0f;
    }

    bool untangleVertex(int v) {
        KRVec3f target;
        if (m_fixed.getBit(v) || !tangentTarget(v, target)) {
            return false;
        }
        const int before = turnedFacesAround(v);
        const KRVec3f start = m_positions[v];
        for (const float step : kSteps) {
            KRVec3f moved = start + (target - start) * step;
            int triangle = -1;
            if (!projectOnPart(v, moved, triangle)) {
                continue;
            }
            m_positions[v] = moved;
            if (turnedFacesAround(v) < before) {
                m_part.outVtxRefTriangle[v] = triangle;
                return true;
            }
        }
        m_positions[v] = start;
        return false;
    }

    int sweepTurnedFaces() {
        KRBoolArray candidate(m_mesh.getNumVertices(), false);
        for (int f = 0; f < m_mesh.getNumFaces(); ++f) {
            if (isTurned(f)) {
                for (const int v : m_mesh.getFaceVertices(f)) {
                    candidate.setBit(v);
                }
            }
        }
        int kept = 0;
        for (int v = 0; v < m_mesh.getNumVertices(); ++v) {
            if (candidate.getBit(v) && untangleVertex(v)) {
                ++kept;
            }
        }
        return kept;
    }

    ARA_SubMeshData& m_part;
    KRMesh& m_mesh;
    const KRMeshTopoCache& m_topo;
    KRArray<KRVec3f> m_positions;
    int m_partTriangles;
    KRArray<KRVec3f> m_surfaceNormals;
    KRBoolArray m_fixed;
};

}  // namespace

int KRMeshingFoldRepair::untangleTurnedFaces(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr || part.resultMesh.getNumFaces() == 0) {
        return 0;
    }
    return FoldRepair(part).run();
}
