#include "remesher/meshing/KRMeshingFoldRepair.h"

#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRMeshingOrientation.h"
#include "remesher/meshing/KRMeshingResultCheck.h"

#include <cfloat>

namespace {

// Sweeps over the vertices of turned faces; a fold of one or two cells
// untangles in two or three.
constexpr int kMaxSweeps = 8;
// Fractions of the way to the neighbours' mean tried in turn.
constexpr float kSteps[] = {1.0f, 0.5f, 0.25f};
// Rounds of the joint moves of a fold's vertices towards their neighbours.
constexpr int kRegionRounds = 6;
// A border vertex stands on the part border when it is this close to one of
// its edges, measured in lengths of its two border edges.
constexpr float kOnBorderShare = 1e-3f;
// A part border vertex where the border turns by more than 30 degrees is a
// corner of the border: a result vertex on it keeps it.
constexpr float kBorderCornerCosine = 0.866f;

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
        moves += smoothTurnedRegions();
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
            m_surfaceNormals[f] = KRMeshingOrientation::partNormalUnder(m_part, m_mesh, f);
        }
    }

    // Hard-edge ends, curve vertices and the ends of non-manifold edges stay;
    // a vertex on exactly two border edges may slide along the part border,
    // unless the part's border is frozen.
    void markFixedVertices() {
        const int n = m_mesh.getNumVertices();
        m_fixed = KRBoolArray(n, false);
        m_borderNeighbours = KRArray<int>(2 * static_cast<long long>(n), -1);
        for (int v = 0; v < n; ++v) {
            if (v < m_part.outVtxOnInterpCurves.size() && m_part.outVtxOnInterpCurves.getBit(v)) {
                m_fixed.setBit(v);
            }
        }
        KRBoolArray converted;
        const KRBoolArray* hard = m_mesh.getMeshMaps().getHardEdges_AsEdge(converted);
        for (int e = 0; e < m_topo.numEdges; ++e) {
            const int a = m_topo.edges[2 * e];
            const int b = m_topo.edges[2 * e + 1];
            const bool isHard = hard != nullptr && e < hard->size() && hard->getBit(e);
            const long long uses = m_topo.e2c.getBlocSize(e);
            if (isHard || uses > 2) {
                m_fixed.setBit(a);
                m_fixed.setBit(b);
            } else if (uses == 1) {
                addBorderNeighbour(a, b);
                addBorderNeighbour(b, a);
            }
        }
        for (int v = 0; v < n; ++v) {
            if (isOnBorder(v) && (m_part.fbVtxFlags != nullptr || m_borderNeighbours[2 * v + 1] < 0)) {
                m_fixed.setBit(v);
            }
        }
    }

    // A third border edge makes a butterfly vertex, which stays.
    void addBorderNeighbour(int v, int other) {
        int* slots = &m_borderNeighbours[2 * v];
        if (slots[0] < 0) {
            slots[0] = other;
        } else if (slots[1] < 0) {
            slots[1] = other;
        } else {
            m_fixed.setBit(v);
        }
    }

    bool isOnBorder(int v) const { return m_borderNeighbours[2 * v] >= 0; }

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

    // A face of no area is turned neither way: a move that flattens one (the
    // projection onto the part clamps two vertices onto one part corner)
    // trades a turned face for a degenerate one.
    int degenerateFacesAround(int v) const {
        int degenerate = 0;
        for (const int c : m_topo.v2c.getBloc(v)) {
            const int f = m_topo.c2f[c];
            degenerate += KRMeshingResultCheck::isDegenerateFace(KRStaticArray<const KRVec3f>(m_positions),
                                                                 m_mesh.getFaceVertices(f))
                              ? 1
                              : 0;
        }
        return degenerate;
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
        const int nearest = KRMeshingOrientation::nearestPartTriangle(*m_part.inputRefMesh, triangles, point);
        triangle = nearest >= 0 ? nearest : triangle;
        return nearest >= 0;
    }

    // The part's border edges among the triangles a move of the vertex may
    // reach.
    void collectNearbyBorderEdges(int v, KRArray<int>& edges) const {
        KRArray<int> triangles;
        collectNearbyTriangles(v, triangles);
        const KRMeshTopoCache& partTopo = *m_part.inputRefMesh->getTopoCache(true);
        edges.clear();
        for (const int t : triangles) {
            for (int k = 0; k < 3; ++k) {
                const int e = partTopo.fae[3 * t + k];
                if (e >= 0 && partTopo.e2c.getBlocSize(e) == 1 && edges.find(e) < 0) {
                    edges.push_back(e);
                }
            }
        }
    }

    // The point moved onto the nearest of the part border edges; false when
    // there is none.
    bool projectOnBorderEdges(const KRArray<int>& edges, KRVec3f& point, int& triangle, int& edge) const {
        const KRMeshTopoCache& partTopo = *m_part.inputRefMesh->getTopoCache(true);
        const KRStaticArray<KRVec3f>& p = m_part.inputRefMesh->getPositions();
        float best = -1.0f;
        KRVec3f nearest = point;
        for (const int e : edges) {
            KRVec3f foot;
            const float distance =
                KRBasicGeom::distPointSegment(point, p[partTopo.edges[2 * e]], p[partTopo.edges[2 * e + 1]], foot);
            if (foot.isFinite() && (best < 0.0f || distance < best)) {
                best = distance;
                nearest = foot;
                edge = e;
                triangle = partTopo.e2c.items[partTopo.e2c.offsets[e]] / 3;
            }
        }
        point = nearest;
        return best >= 0.0f;
    }

    // Whether the part border turns sharply at the part vertex: its border
    // edges are not two, or they meet at an angle.
    bool isBorderCorner(int partVertex) const {
        const KRMeshTopoCache& partTopo = *m_part.inputRefMesh->getTopoCache(true);
        const KRStaticArray<KRVec3f>& p = m_part.inputRefMesh->getPositions();
        KRArray<int> others;
        for (const int e : partTopo.v2e.getBloc(partVertex)) {
            if (partTopo.e2c.getBlocSize(e) == 1) {
                others.push_back(partTopo.edges[2 * e] == partVertex ? partTopo.edges[2 * e + 1]
                                                                     : partTopo.edges[2 * e]);
            }
        }
        if (others.size() != 2) {
            return true;
        }
        const KRVec3f in = p[partVertex] - p[others[0]];
        const KRVec3f out = p[others[1]] - p[partVertex];
        return in.dot(out) < kBorderCornerCosine * in.length() * out.length();
    }

    // A border vertex slides only while it stands on the part border, and
    // not on one of its corners: a vertex of a hole the tracing left, or a
    // corner of the border, stays.
    bool canSlide(int v, const KRArray<int>& edges) const {
        const KRVec3f& at = m_positions[v];
        const float tolerance = kOnBorderShare * (at.distance(m_positions[m_borderNeighbours[2 * v]]) +
                                                  at.distance(m_positions[m_borderNeighbours[2 * v + 1]]));
        KRVec3f foot = at;
        int triangle = -1;
        int edge = -1;
        if (!projectOnBorderEdges(edges, foot, triangle, edge) || !(foot.distance(at) <= tolerance)) {
            return false;
        }
        const KRMeshTopoCache& partTopo = *m_part.inputRefMesh->getTopoCache(true);
        const KRStaticArray<KRVec3f>& p = m_part.inputRefMesh->getPositions();
        for (const int end : {partTopo.edges[2 * edge], partTopo.edges[2 * edge + 1]}) {
            if (p[end].distance(at) <= tolerance && isBorderCorner(end)) {
                return false;
            }
        }
        return true;
    }

    // The mean of the two border neighbours, which the move projects onto
    // the part border.
    bool borderTarget(int v, const KRArray<int>& edges, KRVec3f& target) const {
        if (edges.empty() || !canSlide(v, edges)) {
            return false;
        }
        target = (m_positions[m_borderNeighbours[2 * v]] + m_positions[m_borderNeighbours[2 * v + 1]]) * 0.5f;
        return target.isFinite();
    }

    bool moveTarget(int v, const KRArray<int>& borderEdges, KRVec3f& target) const {
        return isOnBorder(v) ? borderTarget(v, borderEdges, target) : tangentTarget(v, target);
    }

    bool projectMove(int v, const KRArray<int>& borderEdges, KRVec3f& point, int& triangle) const {
        int edge = -1;
        return isOnBorder(v) ? projectOnBorderEdges(borderEdges, point, triangle, edge)
                             : projectOnPart(v, point, triangle);
    }

    bool untangleVertex(int v) {
        if (m_fixed.getBit(v)) {
            return false;
        }
        KRArray<int> borderEdges;
        if (isOnBorder(v)) {
            collectNearbyBorderEdges(v, borderEdges);
        }
        KRVec3f target;
        if (!moveTarget(v, borderEdges, target)) {
            return false;
        }
        const int before = turnedFacesAround(v);
        const int degenerateBefore = degenerateFacesAround(v);
        const KRVec3f start = m_positions[v];
        for (const float step : kSteps) {
            KRVec3f moved = start + (target - start) * step;
            int triangle = -1;
            if (!projectMove(v, borderEdges, moved, triangle)) {
                continue;
            }
            m_positions[v] = moved;
            if (turnedFacesAround(v) < before && degenerateFacesAround(v) <= degenerateBefore) {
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

    // The turned faces joined to f through their vertices.
    KRArray<int> turnedRegion(int f, KRBoolArray& visited) const {
        KRArray<int> region = {f};
        visited.setBit(f);
        for (long long i = 0; i < region.size(); ++i) {
            for (const int v : m_mesh.getFaceVertices(region[i])) {
                for (const int c : m_topo.v2c.getBloc(v)) {
                    const int g = m_topo.c2f[c];
                    if (!visited.getBit(g) && isTurned(g)) {
                        visited.setBit(g);
                        region.push_back(g);
                    }
                }
            }
        }
        return region;
    }

    void addFreeVertices(const KRStaticArray<const int>& vertices, KRArray<int>& free) const {
        for (const int v : vertices) {
            if (!m_fixed.getBit(v) && free.find(v) < 0) {
                free.push_back(v);
            }
        }
    }

    KRArray<int> facesAround(const KRArray<int>& vertices) const {
        KRArray<int> faces;
        for (const int v : vertices) {
            for (const int c : m_topo.v2c.getBloc(v)) {
                if (faces.find(m_topo.c2f[c]) < 0) {
                    faces.push_back(m_topo.c2f[c]);
                }
            }
        }
        return faces;
    }

    void countFaces(const KRArray<int>& faces, int& turned, int& degenerate) const {
        turned = 0;
        degenerate = 0;
        for (const int f : faces) {
            turned += isTurned(f) ? 1 : 0;
            degenerate += KRMeshingResultCheck::isDegenerateFace(KRStaticArray<const KRVec3f>(m_positions),
                                                                 m_mesh.getFaceVertices(f))
                              ? 1
                              : 0;
        }
    }

    // Every vertex moves at once to its target of the round before,
    // projected onto the part.
    void smoothRound(const KRArray<int>& vertices) {
        KRArray<KRVec3f> targets(vertices.size(), KRVec3f(0, 0, 0));
        KRBoolArray movable(vertices.size(), false);
        KRArray<int> borderEdges;
        for (long long i = 0; i < vertices.size(); ++i) {
            borderEdges.clear();
            if (isOnBorder(vertices[i])) {
                collectNearbyBorderEdges(vertices[i], borderEdges);
            }
            int triangle = -1;
            if (moveTarget(vertices[i], borderEdges, targets[i]) &&
                projectMove(vertices[i], borderEdges, targets[i], triangle)) {
                movable.setBit(i);
                m_part.outVtxRefTriangle[vertices[i]] = triangle;
            }
        }
        for (long long i = 0; i < vertices.size(); ++i) {
            if (movable.getBit(i)) {
                m_positions[vertices[i]] = targets[i];
            }
        }
    }

    // The region's free vertices, then with their free neighbours, smoothed
    // together; kept once the faces around them have fewer turned and no
    // more degenerate faces.
    bool smoothRegion(const KRArray<int>& region) {
        KRArray<int> vertices;
        for (const int f : region) {
            addFreeVertices(m_mesh.getFaceVertices(f), vertices);
        }
        for (int ring = 0; ring < 2 && !vertices.empty(); ++ring) {
            const KRArray<int> faces = facesAround(vertices);
            int turned = 0;
            int degenerate = 0;
            countFaces(faces, turned, degenerate);
            KRArray<KRVec3f> start;
            KRArray<int> startTriangles;
            for (const int v : vertices) {
                start.push_back(m_positions[v]);
                startTriangles.push_back(m_part.outVtxRefTriangle[v]);
            }
            for (int round = 0; round < kRegionRounds; ++round) {
                smoothRound(vertices);
            }
            int turnedAfter = 0;
            int degenerateAfter = 0;
            countFaces(faces, turnedAfter, degenerateAfter);
            if (turnedAfter < turned && degenerateAfter <= degenerate) {
                return true;
            }
            for (long long i = 0; i < vertices.size(); ++i) {
                m_positions[vertices[i]] = start[i];
                m_part.outVtxRefTriangle[vertices[i]] = startTriangles[i];
            }
            for (const int f : faces) {
                addFreeVertices(m_mesh.getFaceVertices(f), vertices);
            }
        }
        return false;
    }

    // Folds of more than one cell, which no move of a single vertex lowers.
    int smoothTurnedRegions() {
        KRBoolArray visited(m_mesh.getNumFaces(), false);
        int kept = 0;
        for (int f = 0; f < m_mesh.getNumFaces(); ++f) {
            if (!visited.getBit(f) && isTurned(f)) {
                kept += smoothRegion(turnedRegion(f, visited)) ? 1 : 0;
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
    // Per vertex, its two neighbours along the result's border (-1: none).
    KRArray<int> m_borderNeighbours;
};

}  // namespace

int KRMeshingFoldRepair::untangleTurnedFaces(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr || part.resultMesh.getNumFaces() == 0) {
        return 0;
    }
    return FoldRepair(part).run();
}
