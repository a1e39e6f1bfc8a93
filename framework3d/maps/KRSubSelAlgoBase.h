#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

class KRMesh;
class KRMeshTopology;

// The edge flags the mesh maps read: an edge map against its per-corner form
// (an edge use is a corner seen as the directed half-edge from its vertex to
// the next corner's vertex, so edge use flags are indexed by corner), and the
// edges that separate different per-face tags. Edges are those of the
// topology's cache. KRSubSelAlgo adds the conversions between sets of items.
// The functions build the cache tables they need when those are missing, so
// calls on one topology must not run at the same time.
class KRSubSelAlgoBase {
public:
    KRSubSelAlgoBase() = delete;

    // ---- Between edges and edge uses ----
    // edgeFlags sized to the edge count; an edge is set when some flagged
    // corner runs along it.
    static bool convertEdgeUseMapToEdgeMap(KRBoolArray& edgeFlags, const KRMeshTopology& topology,
                                           const KRBoolArray& edgeUseFlags);
    // edgeUseFlags sized to the corner count; every use (both sides) of a
    // flagged edge is set.
    static bool convertEdgeMapToEdgeUseMap(KRBoolArray& edgeUseFlags, const KRMeshTopology& topology,
                                           const KRBoolArray& edgeFlags);

    // ---- Borders of per-face tags (output sized to the edge count) ----
    // The edges whose faces carry at least two different tags (the first face
    // of the edge's uses against the others); an edge with a single use, a
    // mesh border, only with withBorderEdges. A face beyond the tag array has
    // no tag: it differs from every tagged face. Validates the topology cache.
    static void buildIntegerFaceMapBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRArray<int>& faceTags,
                                                     const KRMeshTopology& topology, bool withBorderEdges);
    // The same on the mesh's int "matIds" map; nothing at all, not even the
    // sizing, without that map.
    static void buildMaterialBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                               const KRMeshTopology& topology, bool withBorderEdges);
    // The same on the mesh's int "polygroups" map; the cache is validated
    // first, also without that map.
    static void buildPolygroupBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                const KRMeshTopology& topology, bool withBorderEdges);
    // The same rule after building only the edge list and its uses (the
    // rest of the cache is not validated); an edge with fewer than two uses
    // is set exactly when withBorderEdges is true. Always true.
    template <typename T>
    static bool selectFaceGroupsBoundary(KRBoolArray& edgeFlags, const KRArray<T>& faceTags,
                                         const KRMeshTopology& topology, bool withBorderEdges);
    // The edges where exactly one face around them carries the polygroup
    // group (the group's outline, mesh borders included); nothing without a
    // "polygroups" map.
    static void buildOnePolygroupBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                   const KRMeshTopology& topology, int group);
};
