// Local adjacency queries: opposite and adjacent edges, faces, triangles and
// vertices around an item, and the face common to listed vertices.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// Turns a vertex, edge or face into its neighbours by going through corners: a face owns a
// contiguous range of corners, fae gives the edge leaving each corner, and the v2c and e2c blocs
// lead from a vertex or edge back to its corners. A division or the corner-to-face table then
// gives the face of a corner. The edge and face queries with an int output reset it to -1 before
// anything else, while the queries that list adjacent items append to what the caller passed.
constexpr int kFourFacesOnly = 1;
// Both constants are single bits tested with &, so a caller can pass them together as 3.
constexpr int kFollowBorder = 2;

// The face of corner c as the topology stores it; -1 when an n-gon
// topology's cache holds no corner-to-face entry for it.
int faceOfCorner(const KRMeshTopology& topology, const KRMeshTopoCache& cache, int c) {
    // Corners are numbered face after face, so a fixed face size makes a division enough: corner
    // 11 lies in triangle 3 or in quad 2.
    switch (topology.getMeshType()) {
        case kKRTriMeshType:
            return c / 3;
        case kKRQuadMeshType:
            return c / 4;
        default:
            return c < cache.c2f.size() ? cache.c2f[c] : -1;
    }
}

// The corner of the face whose edge is edge, -1 when none.
int cornerOfEdgeInFace(const KRMeshTopology& topology, const KRMeshTopoCache& cache, int face, int edge) {
    for (int c = topology.getFaceStart(face); c < topology.getFaceEnd(face); ++c) {
        if (cache.fae[c] == edge) {
            return c;
        }
    }
    return -1;
}

// The edge of the corner steps places after c in its face's cyclic order.
bool edgeAfterInFace(int& opposite, const KRMeshTopology& topology, int edge, int face, int steps) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const int c = cornerOfEdgeInFace(topology, cache, face, edge);
    // Leaving here also covers a face without corners, whose size of 0 could not be used as the
    // divisor below. The output keeps the value the caller gave it.
    if (c < 0) {
        return false;
    }
    // The position is taken relative to the first corner so that the modulo wraps inside this
    // face. With corners 8 to 11, c = 10 and steps = 2, (2 + 2) % 4 gives 0 and the edge of corner
    // 8 is returned.
    const int begin = topology.getFaceStart(face);
    opposite = cache.fae[begin + (c - begin + steps) % topology.getFaceSize(face)];
    return true;
}

// Appends each vertex of face f not yet listed.
void appendNewFaceVertices(KRArray<int>& vertices, const KRMeshTopology& topology, int f) {
    for (const int v : topology.getFaceVertices(f)) {
        // The linear search keeps vertices in the order they are first met; its cost grows with
        // the list, which suits the few faces around one vertex.
        if (vertices.find(v) < 0) {
            vertices.push_back(v);
        }
    }
}

}  // namespace

// Opposite means half the face further on, which needs an even edge count: in a hexagon position 4
// pairs with (4 + 3) % 6 = 1. An odd face, or an edge that is not on the face, gives false and -1.
bool KRSubSelAlgo::getOppositeEdgeInFace(int& opposite, int edge, int face, const KRMeshTopology& topology) {
    opposite = -1;
    const int n = topology.getFaceSize(face);
    if (topology.getMeshType() == kKRTriMeshType || n % 2 != 0) {
        return false;
    }
    return edgeAfterInFace(opposite, topology, edge, face, n / 2);
}

bool KRSubSelAlgo::getOppositeEdgeInFace_QuadOnly(int& opposite, int edge, int face, const KRMeshTopology& topology) {
    opposite = -1;
    // The size of this one face decides, not the mesh type, so a four-sided face of an n-gon mesh
    // is accepted and a hexagon is refused.
    if (topology.getFaceSize(face) != 4) {
        return false;
    }
    return edgeAfterInFace(opposite, topology, edge, face, 2);
}

// The walk around the vertex from the edge lists the edges crossed in
// turning order: the start edge first, then each edge crossed, ending with
// the start edge again on a closed fan or with the border edge where it
// stopped on an open one. The continuation is the middle entry of that list.
void KRSubSelAlgo::getOppositeEdgeThroughVertex(int& next, int edge, int vertex, const KRMeshTopology& topology,
                                                int flags) {
    next = -1;
    KRArray<int> corners;
    KRArray<int> edges;
    KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, topology, vertex, edge, true, true);
    const long long n = edges.size();
    // With fewer than three entries no edge lies between the first and the last, as at a vertex
    // with a single face, so there is nothing to continue to, even along a border.
    if (n < 3) {
        return;
    }
    const bool closed = edges[0] == edges[n - 1];
    // On an open fan the border flag settles the result alone, before the four-face test is
    // reached. Only a start edge with one corner, itself a border edge, continues, and it does so
    // to the border edge at the far end; an inner edge gets -1.
    if (!closed && (flags & kFollowBorder) != 0) {
        if (topology.getTopoCache(false)->e2c.getBlocSize(edge) == 1) {
            next = edges[n - 1];
        }
        return;
    }
    if ((flags & kFourFacesOnly) != 0 && corners.size() != 4) {
        return;
    }
    // With four edges around the vertex the list is e0 e1 e2 e3 e0, so n = 5 and entry 2 is e2,
    // straight across. With five edges n = 6 and entry 3 is taken, the later of the two nearly
    // opposite ones.
    next = edges[n / 2];
}

bool KRSubSelAlgo::getOppositeVertexThroughVertex(int&, int, int, const KRMeshTopology&) { return true; }

void KRSubSelAlgo::getAdjEdgeInFace(int& adjacent, int vertex, int edge, int face, const KRMeshTopology& topology) {
    adjacent = -1;
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const int begin = topology.getFaceStart(face);
    const int end = topology.getFaceEnd(face);
    for (int c = begin; c < end; ++c) {
        // Only the first corner holding the vertex is examined. If edge is neither the one leaving
        // it nor the one arriving at it, the result stays -1.
        if (topology.getCornerIndices()[c] != vertex) {
            continue;
        }
        const int leaving = cache.fae[c];
        // The arriving edge belongs to the previous corner, and the first corner has to wrap to
        // the last: for corners 8 to 11, corner 8 takes its arriving edge from corner 11.
        const int arriving = cache.fae[c == begin ? end - 1 : c - 1];
        if (leaving == edge) {
            adjacent = arriving;
        } else if (arriving == edge) {
            adjacent = leaving;
        }
        return;
    }
}

void KRSubSelAlgo::getAdjFaceThroughEdge(int& other, int face, int edge, const KRArrayByBlocs<int>& edgeToCorners,
                                         const KRArray<int>& cornerToFace) {
    other = -1;
    // The other side is unambiguous only with exactly two corners, so a border edge (one) and an
    // edge shared by three or more faces both give -1. So does a face that is not on the edge.
    if (edgeToCorners.getBlocSize(edge) != 2) {
        return;
    }
    const int f0 = cornerToFace[edgeToCorners.getBloc(edge)[0]];
    const int f1 = cornerToFace[edgeToCorners.getBloc(edge)[1]];
    if (face == f0) {
        other = f1;
    } else if (face == f1) {
        other = f0;
    }
}

// The division by 3 presumes a triangle mesh. Whichever corner comes first in the bloc decides, so
// corner 7 in front yields triangle 2; a face item is returned as its own index.
int KRSubSelAlgo::getFirstAdjTriangle(const KRMeshTopology& topology, const KRTopoItem& item) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    const KRArrayByBlocs<int>* blocs = item.type == kKRTopoItemVertex ? &cache.v2c
                                       : item.type == kKRTopoItemEdge ? &cache.e2c
                                                                      : nullptr;
    if (blocs == nullptr) {
        return item.type == kKRTopoItemFace ? item.index : -1;
    }
    // A vertex or edge without corners has no triangle to name.
    return krBlocSizeOrZero(*blocs, item.index) > 0 ? blocs->getBloc(item.index)[0] / 3 : -1;
}

void KRSubSelAlgo::getAdjTriangles(KRArray<int>& triangles, const KRMeshTopology& topology, const KRTopoItem& item) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    if (item.type == kKRTopoItemFace) {
        triangles.push_back(item.index);
        return;
    }
    const KRArrayByBlocs<int>* blocs = item.type == kKRTopoItemVertex ? &cache.v2c
                                       : item.type == kKRTopoItemEdge ? &cache.e2c
                                                                      : nullptr;
    if (blocs == nullptr || krBlocSizeOrZero(*blocs, item.index) == 0) {
        return;
    }
    // One entry is appended per corner, so an edge between two triangles adds two, and triangles
    // already in the list are not looked for.
    for (const int c : blocs->getBloc(item.index)) {
        triangles.push_back(c / 3);
    }
}

void KRSubSelAlgo::getAdjFaces(KRArray<int>& faces, const KRMeshTopology& topology, const KRTopoItem& item) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    if (item.type == kKRTopoItemFace) {
        faces.push_back(item.index);
        return;
    }
    // Only face and vertex items are expanded; an edge item leaves the list as it was.
    if (item.type != kKRTopoItemVertex || krBlocSizeOrZero(cache.v2c, item.index) == 0) {
        return;
    }
    for (const int c : cache.v2c.getBloc(item.index)) {
        faces.push_back(faceOfCorner(topology, cache, c));
    }
}

// The vertex itself ends up in the list too, because it belongs to each face visited. Around an
// inner vertex of a regular quad grid an empty list therefore grows to nine entries: the vertex
// and its eight neighbours.
void KRSubSelAlgo::getAdjVertices_ThroughAdjFace(KRArray<int>& vertices, int vertex, const KRMesh& mesh,
                                                 const KRArrayByBlocs<int>& vertexToCorners,
                                                 const KRArray<int>& cornerToFace) {
    for (const int c : vertexToCorners.getBloc(vertex)) {
        appendNewFaceVertices(vertices, mesh, cornerToFace[c]);
    }
}

void KRSubSelAlgo::getAdjVertices_ThroughAdjTriangles(KRArray<int>& vertices, int vertex, const KRMesh& mesh,
                                                      const KRArrayByBlocs<int>& vertexToCorners) {
    for (const int c : vertexToCorners.getBloc(vertex)) {
        appendNewFaceVertices(vertices, mesh, c / 3);
    }
}

bool KRSubSelAlgo::getCommonFacesFromPoints(KRArray<int>& faces, const KRArray<int>& points,
                                            const KRMeshTopology& topology, KRArray<int>& counts, int missing) {
    faces.clear();
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    // Clearing before the resize keeps tallies of an earlier call from surviving in the caller's
    // buffer, which serves only as scratch space.
    counts.clear();
    counts.resize(topology.getNumFaces(), 0);
    for (const int v : points) {
        for (const int c : cache.v2c.getBloc(v)) {
            const int f = faceOfCorner(topology, cache, c);
            // Each listed point adds one to every face around it, and the first face to reach its
            // size less missing ends the search, so at most one face is reported. For a quad with
            // missing = 1 the third point completes it. A point listed twice counts twice, so
            // points should be distinct.
            if (++counts[f] == topology.getFaceSize(f) - missing) {
                faces.push_back(f);
                return true;
            }
        }
    }
    return false;
}

// The outputs are positions, not values, and stay untouched when false is returned. The lowest
// position in a wins, then the lowest in b: {5, 7, 9} against {9, 7} gives i = 1, j = 1, although
// 9 comes first in b.
bool findFirstCommonItem(int& i, int& j, const int* a, int countA, const int* b, int countB) {
    for (int ia = 0; ia < countA; ++ia) {
        for (int jb = 0; jb < countB; ++jb) {
            if (a[ia] == b[jb]) {
                i = ia;
                j = jb;
                return true;
            }
        }
    }
    return false;
}

bool findFirstCommonItem(int& i, int& j, const KRArray<int>& a, const KRArray<int>& b) {
    return findFirstCommonItem(i, j, a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}
