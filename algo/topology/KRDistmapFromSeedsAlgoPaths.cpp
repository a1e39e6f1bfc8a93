// Paths read back from a distance map: edge and vertex paths to a seed,
// face paths along a predecessor array, and paths between seed regions.

#include "algo/topology/KRDistmapFromSeedsAlgo.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"

#include <algorithm>

namespace {

// Paths are walked back at most this many steps, so a damaged predecessor
// record cannot keep a walk going.
constexpr int kMaxPathSteps = 5000;

// Starting value for the best cost: an edge is chosen only if its cost is below this.
constexpr double kNoCost = 1e18;

int otherEnd(const KRArray<int>& edges, int e, int v) {
    const int a = edges[2 * e];
    return a == v ? edges[2 * e + 1] : a;
}

}  // namespace

float KRDistmapFromSeedsAlgo::calcEdgePathWLength(const KRArray<int>& path) const {
    const KRArray<float>& weights = edgeWeights != nullptr ? *edgeWeights : topologyEdgeLengths(mesh);
    float length = 0.0f;
    for (const int e : path) {
        // Weights are added as stored, without the clamp to 0 used when the map is built. An index
        // outside the weights adds nothing.
        if (e >= 0 && e < weights.size()) {
            length += weights[e];
        }
    }
    return length;
}

void KRDistmapFromSeedsAlgo::generateEdgPathToSeed(KRArray<int>& out, int vertex) const {
    out.clear();
    out.reserve(100);
    if (mesh == nullptr || !isReached(vertex)) {
        return;
    }
    const KRArray<int>& edges = mesh->getTopoCache(true)->edges;
    int v = vertex;
    while (out.size() < kMaxPathSteps) {
        const int e = distMap[v].predEdge;
        // A seed has predecessor edge -1, which is the normal end of the walk. The product is
        // taken in 64 bits so that a large edge index cannot overflow.
        if (e < 0 || 2LL * e + 1 >= edges.size()) {
            return;
        }
        out.push_back(e);
        v = otherEnd(edges, e, v);
        // Coming back to the start means the records form a loop. The size test keeps the next
        // read inside the map.
        if (v == vertex || v >= distMap.size()) {
            return;
        }
    }
}

void KRDistmapFromSeedsAlgo::generateVtxPathToSeed(KRArray<int>& out, int vertex) const {
    out.clear();
    out.reserve(100);
    if (vertex < 0 || vertex >= distMap.size()) {
        return;
    }
    // The start goes in before any record is read, so an unreached vertex gives a path of itself
    // alone. If 7 was reached from 4 and 4 from seed 2, the result is 7, 4, 2.
    out.push_back(vertex);
    if (mesh == nullptr) {
        return;
    }
    const KRArray<int>& edges = mesh->getTopoCache(true)->edges;
    int v = vertex;
    for (int step = 0; step < kMaxPathSteps; ++step) {
        const int e = distMap[v].predEdge;
        if (e < 0 || 2LL * e + 1 >= edges.size()) {
            return;
        }
        v = otherEnd(edges, e, v);
        if (v == vertex || v >= distMap.size()) {
            return;
        }
        out.push_back(v);
    }
}

void KRDistmapFromSeedsAlgo::generateFacePathToSeed(KRArray<int>& out, const KRMeshTopology*,
                                                    const KRArray<int>& predecessors, int face) {
    out.clear();
    out.push_back(face);
    // A chain without repeats has at most as many faces as there are entries, so this bound also
    // ends a loop of several faces. With predecessors 0, 0, 1, -1 and face 2 the result is 2, 1,
    // 0, ending at 0 because it is its own predecessor.
    for (long long step = 0; step + 1 < predecessors.size(); ++step) {
        const int last = out.back();
        if (last < 0 || last >= predecessors.size()) {
            return;
        }
        const int pred = predecessors[last];
        if (pred < 0 || pred >= predecessors.size() || pred == last) {
            return;
        }
        out.push_back(pred);
    }
}

void KRDistmapFromSeedsAlgo::extractSeedsConnexionPaths(const KRArray<float>* values) {
    const long long linkCount = seedLinkEdges.size();
    // Both outputs get their size before the early return, so each link without a result still has
    // an empty path and edge -1.
    KRArray<KRArray<int>>(linkCount).swap(seedLinkPaths);
    seedLinkEdge.clear();
    seedLinkEdge.resize(linkCount, -1);
    if (mesh == nullptr || distMapType != 0) {
        return;
    }
    const KRArray<int>& edges = mesh->getTopoCache(true)->edges;
    const KRArray<float>& lengths = topologyEdgeLengths(mesh);
    const auto lengthOf = [&lengths](int e) { return e >= 0 && e < lengths.size() ? lengths[e] : 0.0f; };
    // Reads through values, so it may be called only when values is not null, as in the else
    // branch below.
    const auto valueOf = [&](int v) { return v >= 0 && v < values->size() ? static_cast<double>((*values)[v]) : 0.0; };
    // The slope of the values along v's predecessor edge; false without one.
    const auto slopeAt = [&](int v, double& slope) {
        const int e = isReached(v) ? distMap[v].predEdge : -1;
        const float length = lengthOf(e);
        // A seed or unreached vertex has no predecessor edge, and a zero length would divide by
        // zero. Otherwise a value of 6 at v and 2 at its predecessor, over length 2, gives slope
        // 2.
        if (e < 0 || length <= 0.0f) {
            return false;
        }
        slope = (valueOf(v) - valueOf(otherEnd(edges, e, v))) / length;
        return true;
    };
    for (long long link = 0; link < linkCount; ++link) {
        double best = kNoCost;
        int chosen = -1;
        for (const int e : seedLinkEdges[link]) {
            const int a = edges[2 * e];
            const int b = edges[2 * e + 1];
            // Without a record at both ends there is no way back to two seeds.
            if (!isReached(a) || !isReached(b)) {
                continue;
            }
            double cost = 0.0;
            if (values == nullptr) {
                // The length of the whole route from seed to seed: distances 3 and 4 with an edge
                // of 2 cost 9.
                cost = static_cast<double>(distMap[a].distance) + distMap[b].distance + lengthOf(e);
            } else {
                const double sum = valueOf(a) + valueOf(b);
                if (sum > best) {
                    continue;
                }
                double slopeA = 0.0;
                double slopeB = 0.0;
                const bool hasA = slopeAt(a, slopeA);
                const bool hasB = slopeAt(b, slopeB);
                // The mean of both slopes, or the one that exists, or 1 when neither does. End
                // values 5 and 7 with slopes 2 and 4 over an edge of length 2 cost 12 + 3 * 2 =
                // 18.
                const double g = hasA && hasB ? (slopeA + slopeB) / 2.0 : hasA ? slopeA : hasB ? slopeB : 1.0;
                cost = sum + g * lengthOf(e);
            }
            if (cost < best) {
                best = cost;
                chosen = e;
            }
        }
        if (chosen < 0) {
            continue;
        }
        KRArray<int>& path = seedLinkPaths[link];
        generateVtxPathToSeed(path, edges[2 * chosen]);
        // The walk runs from the edge back to the seed, so the first half is turned round and the
        // second is appended as it is. For edge 4-7 with walks 4, 2 and 7, 9 the path becomes 2,
        // 4, 7, 9.
        std::reverse(path.begin(), path.end());
        KRArray<int> fromB;
        generateVtxPathToSeed(fromB, edges[2 * chosen + 1]);
        path.push_back(fromB);
        seedLinkEdge[link] = chosen;
    }
}

int KRDistmapFromSeedsAlgo::findLinkCacheItemWithOtherSeed(KRArray<SeedLinkCacheItem>& items, int otherSeed) {
    for (long long i = 0; i < items.size(); ++i) {
        if (items[i].otherSeed == otherSeed) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void KRDistmapFromSeedsAlgo::extractSeedsConnexion() {}

void KRDistmapFromSeedsAlgo::buildBoundariesAsSegments(KRArrayByBlocs<KRVec3f>&) {}
