#pragma once

#include "framework3d/mesh/KRMeshTopoAdapter.h"

// Runs a per-face algorithm written once over a topology adapter with the
// adapter of the topology's mesh type, so that each mesh type gets its own
// instance without a test per corner. cornerToFace is the topology cache's
// c2f, read only by an n-gon adapter's face(), next() and prev(); algorithms
// that walk faces by their corner range may pass an empty array.
template <typename Algorithm>
decltype(auto) krVisitTopoAdapter(const KRMeshTopology& topology, const KRArray<int>& cornerToFace,
                                  Algorithm&& algorithm) {
    switch (topology.getMeshType()) {
        case kKRTriMeshType:
            return algorithm(KRTriMeshTopoAdapter(topology));
        case kKRQuadMeshType:
            return algorithm(KRQuadMeshTopoAdapter(topology));
        default:
            return algorithm(KRMeshTopoAdapter(topology, cornerToFace));
    }
}
