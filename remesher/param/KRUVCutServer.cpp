/*
 * Answers symmetry, border and adjacency questions from mesh caches without keeping state of its
 * own, while the UV lookup and the target length copy write to the mesh or part they are given.
 */
#include "remesher/param/KRUVCutServer.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <algorithm>

bool KRUVCutServer::isSymmetricPart(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part) {
    return algo.symmetryOn && part.inputRefMesh != nullptr && part.inputRefMesh->getSymmetryCache(true)->hasSymmetry();
}

KRMeshUVs& KRUVCutServer::partUVs(KRMesh& mesh) {
    // A set that is already current stays current; the fallback makes the dereference below
    // possible.
    if (mesh.getCurrentUVs() == nullptr) {
        mesh.getUVs(0, true);
        mesh.setCurrentUVSetIndex(0);
    }
    return *mesh.getCurrentUVs();
}

bool KRUVCutServer::isBorderVertex(const KRMeshTopoCache& topo, int v) {
    for (const int e : topo.v2e.getBloc(v)) {
        if (topo.e2c.getBlocSize(e) == 1) {
            return true;
        }
    }
    return false;
}

int KRUVCutServer::otherFace(const KRArrayByBlocs<int>& edgeCorners, int edge, int face) {
    if (edge < 0 || edgeCorners.getBlocSize(edge) != 2) {
        return -1;
    }
    const KRStaticArray<const int> uses = edgeCorners.getBloc(edge);
    // Corners are numbered three to a triangle, so uses 7 and 12 lie in faces 2 and 4, and face 2
    // gets 4.
    const int f0 = uses[0] / 3;
    const int f1 = uses[1] / 3;
    // If both uses lie in face, face itself is returned.
    if (f0 == face) {
        return f1;
    }
    return f1 == face ? f0 : -1;
}

void KRUVCutServer::copyTELFromMirrorFaces(ARA_SubMeshData& part) {
    const KRArray<int>& mirror = part.inputRefMesh->getSymmetryCache(true)->getSymFacesInd();
    KRArray<float>& U = part.triTEL[0];
    KRArray<float>& V = part.triTEL[1];
    // Bounds both t and its mirror m, in case the arrays differ in length.
    const long long n = std::min(U.size(), V.size());
    for (int t = 0; t < part.symmetrySkipTris.size() && t < n; ++t) {
        const int m = t < mirror.size() ? mirror[t] : -1;
        if (part.symmetrySkipTris.getBit(t) && m >= 0 && m < n) {
            U[t] = U[m];
            V[t] = V[m];
        }
    }
}
