#include "KRMeshUVsMathsView.h"

#include "KRMesh.h"
#include "KRMeshNormalsCache.h"
#include "KRMeshUVs.h"

KRUVsMathsMesh KRMeshUVsMathsView::fromMesh(const KRMesh& mesh, bool faceNormals) {
    KRUVsMathsMesh view;
    view.positions = mesh.getPositions();
    view.corners = mesh.getCornerIndices();
    KRMeshUVs* uvs = mesh.getCurrentUVs();
    uvs->setMeshType_internal(mesh.getMeshType());
    view.uvCorners = uvs->getCornerIndices();
    view.uvCoords = uvs->getUVCoords();
    if (faceNormals) {
        view.faceNormals = mesh.getNormalsCache(true)->getFaceNormals();
    }
    return view;
}
