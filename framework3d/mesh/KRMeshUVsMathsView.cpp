/*
 * Gathers the position, corner and UV arrays of a mesh into one record for the maths layer. The
 * mesh must have a current UV set; face normals stay at their default unless asked for.
 */
#include "framework3d/mesh/KRMeshUVsMathsView.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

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
