#pragma once

class KRBoolArray;
class KRMeshTopology;

// Conversions between sets of mesh items (vertices, edges, faces and edge
// uses) given as flag arrays indexed by item. An edge use is a corner seen as
// the directed half-edge from its vertex to the next corner's vertex, so edge
// use flags are indexed by corner. Edges are those of the topology's cache.
//
// The conversions here only size their output (bits already set stay set, a
// longer array is cut) and add their result to it. They build the cache
// tables they need when those are missing, so calls on one topology must not
// run at the same time.
class KRSubSelAlgo {
public:
    KRSubSelAlgo() = delete;

    // edgeFlags sized to the edge count; an edge is set when some flagged
    // corner runs along it.
    static bool convertEdgeUseMapToEdgeMap(KRBoolArray& edgeFlags, const KRMeshTopology& topology,
                                           const KRBoolArray& edgeUseFlags);
    // edgeUseFlags sized to the corner count; every use (both sides) of a
    // flagged edge is set.
    static bool convertEdgeMapToEdgeUseMap(KRBoolArray& edgeUseFlags, const KRMeshTopology& topology,
                                           const KRBoolArray& edgeFlags);
};
