/*
 * Turns points on mesh vertices, edges or triangles into lists of source vertices with weights. A
 * first pass over the items counts the sources, to reserve room, and learns whether the edge table
 * is needed. A second pass appends the sources of each point and closes its block with an offset.
 * A vertex and its weight are pushed together, so both lists grow in step, after whatever they
 * already hold.
 */
#include "remesher/meshing/KRMeshInterpolatingCoefs.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// Must follow the same cases as pushItemSources. The count only sizes the reserves, so it decides
// no result.
int sourceCount(const KRTopoItem& item) {
    if (item.index < 0) {
        return 0;
    }
    switch (item.type) {
        case kKRTopoItemVertex:
            return 1;
        case kKRTopoItemEdge:
            return 2;
        case kKRTopoItemFace:
            return 3;
        default:
            return 0;
    }
}

void pushSource(KRArrayByBlocs<int>& sources, KRArray<float>& weights, int vertex, float weight) {
    sources.items.push_back(vertex);
    weights.push_back(weight);
}

void pushEdgeSources(KRArrayByBlocs<int>& sources, KRArray<float>& weights, const KRVec3f& p, int edge,
                     const KRArray<int>& edgeVertices, const KRStaticArray<KRVec3f>& x) {
    const int a = edgeVertices[2 * edge];
    const int b = edgeVertices[2 * edge + 1];
    const KRVec3f ab = x[b] - x[a];
    // The foot of p on the edge line: with a at 0, b at (4, 0, 0) and p at (1, 2, 0), t is 4 / 16
    // = 0.25, so a weighs 0.75 and b 0.25. The sideways offset drops out.
    const float t = (p - x[a]).dot(ab) / ab.dot(ab);
    pushSource(sources, weights, a, 1.0f - t);
    pushSource(sources, weights, b, t);
}

void pushFaceSources(KRArrayByBlocs<int>& sources, KRArray<float>& weights, const KRVec3f& p, int face,
                     const KRArray<int>& corners, const KRStaticArray<KRVec3f>& x) {
    const int c0 = corners[3 * face];
    const int c1 = corners[3 * face + 1];
    const int c2 = corners[3 * face + 2];
    const KRVec3f e1 = x[c1] - x[c0];
    const KRVec3f e2 = x[c2] - x[c0];
    const KRVec3f w = p - x[c0];
    const float r = e1.dot(e1);
    const float s = e1.dot(e2);
    const float t = e2.dot(e2);
    const float uw = w.dot(e1);
    const float vw = w.dot(e2);
    // Writing w as u * e1 + v * e2 and taking dot products with e1 and e2 gives two equations,
    // solved here by Cramer's rule. For e1 = (2, 0, 0), e2 = (0, 2, 0) and w = (1, 0.5, 0), det is
    // 16, u 0.5 and v 0.25, which leaves 0.25 for c0. A part of w normal to the triangle adds
    // nothing.
    const float det = r * t - s * s;
    const float u = (uw * t - s * vw) / det;
    const float v = (r * vw - s * uw) / det;
    pushSource(sources, weights, c0, 1.0f - u - v);
    pushSource(sources, weights, c1, u);
    pushSource(sources, weights, c2, v);
}

// An item that names nothing (index -1 or another kind) adds no source.
void pushItemSources(KRArrayByBlocs<int>& sources, KRArray<float>& weights, const KRVec3f& p, const KRTopoItem& item,
                     const KRArray<int>* edgeVertices, const KRArray<int>& corners, const KRStaticArray<KRVec3f>& x) {
    if (item.index < 0) {
        return;
    }
    if (item.type == kKRTopoItemVertex) {
        pushSource(sources, weights, item.index, 1.0f);
    } else if (item.type == kKRTopoItemEdge) {
        // The table is there whenever this branch is reached, because the counting pass looked at
        // the same items.
        pushEdgeSources(sources, weights, p, item.index, *edgeVertices, x);
    } else if (item.type == kKRTopoItemFace) {
        pushFaceSources(sources, weights, p, item.index, corners, x);
    }
}

}  // namespace

bool calcInterpolatingCoefsAtPositionsOnMesh(KRArrayByBlocs<int>& sources, KRArray<float>& weights,
                                             KRStaticArray<const KRVec3f> positions,
                                             KRStaticArray<const KRTopoItem> items, KRMesh& mesh) {
    if (mesh.getMeshType() != kKRTriMeshType) {
        return false;
    }
    long long count = 0;
    bool anyEdge = false;
    for (long long i = 0; i < positions.size() && i < items.size(); ++i) {
        count += sourceCount(items[i]);
        anyEdge = anyEdge || items[i].type == kKRTopoItemEdge;
    }
    // Without an edge item the topology cache is not asked for, and so not built on this account.
    const KRArray<int>* edgeVertices = anyEdge ? &mesh.getTopoCache(true)->edges : nullptr;
    sources.offsets.reserve(sources.offsets.size() + positions.size());
    sources.items.reserve(sources.items.size() + count);
    weights.reserve(weights.size() + count);
    const KRStaticArray<KRVec3f>& x = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    for (long long i = 0; i < positions.size(); ++i) {
        if (i < items.size()) {
            pushItemSources(sources, weights, positions[i], items[i], edgeVertices, corners, x);
        }
        // Pushed for a point without sources too, so that block i stays point i. From a lone 0, a
        // vertex point, a point on nothing and an edge point give 0, 1, 1, 3.
        sources.offsets.push_back(static_cast<int>(sources.items.size()));
    }
    return true;
}
