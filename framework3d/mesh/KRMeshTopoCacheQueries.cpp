// The lookups of the topology cache: linear walks of one or two incidence
// blocs, in stored order, the first match winning. None of them builds a
// table; the caller makes the cache valid (or runs the preparation calls).
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"
#include "framework3d/mesh/KRTopoItem.h"

namespace {

bool hasEnd(const KRArray<int>& edges, int e, int v) { return edges[2 * e] == v || edges[2 * e + 1] == v; }

// The corner before c in its face, -1 for a corner outside every whole face.
int previousCorner(const KRMeshTopology& topology, const KRArray<int>& c2f, int c) {
    const int m = topology.getNumCorners();
    switch (topology.getMeshType()) {
        case kKRQuadMeshType:
            return c < m - m % 4 ? KRQuadMeshTopoAdapter(topology).prev(c) : -1;
        case kKRNGonMeshType:
            return c2f[c] >= 0 ? KRMeshTopoAdapter(topology, c2f).prev(c) : -1;
        default:
            return c < m - m % 3 ? KRTriMeshTopoAdapter(topology).prev(c) : -1;
    }
}

// Fills scratch with c / size for the corners of the whole faces.
const KRArray<int>& fillRegularCornerToFace(KRArray<int>& scratch, int numCorners, int size) {
    scratch.resize(numCorners - numCorners % size);
    for (long long c = 0; c < scratch.size(); ++c) {
        scratch[c] = static_cast<int>(c / size);
    }
    return scratch;
}

}  // namespace

// For a quad mesh with 10 corners, corner 6 lies in face 1 and corner 9 gives -1. For n-gons c2f
// must have been filled.
int KRMeshTopoCache::getCornerFace(int c) const {
    if (topology == nullptr) {
        return -1;
    }
    const int m = topology->getNumCorners();
    switch (topology->getMeshType()) {
        case kKRQuadMeshType:
            return c < m - m % 4 ? c / 4 : -1;
        case kKRNGonMeshType:
            return c2f[c];
        default:
            return c < m - m % 3 ? c / 3 : -1;
    }
}

// A face of -1 gets an empty range from getFaceCorners and answers false, so lookups may pass on
// getCornerFace's result unchecked.
bool KRMeshTopoCache::faceHasVertex(int f, int v) const {
    int begin = 0;
    int end = 0;
    getFaceCorners(f, begin, end);
    const int* corners = topology != nullptr ? topology->getCornerIndices().data() : nullptr;
    for (int c = begin; c < end; ++c) {
        if (corners[c] == v) {
            return true;
        }
    }
    return false;
}

int KRMeshTopoCache::borderEdgeOfCorner(int c) const {
    const int e = fae[c];
    return e >= 0 && isBorderEdge(e) ? e : -1;
}

// Looks from each corner of f1 through all uses of its edge, so edges with more than two faces
// work too. When f1 and f2 are the same face, its first edge matches, as the bloc contains f1's
// own corner.
int KRMeshTopoCache::findEdgeFrom2Faces(int f1, int f2) const {
    int begin = 0;
    int end = 0;
    getFaceCorners(f1, begin, end);
    for (int c = begin; c < end; ++c) {
        const int e = fae[c];
        if (e < 0) {
            continue;
        }
        for (int other : e2c.getBloc(e)) {
            if (getCornerFace(other) == f2) {
                return e;
            }
        }
    }
    return -1;
}

int KRMeshTopoCache::findFaceFrom2Edges(int e1, int e2) const {
    const KRStaticArray<const int> a = e2c.getBloc(e1);
    const KRStaticArray<const int> b = e2c.getBloc(e2);
    // Shortcut for two edges with two corners each. If the edges share both faces, the face of
    // e2's first corner wins, while the loop below follows the corners of e1.
    if (a.size() == 2 && b.size() == 2) {
        const int a0 = getCornerFace(a[0]);
        const int a1 = getCornerFace(a[1]);
        const int b0 = getCornerFace(b[0]);
        const int b1 = getCornerFace(b[1]);
        if (b0 == a0 || b0 == a1) {
            return b0;
        }
        return b1 == a0 || b1 == a1 ? b1 : -1;
    }
    for (int ca : a) {
        const int fa = getCornerFace(ca);
        for (int cb : b) {
            if (getCornerFace(cb) == fa) {
                return fa;
            }
        }
    }
    return -1;
}

// The bloc size is checked first, since corners[1] exists only with two uses. If both corners lie
// in the same face, that face is returned as its own other face.
int KRMeshTopoCache::getOtherFace_MM(int edge, int face) const {
    if (e2c.getBlocSize(edge) != 2) {
        return -1;
    }
    const KRStaticArray<const int> corners = e2c.getBloc(edge);
    const int first = getCornerFace(corners[0]);
    const int last = getCornerFace(corners[1]);
    if (face == first) {
        return last;
    }
    return face == last ? first : -1;
}

int KRMeshTopoCache::findFaceFromVertexAndEdge(int v, int e) const {
    // A vertex that ends e is refused, so a face answered below has v as a corner apart from e.
    if (hasEnd(edges, e, v)) {
        return -1;
    }
    for (int c : e2c.getBloc(e)) {
        const int f = getCornerFace(c);
        if (faceHasVertex(f, v)) {
            return f;
        }
    }
    return -1;
}

// Scans the faces around va in ascending corner order, so the lowest corner decides when several
// faces hold both. The two need not be joined by an edge: opposite corners of a quad match too.
int KRMeshTopoCache::findFaceFrom2Vertex(int va, int vb) const {
    for (int c : v2c.getBloc(va)) {
        const int f = getCornerFace(c);
        if (faceHasVertex(f, vb)) {
            return f;
        }
    }
    return -1;
}

int KRMeshTopoCache::findFaceFrom3Vertex(int va, int vb, int vc) const {
    for (int c : v2c.getBloc(va)) {
        const int f = getCornerFace(c);
        if (faceHasVertex(f, vb) && faceHasVertex(f, vc)) {
            return f;
        }
    }
    return -1;
}

int KRMeshTopoCache::findCommonFace(const KRTopoItem& a, const KRTopoItem& b) const {
    // A face item is answered at once, a before b, without testing that the other item touches it.
    if (a.type == kKRTopoItemFace) {
        return a.index;
    }
    if (b.type == kKRTopoItemFace) {
        return b.index;
    }
    if (a.type == kKRTopoItemVertex && b.type == kKRTopoItemVertex) {
        return findFaceFrom2Vertex(a.index, b.index);
    }
    if (a.type == kKRTopoItemVertex && b.type == kKRTopoItemEdge) {
        return findFaceFromVertexAndEdge(a.index, b.index);
    }
    if (a.type == kKRTopoItemEdge && b.type == kKRTopoItemVertex) {
        return findFaceFromVertexAndEdge(b.index, a.index);
    }
    if (a.type == kKRTopoItemEdge && b.type == kKRTopoItemEdge) {
        return findFaceFrom2Edges(a.index, b.index);
    }
    return -1;
}

// A face that holds the whole edge gives the end met first in the face's corner order, not the
// smaller one. topology must be set.
int KRMeshTopoCache::findVertexFromEdgeAndFace(int e, int f) const {
    int begin = 0;
    int end = 0;
    getFaceCorners(f, begin, end);
    const int* corners = topology->getCornerIndices().data();
    for (int c = begin; c < end; ++c) {
        if (hasEnd(edges, e, corners[c])) {
            return corners[c];
        }
    }
    return -1;
}

// Needs v2e, which isBorderVertex_prepareForCalls fills. With e = -1 nothing is excluded and the
// first border edge of v is returned.
int KRMeshTopoCache::findOtherAdjBorderEdge(int v, int e) const {
    for (int other : v2e.getBloc(v)) {
        if (other != e && isBorderEdge(other)) {
            return other;
        }
    }
    return -1;
}

int KRMeshTopoCache::findAdjBorderEdgeCCW(int v, int& corner) const {
    for (int c : v2c.getBloc(v)) {
        // Written before the test, so after -1 corner holds the last one tried, and keeps its old
        // value when v has no corners.
        corner = c;
        const int e = borderEdgeOfCorner(c);
        if (e >= 0) {
            return e;
        }
    }
    return -1;
}

// Looks at the edges that run into v, each stored at the previous corner, so corner returns a
// corner of the neighbouring vertex. For triangles 0,1,2 and 0,2,3 and v = 0, corner 0 leads to
// corner 2 on the shared edge, then corner 3 to corner 5 on border edge 2.
int KRMeshTopoCache::findAdjBorderEdgeCW(int v, int& corner, const KRMeshTopology& faces) const {
    for (int c : v2c.getBloc(v)) {
        const int p = previousCorner(faces, c2f, c);
        if (p < 0) {
            continue;
        }
        corner = p;
        const int e = borderEdgeOfCorner(p);
        if (e >= 0) {
            return e;
        }
    }
    return -1;
}

// Appends to out; the caller empties it if needed.
void KRMeshTopoCache::findAdjBorderEdges(KRArray<int>& out, int v) const {
    for (int e : v2e.getBloc(v)) {
        if (isBorderEdge(e)) {
            out.push_back(e);
        }
    }
}

void KRMeshTopoCache::findAdjBorderEdges(KRArray<int>& outEdges, KRArray<int>& outVertices, int v) const {
    for (int e : v2e.getBloc(v)) {
        if (isBorderEdge(e)) {
            outEdges.push_back(e);
            outVertices.push_back(edges[2 * e] == v ? edges[2 * e + 1] : edges[2 * e]);
        }
    }
}

void KRMeshTopoCache::getOneFaceAsEdges(KRStaticArray<const int>& out, int f) const {
    int begin = 0;
    int end = 0;
    getFaceCorners(f, begin, end);
    // A view into fae, not a copy: it is good only until fae is rebuilt or cleared, and may hold
    // -1 entries.
    out = KRStaticArray<const int>(fae.data() + begin, fae.data() + end);
}

// The reference is to scratch for quads and triangles, so scratch must outlive it; for n-gons, or
// without an owner, scratch is left untouched.
const KRArray<int>& KRMeshTopoCache::getOrFillCornerToFace(KRArray<int>& scratch) const {
    const int m = ownerCornerCount();
    switch (topology != nullptr ? topology->getMeshType() : kKRNGonMeshType) {
        case kKRNGonMeshType:
            return c2f;
        case kKRQuadMeshType:
            return fillRegularCornerToFace(scratch, m, 4);
        default:
            return fillRegularCornerToFace(scratch, m, 3);
    }
}

// If va equals vb, any edge of va passes hasEnd and the first one is returned.
int KRMeshTopoCache::findEdgeFrom2Vertices(int va, int vb, const KRArray<int>& edges, const KRArrayByBlocs<int>& v2e) {
    for (int e : v2e.getBloc(va)) {
        if (hasEnd(edges, e, vb)) {
            return e;
        }
    }
    return -1;
}

// Unlike findEdgeFrom2Vertices it collects all matches, for edge lists in which one pair may occur
// more than once.
void KRMeshTopoCache::findCommonEdgesFrom2Points(KRArray<int>& out, int va, int vb, const KRArray<int>& edges,
                                                 const KRArrayByBlocs<int>& v2e) {
    for (int e : v2e.getBloc(va)) {
        if (hasEnd(edges, e, vb)) {
            out.push_back(e);
        }
    }
}

// Works without a topology and checks no range: f1 must be a whole triangle, as face 1, for
// example, reads corners 3, 4 and 5 of fae.
int KRMeshTopoCache::findCommonEdgeFrom2Faces_TriMesh(int f1, int f2, const KRArray<int>& fae,
                                                      const KRArrayByBlocs<int>& e2c) {
    for (int c = 3 * f1; c < 3 * f1 + 3; ++c) {
        const int e = fae[c];
        if (e < 0) {
            continue;
        }
        for (int other : e2c.getBloc(e)) {
            if (other / 3 == f2) {
                return e;
            }
        }
    }
    return -1;
}
