/*
 * Edits, closes and verifies a chain of mesh points kept in parallel arrays, and converts between
 * mesh vertices and the (edge, parameter) pairs that encode them. checkIntegrity compares the
 * counts, then the index ranges, and only then walks the segments through the tables of the
 * topology cache, because the walk relies on indices that are in range. A segment crossing a face
 * has both ends tested against that face; a segment along an edge has its two ends compared with
 * each other. Both tests recognise vertices through getVtx.
 */
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

void KRContiguousCurvOnMesh::clear() {
    positions.clear();
    edgeIndices.clear();
    edgeParams.clear();
    faceIndices.clear();
    sourceIndices.clear();
}

void KRContiguousCurvOnMesh::swap(KRContiguousCurvOnMesh& other) {
    positions.swap(other.positions);
    edgeIndices.swap(other.edgeIndices);
    edgeParams.swap(other.edgeParams);
    faceIndices.swap(other.faceIndices);
    sourceIndices.swap(other.sourceIndices);
}

void KRContiguousCurvOnMesh::reserve(int n) {
    positions.reserve(n);
    edgeIndices.reserve(n);
    edgeParams.reserve(n);
    // n points have n - 1 segments; the test keeps n = 0 from asking for -1.
    faceIndices.reserve(n > 1 ? n - 1 : 0);
}

void KRContiguousCurvOnMesh::removeLastPoint() {
    if (!positions.empty()) {
        positions.pop_back();
    }
    // The curve must hold at least one point: these two arrays have an entry for each point and
    // are popped untested, while positions and sourceIndices may be unused and a single point has
    // no segment.
    edgeIndices.pop_back();
    edgeParams.pop_back();
    if (!sourceIndices.empty()) {
        sourceIndices.pop_back();
    }
    if (!faceIndices.empty()) {
        faceIndices.pop_back();
    }
}

bool KRContiguousCurvOnMesh::handleContiguousCurvClosure() {
    const int n = getNumPoints();
    // Without one face per segment the first and last faces cannot be compared, so the curve stays
    // as it is and the point count alone decides the result.
    if (n < 2 || faceIndices.size() != n - 1) {
        return n >= 2;
    }
    if (edgeIndices[0] != -1 || edgeIndices[n - 1] != -1 || faceIndices.front() != faceIndices.back()) {
        return true;
    }
    // The curve leaves the common face at q and re-enters it at p.
    const int p = n - 2;
    const int q = 1;
    // With three points, p and q are the same point. Moving the start there would give a first
    // segment of no length.
    if (edgeIndices[p] == edgeIndices[q] && edgeParams[p] == edgeParams[q]) {
        return true;
    }
    // Points 0, 1, 2, 3, 4 with faces F, G, H, F become points 3, 1, 2, 3 with faces F, G, H. The
    // first face needs no change, since the segment from 3 to 1 still crosses F.
    edgeIndices[0] = edgeIndices[p];
    edgeParams[0] = edgeParams[p];
    if (positions.size() == n) {
        positions[0] = positions[p];
    }
    if (sourceIndices.size() == n) {
        sourceIndices[0] = sourceIndices[p];
    }
    removeLastPoint();
    return true;
}

namespace {

// The tables the contiguity test reads, and the face of a corner by mesh
// type.
struct KRContiguityCheck {
    const KRMeshTopoCache& cache;
    int numFaces;

    template <typename Adapter>
    bool cornerBlocTouchesFace(const Adapter& adapter, const KRArrayByBlocs<int>& blocs, int item, int face) const {
        for (int c : blocs.getBloc(item)) {
            if (adapter.face(c) == face) {
                return true;
            }
        }
        return false;
    }

    // An end inside an edge or at a vertex must have a corner in the face; a
    // vertex or edge without corners fails; an end inside a face passes.
    template <typename Adapter>
    bool endTouchesFace(const Adapter& adapter, int edge, float t, int face) const {
        if (edge == -1) {
            return true;
        }
        // A vertex can be reached from any face around it, so its v2c corners are searched; a
        // point inside an edge has only the e2c corners of that edge.
        const int v = getVtx(edge, t, cache.edges);
        if (v != -1) {
            return krBlocSizeOrZero(cache.v2c, v) > 0 && cornerBlocTouchesFace(adapter, cache.v2c, v, face);
        }
        return cache.e2c.getBlocSize(edge) > 0 && cornerBlocTouchesFace(adapter, cache.e2c, edge, face);
    }

    // Vertices are compared by number because one vertex can be encoded through different edges:
    // with edge 7 = (3, 9) and edge 12 = (9, 4), the pairs (7, 1) and (12, 0) both mean vertex 9.
    // Two vertices need an edge joining them, a vertex and an inner point need the vertex to end
    // that point's edge, and two inner points need the same edge.
    bool alongEdge(int ea, float ta, int eb, float tb) const {
        if (ea == -1 || eb == -1) {
            return ea == eb;
        }
        const int u = getVtx(ea, ta, cache.edges);
        const int v = getVtx(eb, tb, cache.edges);
        if (u != -1 && v != -1) {
            return KRMeshTopoCache::findEdgeFrom2Vertices(u, v, cache.edges, cache.v2e) != -1;
        }
        if (u != -1) {
            return vertexInIsEdge(u, eb, cache.edges);
        }
        if (v != -1) {
            return vertexInIsEdge(v, ea, cache.edges);
        }
        return ea == eb;
    }
};

bool indicesInRange(const KRContiguousCurvOnMesh& curve, int numEdges, int numFaces) {
    for (int e : curve.edgeIndices) {
        if (e < -1 || e >= numEdges) {
            return false;
        }
    }
    for (int f : curve.faceIndices) {
        if (f < -1 || f >= numFaces) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool KRContiguousCurvOnMesh::checkIntegrity(const KRMeshTopology* topology, bool, bool) const {
    const long long n = edgeIndices.size();
    if (n == 0) {
        return true;
    }
    if (faceIndices.size() + 1 != n || edgeParams.size() != n || (!positions.empty() && positions.size() != n)) {
        return false;
    }
    if (topology == nullptr) {
        return true;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*topology);
    const KRContiguityCheck check{cache, topology->getNumFaces()};
    if (!indicesInRange(*this, cache.numEdges, check.numFaces)) {
        return false;
    }
    bool contiguous = true;
    const bool dispatched = krDispatchOnTopoAdapter(*topology, cache, [&](const auto& adapter) {
        for (long long i = 0; contiguous && i + 1 < n; ++i) {
            const int face = faceIndices[i];
            if (face == -1) {
                contiguous = check.alongEdge(edgeIndices[i], edgeParams[i], edgeIndices[i + 1], edgeParams[i + 1]);
            } else {
                contiguous = check.endTouchesFace(adapter, edgeIndices[i], edgeParams[i], face) &&
                             check.endTouchesFace(adapter, edgeIndices[i + 1], edgeParams[i + 1], face);
            }
        }
    });
    // contiguous starts out true, so a dispatch that reports false has to fail the check by
    // itself.
    return dispatched && contiguous;
}

float KRContiguousCurvOnMesh::getPartLength(int from, int to) const {
    // With 4 positions, from = -2 and to = 10 are clipped to 0 and 3, which adds three distances.
    // Without positions last is -1 and the sum stays 0.
    const long long last = std::min<long long>(to, positions.size() - 1);
    float length = 0.0f;
    for (long long i = std::max(from, 0); i < last; ++i) {
        length += positions[i].distance(positions[i + 1]);
    }
    return length;
}

void KRContiguousCurvOnMesh::logCurve(const KRMesh&, const KRStringC&) const {}

bool vertexInIsEdge(int vertex, int edge, const KRArray<int>& edgeVertices) {
    // 2LL keeps the doubling from overflowing int. The test is on the second slot of the pair: 10
    // entries hold edges 0 to 4, as edge 5 would need slot 11.
    if (edge < 0 || 2LL * edge + 1 >= edgeVertices.size()) {
        return false;
    }
    return edgeVertices[2 * edge] == vertex || edgeVertices[2 * edge + 1] == vertex;
}

int getVtx(int edge, double t, const KRArray<int>& edgeVertices) {
    if (edge < 0 || 2LL * edge + 1 >= edgeVertices.size()) {
        return -1;
    }
    // The comparison is exact on purpose: a parameter of 0.999 is still a point inside the edge,
    // so code that rounds parameters can turn inner points into vertices.
    if (t == 0.0) {
        return edgeVertices[2 * edge];
    }
    return t == 1.0 ? edgeVertices[2 * edge + 1] : -1;
}

int getVtx(int edge, float t, const KRArray<int>& edgeVertices) {
    // Widening a float to double is exact, so 0 and 1 are still recognised.
    return getVtx(edge, static_cast<double>(t), edgeVertices);
}

// The inverse of getVtx: if the first edge of vertex 9 is edge 7 = (3, 9), the result is edge 7
// with t = 1, and getVtx(7, 1.0) gives 9 again.
bool defineVtxAsEdgAndT(int* edge, double* t, int vertex, const KRArrayByBlocs<int>& vertexToEdges,
                        const KRArray<int>& edgeVertices) {
    *edge = -1;
    *t = 0.0;
    if (krBlocSizeOrZero(vertexToEdges, vertex) == 0) {
        return false;
    }
    *edge = vertexToEdges.items[vertexToEdges.offsets[vertex]];
    *t = edgeVertices[2 * *edge] == vertex ? 0.0 : 1.0;
    return true;
}
