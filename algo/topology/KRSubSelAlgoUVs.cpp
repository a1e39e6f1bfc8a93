/*
 * Carries vertex, edge and face selections between a mesh and its current UV set. Both directions
 * first fetch the UV set and bring its mesh type in line with the mesh, then map the items one by
 * one through the UV set's lookups and flag the results. Without a mesh or a UV set they return
 * true and leave the output untouched.
 */
#include "algo/topology/KRSubSelAlgo.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

namespace {

// The mesh's current UV set with the mesh's type, null for anything else.
KRMeshUVs* currentUVsOf(const KRTopology& topology) {
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(&topology);
    if (mesh == nullptr || mesh->getCurrentUVs() == nullptr) {
        return nullptr;
    }
    KRMeshUVs* uvs = mesh->getCurrentUVs();
    // The type is synchronised before the callers ask for topology caches. This modifies the UV
    // set even though the topology came in as const.
    uvs->takeMeshTypeOfMesh();
    return uvs;
}

// Negative indices are ignored, and an index past the end grows the flags with false up to it.
void setGrowing(KRBoolArray& out, int i) {
    if (i < 0) {
        return;
    }
    if (i >= out.size()) {
        out.resize(static_cast<long long>(i) + 1, false);
    }
    out.setBit(i);
}

// Only grows: flags already set are kept, and a longer array is not cut.
void sizeAtLeast(KRBoolArray& out, long long n) {
    if (out.size() < n) {
        out.resize(n, false);
    }
}

}  // namespace

// For vertices and edges the results are added to what out already holds, whereas for faces out is
// replaced.
bool KRSubSelAlgo::convertUVTo3D(KRBoolArray& out, const KRFlaggedIndexArray<int>& uvItems, KRTopoItemType type,
                                 const KRTopology& topology) {
    const KRMeshUVs* uvs = currentUVsOf(topology);
    if (uvs == nullptr) {
        return true;
    }
    const KRMesh& mesh = *uvs->getMesh3D();
    if (type == kKRTopoItemVertex) {
        sizeAtLeast(out, mesh.getNumVertices());
        const KRArray<int>& toVertex = uvs->getUVsToVerticesCache(true);
        for (int uv : uvItems.getIndexArray()) {
            // Indices beyond the table, such as those left in a selection made on a larger UV set,
            // are skipped.
            if (uv >= 0 && uv < toVertex.size()) {
                setGrowing(out, toVertex[uv]);
            }
        }
    } else if (type == kKRTopoItemEdge) {
        sizeAtLeast(out, mesh.getTopoCache(true)->numEdges);
        KRArray<int> edges;
        const int uvEdgeCount = uvs->getTopoCache(true)->numEdges;
        for (int uvEdge : uvItems.getIndexArray()) {
            if (uvEdge < 0 || uvEdge >= uvEdgeCount) {
                continue;
            }
            edges.clear();
            uvs->getEdges3DFromEdgeUVInd(edges, uvEdge);
            for (int e : edges) {
                setGrowing(out, e);
            }
        }
    } else if (type == kKRTopoItemFace) {
        // Faces have the same numbers in the UV set and the mesh, so the flags are copied without
        // mapping.
        out = uvItems.getBoolArray();
    }
    return true;
}

// Unlike convertUVTo3D, this resets out for vertices and edges before it flags anything.
bool KRSubSelAlgo::convert3DToUV(KRBoolArray& out, const KRFlaggedIndexArray<int>& items, KRTopoItemType type,
                                 const KRTopology& topology) {
    const KRMeshUVs* uvs = currentUVsOf(topology);
    if (uvs == nullptr) {
        return true;
    }
    const KRMesh& mesh = *uvs->getMesh3D();
    KRArray<int> found;
    if (type == kKRTopoItemVertex) {
        out.assign(uvs->getNumUVCoords(), false);
        for (int v : items.getIndexArray()) {
            if (v < 0 || v >= mesh.getNumVertices()) {
                continue;
            }
            found.clear();
            uvs->getUVsFromVertexInd(found, v);
            // A vertex on a UV seam has several UV points: if it owns 4 and 9, both bits are set.
            for (int uv : found) {
                setGrowing(out, uv);
            }
        }
    } else if (type == kKRTopoItemEdge) {
        out.assign(uvs->getTopoCache(true)->numEdges, false);
        const int edgeCount = mesh.getTopoCache(true)->numEdges;
        for (int e : items.getIndexArray()) {
            if (e < 0 || e >= edgeCount) {
                continue;
            }
            found.clear();
            uvs->getEdgesUVFromEdgeInd(found, e);
            // An edge cut by a UV seam can likewise map to more than one UV edge.
            for (int uvEdge : found) {
                setGrowing(out, uvEdge);
            }
        }
    } else if (type == kKRTopoItemFace) {
        out = items.getBoolArray();
    }
    return true;
}
