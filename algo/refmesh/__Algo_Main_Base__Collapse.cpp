/*
 * Collapses vertex v onto vertex t in a triangle mesh where corner c is slot c % 3 of triangle c /
 * 3 and vertices head linked lists of their corners. checkNormalsAndEdgesLength runs first: it
 * judges the move without changing the mesh and leaves v's corners in the thread record. func75
 * then rewires those corners, tests the new neighbourhood and has func76 undo a failure. After a
 * success func77 merges the texture coordinates of the two ends, working from the same operation
 * record.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

namespace {

// collapseRoundCandidate compares against a literal 3, so this value cannot change alone.
constexpr int kRejected = 3;
constexpr int kRejectedBorder = 4;

// Takes corner c out of the singly linked list headed in heads[owner];
// nothing when it is not there.
void unlinkFromList(KRArray<int>& heads, KRArray<int>& links, int owner, int c) {
    int previous = -1;
    int current = heads[owner];
    while (current >= 0 && current != c) {
        previous = current;
        current = links[current];
    }
    if (current < 0) {
        return;
    }
    if (previous < 0) {
        heads[owner] = links[c];
    } else {
        links[previous] = links[c];
    }
    links[c] = -1;
}

void removeFirst(KRArray<int>& values, int value) {
    const long long at = values.find(value);
    if (at >= 0) {
        values.erase(values.begin() + at);
    }
}

}  // namespace

int __Algo_Main_Base__::checkNormalsAndEdgesLength(KR_PM_ByThreadData& record, int v, int t, const KRVec3f& p) {
    getAdjCorners(record.removedCorners, v);
    getAdjCorners(record.targetCorners, t);
    KRArray<int>& surviving = record.m_triangles;
    surviving.clear();
    for (int c : record.removedCorners) {
        surviving.push_back(c / 3);
    }
    // Leaves the triangles that touch exactly one of v and t; one met from both sides holds the
    // edge and will vanish. With v in triangles 1, 2, 3 and t in 2, 3, 5, the result is 1, 5.
    for (int c : record.targetCorners) {
        const int triangle = c / 3;
        if (surviving.find(triangle) >= 0) {
            removeFirst(surviving, triangle);
        } else {
            surviving.push_back(triangle);
        }
    }
    for (int triangle : surviving) {
        KRVec3f before[3];
        KRVec3f after[3];
        int moved = -1;
        for (int k = 0; k < 3; ++k) {
            const int vertex = cornerVertices[3 * triangle + k];
            before[k] = vertexPositions[vertex];
            after[k] = before[k];
            if (moved < 0 && (vertex == v || vertex == t)) {
                moved = k;
                after[k] = p;
            }
        }
        if (edgeLengthGuard && moved >= 0) {
            const KRVec3f& a = after[(moved + 1) % 3];
            const KRVec3f& b = after[(moved + 2) % 3];
            if ((p - a).squaredLength() > maxEdgeLengthSq || (p - b).squaredLength() > maxEdgeLengthSq) {
                return kRejected;
            }
        }
        const KRVec3f n0 = (before[1] - before[0]).cross(before[2] - before[0]);
        const KRVec3f n1 = (after[1] - after[0]).cross(after[2] - after[0]);
        const float d = n0.dot(n1);
        if (d > normalDotEpsilon) {
            continue;
        }
        // The sign is tested before squaring, which would lose it: a cosine of -0.9 squares to
        // 0.81 and could pass.
        if (d <= 0.0f || d * d / (n0.squaredLength() * n1.squaredLength()) < minNormalCosSq) {
            return kRejected;
        }
    }
    return 0;
}

void __Algo_Main_Base__::unlinkCorner(int c, int vertex) {
    unlinkFromList(vertexFirstCorner, cornerNextCorner, vertex, c);
}

void __Algo_Main_Base__::pushCornerAtHead(int c, int vertex) {
    cornerNextCorner[c] = vertexFirstCorner[vertex];
    vertexFirstCorner[vertex] = c;
}

bool __Algo_Main_Base__::collapseCorners(KR_PM_ByThreadData& record, int v, int t, KRECVSOpDesc& desc) {
    const KRArray<int>& corners = record.removedCorners;
    // Splices v's whole list in front of t's without walking it, so corners must be in list order
    // with the tail at back(). With v: 4 -> 9 and t: 12, t gets 4 -> 9 -> 12.
    if (!corners.empty()) {
        cornerNextCorner[corners.back()] = vertexFirstCorner[t];
        vertexFirstCorner[t] = vertexFirstCorner[v];
        vertexFirstCorner[v] = -1;
    }
    bool isolatesVertex = false;
    for (int c : corners) {
        cornerVertices[c] = t;
        const int next = nextCorner(c);
        const int previous = prevCorner(c);
        const int n = cornerVertices[next];
        const int q = cornerVertices[previous];
        if (n != t && q != t) {
            continue;
        }
        // The triangle held both ends and is degenerate now. Its corners leave the lists, but
        // cornerVertices keeps their entries for transferCreases and func76.
        const int triangle = c / 3;
        triangleFlags[triangle] &= static_cast<unsigned char>(~TRI_ACTIVE);
        desc.removedTriangles.push_back(triangle);
        unlinkCorner(c, t);
        unlinkCorner(next, n);
        unlinkCorner(previous, q);
        const int third = n == t ? q : n;
        if (third != t && vertexFirstCorner[third] < 0) {
            isolatesVertex = true;
        }
    }
    return !isolatesVertex;
}

bool __Algo_Main_Base__::passesFeatureAndTopologyRules(const KR_PM_ByThreadData& record, unsigned char vFlags,
                                                       unsigned char tFlags, const KRECVSOpDesc& desc,
                                                       int& failure) const {
    failure = kRejected;
    if ((vFlags & VTX_FEATURE_LINE) && (tFlags & VTX_FEATURE_LINE) && hasTriangleGroups) {
        // Two feature-line vertices may be joined only along a group border.
        const KRArray<int>& removed = desc.removedTriangles;
        if (removed.size() < 2) {
            return false;
        }
        bool sameGroup = true;
        for (int triangle : removed) {
            sameGroup = sameGroup && triangleGroups[triangle] == triangleGroups[removed[0]];
        }
        if (sameGroup) {
            return false;
        }
    }
    // k counts the triangles left around t, r the distinct vertices around them. A closed fan of 6
    // triangles gives r = 6, an open fan of 4 gives r = 5, hence k + 1 when both ends were on the
    // border. Two open fans of 2 triangles meeting at t give k = 4, r = 6 and fail that test.
    const long long k = record.keptCorners.size();
    const long long r = record.ringVertices.size();
    const bool vBorder = vFlags & VTX_BORDER;
    const bool tBorder = tFlags & VTX_BORDER;
    if (vBorder && tBorder) {
        failure = kRejectedBorder;
        return r == k + 1;
    }
    return (vBorder || tBorder) ? k < r : k <= r;
}

int __Algo_Main_Base__::func75(KR_PM_ByThreadData& record, int v, int t, const KRVec3f& p, KRECVSOpDesc& desc) {
    // Saved before any change: the rules judge both ends as they were, and func76 needs t's old
    // flags.
    const unsigned char vFlags = vertexFlags[v];
    const unsigned char tFlags = vertexFlags[t];
    vertexFlags[v] &= static_cast<unsigned char>(~VTX_ACTIVE);
    record.vertexCountDelta -= 1;
    bool ok = collapseCorners(record, v, t, desc);
    desc.vertex = v;
    desc.keptPosition = vertexPositions[t];
    // Must follow collapseCorners, which reads removedCorners; func76 and func77 walk the list
    // from desc.
    desc.movedCorners.swap(record.removedCorners);
    int failure = kRejected;
    if (ok) {
        AfterEC_computeAdjCornersAndVertices_and_LSM1ringVertices(record, t);
        ok = passesFeatureAndTopologyRules(record, vFlags, tFlags, desc, failure);
    }
    vertexFlags[t] =
        static_cast<unsigned char>(tFlags | (vFlags & (VTX_BORDER | VTX_FEATURE_CORNER | VTX_FEATURE_LINE)));
    vertexPositions[t] = p;
    if (!ok) {
        func76(record, v, t, desc, tFlags);
        return failure;
    }
    if (hasEdgeCreases && (vertexFlags[t] & (VTX_FEATURE_CORNER | VTX_FEATURE_LINE))) {
        transferCreases(t, desc);
    }
    return 0;
}

// Bit k of a triangle's flags marks the edge from slot k to the next slot. Removed triangles
// already name t in place of v, so creases from either old end appear as edges at t, while the
// collapsed edge reads t-t and is skipped by a != b.
void __Algo_Main_Base__::transferCreases(int t, const KRECVSOpDesc& desc) {
    KRArray<int> creaseEnds;
    for (int triangle : desc.removedTriangles) {
        for (int k = 0; k < 3; ++k) {
            const int a = cornerVertices[3 * triangle + k];
            const int b = cornerVertices[3 * triangle + (k + 1) % 3];
            if (a != b && (a == t || b == t) && ((triangleFlags[triangle] >> k) & 1u)) {
                creaseEnds.push_back(a == t ? b : a);
            }
        }
    }
    if (creaseEnds.empty()) {
        return;
    }
    for (int c = vertexFirstCorner[t]; c >= 0; c = cornerNextCorner[c]) {
        const int triangle = c / 3;
        if (creaseEnds.find(cornerVertices[nextCorner(c)]) >= 0) {
            triangleFlags[triangle] |= static_cast<unsigned char>(1u << (c % 3));
        }
        const int previous = prevCorner(c);
        if (creaseEnds.find(cornerVertices[previous]) >= 0) {
            triangleFlags[triangle] |= static_cast<unsigned char>(1u << (previous % 3));
        }
    }
}

// Corners return at the list heads, so a restored list may have another order than before the
// collapse.
void __Algo_Main_Base__::func76(KR_PM_ByThreadData& record, int v, int t, KRECVSOpDesc& desc, unsigned char oldFlags) {
    vertexPositions[t] = desc.keptPosition;
    vertexFlags[t] = oldFlags;
    for (int c : desc.movedCorners) {
        const int triangle = c / 3;
        if (!(triangleFlags[triangle] & TRI_ACTIVE)) {
            // Relinks all three corners under the vertices they still name, c under t. The common
            // step below then moves c from t to v, as for a surviving triangle.
            for (int k = 0; k < 3; ++k) {
                const int corner = 3 * triangle + k;
                vertexFlags[cornerVertices[corner]] |= VTX_ACTIVE;
                pushCornerAtHead(corner, cornerVertices[corner]);
            }
            triangleFlags[triangle] |= TRI_ACTIVE;
        }
        unlinkCorner(c, t);
        pushCornerAtHead(c, v);
        cornerVertices[c] = v;
    }
    vertexFlags[v] |= VTX_ACTIVE;
    record.vertexCountDelta += 1;
    desc.clear();
}

// Appends to keptCorners and localVertices without clearing them, so both must be empty on entry;
// leftover corners would inflate the triangle count that the topology rules use.
void __Algo_Main_Base__::AfterEC_computeAdjCornersAndVertices_and_LSM1ringVertices(KR_PM_ByThreadData& record,
                                                                                   int t) const {
    record.ringVertices.clear();
    record.localVertices.push_back(t);
    record.localIndex[t] = 0;
    for (int c = vertexFirstCorner[t]; c >= 0; c = cornerNextCorner[c]) {
        record.keptCorners.push_back(c);
        for (const int w : {cornerVertices[nextCorner(c)], cornerVertices[prevCorner(c)]}) {
            // 0xFFFF means not met yet, so a vertex shared by two triangles enters the ring once.
            // Indices start at 1 because t holds 0, matching the order in localVertices.
            if (record.localIndex[w] == 0xFFFF) {
                record.ringVertices.push_back(w);
                record.localIndex[w] = static_cast<unsigned short>(record.ringVertices.size());
            }
        }
    }
    record.localVertices.push_back(record.ringVertices);
}

void __Algo_Main_Base__::func77(int v, int t, KRECVSOpDesc& desc) {
    if (!uvsActive) {
        return;
    }
    const bool vSeam = vertexFlags[v] & VTX_UV_SEAM;
    KRArray<int> uvsOfV;
    getUVsFromOneVtx(uvsOfV, v, vSeam, desc.movedCorners);
    // v's corners are already renamed to t, so a corner of h with a neighbour at t lies in a
    // removed triangle. That neighbour's coordinate is the merge partner, and one per h is enough.
    for (int h : uvsOfV) {
        for (int c = uvFirstCorner[h]; c >= 0; c = uvCornerNextCorner[c]) {
            const int next = nextCorner(c);
            const int previous = prevCorner(c);
            const int across = cornerVertices[next] == t ? next : (cornerVertices[previous] == t ? previous : -1);
            if (across >= 0) {
                if (cornerUVs[across] != h) {
                    desc.uvMerges.push_back(h);
                    desc.uvMerges.push_back(cornerUVs[across]);
                }
                break;
            }
        }
    }
    // Saved before mergeUV overwrites cornerUVs, in the order of movedCorners.
    for (int c : desc.movedCorners) {
        desc.movedCornerUVs.push_back(cornerUVs[c]);
    }
    const bool tSeam = vertexFlags[t] & VTX_UV_SEAM;
    for (long long j = 0; j + 1 < desc.uvMerges.size(); j += 2) {
        mergeUV(desc, desc.uvMerges[j], desc.uvMerges[j + 1], vSeam, tSeam, v, t);
    }
    if (vSeam) {
        vertexFlags[t] |= VTX_UV_SEAM | (vertexFlags[v] & VTX_UV_SEAM_CORNER);
    }
}

void __Algo_Main_Base__::mergeUV(KRECVSOpDesc& desc, int h, int u, bool vSeam, bool tSeam, int v, int t) {
    int last = -1;
    for (int c = uvFirstCorner[h]; c >= 0; c = uvCornerNextCorner[c]) {
        cornerUVs[c] = u;
        last = c;
    }
    if (last >= 0) {
        uvCornerNextCorner[last] = uvFirstCorner[u];
        uvFirstCorner[u] = uvFirstCorner[h];
        uvFirstCorner[h] = -1;
    }
    // Must follow the relabelling, since unlinkUVCorner picks the list through cornerUVs. On a
    // second merge of the same collapse the corners are already gone and nothing happens.
    for (int triangle : desc.removedTriangles) {
        for (int k = 0; k < 3; ++k) {
            unlinkUVCorner(3 * triangle + k);
        }
    }
    desc.uvValues.push_back(uvPositions[u]);
    if (vSeam) {
        uvPositions[u] = uvPositions[h];
        return;
    }
    if (tSeam) {
        return;
    }
    const KRVec3f& removed = vertexPositions[v];
    const KRVec3f toKept = desc.keptPosition - removed;
    // s places t's new position along the old edge, 0 at v and 1 at t's old place. With v at 0,
    // old t at 4 and new t at 1, s = 4 / 16 = 0.25, so u gets 0.75 of h's value and 0.25 of its
    // own. At 1 or more, or when a zero-length edge makes s NaN, u keeps its value.
    const float s = (vertexPositions[t] - removed).dot(toKept) / toKept.squaredLength();
    if (s < 0.0f) {
        uvPositions[u] = uvPositions[h];
    } else if (s < 1.0f) {
        uvPositions[u] = uvPositions[h] * (1.0f - s) + uvPositions[u] * s;
    }
}

void __Algo_Main_Base__::unlinkUVCorner(int c) { unlinkFromList(uvFirstCorner, uvCornerNextCorner, cornerUVs[c], c); }
