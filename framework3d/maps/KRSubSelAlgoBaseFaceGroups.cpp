// The edges where a per-face tag (polygroup, material id or any int per
// face) changes.

#include "framework3d/maps/KRSubSelAlgoBase.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// Whether faces a and b carry different tags; a face beyond the tags has
// none, so it differs from every tagged face but not from another untagged
// one.
template <typename T>
bool tagsDiffer(const KRArray<T>& tags, int a, int b) {
    // A negative face index counts as untagged too, so both ends of the range are tested before
    // any tag is read.
    const bool aTagged = a >= 0 && a < tags.size();
    const bool bTagged = b >= 0 && b < tags.size();
    if (aTagged != bTagged) {
        return true;
    }
    // Both faces agree on being tagged by now, so testing a alone guards both reads. With 3 tags,
    // faces 5 and 6 stop at aTagged and answer false.
    return aTagged && tags[a] != tags[b];
}

// Comparing each face with the first is enough: if all of them match the first, they match each
// other. Tags 4, 4, 7 answer true at the third use. The uses must not be empty, since uses[0] is
// read unconditionally; flagTagBorders calls this only with two or more.
template <typename Adapter, typename T>
bool usesCrossTagBorder(const Adapter& adapter, KRStaticArray<const int> uses, const KRArray<T>& tags) {
    const int first = adapter.face(uses[0]);
    for (long long k = 1; k < uses.size(); ++k) {
        if (tagsDiffer(tags, first, adapter.face(uses[k]))) {
            return true;
        }
    }
    return false;
}

// Without an int map under this id the flags stay exactly as they came in, not even resized, so a
// caller must not count on one flag per edge afterwards.
void buildFaceMapBordersIfPresent(KRBoolArray& edgeFlags, const KRMesh& mesh, const KRMeshTopology& topology,
                                  const KRStringC& id, bool withBorderEdges) {
    const KRArray<int>* tags = mesh.getMeshMaps().getMapArray<int>(id);
    if (tags == nullptr) {
        return;
    }
    KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(edgeFlags, *tags, topology, withBorderEdges);
}

// The same rule with the uses of an edge standing for a border when there
// are fewer than two.
template <typename Adapter, typename T>
void flagTagBorders(KRBoolArray& edgeFlags, const Adapter& adapter, const KRMeshTopoCache& cache,
                    const KRArray<T>& tags, bool withBorderEdges) {
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        const bool border = uses.size() < 2;
        // For a border, withBorderEdges decides alone and no tag is read. For the other edges it
        // has no say: faces tagged 3 and 9 set the bit, 3 and 3 do not. Bits are only set in this
        // loop, never cleared.
        if ((border && withBorderEdges) || (!border && usesCrossTagBorder(adapter, uses, tags))) {
            edgeFlags.setBit(e);
        }
    }
}

// How many of the uses' faces carry the tag; a face beyond the tags carries
// none.
template <typename Adapter>
int countFacesWithTag(const Adapter& adapter, KRStaticArray<const int> uses, const KRArray<int>& tags, int tag) {
    // Counts uses, not distinct faces: a face that uses the edge through two of its corners adds
    // 2.
    int count = 0;
    for (const int c : uses) {
        const int f = adapter.face(c);
        if (f >= 0 && f < tags.size() && tags[f] == tag) {
            ++count;
        }
    }
    return count;
}

// The edge list, its uses and, for n-gon faces, the corner-to-face table,
// without validating the rest of the cache.
const KRMeshTopoCache& cacheWithEdgeUses(const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    // An empty edge list stands for tables not built yet. The check comes before the return
    // because callers read numEdges and e2c straight away.
    if (cache.edges.empty()) {
        cache.build_edges_e2c();
    }
    // A size other than the corner count means the table does not match this topology. It has to
    // be in place before an adapter is asked for the face of a corner.
    if (topology.getMeshType() == kKRNGonMeshType && cache.c2f.size() != topology.getNumCorners()) {
        cache.build_c2f();
    }
    return cache;
}

}  // namespace

void KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRArray<int>& faceTags,
                                                            const KRMeshTopology& topology, bool withBorderEdges) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    edgeFlags.resize(cache.numEdges, false);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        flagTagBorders(edgeFlags, adapter, cache, faceTags, withBorderEdges);
    });
}

void KRSubSelAlgoBase::buildMaterialBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                      const KRMeshTopology& topology, bool withBorderEdges) {
    buildFaceMapBordersIfPresent(edgeFlags, mesh, topology, KRMeshMaps::s_materialIdsMapId, withBorderEdges);
}

void KRSubSelAlgoBase::buildPolygroupBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                       const KRMeshTopology& topology, bool withBorderEdges) {
    // Done ahead of the map lookup, so the topology cache is requested even when the mesh has no
    // polygroup map. The material variant reaches it only when its map exists.
    krValidTopoCache(topology);
    buildFaceMapBordersIfPresent(edgeFlags, mesh, topology, KRMeshMaps::s_polygroupMapId, withBorderEdges);
}

// Marks the same edges as buildIntegerFaceMapBoundaryEdgeFlags, but prepares only the tables the
// loop reads instead of asking for a valid cache. The result is true even when no edge was
// flagged, so it tells nothing about what was found.
template <typename T>
bool KRSubSelAlgoBase::selectFaceGroupsBoundary(KRBoolArray& edgeFlags, const KRArray<T>& faceTags,
                                                const KRMeshTopology& topology, bool withBorderEdges) {
    const KRMeshTopoCache& cache = cacheWithEdgeUses(topology);
    edgeFlags.resize(cache.numEdges, false);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        flagTagBorders(edgeFlags, adapter, cache, faceTags, withBorderEdges);
    });
    return true;
}

// The template body lives in this source file, so other files can link only against the types
// instantiated here. Another tag type needs its own line.
template bool KRSubSelAlgoBase::selectFaceGroupsBoundary<int>(KRBoolArray&, const KRArray<int>&, const KRMeshTopology&,
                                                              bool);

void KRSubSelAlgoBase::buildOnePolygroupBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                          const KRMeshTopology& topology, int group) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const KRArray<int>* tags = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    // Returning before the resize leaves the caller's flags as they were.
    if (tags == nullptr) {
        return;
    }
    edgeFlags.resize(cache.numEdges, false);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        for (int e = 0; e < cache.numEdges; ++e) {
            // Exactly one use in the group marks its outline. For group 5, faces tagged 5 and 8
            // give 1 and set the bit, 5 and 5 give 2 and do not. A mesh border edge whose single
            // face is tagged 5 also gives 1, so it is included without any option.
            if (countFacesWithTag(adapter, cache.e2c.getBloc(e), *tags, group) == 1) {
                edgeFlags.setBit(e);
            }
        }
    });
}
