/*
 * Answers bounds and visibility queries of a mesh from its caches and strips hidden items from
 * selections. Boxes and the area are read from the tree, box and triangles caches. Visibility is
 * stored per face, so an edge is judged by flags derived in the topology cache, and a vertex by
 * looking through its corners for one visible face. The selection filters return at once when no
 * face is hidden, and otherwise change the caller's selection in place.
 */
#include "framework3d/mesh/KRMesh.h"

#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

namespace {

// Goes from the vertex to its corners through v2c and from each corner to its face, stopping at
// the first set bit. A vertex outside v2c or without corners gives false, and a face index past
// the end of the bits counts as not set.
template <typename Adapter>
bool someFaceOfVertexIsSet(const Adapter& adapter, const KRArrayByBlocs<int>& v2c, const KRBoolArray& faceBits,
                           int vertex) {
    if (vertex < 0 || vertex >= v2c.getNumBlocs()) {
        return false;
    }
    const long long numBits = faceBits.size();
    for (int c : v2c.getBloc(vertex)) {
        const int f = adapter.face(c);
        if (f < numBits && faceBits.getBit(f)) {
            return true;
        }
    }
    return false;
}

template <typename Adapter>
void deselectHiddenVertices(KRBoolArray& selection, const Adapter& adapter, const KRArrayByBlocs<int>& v2c,
                            const KRBoolArray& faceBits) {
    // Clearing the current bit does not disturb the walk, because goToNextSet() moves on from v to
    // later bits.
    for (int v = static_cast<int>(selection.findFirst(true, 0)); v >= 0; selection.goToNextSet(v)) {
        if (!someFaceOfVertexIsSet(adapter, v2c, faceBits, v)) {
            selection.clearBit(v);
        }
    }
}

// Keeps, in order, the indices whose bit is set.
void keepSetIndices(KRArray<int>& indices, const KRBoolArray& bits) {
    const long long numBits = bits.size();
    long long kept = 0;
    // Compacts in place: kept never passes the entry being read, so no unread index is
    // overwritten. With five bits of which 1 and 3 are set, the list 3, 7, 1, 2 becomes 3, 1.
    for (int i : indices) {
        if (i >= 0 && i < numBits && bits.getBit(i)) {
            indices[kept++] = i;
        }
    }
    indices.resize(kept);
}

// The visible-edge flags of the mesh's faces or, with uv, of the current UV
// set's faces (which first take the mesh's type).
const KRBoolArray& visibleEdgeFlags(const KRMesh& mesh, bool uv) {
    const KRMeshTopology* topology = &mesh;
    if (uv) {
        KRMeshUVs* uvs = mesh.getCurrentUVs();
        uvs->setMeshType_internal(mesh.getMeshType());
        topology = uvs;
    }
    const KRMeshTopoCache* cache = topology->getTopoCache(false);
    // The flags are computed on first demand and returned by reference, so they belong to the
    // topology cache and not to the caller.
    if ((cache->flags & KRMeshTopoCache::kVisibleEdgesFlag) == 0) {
        cache->updateVisibleEdges();
    }
    return cache->visibleEdgeFlags;
}

}  // namespace

// A valid tree already holds the box of every vertex, refreshed by moves.
KRBBox3f KRMesh::getBBox() const {
    if (treeCache->isValid()) {
        return treeCache->rootBox;
    }
    return getBBoxCache(true)->bbox;
}

bool KRMesh::getBBox_isComputed() const { return treeCache->isValid() || getBBoxCache(true)->isValid(); }

const KRBBox3f& KRMesh::getVisibleFacesBBox() const { return getBBoxCache(true)->getVisibleFacesBBox(); }

float KRMesh::getMeshArea() const { return getTrianglesCache(true)->getMeshArea(); }

bool KRMesh::vertexIsVisible(int vertex, const KRBoolArray& faceVisible) const {
    const KRMeshTopoCache& cache = *getTopoCache(true);
    return krVisitTopoAdapter(*this, cache.c2f, [&](const auto& adapter) {
        return someFaceOfVertexIsSet(adapter, cache.v2c, faceVisible, vertex);
    });
}

// Without a map the answer is true for any index, even one out of range; with a map, an
// out-of-range index gives false.
bool KRMesh::vertexIsVisible(int vertex) const {
    const KRBoolArray* visibleFaces = getVisibilityMap();
    return visibleFaces == nullptr || vertexIsVisible(vertex, *visibleFaces);
}

void KRMesh::filterSelWithVisibilityMap(KRTopoItemType type, KRBoolArray& selection, bool uv) const {
    // Leaves the selection untouched when nothing is hidden, and guards the dereference of the map
    // below.
    if (!hasHiddenFaces()) {
        return;
    }
    const KRBoolArray& visibleFaces = *getVisibilityMap();
    if (type == kKRTopoItemFace) {
        selection.inter(visibleFaces);
        return;
    }
    if (type == kKRTopoItemEdge) {
        selection.inter(visibleEdgeFlags(*this, uv));
        return;
    }
    const KRMeshTopoCache& cache = *getTopoCache(true);
    krVisitTopoAdapter(*this, cache.c2f, [&](const auto& adapter) {
        deselectHiddenVertices(selection, adapter, cache.v2c, visibleFaces);
    });
}

void KRMesh::filterSelWithVisibilityMap(KRTopoItemType type, KRArray<int>& indices, bool uv) const {
    if (!hasHiddenFaces()) {
        return;
    }
    if (type == kKRTopoItemFace) {
        keepSetIndices(indices, *getVisibilityMap());
    } else if (type == kKRTopoItemEdge) {
        keepSetIndices(indices, visibleEdgeFlags(*this, uv));
    }
}
