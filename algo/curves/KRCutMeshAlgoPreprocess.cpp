// Tidying of the curves before the cut, and the vertex moves that go with it.

#include "algo/curves/KRCutMeshAlgo.h"
#include "algo/curves/KRCutMeshCurvePoints.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <algorithm>

namespace {

// Vertices to move onto the curves, applied to the mesh in one move at the
// end.
struct VertexMoves {
    KRArray<int> vertices;
    KRArray<KRVec3f> positions;
};

bool atVertex(const KRContiguousCurvOnMesh& curve, int i, const KRArray<int>& edges) {
    return getVtx(curve.edgeIndices[i], curve.edgeParams[i], edges) != -1;
}

// Parameters within ratio of an end of their edge snap onto that end, which
// moves to the point.
void snapParameters(KRContiguousCurvOnMesh& curve, float ratio, bool movePoints, const KRMesh& mesh,
                    const KRMeshTopoCache& cache, VertexMoves& moves) {
    for (int i = 0; i < curve.getNumPoints(); ++i) {
        const int e = curve.edgeIndices[i];
        const float t = curve.edgeParams[i];
        if (e < 0) {
            continue;
        }
        const bool nearFirst = t != 0.0f && t < ratio;
        if (!nearFirst && !(t != 1.0f && t > 1.0f - ratio)) {
            continue;
        }
        const int vertex = cache.edges[2 * e + (nearFirst ? 0 : 1)];
        // The vertex moves to where the point stands before it snaps.
        moves.vertices.push_back(vertex);
        moves.positions.push_back(curvePointPosition(curve, i, -1, mesh, cache));
        curve.edgeParams[i] = nearFirst ? 0.0f : 1.0f;
        if (movePoints && curve.positions.size() == curve.getNumPoints()) {
            curve.positions[i] = mesh.getPositions()[vertex];
        }
    }
}

// Points that shuffle along the edge joining two consecutive vertex points go
// to that edge's first vertex, so that the cut runs along the edge.
void flattenRunsAlongEdges(KRContiguousCurvOnMesh& curve, const KRMeshTopoCache& cache) {
    int previous = -1;
    int a = -1;
    for (int j = 0; j < curve.getNumPoints(); ++j) {
        const int b = getVtx(curve.edgeIndices[j], curve.edgeParams[j], cache.edges);
        if (b == -1) {
            continue;
        }
        const int edge = previous >= 0 ? KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e) : -1;
        if (edge != -1 && previous + 1 < j &&
            std::all_of(curve.edgeIndices.begin() + previous + 1, curve.edgeIndices.begin() + j,
                        [edge](int e) { return e == edge; })) {
            std::fill(curve.edgeParams.begin() + previous + 1, curve.edgeParams.begin() + j, 0.0f);
        }
        previous = j;
        a = b;
    }
}

void erasePoints(KRContiguousCurvOnMesh& curve, int first) {
    curve.edgeIndices.erase(curve.edgeIndices.begin() + first, curve.edgeIndices.begin() + first + 2);
    curve.edgeParams.erase(curve.edgeParams.begin() + first, curve.edgeParams.begin() + first + 2);
    if (!curve.positions.empty()) {
        curve.positions.erase(curve.positions.begin() + first, curve.positions.begin() + first + 2);
    }
    if (curve.sourceIndices.size() >= first + 2) {
        curve.sourceIndices.erase(curve.sourceIndices.begin() + first, curve.sourceIndices.begin() + first + 2);
    }
}

// The last point of a closed curve repeats its first.
void copyPoint(KRContiguousCurvOnMesh& curve, int from, int to) {
    curve.edgeIndices[to] = curve.edgeIndices[from];
    curve.edgeParams[to] = curve.edgeParams[from];
    if (!curve.positions.empty()) {
        curve.positions[to] = curve.positions[from];
    }
    if (curve.sourceIndices.size() == curve.getNumPoints()) {
        curve.sourceIndices[to] = curve.sourceIndices[from];
    }
}

// Points k, k + 1, k + 2 on one edge, the curve going from face c to f, back
// to c and again to f, become one crossing at their mean.
void collapseZigzag(KRContiguousCurvOnMesh& curve, int k) {
    const int d = k + 1;
    const int o = k + 2;
    curve.edgeParams[k] = (curve.edgeParams[k] + curve.edgeParams[d] + curve.edgeParams[o]) / 3.0f;
    if (!curve.positions.empty()) {
        curve.positions[k] = (curve.positions[k] + curve.positions[d] + curve.positions[o]) / 3.0f;
    }
    erasePoints(curve, d);
    curve.faceIndices.erase(curve.faceIndices.begin() + k, curve.faceIndices.begin() + k + 2);
}

// Three crossings of one edge in a row become one. On a closed curve a
// pattern running over the closing point is left alone (its points would be
// taken on both sides of the closure); one that starts at the first point
// carries the change to the last point, which repeats it.
void collapseZigzags(KRContiguousCurvOnMesh& curve, bool closed) {
    int m = curve.getNumPoints();
    if ((!closed && m < 3) || (closed && m == 1)) {
        return;
    }
    int k = closed ? 0 : 1;
    while (closed ? k + 2 < m - 1 : k < m - 2) {
        const int d = k + 1;
        const int o = k + 2;
        const int c = k > 0 ? curve.faceIndices[k - 1] : (closed ? curve.faceIndices[m - 2] : -1);
        const int f = o <= m - 2 ? curve.faceIndices[o] : -1;
        const int e = curve.edgeIndices[k];
        const bool pattern = c != -1 && f != -1 && e != -1 && curve.edgeIndices[d] == e && curve.edgeIndices[o] == e &&
                             curve.faceIndices[d] == c && curve.faceIndices[k] == f;
        if (!pattern) {
            ++k;
            continue;
        }
        collapseZigzag(curve, k);
        m -= 2;
        if (closed && k == 0) {
            copyPoint(curve, 0, m - 1);
        }
        k = std::max(k - 2, 0) + 1;
    }
}

// A point inside an edge next to a curve point at one of that edge's vertices
// goes onto that vertex.
void snapNeighboursOfVertexPoints(KRContiguousCurvOnMesh& curve, bool closed, const KRArray<int>& edges) {
    const int m = curve.getNumPoints();
    const int first = closed ? 0 : 1;
    const int last = closed ? m - 1 : m - 2;
    for (int pass = 0; pass < 5; ++pass) {
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            const int v = getVtx(curve.edgeIndices[i], curve.edgeParams[i], edges);
            const int neighbours[2] = {(i - 1 + m) % m, (i + 1) % m};
            if (v == -1 || curve.edgeIndices[neighbours[0]] == -1 || curve.edgeIndices[neighbours[1]] == -1) {
                continue;
            }
            for (int n : neighbours) {
                const int e = curve.edgeIndices[n];
                const float t = curve.edgeParams[n];
                if (t != 0.0f && t != 1.0f && vertexInIsEdge(v, e, edges)) {
                    curve.edgeParams[n] = edges[2 * e] == v ? 0.0f : 1.0f;
                    changed = true;
                }
            }
        }
        if (!changed) {
            return;
        }
    }
}

// The pass above may put one end of a closed curve onto a vertex without the
// other; the end at the vertex is taken for both.
void recloseAtVertex(KRContiguousCurvOnMesh& curve, const KRArray<int>& edges) {
    const int last = curve.getNumPoints() - 1;
    if (last <= 0 ||
        (curve.edgeIndices[0] == curve.edgeIndices[last] && curve.edgeParams[0] == curve.edgeParams[last])) {
        return;
    }
    if (atVertex(curve, 0, edges)) {
        copyPoint(curve, 0, last);
    } else if (atVertex(curve, last, edges)) {
        copyPoint(curve, last, 0);
    }
}

void improveCurve(KRContiguousCurvOnMesh& curve, const KRCutMeshAlgo& algo, const KRMeshTopoCache& cache,
                  VertexMoves& moves) {
    snapParameters(curve, algo.edgeSnapRatio, algo.movePointsOntoVertices, *algo.mesh, cache, moves);
    const bool closed = curveIsClosed(curve);
    flattenRunsAlongEdges(curve, cache);
    collapseZigzags(curve, closed);
    snapNeighboursOfVertexPoints(curve, closed, cache.edges);
    if (closed) {
        recloseAtVertex(curve, cache.edges);
    }
}

}  // namespace

void KRCutMeshAlgo::improveCCurvesAndMeshPreprocess(KRArray<KRContiguousCurvOnMesh>& improvedCurves,
                                                    const KRArray<const KRContiguousCurvOnMesh*>& curves,
                                                    ImproveCCurvsMatching* matching) {
    improvedCurves.resize(curves.size());
    if (matching != nullptr) {
        matching->pointMatches = KRArray<KRArray<int>>(curves.size());
    }
    for (long long c = 0; c < curves.size(); ++c) {
        improvedCurves[c] = curves[c] != nullptr ? *curves[c] : KRContiguousCurvOnMesh();
    }
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    VertexMoves moves;
    moves.vertices.reserve(500);
    moves.positions.reserve(500);
    for (long long c = 0; c < curves.size(); ++c) {
        KRContiguousCurvOnMesh& curve = improvedCurves[c];
        // A curve that does not lie on the mesh as given is copied as it is;
        // the cut leaves it out.
        if (curves[c] == nullptr || !curveCanBeCut(curve, cache, mesh->getNumFaces())) {
            continue;
        }
        improveCurve(curve, *this, cache, moves);
    }
    if (moves.vertices.empty()) {
        return;
    }
    KRSetVerticesData move;
    move.vertexIndices = &moves.vertices;
    move.newPositions = &moves.positions;
    mesh->setVertices(move);
}
