// Tessellation: every face rebuilt around its split edges by a fixed table of
// patterns, in one topology edit of the mesh.

#include "algo/editing/KRDensifyAlgo.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include <initializer_list>

namespace {

// Sources are gathered only when interpolation is asked for and the mesh holds maps for them;
// otherwise a new vertex is just a position.
bool recordsVertexSources(const KRDensifyAlgo& algo) {
    return algo.interpolateVertexMaps && algo.mesh->getMeshMaps().hasMapsByTarget(2);
}

// One origin list serves both the face maps and the edge maps, so either kind is enough to have it
// recorded.
bool recordsFaceOrigins(const KRDensifyAlgo& algo) {
    const KRMeshMaps& maps = algo.mesh->getMeshMaps();
    return (algo.keepFaceMaps && maps.hasMapsByTarget(1)) ||
           (algo.keepEdgeMaps && (maps.hasMapsByTarget(5) || maps.hasMapsByTarget(7)));
}

// The faces that replace the mesh's faces, built face after face, with the
// old face each one is cut from when origins are recorded.
struct NewFaces {
    // Offsets into corners, one more than there are faces: the face loop's caller pushes the
    // leading 0 and closeFace appends each face's end. A triangle followed by a quad gives 0, 3,
    // 7.
    KRArray<int> starts;
    KRArray<int> corners;
    // One entry per closed face, or empty when withOrigins is false.
    KRArray<int> origins;
    bool withOrigins = false;
    // Set by the face loop before a pattern runs. It is the origin written for each piece and also
    // the face looked up for the mirror cut.
    int oldFace = 0;

    void add(std::initializer_list<int> vertices) {
        for (const int v : vertices) {
            corners.push_back(v);
        }
        closeFace();
    }
    // Ends the face made of the corners pushed since the previous close. Code that pushes corners
    // itself, as tessellatePolygon does, must call this once per face, or offsets and origins no
    // longer match the corners.
    void closeFace() {
        starts.push_back(static_cast<int>(corners.size()));
        if (withOrigins) {
            origins.push_back(oldFace);
        }
    }
};

// What the patterns read: the split table, the positions of old and new
// vertices, the face region of the mirror cut.
class PatternContext {
public:
    // Keeps references to the mesh's topology and positions, so a context is meant for the time
    // before the edit is applied to the mesh.
    PatternContext(KRDensifyAlgo& densify, int firstNewVertex, bool recording, const KRMeshSymmetryCache* mirror,
                   NewFaces& faces)
        : algo(densify),
          cache(*densify.mesh->getTopoCache(true)),
          positions(densify.mesh->getPositions()),
          base(firstNewVertex),
          recordSources(recording),
          symmetry(mirror),
          out(faces) {}

    // The new vertex of the edge of corner c, -1 when it is not split.
    int splitVertex(int c) const {
        // A corner without an edge has a negative entry and counts as not split.
        const int e = cache.fae[c];
        return e < 0 ? -1 : algo.edgeNewVertex[e];
    }
    // New vertices are numbered from base: with 100 old vertices, index 103 is
    // newVertexPositions[3]. The reference may point into an array that centreVertex makes longer,
    // so use it before adding another vertex.
    const KRVec3f& position(int v) const { return v >= base ? algo.newVertexPositions[v - base] : positions[v]; }
    // A vertex at the mean of the given old vertices, interpolated from them
    // with equal weights when weights are being recorded.
    int centreVertex(std::initializer_list<int> vertices) {
        KRVec3f sum;
        for (const int v : vertices) {
            // Reads the mesh's own positions, so the indices must be old vertices, not split
            // vertices.
            sum += positions[v];
        }
        const float share = 1.0f / static_cast<float>(vertices.size());
        // Room for a quad's four corners; a triangle uses the first three entries, each 1/3.
        // Passing more than four vertices would need a larger array.
        const float weights[4] = {share, share, share, share};
        // Weights must exist for all source items or for none. The edge splits come first, so a
        // non-empty array here means that they were given weights and the centre needs its own;
        // after midpoint splits the array is empty and the centre adds none.
        const bool weighted = !algo.newVertexWeights.empty();
        return algo.appendNewVertex(sum * share, KRStaticArray<const int>(vertices.begin(), vertices.end()),
                                    weighted ? weights : nullptr, recordSources);
    }
    // Without usable symmetry the answer is false for any face, which leaves the default diagonal.
    bool mirrorCutsThisWay(int face) const { return symmetry != nullptr && symmetry->getFaceRegion(face) == 1; }

    KRDensifyAlgo& algo;
    const KRMeshTopoCache& cache;
    const KRStaticArray<KRVec3f>& positions;
    const int base;
    const bool recordSources;
    const KRMeshSymmetryCache* symmetry;
    NewFaces& out;
};

// Here u is the unsplit edge, running from vu to vb, and vc is the corner opposite it. With u = 0
// the split edges are 1 and 2: the corner triangle is (v2, n2, n1) and the remainder is the quad
// (v0, v1, n1, n2), both turning like the old face.
void tessellateTriangleWithTwoSplits(PatternContext& context, const int* v, const int* n, int u) {
    const int c = (u + 2) % 3;
    const int b = (u + 1) % 3;
    const int vc = v[c], vu = v[u], vb = v[b];
    const int nc = n[c], nb = n[b];
    NewFaces& out = context.out;
    // At a sharp corner both edges share one new vertex, and the corner triangle would have two
    // equal corners. It is left out, and the remainder shrinks from a quad to a triangle.
    if (nc != nb) {
        out.add({vc, nc, nb});
    }
    const KRDensifyAlgo& algo = context.algo;
    if (algo.keepQuads) {
        if (nc == nb) {
            out.add({vu, vb, nb});
        } else {
            out.add({vu, vb, nb, nc});
        }
        return;
    }
    if (nc == nb) {
        out.add({nc, vu, vb});
        return;
    }
    // A mirrored triangle runs the other way round, so nb and nc trade places in it. Choosing the
    // diagonal by face region lets the two triangles of a mirror pair get mirrored cuts.
    bool diagonalFromNb = context.mirrorCutsThisWay(context.out.oldFace);
    // This replaces the mirror choice. Squared distances are enough to compare lengths, and equal
    // diagonals fall to the cut from nc to vb.
    if (algo.shortestDiagonal) {
        diagonalFromNb = context.position(nb).squaredDistance(context.position(vu)) <
                         context.position(nc).squaredDistance(context.position(vb));
    }
    if (diagonalFromNb) {
        out.add({nb, nc, vu});
        out.add({nb, vu, vb});
        return;
    }
    out.add({nc, vu, vb});
    out.add({nc, vb, nb});
}

void tessellateTriangle(PatternContext& context, int face, int first) {
    const KRArray<int>& vertices = context.algo.mesh->getCornerIndices();
    const int v[3] = {vertices[first], vertices[first + 1], vertices[first + 2]};
    // Entry k belongs to the edge from v[k] to v[k + 1], indices modulo 3, and the patterns below
    // rely on this pairing.
    const int n[3] = {context.splitVertex(first), context.splitVertex(first + 1), context.splitVertex(first + 2)};
    const int splits = (n[0] >= 0) + (n[1] >= 0) + (n[2] >= 0);
    NewFaces& out = context.out;
    if (splits == 0) {
        const KRBoolArray* flags = context.algo.faceSplitFlags;
        // A flag array shorter than the face count is allowed; faces beyond its end are not split.
        if (flags == nullptr || face >= flags->size() || !flags->getBit(face)) {
            out.add({v[0], v[1], v[2]});
            return;
        }
        const int centre = context.centreVertex({v[0], v[1], v[2]});
        out.add({v[0], v[1], centre});
        out.add({v[1], v[2], centre});
        out.add({v[2], v[0], centre});
        return;
    }
    if (splits == 1) {
        // The triangle is cut from the new vertex to the opposite corner. With edge 1 split, the
        // pieces are (n1, v2, v0) and (n1, v0, v1).
        const int k = n[0] >= 0 ? 0 : (n[1] >= 0 ? 1 : 2);
        out.add({n[k], v[(k + 1) % 3], v[(k + 2) % 3]});
        out.add({n[k], v[(k + 2) % 3], v[k]});
        return;
    }
    if (splits == 2) {
        // Exactly one edge is unsplit here, and its index is what the pattern takes as u.
        tessellateTriangleWithTwoSplits(context, v, n, n[0] < 0 ? 0 : (n[1] < 0 ? 1 : 2));
        return;
    }
    // A vertex shared by two edges (a sharp corner) makes no face of its own.
    if (n[0] != n[2]) {
        out.add({v[0], n[0], n[2]});
    }
    if (n[0] != n[1]) {
        out.add({v[1], n[1], n[0]});
    }
    if (n[2] != n[1]) {
        out.add({v[2], n[2], n[1]});
    }
    // Any shared vertex would flatten the middle triangle. With n0 equal to n1, the corner at v1
    // is skipped too and two faces remain: (v0, n0, n2) and (v2, n2, n1).
    if (n[0] != n[1] && n[1] != n[2] && n[0] != n[2]) {
        out.add({n[0], n[1], n[2]});
    }
}

// The old corners in order, each followed by the new vertex of its edge.
void tessellatePolygon(PatternContext& context, int first, int end) {
    const KRArray<int>& vertices = context.algo.mesh->getCornerIndices();
    NewFaces& out = context.out;
    for (int c = first; c < end; ++c) {
        out.corners.push_back(vertices[c]);
        const int n = context.splitVertex(c);
        if (n >= 0) {
            out.corners.push_back(n);
        }
    }
    out.closeFace();
}

// A quad's corners V0 to V3 and the new vertices N0 to N3 of its edges,
// indices taken modulo 4.
struct QuadSplit {
    int v[4];
    int n[4];
    int splits = 0;

    int V(int k) const { return v[k % 4]; }
    int N(int k) const { return n[k % 4]; }
    // The first edge that is (is not) split.
    int firstEdge(bool split) const {
        // The search has no end test, so an edge in the wanted state must exist. The callers
        // ensure this by the split count they handle.
        int k = 0;
        while ((n[k] >= 0) != split) {
            ++k;
        }
        return k;
    }
};

void tessellateQuadWithOneSplit(PatternContext& context, const QuadSplit& q, int first) {
    if (!context.algo.triangulateOneSplitQuads) {
        tessellatePolygon(context, first, first + 4);
        return;
    }
    const int k = q.firstEdge(true);
    // A fan around the new vertex. With k = 3 it gives (n3, v0, v1), (n3, v1, v2) and (n3, v2,
    // v3).
    context.out.add({q.N(k), q.V(k + 1), q.V(k + 2)});
    context.out.add({q.N(k), q.V(k + 2), q.V(k + 3)});
    context.out.add({q.N(k), q.V(k + 3), q.V(k)});
}

void tessellateQuadWithTwoSplits(PatternContext& context, const QuadSplit& q) {
    NewFaces& out = context.out;
    // With exactly two splits, edges 0 and 2 agree only when the split edges face each other:
    // either both of them are split, or neither is and 1 and 3 are. The quad is then cut straight
    // across into two quads.
    if ((q.n[0] >= 0) == (q.n[2] >= 0)) {
        const int a = q.firstEdge(true);
        out.add({q.N(a), q.V(a + 1), q.V(a + 2), q.N(a + 2)});
        out.add({q.N(a + 2), q.V(a + 3), q.V(a), q.N(a)});
        return;
    }
    int p = 0;
    // Finds the first edge of the adjacent pair. The pair may wrap round: with edges 3 and 0
    // split, p ends at 3 and r is 4, which V and N bring back to 0. V(r) is the corner between the
    // two split edges.
    while (!(q.n[p] >= 0 && q.N(p + 1) >= 0)) {
        ++p;
    }
    const int r = p + 1;
    if (context.algo.twoAdjacentSplitQuadMode == 1) {
        out.add({q.N(p), q.V(r), q.N(r)});
        out.add({q.N(r), q.V(r + 1), q.V(r + 2), q.V(p), q.N(p)});
        return;
    }
    // Created only on this path, so that the triangle and pentagon mode adds no vertex it does not
    // use.
    const int centre = context.centreVertex({q.v[0], q.v[1], q.v[2], q.v[3]});
    out.add({centre, q.N(p), q.V(r), q.N(r)});
    out.add({centre, q.N(r), q.V(r + 1), q.V(r + 2)});
    out.add({centre, q.V(r + 2), q.V(p), q.N(p)});
}

void tessellateQuadWithThreeSplits(PatternContext& context, const QuadSplit& q) {
    // Numbering starts after the unsplit edge, so that edge runs from V(a + 3) to V(a). With edge
    // 3 unsplit, a is 4 and the faces are (n0, v1, n1), (n0, n1, n2), (n1, v2, n2) and the quad
    // (n0, n2, v3, v0).
    const int a = q.firstEdge(false) + 1;
    NewFaces& out = context.out;
    out.add({q.N(a), q.V(a + 1), q.N(a + 1)});
    out.add({q.N(a), q.N(a + 1), q.N(a + 2)});
    out.add({q.N(a + 1), q.V(a + 2), q.N(a + 2)});
    out.add({q.N(a), q.N(a + 2), q.V(a + 3), q.V(a)});
}

void tessellateQuadWithFourSplits(PatternContext& context, const QuadSplit& q) {
    const int centre = context.centreVertex({q.v[0], q.v[1], q.v[2], q.v[3]});
    for (int k = 0; k < 4; ++k) {
        // N(k + 3) is the new vertex of the edge before corner k, so corner 0 gives (v0, n0,
        // centre, n3).
        context.out.add({q.v[k], q.n[k], centre, q.N(k + 3)});
    }
}

void tessellateQuad(PatternContext& context, int first) {
    const KRArray<int>& vertices = context.algo.mesh->getCornerIndices();
    QuadSplit q;
    for (int k = 0; k < 4; ++k) {
        q.v[k] = vertices[first + k];
        q.n[k] = context.splitVertex(first + k);
        q.splits += q.n[k] >= 0 ? 1 : 0;
    }
    switch (q.splits) {
        case 0:
            context.out.add({q.v[0], q.v[1], q.v[2], q.v[3]});
            return;
        case 1:
            tessellateQuadWithOneSplit(context, q, first);
            return;
        case 2:
            tessellateQuadWithTwoSplits(context, q);
            return;
        case 3:
            tessellateQuadWithThreeSplits(context, q);
            return;
        default:
            tessellateQuadWithFourSplits(context, q);
            return;
    }
}

}  // namespace

bool KRDensifyAlgo::tesselateEdges(const KRArray<int>& edges) {
    return tesselateEdgesAndFaces(edges, KRArray<KRVec3f>(), KRArray<float>(), nullptr);
}

bool KRDensifyAlgo::tesselateEdgesAndFaces(const KRArray<int>& edges, const KRBoolArray& faceFlags) {
    return tesselateEdgesAndFaces(edges, KRArray<KRVec3f>(), KRArray<float>(), &faceFlags);
}

bool KRDensifyAlgo::tesselateEdgesAndFaces(const KRArray<int>& edges, const KRArray<KRVec3f>& positions,
                                           const KRArray<float>& weights, const KRBoolArray* faceFlags) {
    mesh->getTopoCache(true);
    resetWorkArrays();
    const bool recordSources = recordsVertexSources(*this);
    // Half the edge count is only a first guess for the reservations; each split edge brings two
    // source items.
    const long long room = edgeNewVertex.size() / 2;
    newVertexPositions.reserve(room);
    if (recordSources) {
        newVertexSources.offsets.reserve(room + 1);
        newVertexSources.items.reserve(2 * room);
        newVertexWeights.reserve(positions.empty() || weights.empty() ? 0 : 2 * room);
    }
    splitListedEdges(edges, positions, weights, recordSources);
    // Assigned even when null, so that flags from an earlier call do not apply to this one. Just
    // the pointer is kept, and the rebuild reads it.
    faceSplitFlags = faceFlags;
    return _tesselateEdgesAndFaces_();
}

void KRDensifyAlgo::splitListedEdges(const KRArray<int>& edges, const KRArray<KRVec3f>& positions,
                                     const KRArray<float>& weights, bool recordSources) {
    const KRArray<int>& ends = mesh->getTopoCache(false)->edges;
    const KRStaticArray<KRVec3f>& points = mesh->getPositions();
    const KRMeshSymmetryCache* symmetry = usableSymmetry();
    const KRArray<int>* mirrorEdges = symmetry != nullptr ? &symmetry->getSymEdgesInd() : nullptr;
    // Must be called only when mirrorEdges is set. An edge beyond the table has no mirror.
    const auto mirrorOf = [mirrorEdges](int e) { return e < mirrorEdges->size() ? (*mirrorEdges)[e] : -1; };
    const auto splitAtMidpoint = [&](int e) {
        const int pair[2] = {ends[2 * e], ends[2 * e + 1]};
        edgeNewVertex[e] = appendNewVertex((points[pair[0]] + points[pair[1]]) * 0.5f,
                                           KRStaticArray<const int>(pair, 2), nullptr, recordSources);
    };
    if (positions.empty() || weights.empty()) {
        for (const int e : edges) {
            // The table entry doubles as a visited mark, so an edge listed twice, or one that was
            // already split as a mirror, gets a single vertex.
            if (edgeNewVertex[e] < 0) {
                splitAtMidpoint(e);
            }
            if (mirrorEdges != nullptr && mirrorOf(e) >= 0 && edgeNewVertex[mirrorOf(e)] < 0) {
                splitAtMidpoint(mirrorOf(e));
            }
        }
        return;
    }
    for (long long i = 0; i < edges.size(); ++i) {
        const int e = edges[i];
        // When an edge is listed twice, its first position and weight win.
        if (edgeNewVertex[e] < 0) {
            const int pair[2] = {ends[2 * e], ends[2 * e + 1]};
            const float pairWeights[2] = {1.0f - weights[i], weights[i]};
            edgeNewVertex[e] =
                appendNewVertex(positions[i], KRStaticArray<const int>(pair, 2), pairWeights, recordSources);
        }
    }
    if (mirrorEdges == nullptr) {
        return;
    }
    const KRArray<int>& mirrorOfVertex = symmetry->getSymVertices();
    // Mirrors wait for a second pass so that a mirror edge which is itself listed keeps its own
    // given position.
    for (long long i = 0; i < edges.size(); ++i) {
        const int m = mirrorOf(edges[i]);
        if (m < 0 || edgeNewVertex[m] >= 0) {
            continue;
        }
        // The point of the listed edge mirrored: the mirror edge may run the
        // other way.
        const float w = weights[i];
        const int pair[2] = {ends[2 * m], ends[2 * m + 1]};
        const int a = ends[2 * edges[i]];
        const bool reversed = a < mirrorOfVertex.size() && mirrorOfVertex[a] == pair[1];
        // The weights follow the mirrored ends. If edge (a, b) is split at w = 0.25, its point
        // weighs a by 0.75 and b by 0.25; a mirror edge stored as (b', a') therefore needs the
        // weights 0.25 and 0.75.
        const float pairWeights[2] = {reversed ? w : 1.0f - w, reversed ? 1.0f - w : w};
        const KRVec3f point = points[pair[0]] * pairWeights[0] + points[pair[1]] * pairWeights[1];
        edgeNewVertex[m] = appendNewVertex(point, KRStaticArray<const int>(pair, 2), pairWeights, recordSources);
    }
}

bool KRDensifyAlgo::_tesselateEdgesAndFaces_() {
    // The patterns give quads triangles and pentagons, and with keepQuads
    // triangles quads: a quad- or triangle-type mesh could not hold them.
    const _KRMeshType type = mesh->getMeshType();
    if (type == kKRQuadMeshType || (type == kKRTriMeshType && keepQuads)) {
        mesh->convertToNGonMeshType();
    }
    mesh->getTopoCache(true);
    const int faceCount = mesh->getNumFaces();
    // New vertices take the indices from here on. The mesh gains none before the edit is applied,
    // so the base holds for centre vertices appended during the loop.
    m_vertexBase = mesh->getNumVertices();
    const bool recordSources = recordsVertexSources(*this);
    NewFaces faces;
    faces.withOrigins = recordsFaceOrigins(*this);
    faces.starts.reserve(2LL * faceCount + 1);
    faces.starts.push_back(0);
    faces.corners.reserve(2LL * mesh->getNumCorners());
    if (faces.withOrigins) {
        faces.origins.reserve(2LL * faceCount);
    }
    PatternContext context(*this, m_vertexBase, recordSources, usableSymmetry(), faces);
    for (int f = 0; f < faceCount; ++f) {
        faces.oldFace = f;
        const int first = mesh->getFaceStart(f);
        const int size = mesh->getFaceEnd(f) - first;
        if (size == 3) {
            tessellateTriangle(context, f, first);
        } else if (size == 4) {
            tessellateQuad(context, first);
        } else {
            tessellatePolygon(context, first, first + size);
        }
    }
    KRMeshTopoModifData edit;
    // Weights are passed on only when there is one per source item. One midpoint split has two
    // sources and no weights, so null is passed instead.
    const bool weighted = recordSources && newVertexWeights.size() == newVertexSources.getNumItems();
    edit.addNewVertices(newVertexPositions, recordSources ? &newVertexSources : nullptr,
                        weighted ? &newVertexWeights : nullptr);
    if (faces.withOrigins) {
        // The origins and the work arrays are handed over by address, so they have to stay alive
        // and unchanged until applyTopoModif.
        edit.facesRemap.setToOld(&faces.origins, false);
    }
    edit.swapFaces(faces.starts, faces.corners, kKRKeepMeshType);
    // From here on edgeNewVertex still refers to the edge numbering the mesh had before the edit.
    mesh->applyTopoModif(edit);
    return true;
}
