// Quads turned so that the diagonal of their fan follows the reference.
#include "algo/editing/KRQuadDiagonalAlgo.h"

#include "framework/core/KRBoolArray.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <algorithm>

namespace {

// Below this many quads a thread costs more to start than it saves.
constexpr long long kMinQuadsPerThread = 256;
constexpr long long kQuadsPerBlock = 64;

// The farthest from the reference of the samples that the cut along the
// diagonal a-c adds to the quad's border: the diagonal's quarter points and
// the centres of the triangles a b c and a c d. Nothing within reach counts
// as reach.
float cutDistance(const KRMeshTreeCache& tree, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c,
                  const KRVec3f& d, float reach) {
    const KRVec3f samples[] = {a * 0.75f + c * 0.25f, (a + c) * 0.5f, a * 0.25f + c * 0.75f, (a + b + c) / 3.0f,
                               (a + c + d) / 3.0f};
    float worst = 0.0f;
    for (const KRVec3f& point : samples) {
        int face = -1;
        int triangle = -1;
        KRVec3f closest;
        float distance = reach;
        tree.projectPointOnMesh(face, triangle, closest, distance, point, reach);
        worst = std::max(worst, face >= 0 ? distance : reach);
    }
    return worst;
}

float meanEdgeLength(const KRVec3f (&p)[4]) {
    return 0.25f * (p[0].distance(p[1]) + p[1].distance(p[2]) + p[2].distance(p[3]) + p[3].distance(p[0]));
}

// Whether quad f is nearer the reference cut along the diagonal of its
// second corner than along that of its first.
bool turns(const KRMesh& mesh, const KRMeshTreeCache& tree, int f, float minGainRatio) {
    const KRStaticArray<const int> face = mesh.getFaceVertices(f);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const KRVec3f p[4] = {positions[face[0]], positions[face[1]], positions[face[2]], positions[face[3]]};
    const float length = meanEdgeLength(p);
    if (!(length > 0.0f)) {
        return false;
    }
    const float reach = 2.0f * length;
    const float own = cutDistance(tree, p[0], p[1], p[2], p[3], reach);
    const float other = cutDistance(tree, p[1], p[2], p[3], p[0], reach);
    return other + minGainRatio * length < own;
}

// The corners of the turned faces taken from one corner further on: the
// corner array and what each new corner was.
void turnCorners(const KRMesh& mesh, const KRBoolArray& turned, KRArray<int>& corners, KRArray<int>& toOld) {
    const KRArray<int>& old = mesh.getCornerIndices();
    corners = old;
    toOld.resize(old.size());
    for (int c = 0; c < toOld.size(); ++c) {
        toOld[c] = c;
    }
    for (long long f = turned.findFirst(true, 0); f >= 0; f = turned.findFirst(true, f + 1)) {
        const int start = mesh.getFaceStart(static_cast<int>(f));
        for (int k = 0; k < 4; ++k) {
            toOld[start + k] = start + (k + 1) % 4;
            corners[start + k] = old[toOld[start + k]];
        }
    }
}

// The UV sets' corners follow the mesh's.
void turnUVCorners(const KRMesh& mesh, const KRArray<int>& toOld) {
    for (int s = 0; s < mesh.getNumUVSets(); ++s) {
        KRMeshUVs* uvs = mesh.getUVs(s, false);
        if (uvs == nullptr || uvs->getNumCorners() != toOld.size()) {
            continue;
        }
        const KRArray<int>& old = uvs->getCornerIndices();
        KRArray<int> corners(old.size(), 0);
        for (long long c = 0; c < toOld.size(); ++c) {
            corners[c] = old[toOld[c]];
        }
        uvs->swapFaceIndices(corners);
    }
}

}  // namespace

int KRQuadDiagonalAlgo::turnQuads(KRMesh& mesh) const {
    if (refMesh == nullptr || refMesh->getNumFaces() == 0 || mesh.getNumFaces() == 0) {
        return 0;
    }
    const KRMeshTreeCache& tree = *refMesh->getTreeCache(true);
    tree.prepareForParallelQueries();
    const int count = mesh.getNumFaces();
    // Each quad writes only its own flag, so any number of threads gives
    // the same flags.
    KRArray<char> flags(count, 0);
    const int threads = KRParallelServer::threadCountFor(count, kMinQuadsPerThread);
    const long long blocks = (count + kQuadsPerBlock - 1) / kQuadsPerBlock;
    KRParallelServer::forEach(blocks, threads, [&](long long block, int) {
        const long long end = std::min<long long>(count, (block + 1) * kQuadsPerBlock);
        for (long long f = block * kQuadsPerBlock; f < end; ++f) {
            const int face = static_cast<int>(f);
            flags[f] = mesh.getFaceSize(face) == 4 && turns(mesh, tree, face, minGainRatio) ? 1 : 0;
        }
    });
    KRBoolArray turned(count, false);
    int numTurned = 0;
    for (int f = 0; f < count; ++f) {
        if (flags[f] != 0) {
            turned.setBit(f);
            ++numTurned;
        }
    }
    if (numTurned == 0) {
        return 0;
    }
    KRArray<int> corners;
    KRArray<int> toOld;
    turnCorners(mesh, turned, corners, toOld);
    turnUVCorners(mesh, toOld);
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldCorners = &toOld;
    mesh.swapFaceIndices(corners, &desc);
    return numTurned;
}
