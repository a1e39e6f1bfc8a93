/*
 * Finds the mesh edges lying under open edges of a UV set, either as seams inside the surface or
 * as all UV borders. Both routes give the UV set the mesh's face layout before asking for its
 * topology, then carry UV edges over to mesh edges.
 */
#include "framework3d/mesh/KRMeshUVTopoAlgoBase.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

void KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(KRBoolArray& flags, KRArray<int>* list, const KRMesh& mesh) {
    computeSeamEdgesFromMeshUVs(flags, list, mesh, *mesh.getCurrentUVs());
}

void KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(KRBoolArray& flags, KRArray<int>* list, const KRMesh& mesh,
                                                       const KRMeshUVs& uvs) {
    const KRMeshTopoCache& meshTopo = *mesh.getTopoCache(true);
    uvs.takeMeshTypeOfMesh();
    const KRMeshTopoCache& uvTopo = *uvs.getTopoCache(true);
    flags.assign(meshTopo.numEdges, false);
    long long numSeams = 0;
    if (uvs.getNumCorners() == mesh.getNumCorners()) {
        const long long numCorners = meshTopo.fae.size();
        for (long long uvEdge = 0; uvEdge < uvTopo.e2c.getNumBlocs(); ++uvEdge) {
            if (uvTopo.e2c.getBlocSize(uvEdge) != 1) {
                continue;
            }
            // Corners run parallel in both topologies, so the single corner using the UV edge also
            // names the mesh edge, through fae.
            const int c = uvTopo.e2c.getBloc(uvEdge)[0];
            const int e = c >= 0 && c < numCorners ? meshTopo.fae[c] : -1;
            // A cut mesh edge with two uses has two one-use UV edges; the flag test counts it
            // once, so numSeams matches the list's length.
            if (e < 0 || meshTopo.e2c.getBlocSize(e) <= 1 || flags.getBit(e)) {
                continue;
            }
            flags.setBit(e);
            ++numSeams;
        }
    }
    if (list != nullptr) {
        list->clear();
        list->reserve(numSeams);
        flags.getIndicesSet(*list, -1);
    }
}

void KRMeshUVTopoAlgoBase::computeUVBordersAs3DEdges(KRBoolArray& flags, const KRMesh& mesh) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (uvs == nullptr || uvs->getNumUVCoords() == 0) {
        return;
    }
    uvs->takeMeshTypeOfMesh();
    const KRMeshTopoCache& uvTopo = *uvs->getTopoCache(true);
    if ((uvTopo.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
        uvTopo.updateBorderAndNMFEdges();
    }
    if (uvTopo.borderEdges.empty()) {
        return;
    }
    // Reset only after the early returns, which leave the caller's flags untouched.
    flags.assign(mesh.getTopoCache(true)->numEdges, false);
    KRArray<int> edges3D;
    for (const int uvEdge : uvTopo.borderEdges) {
        uvs->getEdges3DFromEdgeUVInd(edges3D, uvEdge);
        for (const int e : edges3D) {
            // Grows the flags when an edge index lies past the mesh's edge count, so setBit()
            // stays in range.
            if (e >= flags.size()) {
                flags.resize(e + 1, false);
            }
            flags.setBit(e);
        }
    }
}
