// The topology that selection operations walk: a mesh's own, or its current
// UV set's.

#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

namespace {

// With uv, the current UV set after it took the mesh's mesh type; else null.
KRMeshUVs* workingUVs(const KRMesh& mesh, bool uv) {
    KRMeshUVs* uvs = uv ? mesh.getCurrentUVs() : nullptr;
    if (uvs != nullptr) {
        uvs->setMeshType_internal(mesh.getMeshType());
    }
    return uvs;
}

}  // namespace

KRMeshTopology& _getWorkingTopology(KRMesh& mesh, bool uv) {
    KRMeshUVs* uvs = workingUVs(mesh, uv);
    return uvs != nullptr ? static_cast<KRMeshTopology&>(*uvs) : mesh;
}

const KRMeshTopology& _getWorkingTopology(const KRMesh& mesh, bool uv) {
    const KRMeshUVs* uvs = workingUVs(mesh, uv);
    return uvs != nullptr ? static_cast<const KRMeshTopology&>(*uvs) : mesh;
}

KRMeshTopology* _getWorkingTopologyPtr(KRMesh* mesh, bool uv) {
    return mesh != nullptr ? &_getWorkingTopology(*mesh, uv) : nullptr;
}

const KRMeshTopology* _getWorkingTopologyPtr(const KRMesh* mesh, bool uv) {
    return mesh != nullptr ? &_getWorkingTopology(*mesh, uv) : nullptr;
}
