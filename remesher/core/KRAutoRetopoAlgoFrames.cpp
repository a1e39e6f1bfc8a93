// The frame of every triangle (a reference edge and the in-plane direction
// orthogonal to it) in which its field angle is measured, and, across every
// interior edge, the difference of the two frames after unfolding the second
// triangle into the plane of the first.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"

#include <cmath>

namespace {

constexpr float kParallelNormals = 1e-7f;
constexpr unsigned char kNoMatchingEdge = 255;

// The unit vector of d, or d itself when it is too short to normalise.
KRVec3f normalizedOrKept(const KRVec3f& d) {
    KRVec3f n = d;
    n.normalize();
    return n;
}

}  // namespace

int KRAutoRetopoAlgo::buildRefDirs(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const int T = mesh.getNumCorners() / 3;
    part.triRefDirs.resize(T);
    part.triRefDirsOrtho.resize(T);
    part.triRefEdgeLength.resize(T);
    part.triRefEdge.clear();
    part.triRefEdge.resize(T, 0);
    const KRMeshSymmetryCache* sym = mesh.getSymmetryCache(symmetryOn);
    if (symmetryOn && sym->hasSymmetry()) {
        const KRMeshTopoCache* topo = mesh.getTopoCache(true);
        const KRArray<int>& mirrorFaces = sym->getSymFacesInd();
        const KRArray<int>& mirrorEdges = sym->getSymEdgesInd();
        for (int t = 0; t < T && t < mirrorFaces.size(); ++t) {
            const int m = mirrorFaces[t];
            if (m < 0 || sym->getFaceRegion(t) != 0) {
                continue;
            }
            const int edge0 = topo->fae[3 * m];
            const int k = edge0 >= 0 && edge0 < mirrorEdges.size() ? mirrorEdges[edge0] : -1;
            part.triRefEdge[t] = kNoMatchingEdge;
            for (int j = 0; j < 3; ++j) {
                if (k >= 0 && topo->fae[3 * t + j] == k) {
                    part.triRefEdge[t] = static_cast<unsigned char>(j);
                    break;
                }
            }
        }
    }
    const KRArray<int>& corners = mesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
    for (int t = 0; t < T; ++t) {
        const int edge = part.triRefEdge[t] == kNoMatchingEdge ? 2 : part.triRefEdge[t];
        const KRVec3f d = p[corners[3 * t + (edge + 1) % 3]] - p[corners[3 * t + edge]];
        part.triRefEdgeLength[t] = d.length();
        part.triRefDirs[t] = normalizedOrKept(d);
        part.triRefDirsOrtho[t] = normalizedOrKept(normals[t].cross(part.triRefDirs[t]));
    }
    return 0;
}

int KRAutoRetopoAlgo::buildAdjRefDirAngles(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache* topo = mesh.getTopoCache(true);
    const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
    const int E = topo->numEdges;
    part.adjRefDirAngles.clear();
    part.adjRefDirAngles.resize(E, 0.0f);
    for (int e = 0; e < E; ++e) {
        int A = -1;
        int B = -1;
        if (!KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B)) {
            continue;
        }
        const KRVec3f& nA = normals[A];
        const KRVec3f& nB = normals[B];
        KRVec3f dB = part.triRefDirs[B];
        KRVec3f axis = nB.cross(nA);
        if (axis.squaredLength() < kParallelNormals) {
            if (nA.dot(nB) < 0.0f) {
                // Folded back onto each other: half a turn about an axis in
                // the second triangle's plane.
                KRVec3f half;
                nB.findOrthogonalVector(half);
                half.normalize();
                dB = KRCrossFieldServer::rotate(dB, half, M_PI);
            }
        } else {
            axis.normalize();
            const double lengths = static_cast<double>(nA.length()) * nB.length();
            const double c = lengths == 0.0 ? 1.0 : nB.dot(nA) / lengths;
            const double angle = c <= -1.0 ? M_PI : (c >= 1.0 ? 0.0 : std::acos(c));
            dB = KRCrossFieldServer::rotate(dB, axis, angle);
        }
        part.adjRefDirAngles[e] = static_cast<float>(KRCrossFieldServer::signedAngle(part.triRefDirs[A], dB, nA));
    }
    return 0;
}
