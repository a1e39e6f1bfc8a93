#include "algo/editing/KRProjectOnRefMeshAlgo.h"

#include "framework/core/KRParallelServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

#include <algorithm>

namespace {

// The vertices a thread takes at a time, and the least worth a thread: a
// few hundred distance queries take about a millisecond. A stop is looked
// for every kStopLookVertices.
constexpr long long kVerticesPerBlock = 256;
constexpr long long kStopLookVertices = 4096;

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
    tree.prepareForParallelQueries();
    const KRArray<KRVec3f>& refNormals = refMesh->getNormalsCache(true)->getFaceNormals();
    KRBoolArray border;
    mesh.getTopoCache(true)->buildBorderVerticesFlags(border);
    const KRArray<KRVec3f> normals = vertexNormals(mesh);
    KRArray<KRVec3f> positions(mesh.getPositions().begin(), mesh.getPositions().end());
    // Each vertex's query is its own and writes only its own entries: blocks
    // of vertices go to the team, and the positions come out the same on any
    // number of threads. The calling thread asks whether to stop between
    // rounds of blocks, as often whatever the number of threads.
    const long long count = positions.size();
    KRArray<char> moved(count, 0);
    for (long long round = 0; round < count; round += kStopLookVertices) {
        if (stopAsked && stopAsked()) {
            return 0;
        }
        const long long roundEnd = std::min(count, round + kStopLookVertices);
        const long long blocks = (roundEnd - round + kVerticesPerBlock - 1) / kVerticesPerBlock;
        KRParallelServer::forEach(
            blocks, KRParallelServer::threadCountFor(roundEnd - round, kVerticesPerBlock), [&](long long block, int) {
                const long long begin = round + block * kVerticesPerBlock;
                const long long end = std::min(roundEnd, begin + kVerticesPerBlock);
                for (long long v = begin; v < end; ++v) {
                    moved[v] =
                        projectVertex(tree, refNormals, border, normals[v], positions[v], static_cast<int>(v)) ? 1 : 0;
                }
            });
    }
    const int movedCount = static_cast<int>(std::count(moved.begin(), moved.end(), 1));
    if (movedCount > 0) {
        mesh.setVertices(positions);
    }
    return movedCount;
}

bool KRProjectOnRefMeshAlgo::projectVertex(const KRMeshTreeCache& tree, const KRArray<KRVec3f>& refNormals,
                                           const KRBoolArray& border, const KRVec3f& normal, KRVec3f& position,
                                           int v) const {
    if (border.getBit(v) || (lockedVertices != nullptr && v < lockedVertices->size() && lockedVertices->getBit(v))) {
        return false;
    }
    int face = -1;
    int triangle = -1;
    KRVec3f closest;
    float distance = 0.0f;
    tree.projectPointOnMesh(face, triangle, closest, distance, position, maxDistance);
    if (face < 0 || normal.dot(refNormals[face]) < minNormalCos) {
        return false;
    }
    position = closest;
    return true;
}
