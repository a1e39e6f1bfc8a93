// Crease tags from indexed normals, and the cut of a mesh along edges so that
// each side can carry its own normal.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

constexpr int kNoIndexedNormals = 2;

template <typename Adapter>
bool isCrease(const Adapter& adapter, const KRMeshTopoCache& cache, const KRArray<int>& normalIndices, int e,
              const KRMeshTopoAlgo::AddEdgeCreaseTagsFromIndexedNormalsOptions& options) {
    const long long uses = cache.e2c.getBlocSize(e);
    if (uses == 1) {
        return options.tagBorderEdges;
    }
    if (uses != 2) {
        return options.tagNonManifoldEdges;
    }
    const int c1 = cache.e2c.getBloc(e)[0];
    const int c2 = cache.e2c.getBloc(e)[1];
    const int d1 = adapter.next(c1);
    const int d2 = adapter.next(c2);
    // Two faces running the edge the same way disagree on their orientation:
    // their normals say nothing about a crease there.
    if (adapter.vertex(d2) != adapter.vertex(c1)) {
        return false;
    }
    return normalIndices[d2] != normalIndices[c1] || normalIndices[c2] != normalIndices[d1];
}

}  // namespace

int KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(KRBoolArray& tags, const KRMesh& mesh,
                                                        AddEdgeCreaseTagsFromIndexedNormalsOptions& options) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    // Installed indices are read as they are, never rebuilt from the faces.
    const KRArray<int>& normalIndices = mesh.getNormalsCache(false)->normalIndices;
    if (normalIndices.size() != mesh.getNumCorners()) {
        return kNoIndexedNormals;
    }
    tags.resize(cache.numEdges, false);
    krDispatchOnTopoAdapter(mesh, cache, [&](const auto& adapter) {
        for (int e = 0; e < cache.numEdges; ++e) {
            if (isCrease(adapter, cache, normalIndices, e, options)) {
                tags.setBit(e);
            }
        }
    });
    return 0;
}

int KRMeshTopoAlgo::addEdgeCreaseTagsFromIndexedNormals(KRMesh& mesh,
                                                        AddEdgeCreaseTagsFromIndexedNormalsOptions& options) {
    KRBoolArray tags;
    // Without indexed normals there are no tags to take: the hard edges the
    // mesh has stay.
    if (getEdgeCreaseTagsFromIndexedNormals(tags, mesh, options) == kNoIndexedNormals) {
        return 0;
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const KRBoolArray* hardEdges = maps.getHardEdges_AsEdge(true);
    if (hardEdges != nullptr && *hardEdges == tags) {
        return 0;
    }
    maps.swapHardEdges(tags, KRMeshMapBase::kTargetEdge);
    return 0;
}

void KRMeshTopoAlgo::dissociateEdges(KRMesh& mesh, const KRArray<int>& edges, const KRBoolArray* edgeFlags) {
    KRArray<int> newCorners;
    KRArray<int> sources;
    generateNewTopoFromSeams(newCorners, sources, mesh, edges, edgeFlags);
    if (sources.empty()) {
        return;
    }
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    KRArray<KRVec3f> newPositions;
    newPositions.reserve(sources.size());
    for (const int v : sources) {
        newPositions.push_back(positions[v]);
    }
    KRMeshTopoModifData edit;
    edit.addNewVertices(newPositions, sources);
    switch (mesh.getMeshType()) {
        case kKRTriMeshType:
            edit.swapTriangles(newCorners);
            break;
        case kKRQuadMeshType:
            edit.swapQuads(newCorners);
            break;
        default:
            edit.swapFaceIndices(newCorners, true);
            break;
    }
    edit.facesRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.cornersRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.edgeUsesRemap.mode = KRToNewToOld::kModeUnchanged;
    mesh.applyTopoModif(edit);
}
