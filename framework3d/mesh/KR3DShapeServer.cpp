/*
 * Answers questions about scene objects, shapes and topologies by narrowing the pointer with
 * dynamic_cast and giving a neutral answer when the cast fails. Counts and validity checks on a
 * scene object pass to the shape overloads, which pick the shape's own topology or its current UV
 * set and end in the topology overloads. Adjacency queries go through the caches of the topology,
 * so a call on a const topology can trigger a build. The tables they return are references into
 * those caches, or to empty objects shared by all callers.
 */
#include "framework3d/mesh/KR3DShapeServer.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KR3DShapeSOBase.h"

namespace {

// A null pointer passes through the cast as null, so callers need one test for both an absent
// topology and one of another kind.
const KRMeshTopology* asMeshTopology(const KRTopology* topology) {
    return dynamic_cast<const KRMeshTopology*>(topology);
}

// The topology cache of a mesh topology, made valid; null otherwise.
const KRMeshTopoCache* validCache(const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    return mesh != nullptr ? mesh->getTopoCache(true) : nullptr;
}

const KRMeshTopology* uvTopologyOf(const KRMesh& mesh) {
    KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (uvs == nullptr) {
        return nullptr;
    }
    // The UV set is given the mesh's type on each request, before anyone reads it as a topology,
    // so its faces are laid out like those of the mesh. This writes to the UV set although the
    // mesh is const.
    uvs->setMeshType_internal(mesh.getMeshType());
    return uvs;
}

// The topology a shape's items are counted in: its own, or with uv its
// current UV set's; null for a shape that has none.
const KRTopology* countedTopology(const KR3DShape* shape, bool uv) {
    if (!uv) {
        // A cast across to another base of the object: a shape that is also a topology gives that
        // topology, and the rest, null included, give null.
        return dynamic_cast<const KRTopology*>(shape);
    }
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(shape);
    return mesh != nullptr ? uvTopologyOf(*mesh) : nullptr;
}

}  // namespace

int KR3DShapeServer::getNumItem(KRTopoItemType kind, const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    if (mesh == nullptr) {
        return 0;
    }
    switch (kind) {
        case kKRTopoItemVertex:
            return mesh->getNumVertices();
        case kKRTopoItemEdge:
            // The one count here that needs the topology cache, so it may cost a build. The other
            // kinds are read from the topology directly.
            return mesh->getTopoCache(true)->numEdges;
        case kKRTopoItemFace:
            return mesh->getNumFaces();
        case kKRTopoItemCorner:
            return mesh->getNumCorners();
        default:
            return 0;
    }
}

int KR3DShapeServer::getNumItem(KRTopoItemType kind, const KR3DShape* shape, bool uv) {
    return getNumItem(kind, countedTopology(shape, uv));
}

int KR3DShapeServer::getNumItem(KRTopoItemType kind, const KRSceneObject* object, bool uv) {
    const KR3DShapeSOBase* holder = dynamic_cast<const KR3DShapeSOBase*>(object);
    if (holder == nullptr) {
        return -1;
    }
    // From here on a missing shape counts as 0, since the casts below pass null along. The -1
    // above is kept for objects that are no shape holder.
    return getNumItem(kind, holder->get3DShape(-1), uv);
}

bool KR3DShapeServer::checkTopoItemValidity(KRTopoItem item, const KRSceneObject* object, bool uv) {
    const KR3DShapeSOBase* holder = dynamic_cast<const KR3DShapeSOBase*>(object);
    // Validity is checked against the base mesh, whereas the count above goes by get3DShape().
    if (holder == nullptr || holder->getBaseMesh(-1) == nullptr) {
        return false;
    }
    return checkTopoItemValidity(item, holder->getBaseMesh(-1), uv);
}

bool KR3DShapeServer::checkTopoItemValidity(KRTopoItem item, const KRTopology* topology) {
    if (item.index < 0 || topology == nullptr) {
        return false;
    }
    // With 6 faces, index 5 passes and 6 does not. An unknown item kind counts 0, so no index
    // passes for it.
    return item.index < getNumItem(item.type, topology);
}

bool KR3DShapeServer::checkTopoItemValidity(KRTopoItem item, const KR3DShape* shape, bool uv) {
    // Stricter than getNumItem: a shape that is no mesh is refused even without uv.
    if (dynamic_cast<const KRMesh*>(shape) == nullptr) {
        return false;
    }
    return checkTopoItemValidity(item, countedTopology(shape, uv));
}

const KRArray<KRVec3f>& KR3DShapeServer::getVerticesArray(const KR3DShape& shape) {
    // Asks for an embedding, not a mesh, so a shape with positions but no faces can answer too.
    const KREmbedding3D* embedding = dynamic_cast<const KREmbedding3D*>(&shape);
    return embedding != nullptr ? embedding->getVerticesArray() : emptyV3fArray();
}

const KRStaticArray<KRVec3f>& KR3DShapeServer::getVertices(const KR3DShape& shape) {
    const KREmbedding3D* embedding = dynamic_cast<const KREmbedding3D*>(&shape);
    return embedding != nullptr ? embedding->getPositions() : emptyV3fStaticArray();
}

const KRArray<float>& KR3DShapeServer::getEdgeLengths(const KR3DShape& shape) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(&shape);
    return mesh != nullptr ? mesh->getCentersCache(true)->getEdgeLengths() : emptyFloatArray();
}

const KRMeshMaps* KR3DShapeServer::getMeshMaps(const KR3DShape& shape) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(&shape);
    return mesh != nullptr ? &mesh->getMeshMaps() : nullptr;
}

KRMeshMaps* KR3DShapeServer::getMeshMapsForModif(KR3DShape& shape) {
    KRMesh* mesh = dynamic_cast<KRMesh*>(&shape);
    return mesh != nullptr ? &mesh->getMeshMapsForModif() : nullptr;
}

const KRArray<int>& KR3DShapeServer::getFaceIndices(const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    return mesh != nullptr ? mesh->getCornerIndices() : emptyIntArray();
}

const KRArray<int>& KR3DShapeServer::getEdges(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    return cache != nullptr ? cache->edges : emptyIntArray();
}

const KRArrayByBlocs<int>& KR3DShapeServer::getVertexToEdges(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    return cache != nullptr ? cache->v2e : emptyIntArrayByBlocs();
}

const KRArray<int>& KR3DShapeServer::getFacesAsEdges(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    return cache != nullptr ? cache->fae : emptyIntArray();
}

const KRArrayByBlocs<int>& KR3DShapeServer::getEdgeToCorners(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    return cache != nullptr ? cache->e2c : emptyIntArrayByBlocs();
}

const KRArray<int>& KR3DShapeServer::getCornerToFaces(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    // For a topology that is not n-gon this can be empty even though the cache is valid, so check
    // the size before indexing.
    return cache != nullptr ? cache->c2f : emptyIntArray();
}

const KRArrayByBlocs<int>& KR3DShapeServer::getVertexToCorners(const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    if (mesh == nullptr) {
        return emptyIntArrayByBlocs();
    }
    KRMeshTopoCache* cache = mesh->getTopoCache(false);
    // At most one offset delimits no bloc, which is taken as a table not built yet.
    if (cache->v2c.offsets.size() <= 1) {
        // The cache was fetched without asking for it to be valid, so its link to the topology is
        // set before the build that may depend on it. The cast only serves to store a const
        // topology in that field.
        cache->topology = const_cast<KRMeshTopology*>(mesh);
        cache->build_v2c();
    }
    return cache->v2c;
}

const KRArray<int>& KR3DShapeServer::getBorderEdges(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    if (cache == nullptr) {
        return emptyIntArray();
    }
    // A valid cache does not imply this list: it is a sub-result with its own flag, computed on
    // first demand.
    if ((cache->flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
        cache->updateBorderAndNMFEdges();
    }
    return cache->borderEdges;
}

const KRArray<int>& KR3DShapeServer::getBorderVertices(const KRTopology* topology) {
    const KRMeshTopoCache* cache = validCache(topology);
    if (cache == nullptr) {
        return emptyIntArray();
    }
    // Tracked by a flag separate from the border edges, so asking for one list does not show that
    // the other is ready.
    if ((cache->flags & KRMeshTopoCache::kBorderVerticesFlag) == 0) {
        cache->updateBorderVertices();
    }
    return cache->borderVertices;
}

namespace {

// The charts cache of a mesh topology, made valid, with its loops built when
// asked; null otherwise.
const KRMeshChartsCache* validChartsCache(const KRTopology* topology, bool withLoops) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    if (mesh == nullptr) {
        return nullptr;
    }
    const KRMeshChartsCache* charts = mesh->getChartsCache(true);
    // The vertex form stands for both: the edge getter also relies on this test, so
    // buildBoundaryLoopsSubCache() has to fill the two tables together.
    if (withLoops && charts->boundaryLoopsAsVertices.empty()) {
        charts->buildBoundaryLoopsSubCache();
    }
    return charts;
}

}  // namespace

const KRArrayByBlocs<int>& KR3DShapeServer::getChartsFaceBlocs(const KRTopology* topology) {
    const KRMeshChartsCache* charts = validChartsCache(topology, false);
    return charts != nullptr ? charts->chartsFaceBlocs : emptyIntArrayByBlocs();
}

const KRArray<KRArrayByBlocs<int>>& KR3DShapeServer::getChartsBoundaryLoopsAsVertices(const KRTopology* topology) {
    const KRMeshChartsCache* charts = validChartsCache(topology, true);
    return charts != nullptr ? charts->boundaryLoopsAsVertices : emptyBLoops();
}

const KRArray<KRArrayByBlocs<int>>& KR3DShapeServer::getChartsBoundaryLoopsAsEdges(const KRTopology* topology) {
    const KRMeshChartsCache* charts = validChartsCache(topology, true);
    return charts != nullptr ? charts->boundaryLoopsAsEdges : emptyBLoops();
}

KRMeshTopology* KR3DShapeServer::getUVTopology(const KRTopology* topology) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(topology);
    // The cast gives back the write access that getCurrentUVs() already offered. The result is the
    // mesh's own UV set, not a copy, so edits through it reach the mesh.
    return mesh != nullptr ? const_cast<KRMeshTopology*>(uvTopologyOf(*mesh)) : nullptr;
}

void KR3DShapeServer::getFaceStartEnd(int& start, int& end, int f, const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    if (mesh == nullptr) {
        return;
    }
    // The face index is used as given; a caller unsure of it can ask checkTopoItemValidity first.
    start = mesh->getFaceStart(f);
    end = mesh->getFaceEnd(f);
}

KRStaticArray<int> KR3DShapeServer::getOneFaceIndices(int f, const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    if (mesh == nullptr) {
        return KRStaticArray<int>();
    }
    // A read-only view handed out as the framework's plain view type: callers
    // read face vertices through it and never write.
    int* corners = const_cast<int*>(mesh->getCornerIndices().data());
    // The view points into the mesh's own corner array and copies nothing, so it must not outlive
    // that array or a resize of it. A face with start 8 and end 12 gives the four entries 8 to 11.
    return KRStaticArray<int>(corners + mesh->getFaceStart(f), corners + mesh->getFaceEnd(f));
}

KRStaticArray<int> KR3DShapeServer::getOneFaceAsEdges(int f, const KRTopology* topology) {
    const KRMeshTopology* mesh = asMeshTopology(topology);
    if (mesh == nullptr) {
        return KRStaticArray<int>();
    }
    const KRMeshTopoCache* cache = mesh->getTopoCache(true);
    int* fae = cache->fae.data();
    // fae has one entry per corner, so the corner range of the face cuts out its edges as well.
    // The view points into the cache and lasts only as long as that table stays in place.
    return KRStaticArray<int>(fae + mesh->getFaceStart(f), fae + mesh->getFaceEnd(f));
}

const KRMesh& KR3DShapeServer::getBaseMesh(const KR3DShape* shape) {
    const KRMesh* mesh = getBaseMeshPtr(shape);
    return mesh != nullptr ? *mesh : emptyMesh();
}

// A caller that means to write should use getBaseMeshPtr and test for null, because the fallback
// here is the one empty mesh shared by everyone.
KRMesh& KR3DShapeServer::getBaseMesh(KR3DShape* shape) {
    KRMesh* mesh = getBaseMeshPtr(shape);
    return mesh != nullptr ? *mesh : emptyMesh();
}

const KRMesh* KR3DShapeServer::getBaseMeshPtr(const KR3DShape* shape) { return dynamic_cast<const KRMesh*>(shape); }

KRMesh* KR3DShapeServer::getBaseMeshPtr(KR3DShape* shape) { return dynamic_cast<KRMesh*>(shape); }

// A function-local static is initialised once, on the first call, even when several threads arrive
// together. The reference therefore stays usable after the call, which a temporary would not
// allow. The other empties work the same way.
const KRArray<int>& KR3DShapeServer::emptyIntArray() {
    static const KRArray<int> empty;
    return empty;
}

const KRArray<float>& KR3DShapeServer::emptyFloatArray() {
    static const KRArray<float> empty;
    return empty;
}

const KRArray<KRVec3f>& KR3DShapeServer::emptyV3fArray() {
    static const KRArray<KRVec3f> empty;
    return empty;
}

const KRStaticArray<KRVec3f>& KR3DShapeServer::emptyV3fStaticArray() {
    static const KRStaticArray<KRVec3f> empty;
    return empty;
}

const KRArrayByBlocs<int>& KR3DShapeServer::emptyIntArrayByBlocs() {
    static const KRArrayByBlocs<int> empty;
    return empty;
}

const KRArray<KRArrayByBlocs<int>>& KR3DShapeServer::emptyBLoops() {
    static const KRArray<KRArrayByBlocs<int>> empty;
    return empty;
}

KRMesh& KR3DShapeServer::emptyMesh() {
    // Handed out by reference where a shape is no mesh; nothing may write it.
    static KRMesh empty;
    // Not const, unlike the other empties, because the writable getBaseMesh overload has to return
    // it.
    return empty;
}
