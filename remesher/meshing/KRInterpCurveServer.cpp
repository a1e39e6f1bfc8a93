/*
 * Finds the part edges that a curve runs along, and puts points of a traced curve back onto a
 * chain of part vertices. Reprojection works on one stretch at a time, between two neighbouring
 * points whose source index names an abscissa; these anchors stay where they are. The stretch is
 * turned into fractions of its length, each fraction into an abscissa between those of the
 * anchors, and each abscissa into a position and a part item. An abscissa counts chain segments,
 * not length.
 */
#include "remesher/meshing/KRInterpCurveServer.h"

#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

bool isVertexItem(const KRTopoItem& item, long long vertexCount) {
    return item.type == kKRTopoItemVertex && item.index >= 0 && item.index < vertexCount;
}

// The fractions of curve length from point h (0) to point i (1) of the
// points in between; by point count when the stretch has no length.
KRArray<float> lengthFractions(const KRArray<KRVec3f>& positions, int h, int i) {
    KRArray<float> fractions;
    fractions.push_back(0.0f);
    for (int k = h + 1; k <= i; ++k) {
        fractions.push_back(fractions.back() + positions[k].distance(positions[k - 1]));
    }
    const float total = fractions.back();
    for (int k = 0; k < fractions.size(); ++k) {
        // Steps of 1 and 3 give 0, 0.25 and 1. Points that all coincide are spread evenly instead
        // of dividing by zero, which needs i > h.
        fractions[k] = total > 0.0f ? fractions[k] / total : static_cast<float>(k) / static_cast<float>(i - h);
    }
    return fractions;
}

}  // namespace

int KRInterpCurveServer::flagCurveEdges(KRBoolArray& edgeFlags, KRStaticArray<const KRTopoItem> items,
                                        const KRMeshTopoCache& topo) {
    int added = 0;
    const long long vertexCount = topo.v2e.getNumBlocs();
    for (long long k = 0; k + 1 < items.size(); ++k) {
        if (!isVertexItem(items[k], vertexCount) || !isVertexItem(items[k + 1], vertexCount)) {
            continue;
        }
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(items[k].index, items[k + 1].index, topo.edges, topo.v2e);
        // A bit already set is not counted again, so an edge the curve walks twice adds one.
        if (e >= 0 && e < edgeFlags.size() && !edgeFlags.getBit(e)) {
            edgeFlags.setBit(e);
            ++added;
        }
    }
    return added;
}

void KRInterpCurveServer::calcPointOnCurvFromAbcisse(KRVec3f& point, KRTopoItem& item, float abscissa,
                                                     KRStaticArray<const int> chainVertices,
                                                     KRStaticArray<const KRVec3f> partPositions,
                                                     const KRMeshTopoCache& partTopoCache) {
    const long long m = chainVertices.size() - 1;
    const long long j = abscissa > 0.0f ? static_cast<long long>(abscissa) : 0;
    // This also catches j == m, where chainVertices[j + 1] would lie past the end.
    if (j >= m) {
        item.type = kKRTopoItemVertex;
        item.index = chainVertices[m];
        point = partPositions[item.index];
        return;
    }
    const int p = chainVertices[j];
    const int q = chainVertices[j + 1];
    // Abscissa 2.25 gives j = 2 and t = 0.25, a quarter of the way from the third chain vertex to
    // the fourth.
    const float t = abscissa - static_cast<float>(j);
    const int e = KRMeshTopoCache::findEdgeFrom2Vertices(p, q, partTopoCache.edges, partTopoCache.v2e);
    item.type = e >= 0 ? kKRTopoItemEdge : kKRTopoItemUndefined;
    item.index = e;
    // The point is set even when no edge joins p and q: it then lies on the straight line between
    // them.
    point = partPositions[p] * (1.0f - t) + partPositions[q] * t;
}

void KRInterpCurveServer::reprojectContiguousCurvesPointsOnCurves(const KRMesh&, KRArray<KRTopoItem>& reprojectedItems,
                                                                  KRContiguousCurvOnMesh& curve,
                                                                  const KRArray<float>& abscissae,
                                                                  KRStaticArray<const int> chainVertices,
                                                                  const KRMesh& partMesh) {
    const int n = curve.getNumPoints();
    if (chainVertices.size() < 2 || curve.sourceIndices.size() != n || curve.positions.size() != n) {
        return;
    }
    const KRMeshTopoCache& topo = *partMesh.getTopoCache(true);
    const float m = static_cast<float>(chainVertices.size() - 1);
    // The last anchor met. Points before the first anchor or after the last belong to no stretch
    // and keep their place.
    int h = -1;
    for (int i = 0; i < n; ++i) {
        const int source = curve.sourceIndices[i];
        if (source < 0 || source >= abscissae.size()) {
            continue;
        }
        if (h >= 0 && i > h + 1) {
            const KRArray<float> f = lengthFractions(curve.positions, h, i);
            const float a = abscissae[curve.sourceIndices[h]];
            const float b = abscissae[source];
            for (int k = h + 1; k < i; ++k) {
                // With m = 10, a = 8 and b = 1 the stretch is 3 long across the chain's end:
                // fraction 0.5 gives 9.5, and 0.9 gives 10.7, brought back to 0.7 below.
                float x = a > b ? (b + m - a) * f[k - h] + a : (b - a) * f[k - h] + a;
                if (a > b && x >= m) {
                    x -= m;
                }
                KRTopoItem item;
                calcPointOnCurvFromAbcisse(curve.positions[k], item, x, chainVertices, partMesh.getPositions(), topo);
                // Taken before the push, so the size is the new item's place: the first gets -2,
                // the next -3. Being negative, the index is not taken for an anchor in a later
                // call.
                curve.sourceIndices[k] = -2 - static_cast<int>(reprojectedItems.size());
                reprojectedItems.push_back(item);
            }
        }
        h = i;
    }
}
