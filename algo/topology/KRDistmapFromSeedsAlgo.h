#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/math/KRVec3f.h"

class KRMeshTopology;
class KRUABIndexList;

// 0: one item per vertex, reached over the edges; any other value: one item
// per face, reached across edges with two uses.
typedef int _KRDistMapType;

// Where a distance map item stands.
struct KRDistMapItem {
    // Position in the seed list of the seed that reached the item; -1:
    // unreached.
    int seedIndex;
    // The edge the item was reached through; -1 for a seed or an unreached
    // item.
    int predEdge;
    // Weighted distance from that seed.
    float distance;
};

// Shortest weighted distances over the edge graph of a face storage (a mesh
// or a UV set) from a set of seed vertices to every vertex, with the seed
// that reached each vertex and the edge it came through, and the paths back
// to the seeds those records give. Label correcting over a first-in-first-out
// work list: linear in practice, exact for non-negative weights (a negative
// or missing weight counts as 0, so every build ends).
//
// An algorithm object: set the topology, the seeds and optionally the edge
// weights (edge lengths by default), build, read distMap, discard. The
// arrays given are not copied and must outlive the calls.
class KRDistmapFromSeedsAlgo {
public:
    struct SeedLinkCacheItem {
        int otherSeed;
        int cacheValue;
    };

    KRDistmapFromSeedsAlgo();
    ~KRDistmapFromSeedsAlgo();
    KRDistmapFromSeedsAlgo(const KRDistmapFromSeedsAlgo&) = delete;
    KRDistmapFromSeedsAlgo& operator=(const KRDistmapFromSeedsAlgo&) = delete;

    void setMesh(const KRMeshTopology* topology) { mesh = topology; }
    void setEdgeWeights(const KRArray<float>* weights) { edgeWeights = weights; }
    void setSeeds(const KRArray<int>* seedItems) { seeds = seedItems; }
    void setDistMapType(_KRDistMapType type) { distMapType = type; }
    // Topology, weights and seeds null, type 0.
    void clearInputs();
    // Empties the map and every per-link list.
    void clearOutputs();
    // Back to before the first resumable build: work list, own weights and
    // map freed.
    void clearUDM();

    // distMap and maxDistance from the seeds (vertices, or faces for a
    // per-face map).
    void buildDistanceMap();
    // The per-vertex build, resumed call after call until targetVertex is
    // reached; relaxation stops targetMargin beyond the target's distance.
    void updateDistanceMap();
    // The distance from vertex a to vertex b over a map built from a alone;
    // false when b is not reached. The seed list is left as it was.
    bool findDistanceBetween2Seeds(float& distance, int a, int b);
    // The summed weights of the listed edges (edge lengths without weights).
    float calcEdgePathWLength(const KRArray<int>& path) const;
    // The default weights: the edge lengths of the topology, for the
    // per-vertex map only.
    void buildEdgeWeightsByDistance(KRArray<float>& out, _KRDistMapType type) const;
    // The predecessor edges from vertex back to its seed (empty for a seed or
    // an unreached vertex), at most 5000.
    void generateEdgPathToSeed(KRArray<int>& out, int vertex) const;
    // vertex, then the vertices met back to its seed, at most 5000 steps.
    void generateVtxPathToSeed(KRArray<int>& out, int vertex) const;
    // face, then the predecessors of the last face while they are other
    // faces, at most predecessors.size() - 1 steps.
    static void generateFacePathToSeed(KRArray<int>& out, const KRMeshTopology* topology,
                                       const KRArray<int>& predecessors, int face);
    // Per seed link, the cheapest candidate edge and the vertex path through
    // it between the two seeds (per-vertex map); values, when given, are per
    // vertex and replace the distances in the cost.
    void extractSeedsConnexionPaths(const KRArray<float>* values);
    // The position of the first item naming otherSeed, -1 when none.
    static int findLinkCacheItemWithOtherSeed(KRArray<SeedLinkCacheItem>& items, int otherSeed);
    // Not provided: nothing.
    void extractSeedsConnexion();
    void buildBoundariesAsSegments(KRArrayByBlocs<KRVec3f>& segments);

    const KRMeshTopology* mesh;
    const KRArray<float>* edgeWeights;
    const KRArray<int>* seeds;
    _KRDistMapType distMapType;
    KRArray<KRDistMapItem> distMap;
    float maxDistance;
    KRArray<int> spareList;
    // Per seed link, the candidate edges between the regions of two seeds.
    KRArray<KRArray<int>> seedLinkEdges;
    KRArray<KRArray<int>> spareLinkLists;
    // Outputs of extractSeedsConnexionPaths.
    KRArray<KRArray<int>> seedLinkPaths;
    KRArray<int> seedLinkEdge;
    int targetVertex;
    float targetMargin;
    bool updateStarted;
    KRUABIndexList* workList;
    KRArray<float> ownEdgeWeights;
    // The stop distance of the last resumable build; -1 before.
    float reachedBound;

private:
    // The edge lengths of the topology's owner (mesh or UV set); a shared
    // empty array for a null or other topology.
    static const KRArray<float>& topologyEdgeLengths(const KRMeshTopology* topology);
    const KRArray<float>& weightsInUse(KRArray<float>& local) const;
    void buildVertexMap(const KRArray<float>& weights);
    void buildFaceMap(const KRArray<float>& weights);
    void resetVertexItems(int count);
    void queueSeeds(KRUABIndexList& list);
    // Relaxes the edges of popped vertices until the list is empty; a vertex
    // popped beyond the stop distance is skipped, and popping the target
    // lowers the stop distance to its distance plus the margin.
    void relaxVertices(KRUABIndexList& list, const KRArray<float>& weights, float& stopDistance, int target,
                       float margin);
    // The item takes reached when it is unreached or farther, and is queued.
    void offer(KRUABIndexList& list, int item, const KRDistMapItem& reached);
    void queueFrontier(KRUABIndexList& list);
    void workListFor(int count);
    bool isReached(int item) const { return item >= 0 && item < distMap.size() && distMap[item].seedIndex >= 0; }
};
