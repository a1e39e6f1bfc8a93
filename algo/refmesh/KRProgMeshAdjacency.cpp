/*
 * Finds the corners, vertices or UVs around a vertex or a UV of a triangle mesh, using linked
 * lists of corners threaded through two integer arrays. A build call fills the lists for vertices
 * or for UVs from the corner indices. The getters then walk one list, directly or through
 * walkNeighbours, and write into arrays the caller supplies. The matching cache must therefore be
 * built before a query and rebuilt once the corner indices change. calcUVsOnBordersFlags uses the
 * UV lists to flag the mesh vertices on UV seams and at their corners.
 */
#include "algo/refmesh/KRProgMesh.h"
#include "framework/core/KRBoolArray.h"

#include <algorithm>

namespace {

// The position of value in the array, -1 when absent.
int indexOf(const KRArray<int>& values, int value) { return static_cast<int>(values.find(value)); }

// Records that the edge to neighbour w is used by entry (an edge use or a
// triangle): a new neighbour is appended with the pair (entry, -1), a known
// one gets entry in its second slot.
void addNeighbourWithPair(KRArray<int>& neighbours, KRArray<int>& pairs, int w, int entry) {
    // Neighbour k owns pairs[2k] and pairs[2k + 1], so both arrays must grow together. A third
    // entry for the same neighbour replaces the second one.
    const int k = indexOf(neighbours, w);
    if (k >= 0) {
        pairs[2 * k + 1] = entry;
        return;
    }
    neighbours.push_back(w);
    pairs.push_back(entry);
    pairs.push_back(-1);
}

void addNeighbour(KRArray<int>& neighbours, int w) {
    if (indexOf(neighbours, w) < 0) {
        neighbours.push_back(w);
    }
}

// Keeps the first occurrence of every value, in order. Fans of a few dozen
// corners are searched linearly; larger ones (the apex of a cone, the pole
// of a latitude-longitude sphere) through a sorted copy, so that a vertex of
// valence k costs k log k instead of k².
void keepFirstOccurrences(KRArray<int>& values) {
    constexpr long long kLinearLimit = 64;
    // The limit counts values, and a walk pushes two per corner, so 64 values come from 32
    // corners.
    if (values.size() <= kLinearLimit) {
        long long kept = 0;
        for (long long i = 0; i < values.size(); ++i) {
            bool seen = false;
            for (long long j = 0; j < kept && !seen; ++j) {
                seen = values[j] == values[i];
            }
            if (!seen) {
                // kept never passes i, so compacting in place overwrites only values already
                // examined.
                values[kept++] = values[i];
            }
        }
        values.resize(kept);
        return;
    }
    KRArray<long long> order(values.size());
    for (long long i = 0; i < values.size(); ++i) {
        order[i] = i;
    }
    // Equal values sort by position, so each run starts with its earliest occurrence. For 7, 3, 7,
    // 5 the order is 1, 3, 0, 2; positions 0, 1 and 3 get marked and 7, 3, 5 remains.
    std::sort(order.begin(), order.end(),
              [&values](long long a, long long b) { return values[a] != values[b] ? values[a] < values[b] : a < b; });
    KRArray<unsigned char> first(values.size(), 0);
    for (long long k = 0; k < order.size(); ++k) {
        first[order[k]] = k == 0 || values[order[k]] != values[order[k - 1]];
    }
    // Values move only now, because the marking above still compares them through order.
    long long kept = 0;
    for (long long i = 0; i < values.size(); ++i) {
        if (first[i]) {
            values[kept++] = values[i];
        }
    }
    values.resize(kept);
}

}  // namespace

// Pushes each corner at the front of its owner's list, in one pass. A list therefore runs from the
// highest corner down: with corners 0, 4 and 8 on owner 0, heads[0] is 8 and the links lead to 4,
// 0 and -1.
void KRProgMesh::buildCornerLists(KRArray<int>& heads, KRArray<int>& links, long long headCount,
                                  const KRArray<int>& indices) {
    heads.clear();
    heads.resize(headCount, -1);
    links.clear();
    links.resize(indices.size(), -1);
    for (long long c = 0; c < indices.size(); ++c) {
        const int owner = indices[c];
        // A corner with an index out of range joins no list and keeps the link -1.
        if (owner < 0 || owner >= headCount) {
            continue;
        }
        links[c] = heads[owner];
        heads[owner] = static_cast<int>(c);
    }
}

void KRProgMesh::buildVtx2CornerCache() {
    buildCornerLists(vertexFirstCorner, cornerNextCorner, vertexCount(), cornerVertices);
}

// Vertex queries index these arrays without a check, so none may follow until the cache is built
// again.
void KRProgMesh::releaseVtx2CornerCache() {
    vertexFirstCorner = KRArray<int>();
    cornerNextCorner = KRArray<int>();
}

void KRProgMesh::buildVtx2CornerCache_OnUVs() {
    buildCornerLists(uvFirstCorner, uvCornerNextCorner, uvPositions.size(), cornerUVs);
}

void KRProgMesh::releaseVtx2CornerCache_OnUVs() {
    uvFirstCorner = KRArray<int>();
    uvCornerNextCorner = KRArray<int>();
}

// Collects the other two indices of the triangle at each corner of the list. Without pairs,
// duplicates are dropped together at the end; with pairs, each neighbour is looked up at once,
// because its position decides where its entries go. A first of -1 leaves the outputs empty.
void KRProgMesh::walkNeighbours(KRArray<int>& neighbours, KRArray<int>* corners, KRArray<int>* pairs, bool asTriangles,
                                int first, const KRArray<int>& next, const KRArray<int>& indices) {
    neighbours.clear();
    if (corners != nullptr) {
        corners->clear();
    }
    if (pairs != nullptr) {
        pairs->clear();
    }
    for (int c = first; c >= 0; c = next[c]) {
        if (corners != nullptr) {
            corners->push_back(c);
        }
        const int following = indices[nextCorner(c)];
        const int preceding = indices[prevCorner(c)];
        if (pairs == nullptr) {
            neighbours.push_back(following);
            neighbours.push_back(preceding);
            continue;
        }
        // An edge use is named by the corner it starts from. At corner 3 of triangle 1 (corners 3,
        // 4, 5), the edge to the following vertex is use 3 and the edge from the preceding one is
        // use 5; with asTriangles both entries are 1.
        addNeighbourWithPair(neighbours, *pairs, following, asTriangles ? c / 3 : c);
        addNeighbourWithPair(neighbours, *pairs, preceding, asTriangles ? c / 3 : prevCorner(c));
    }
    if (pairs == nullptr) {
        keepFirstOccurrences(neighbours);
    }
}

void KRProgMesh::getAdjCorners(KRArray<int>& out, int v) const {
    out.clear();
    for (int c = vertexFirstCorner[v]; c >= 0; c = cornerNextCorner[c]) {
        out.push_back(c);
    }
}

void KRProgMesh::getAdjCornersUV(KRArray<int>& out, int uv) const {
    out.clear();
    for (int c = uvFirstCorner[uv]; c >= 0; c = uvCornerNextCorner[c]) {
        out.push_back(c);
    }
}

void KRProgMesh::getAdjVertices(KRArray<int>& out, int v) const {
    walkNeighbours(out, nullptr, nullptr, false, vertexFirstCorner[v], cornerNextCorner, cornerVertices);
}

void KRProgMesh::getAdjCornersAndVertices(KRArray<int>& vertices, KRArray<int>& corners, int v) const {
    walkNeighbours(vertices, &corners, nullptr, false, vertexFirstCorner[v], cornerNextCorner, cornerVertices);
}

void KRProgMesh::getAdjCornersAndVerticesAndE2EU(KRArray<int>& vertices, KRArray<int>& corners, KRArray<int>& edgeUses,
                                                 int v) const {
    walkNeighbours(vertices, &corners, &edgeUses, false, vertexFirstCorner[v], cornerNextCorner, cornerVertices);
}

void KRProgMesh::getAdjCornersAndVerticesAndE2F(KRArray<int>& vertices, KRArray<int>& corners,
                                                KRArray<int>& edgeTriangles, int v) const {
    walkNeighbours(vertices, &corners, &edgeTriangles, true, vertexFirstCorner[v], cornerNextCorner, cornerVertices);
}

void KRProgMesh::getAdjCornersUVAndUVs(KRArray<int>& uvs, KRArray<int>& corners, int uv) const {
    walkNeighbours(uvs, &corners, nullptr, false, uvFirstCorner[uv], uvCornerNextCorner, cornerUVs);
}

// Appends to out without clearing it, so the results of several calls accumulate. With all set, a
// UV already in out is not added again.
void KRProgMesh::getUVsFromOneVtx(KRArray<int>& out, int, bool all, const KRArray<int>& corners) const {
    if (corners.empty()) {
        return;
    }
    if (!all) {
        out.push_back(cornerUVs[corners[0]]);
        return;
    }
    for (int c : corners) {
        addNeighbour(out, cornerUVs[c]);
    }
}

bool KRProgMesh::hasValidCornerUVs() const {
    for (int uv : cornerUVs) {
        if (uv < 0 || uv >= uvPositions.size()) {
            return false;
        }
    }
    return true;
}

bool KRProgMesh::DEBUG_areAdjacent(int a, int b) const {
    KRArray<int> neighbours;
    getAdjVertices(neighbours, a);
    return indexOf(neighbours, b) >= 0;
}

// Needs the UV corner lists. The first pass must finish before the second starts, since the second
// asks whether a UV's neighbours are on the border too.
void KRProgMesh::calcUVsOnBordersFlags() {
    vertexFlags.resize(vertexCount(), 0);
    const int uvCount = static_cast<int>(uvFirstCorner.size());
    KRBoolArray onBorder(uvCount, false);
    KRArray<int> neighbours;
    KRArray<int> corners;
    for (int u = 0; u < uvCount; ++u) {
        getAdjCornersUVAndUVs(neighbours, corners, u);
        // A closed fan has as many neighbours as corners, an open one has one more: four triangles
        // around a UV give 4 when closed and 5 when open. A UV without corners gives 0 and 0, so
        // corners[0] exists whenever the sizes differ.
        if (neighbours.size() != corners.size()) {
            onBorder.setBit(u);
            vertexFlags[cornerVertices[corners[0]]] |= VTX_UV_SEAM;
        }
    }
    KRArray<int> borderNeighbours;
    for (int j = 0; j < uvCount; ++j) {
        if (!onBorder.getBit(j)) {
            continue;
        }
        getAdjCornersUVAndUVs(neighbours, corners, j);
        if (neighbours.size() <= corners.size()) {
            continue;
        }
        borderNeighbours.clear();
        for (int n : neighbours) {
            if (n >= 0 && n < uvCount && onBorder.getBit(n)) {
                borderNeighbours.push_back(n);
            }
        }
        if (borderNeighbours.empty()) {
            continue;
        }
        // A seam running through j has exactly two border neighbours; one, or three and more, make
        // a corner at once.
        bool corner = borderNeighbours.size() != 2;
        if (!corner) {
            KRVec2f d0 = uvPositions[borderNeighbours[0]] - uvPositions[j];
            KRVec2f d1 = uvPositions[j] - uvPositions[borderNeighbours[1]];
            d0.normalize();
            d1.normalize();
            // Both directions follow the path from the second neighbour through j to the first, so
            // a straight seam gives 1 and a right angle 0. The limit 0.8 is a turn of about 37
            // degrees, and the negated test makes a NaN count as a corner.
            corner = !(d0.dot(d1) > 0.8f);
        }
        if (corner) {
            vertexFlags[cornerVertices[corners[0]]] |= VTX_UV_SEAM_CORNER;
        }
    }
}
