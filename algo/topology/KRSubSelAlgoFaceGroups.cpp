// The edges where a per-face tag (polygroup, material id or any int per
// face) changes.

#include "KRSubSelAlgo.h"

#include "KRMesh.h"
#include "KRMeshMaps.h"
#include "KRTopoAdapterDispatch.h"

namespace {

// Whether faces a and b carry different tags; a face beyond the tags has
// none, so it differs from every tagged face but not from another untagged
// one.
bool tagsDiffer(const KRArray<int>& tags, int a, int b) {
    // A negative face index counts as untagged too.
    const bool aTagged = a >= 0 && a < tags.size();
    const bool bTagged = b >= 0 && b < tags.size();
    if (aTagged != bTagged) {
        return true;
    }
    // Both sides are tagged or both untagged here, so testing one is enough to keep the tags from
    // being read out of range.
    return aTagged && tags[a] != tags[b];
}

template <typename Adapter>
bool usesCrossTagBorder(const Adapter& adapter, KRStaticArray<const int> uses, const KRArray<int>& tags) {
    // Comparing with the first face alone is enough: if none differs from it, they all agree. The
    // list must not be empty, which the caller ensures by passing only edges with two or more
    // uses.
    const int first = adapter.face(uses[0]);
    for (long long k = 1; k < uses.size(); ++k) {
        if (tagsDiffer(tags, first, adapter.face(uses[k]))) {
            return true;
        }
    }
    return false;
}

void buildFaceMapBordersIfPresent(KRBoolArray& edgeFlags, const KRMesh& mesh, const KRMeshTopology& topology,
                                  const KRStringC& id, bool withBorderEdges) {
    const KRArray<int>* tags = mesh.getMeshMaps().getMapArray<int>(id);
    // Without the map, edgeFlags is neither sized nor cleared, so the caller gets back what it
    // passed in.
    if (tags == nullptr) {
        return;
    }
    KRSubSelAlgo::buildIntegerFaceMapBoundaryEdgeFlags(edgeFlags, *tags, topology, withBorderEdges);
}

}  // namespace

void KRSubSelAlgo::buildIntegerFaceMapBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRArray<int>& faceTags,
                                                        const KRMeshTopology& topology, bool withBorderEdges) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    edgeFlags.resize(cache.numEdges, false);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        for (int e = 0; e < cache.numEdges; ++e) {
            const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
            // Edges without any use count as border as well, so withBorderEdges sets them too. For
            // tags 2, 2, 5 around one edge, the third face makes it a boundary.
            const bool border = uses.size() < 2;
            if ((border && withBorderEdges) || (!border && usesCrossTagBorder(adapter, uses, faceTags))) {
                edgeFlags.setBit(e);
            }
        }
    });
}

void KRSubSelAlgo::buildMaterialBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                  const KRMeshTopology& topology, bool withBorderEdges) {
    buildFaceMapBordersIfPresent(edgeFlags, mesh, topology, KRMeshMaps::s_materialIdsMapId, withBorderEdges);
}

void KRSubSelAlgo::buildPolygroupBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                   const KRMeshTopology& topology, bool withBorderEdges) {
    // This runs even for a mesh without a polygroup map, where the helper below returns before it
    // asks for the cache.
    krValidTopoCache(topology);
    buildFaceMapBordersIfPresent(edgeFlags, mesh, topology, KRMeshMaps::s_polygroupMapId, withBorderEdges);
}
