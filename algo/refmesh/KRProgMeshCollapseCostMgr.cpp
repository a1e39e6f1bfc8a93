/*
 * Keeps vertices in order of collapse cost while sorting only the cheap end. initCostMgr sizes the
 * arrays and fits the bucket scale to the costs present. costToBucket then turns a cost into a
 * bucket number, and insertVertex puts the vertex into that bucket's list or, at or below
 * currentBucket, into the sorted set. moveNextHashItemIntoSet advances currentBucket and pours the
 * next filled bucket into the set.
 */
#include "algo/refmesh/KRProgMeshCollapseCostMgr.h"

#include "algo/refmesh/__Algo_Main_Base__.h"
#include "framework/math/KRNumericServer.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float kLn2 = 0.6931472f;
constexpr float kLog10E = 0.4342945f;

// log2 of a positive float from its exponent bits and the first fast log
// table (8 mantissa bits).
float fastLog2(float x) {
    unsigned int bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const unsigned int mantissa = bits & 0x7FFFFFu;
    return static_cast<float>(exponent) + KRNumericServer::fastLogTables[0][mantissa >> 15];
}

}  // namespace

bool KRPMVertexSetItemComparator::operator()(const KRPMVertexSetItem& a, const KRPMVertexSetItem& b) const {
    const float ca = owner->collapseData[a.vertex].cost;
    const float cb = owner->collapseData[b.vertex].cost;
    if (ca < cb) {
        return true;
    }
    // The index breaks ties because a set drops an item equivalent to one it holds; two vertices
    // of equal cost must both stay.
    return ca == cb && a.vertex < b.vertex;
}

void KRProgMeshCollapseCostMgr::clear() {
    bucketHeads = KRArray<int>();
    nextLinks = KRArray<int>();
    prevLinks = KRArray<int>();
    costSet = CostSet(KRPMVertexSetItemComparator{owner});
    setSlots = KRArray<CostSet::iterator>();
    maxSetSlots = -1;
    maxBucket = 0;
    bucketScale = 0.0;
    bucketMinCost = 0.0;
    bucketMaxCost = 0.0;
    currentBucket = 0;
    vertexCount = 0;
}

void KRProgMeshCollapseCostMgr::initCostMgr(__Algo_Main_Base__* newOwner) {
    owner = newOwner;
    progMesh = newOwner;
    // The set carries its own copy of the comparator, so it is rebuilt once owner is known.
    costSet = CostSet(KRPMVertexSetItemComparator{owner});
    // The table has to be filled before calibrateBuckets, which reads it through fastLog2.
    KRNumericServer::updateFastLogTable(0);
    const int n = newOwner->vertexCount();
    if (n <= 9999) {
        maxSetSlots = n;
    } else if (n <= 300000) {
        // Handles grow linearly from 10000 to 25000 between 10000 and 300000 vertices; 155000
        // vertices get 17500.
        maxSetSlots = static_cast<int>(static_cast<float>(n - 10000) * 15000.0f / 290000.0f + 10000.0f);
    } else {
        maxSetSlots = 25000;
    }
    setSlots.clear();
    setSlots.reserve(maxSetSlots);
    vertexCount = n;
    maxBucket = n / 10;
    bucketHeads.clear();
    bucketHeads.resize(maxBucket + 1, -1);
    nextLinks.clear();
    nextLinks.resize(n, -1);
    prevLinks.clear();
    prevLinks.resize(n, -1);
    currentBucket = 0;
    bucketScale = 1.0;
    bucketMinCost = 1e-10;
    bucketMaxCost = 10.0;
    if (n > 0) {
        calibrateBuckets();
    }
}

void KRProgMeshCollapseCostMgr::calibrateBuckets() {
    // The decade of the sixteenth-cheapest finite cost starts bucket 0, so
    // that a few outliers near zero do not stretch the scale.
    int histogram[256] = {};
    for (int i = 0; i < vertexCount; ++i) {
        const float cost = owner->collapseData[i].cost;
        if (cost == FLT_MAX) {
            continue;
        }
        const float decade = fastLog2(cost) * kLn2 * kLog10E;
        // Truncation goes towards zero: a cost of 0.003 has decade -2.5, lands in bin 126 and
        // stands for 10^-2.
        const int bin = static_cast<int>(std::trunc(decade)) + 128;
        ++histogram[bin < 0 ? 0 : (bin > 255 ? 255 : bin)];
    }
    int power = -32;
    int sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += histogram[i];
        if (sum > 15) {
            power = i - 128;
            bucketMinCost = std::pow(10.0, power);
            break;
        }
    }
    const double gap = 0.01 * static_cast<double>(progMesh->getBBox().getDiameter());
    bucketMaxCost = gap * gap;
    // The scale spreads maxBucket buckets evenly over the decades from power to bucketMaxCost;
    // kLog10E is included because costToBucket multiplies by a natural logarithm. With maxBucket
    // 1000, power -6 and bucketMaxCost 1 it is about 72.4, so a cost of 0.001 gives 6.91 * 72.4,
    // about bucket 500.
    bucketScale = maxBucket / (std::log10(bucketMaxCost) - power) * static_cast<double>(kLog10E);
}

int KRProgMeshCollapseCostMgr::costToBucket(float cost) const {
    const double d = static_cast<double>(cost) / bucketMinCost;
    if (d < 1.0) {
        return 0;
    }
    // Beyond the float range the bucket is the last one anyway; the clamp
    // keeps the conversion defined.
    const float x = d > FLT_MAX ? FLT_MAX : static_cast<float>(d);
    const float ln = fastLog2(x) * kLn2;
    const double bucket = static_cast<double>(ln) * bucketScale;
    if (!(bucket < maxBucket)) {
        return maxBucket;
    }
    return static_cast<int>(bucket);
}

void KRProgMeshCollapseCostMgr::insertIntoSet(int v) {
    const CostSet::iterator position = costSet.insert(KRPMVertexSetItem{v}).first;
    if (setSlots.size() < maxSetSlots) {
        nextLinks[v] = static_cast<int>(setSlots.size());
        setSlots.push_back(position);
    } else {
        nextLinks[v] = -3;
    }
    prevLinks[v] = -1;
}

void KRProgMeshCollapseCostMgr::insertVertex(int v, int bucket) {
    // Buckets up to the cursor have been passed and are not visited again, so a vertex listed
    // there would never reach the set.
    if (bucket <= currentBucket) {
        insertIntoSet(v);
        return;
    }
    const int head = bucketHeads[bucket];
    nextLinks[v] = head;
    if (head >= 0) {
        prevLinks[head] = v;
    }
    // The offset 3 keeps head codes clear of -1: bucket 5 is stored as -8, and removeVertex
    // recovers it as 8 - 3.
    prevLinks[v] = -(bucket + 3);
    bucketHeads[bucket] = v;
}

void KRProgMeshCollapseCostMgr::removeVertex(int v) {
    const int p = prevLinks[v];
    const int q = nextLinks[v];
    if (p != -1) {
        if (p < 0) {
            bucketHeads[-p - 3] = q;
        } else {
            nextLinks[p] = q;
        }
        // The successor inherits p, whether that is a vertex or the head code of the bucket.
        if (q >= 0) {
            prevLinks[q] = p;
        }
        prevLinks[v] = -1;
        nextLinks[v] = -1;
        return;
    }
    if (q == -1) {
        return;
    }
    if (q >= 0) {
        const CostSet::iterator position = setSlots[q];
        const long long last = setSlots.size() - 1;
        // The last handle fills the gap, and its vertex must learn the new slot. Erasing from a
        // std::set leaves the other iterators valid.
        if (q != last) {
            setSlots[q] = setSlots[last];
            nextLinks[setSlots[q]->vertex] = q;
        }
        setSlots.pop_back();
        costSet.erase(position);
    } else {
        // Without a handle the item is found by comparing costs, so its cost must still be the one
        // it was inserted with.
        costSet.erase(KRPMVertexSetItem{v});
    }
    nextLinks[v] = -1;
}

void KRProgMeshCollapseCostMgr::moveNextHashItemIntoSet() {
    int bucket = currentBucket + 1;
    while (bucket <= maxBucket && bucketHeads[bucket] < 0) {
        ++bucket;
    }
    if (bucket > maxBucket) {
        currentBucket = maxBucket + 1;
        return;
    }
    currentBucket = bucket;
    for (int v = bucketHeads[bucket]; v >= 0;) {
        // The link is read first because insertIntoSet overwrites nextLinks[v].
        const int next = nextLinks[v];
        insertIntoSet(v);
        v = next;
    }
    bucketHeads[bucket] = -1;
}

void KRProgMeshCollapseCostMgr::DEBUG_extractHashListAtCost(KRArray<int>& out, int bucket) const {
    out.clear();
    for (int v = bucketHeads[bucket]; v >= 0; v = nextLinks[v]) {
        out.push_back(v);
    }
}

long long KRProgMeshCollapseCostMgr::getDynMemoryUsed() const {
    // A tree node holds the item, three links and the colour.
    const long long nodeBytes = static_cast<long long>(sizeof(KRPMVertexSetItem) + 4 * sizeof(void*));
    return (bucketHeads.capacity() + nextLinks.capacity() + prevLinks.capacity()) *
               static_cast<long long>(sizeof(int)) +
           setSlots.capacity() * static_cast<long long>(sizeof(CostSet::iterator)) +
           static_cast<long long>(costSet.size()) * nodeBytes;
}
