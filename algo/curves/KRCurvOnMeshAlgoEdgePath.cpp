// Shortest edge paths between two points of the algorithm's mesh.

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/curves/KRCurvOnMeshEdgePath.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// Gate in front of the Dijkstra search. Position is KRVec3f for the mesh itself and KRVec2f for
// its UVs, so one body serves both callers.
template <typename Adapter, typename Position>
bool searchOn(KRArray<int>& edges, KRArray<float>& params, KRArray<KRVec3f>& positions, KRArray<int>& faces,
              const KRTopoItem& fromItem, const KRVec3f& from, const KRTopoItem& toItem, const KRVec3f& to,
              const KRMeshTopology& topology, KRStaticArray<const Position> vertexPositions, const Adapter& adapter) {
    // Both items are checked against the topology that will be searched, since their indices mean
    // nothing in another one. Corner items are turned away even when valid.
    const bool known = KR3DShapeServer::checkTopoItemValidity(fromItem, &topology) &&
                       KR3DShapeServer::checkTopoItemValidity(toItem, &topology) &&
                       fromItem.type != kKRTopoItemCorner && toItem.type != kKRTopoItemCorner;
    if (!known) {
        return false;
    }
    return findPathToNextPoint_Dijkstra<Adapter, Position>(edges, params, positions, faces, fromItem, from, toItem, to,
                                                           topology, vertexPositions, adapter);
}

}  // namespace

// The four output arrays are emptied before the first check, so a missing mesh, an unhandled mesh
// type or missing UVs gives false with no leftovers from an earlier call.
bool KRCurvOnMeshAlgo::findPathBetweenPoints_Dijkstra(KRArray<int>& edges, KRArray<float>& params,
                                                      KRArray<KRVec3f>& positions, KRArray<int>& faces,
                                                      const KRTopoItem& fromItem, const KRVec3f& from,
                                                      const KRTopoItem& toItem, const KRVec3f& to) const {
    edges.clear();
    params.clear();
    positions.clear();
    faces.clear();
    if (mesh == nullptr) {
        return false;
    }
    // Quad meshes stop here with false; triangle and n-gon meshes go on.
    const _KRMeshType type = mesh->getMeshType();
    if (type != kKRTriMeshType && type != kKRNGonMeshType) {
        return false;
    }
    // In UV mode the search runs on the UV topology and 2D coordinates, so fromItem and toItem
    // must index the UVs, not the mesh.
    if (useUVs) {
        const KRMeshUVs* uvs = getTraceableUVs(*mesh);
        if (uvs == nullptr) {
            return false;
        }
        bool found = false;
        krDispatchOnTopoAdapter(*uvs, krValidTopoCache(*uvs), [&](const auto& adapter) {
            found = searchOn(edges, params, positions, faces, fromItem, from, toItem, to, *uvs,
                             KRStaticArray<const KRVec2f>(uvs->getUVCoords()), adapter);
        });
        return found;
    }
    // The lambda's result comes out through this captured flag, which stays false if the dispatch
    // calls no adapter.
    bool found = false;
    krDispatchOnTopoAdapter(*mesh, krValidTopoCache(*mesh), [&](const auto& adapter) {
        found = searchOn(edges, params, positions, faces, fromItem, from, toItem, to, *mesh,
                         KRStaticArray<const KRVec3f>(mesh->getPositions()), adapter);
    });
    return found;
}
