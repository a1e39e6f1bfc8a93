/*
 * Converts between flags per edge and flags per corner through two tables of the topology cache,
 * fae from corner to edge and e2c from edge to corners. Each table is built on demand, since the
 * cache is fetched without validation. Going to edges and back turns one flagged side into all
 * uses of that edge.
 */
#include "framework3d/maps/KRSubSelAlgoBase.h"

#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"

#include <algorithm>

bool KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(KRBoolArray& edgeFlags, const KRMeshTopology& topology,
                                                  const KRBoolArray& edgeUseFlags) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    if (cache.fae.empty()) {
        cache.build_fae();
    }
    edgeFlags.resize(cache.numEdges, false);
    // Flags beyond the corner table are ignored.
    const long long corners = std::min(edgeUseFlags.size(), cache.fae.size());
    for (long long c = edgeUseFlags.findFirst(true, 0); c >= 0 && c < corners; edgeUseFlags.goToNextSet(c)) {
        const int e = cache.fae[c];
        if (e >= 0) {
            edgeFlags.setBit(e);
        }
    }
    return true;
}

bool KRSubSelAlgoBase::convertEdgeMapToEdgeUseMap(KRBoolArray& edgeUseFlags, const KRMeshTopology& topology,
                                                  const KRBoolArray& edgeFlags) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    // Offsets number one more than the blocs, so a single offset still means no edges are listed.
    if (cache.e2c.offsets.size() <= 1) {
        cache.build_edges_e2c();
    }
    edgeUseFlags.resize(topology.getNumCorners(), false);
    const long long edges = std::min(edgeFlags.size(), cache.e2c.getNumBlocs());
    for (long long e = edgeFlags.findFirst(true, 0); e >= 0 && e < edges; edgeFlags.goToNextSet(e)) {
        for (const int c : cache.e2c.getBloc(e)) {
            edgeUseFlags.setBit(c);
        }
    }
    return true;
}
