#include "algo/editing/KRProjectOnRefMeshAlgo.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

namespace {

constexpr int kStopLookVertices = 4096;

// Area-weighted vertex normals from the faces' corner fans.
KRArray<KRVec3f> vertexNormals(const KRMesh& mesh) {
    KRArray<KRVec3f> normals(mesh.getNumVertices(), KRVec3f());
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> v = mesh.getFaceVertices(f);
        KRVec3f n;
        for (long long k = 1; k + 1 < v.size(); ++k) {
            n += (p[v[k]] - p[v[0]]).cross(p[v[k + 1]] - p[v[0]]);
        }
        for (const int w : v) {
            normals[w] += n;
        }
    }
    for (KRVec3f& n : normals) {
        n.normalize();
    }
    return normals;
}

}  // namespace

int KRProjectOnRefMeshAlgo::projectVertices(KRMesh& mesh) const {
    if (refMesh == nullptr || refMesh->getNumFaces() == 0 || !(maxDistance > 0.0f) || mesh.getNumFaces() == 0) {
        return 0;
    }
    const KRMeshTreeCache& tree = *refMesh->getTreeCache(true);
    const KRArray<KRVec3f>& refNormals = refMesh->getNormalsCache(true)->getFaceNormals();
    KRBoolArray border;
    mesh.getTopoCache(true)->buildBorderVerticesFlags(border);
    const KRArray<KRVec3f> normals = vertexNormals(mesh);
    KRArray<KRVec3f> positions(mesh.getPositions().begin(), mesh.getPositions().end());
    int moved = 0;
    for (int v = 0; v < positions.size(); ++v) {
        if (v % kStopLookVertices == 0 && stopAsked && stopAsked()) {
            return 0;
        }
        if (border.getBit(v) ||
            (lockedVertices != nullptr && v < lockedVertices->size() && lockedVertices->getBit(v))) {
            continue;
        }
        int face = -1;
        int triangle = -1;
        KRVec3f closest;
        float distance = 0.0f;
        tree.projectPointOnMesh(face, triangle, closest, distance, positions[v], maxDistance);
        if (face < 0 || normals[v].dot(refNormals[face]) < minNormalCos) {
            continue;
        }
        positions[v] = closest;
        ++moved;
    }
    if (moved > 0) {
        mesh.setVertices(positions);
    }
    return moved;
}
