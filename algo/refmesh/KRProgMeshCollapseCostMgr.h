#pragma once

#include "framework/core/KRArray.h"

#include <set>

class __Algo_Main_Base__;
class KRProgMesh;

// One vertex in the sorted front of the cost queue.
struct KRPMVertexSetItem {
    int vertex = -1;
};

// Orders set items by their current collapse cost in the owner's
// collapseData, then by vertex index; a NaN cost is never less. The costs are
// read at comparison time, so a vertex's cost changes only while the vertex
// is out of the set.
struct KRPMVertexSetItemComparator {
    const __Algo_Main_Base__* owner = nullptr;
    bool operator()(const KRPMVertexSetItem& a, const KRPMVertexSetItem& b) const;
};

// The priority queue of the decimation: vertices by collapse cost, cheapest
// first. Only the cheapest part is kept sorted, in costSet; all other
// vertices wait, unsorted, in doubly linked lists, one per logarithmic cost
// bucket (one bucket per ten vertices), and a whole bucket is poured into the
// set when the set has nothing more to offer. The queue stores vertex indices
// only; costs and targets live in the owner's collapseData.
//
// Link states of a vertex v (prevLinks[v], nextLinks[v]):
//   not queued                    -1, -1
//   head of bucket b's list       -(b + 3), next or -1
//   further in a bucket list      previous vertex, next or -1
//   in the set with a handle      -1, its slot in setSlots
//   in the set without a handle   -1, -3
// Every bucket up to currentBucket is empty, and currentBucket never
// decreases during one decimation.
//
// No lock inside: after initialisation every operation runs under the
// owner's queue mutex.
class KRProgMeshCollapseCostMgr {
public:
    typedef std::set<KRPMVertexSetItem, KRPMVertexSetItemComparator> CostSet;

    // Binds to the owner, sizes everything for its vertex count and
    // calibrates the buckets from the costs already in collapseData.
    void initCostMgr(__Algo_Main_Base__* newOwner);
    // Frees everything; cursor, scales and vertex count 0, no slot capacity.
    void clear();

    // The bucket of a cost: logarithmic between bucketMinCost and
    // bucketMaxCost, 0 below, maxBucket above.
    int costToBucket(float cost) const;
    // Queues v, whose collapseData entry is already written, in bucket.
    void insertVertex(int v, int bucket);
    // Takes v out of the queue wherever it is; nothing when it is not queued.
    void removeVertex(int v);
    bool isQueued(int v) const { return prevLinks[v] != -1 || nextLinks[v] != -1; }
    // Moves the next non-empty bucket into the set; without one,
    // currentBucket becomes the bucket count.
    void moveNextHashItemIntoSet();
    // out = bucket's list, head first.
    void DEBUG_extractHashListAtCost(KRArray<int>& out, int bucket) const;

    // Bytes held by the arrays and the set.
    long long getDynMemoryUsed() const;

    __Algo_Main_Base__* owner = nullptr;
    KRProgMesh* progMesh = nullptr;
    KRArray<int> bucketHeads;
    KRArray<int> nextLinks;
    KRArray<int> prevLinks;
    int maxBucket = 0;
    double bucketScale = 0.0;
    double bucketMinCost = 0.0;
    double bucketMaxCost = 0.0;
    int currentBucket = 0;
    CostSet costSet;
    KRArray<CostSet::iterator> setSlots;
    int maxSetSlots = -1;
    int vertexCount = 0;

private:
    void insertIntoSet(int v);
    void calibrateBuckets();
};
