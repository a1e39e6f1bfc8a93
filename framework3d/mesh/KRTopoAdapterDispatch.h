#pragma once

#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"

// A mesh type with a topology adapter.
inline bool krHasTopoAdapter(_KRMeshType type) {
    return type == kKRNGonMeshType || type == kKRQuadMeshType || type == kKRTriMeshType;
}

// Runs a per-face algorithm written once over a topology adapter with the
// adapter of the topology's mesh type: fn(adapter) for n-gons, quads and
// triangles. The n-gon adapter reads the cache's corner-to-face array, so the
// cache must be valid. False, fn not called, for any other mesh type.
template <typename Fn>
bool krDispatchOnTopoAdapter(const KRMeshTopology& topology, const KRMeshTopoCache& cache, Fn&& fn) {
    if (!krHasTopoAdapter(topology.getMeshType())) {
        return false;
    }
    krVisitTopoAdapter(topology, cache.c2f, [&fn](const auto& adapter) { fn(adapter); });
    return true;
}

// The face storage behind a topology, null when it is none.
inline const KRMeshTopology* krAsMeshTopology(const KRTopology& topology) {
    return dynamic_cast<const KRMeshTopology*>(&topology);
}

// The topology cache of a face storage, built first when it is not valid.
inline const KRMeshTopoCache& krValidTopoCache(const KRMeshTopology& topology) { return *topology.getTopoCache(true); }

// The number of entries of block i, 0 for a block the array does not hold.
inline int krBlocSizeOrZero(const KRArrayByBlocs<int>& blocs, long long i) {
    return i >= 0 && i < blocs.getNumBlocs() ? static_cast<int>(blocs.getBlocSize(i)) : 0;
}

// A bit that lies beyond the array reads as clear.
inline bool krBitOrFalse(const KRBoolArray& bits, long long i) { return i >= 0 && i < bits.size() && bits.getBit(i); }

// The use of edge e other than corner c: -1 when e does not have exactly two
// uses or c is neither of them.
inline int krOtherUseOfEdge(const KRMeshTopoCache& cache, int e, int c) {
    if (cache.e2c.getBlocSize(e) != 2) {
        return -1;
    }
    const int first = cache.e2c.items[cache.e2c.offsets[e]];
    const int second = cache.e2c.items[cache.e2c.offsets[e] + 1];
    if (first == c) {
        return second;
    }
    return second == c ? first : -1;
}

// Every bit clear and n bits; the storage is kept only when it already holds
// exactly n bits.
inline void krResetFlags(KRBoolArray& flags, long long n) {
    if (flags.size() == n) {
        flags.clearAll();
        return;
    }
    flags.clearArray();
    flags.assign(n, false);
}
