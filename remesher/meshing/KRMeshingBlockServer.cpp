/*
 * Prepares a part record for an extraction run and answers the questions the run asks of it: face
 * counts, room to reserve, triangle areas, boundary loops and whether to stop. The cached pointers
 * own nothing: they reach into the part mesh, its UV set and its topology cache, and hold only
 * while those stay in place. They are cleared before each set-up, so a failed one leaves them all
 * null rather than pointing at an earlier mesh.
 */
#include "remesher/meshing/KRMeshingBlockServer.h"

#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <cmath>

namespace {

bool isTriangleMeshWithUVs(const KRMesh& mesh, const KRMeshUVs* uvs) {
    if (uvs == nullptr || mesh.getNumCorners() == 0 || !mesh.containsTrianglesOnly()) {
        return false;
    }
    // Equal corner counts let one corner number index both the mesh's and the UV set's corner
    // lists.
    return uvs->getNumCorners() == mesh.getNumCorners();
}

}  // namespace

bool KRMeshingBlockServer::cachePartMeshPointers(ARA_SubMeshData& part) {
    clearPartMeshPointers(part);
    const KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr) {
        return false;
    }
    KRMeshUVs* uvs = mesh->getCurrentUVs();
    if (uvs != nullptr) {
        // Done before the check below, so the UV set keeps the new face kind even when the mesh is
        // then refused.
        uvs->takeMeshTypeOfMesh();
    }
    if (!isTriangleMeshWithUVs(*mesh, uvs)) {
        return false;
    }
    // Fetched only once the mesh has passed, so a refused one builds no topology here.
    KRMeshTopoCache* topo = mesh->getTopoCache(true);
    part.partMeshPositions = &mesh->getVerticesArray();
    part.partMeshUVs = uvs->getUVCoords().data();
    part.partMeshTriVertices = &mesh->getCornerIndices();
    part.partMeshTriUVVertices = &uvs->getCornerIndices();
    part.partMeshTopoCache = topo;
    part.partMeshCornerEdges = &topo->fae;
    part.partMeshEdgeVertices = &topo->edges;
    part.partMeshVtxToCorners = &topo->v2c;
    return true;
}

void KRMeshingBlockServer::clearPartMeshPointers(ARA_SubMeshData& part) {
    part.partMeshPositions = nullptr;
    part.partMeshUVs = nullptr;
    part.partMeshTriVertices = nullptr;
    part.partMeshTriUVVertices = nullptr;
    part.partMeshTopoCache = nullptr;
    part.partMeshCornerEdges = nullptr;
    part.partMeshEdgeVertices = nullptr;
    part.partMeshVtxToCorners = nullptr;
}

int KRMeshingBlockServer::getPartTriangleCount(const KRMesh& mesh) {
    switch (mesh.getMeshType()) {
        case kKRTriMeshType:
            return mesh.getNumCorners() / 3;
        case kKRQuadMeshType:
            return mesh.getNumCorners() / 4;
        default:
            // The list of starts holds one entry more than there are faces: 4 entries mean 3
            // faces.
            return static_cast<int>(mesh.getFaceStarts().size()) - 1;
    }
}

int KRMeshingBlockServer::getExpectedPolygonCount(const ARA_SubMeshData& part) {
    constexpr int kUnknownCount = 10000;
    // Written as a negation so that a NaN length also gets the default count.
    if (!(part.baseTEL > 0.0f) || part.inputRefMesh == nullptr) {
        return kUnknownCount;
    }
    // An area of 100 with a base length of 2 gives 100 * 1.2 / 4 = 30. Squaring in double keeps a
    // very small length from becoming zero, as 1e-30 would in float.
    const double count = part.inputRefMesh->getMeshArea() * 1.2 / (static_cast<double>(part.baseTEL) * part.baseTEL);
    if (!std::isfinite(count) || count < 0.0) {
        return kUnknownCount;
    }
    // A reserve, not a limit: the store grows past it when the grid holds
    // more. What the part's quads asked do not justify is not reserved: a
    // size field scaled far down (a tiny part whose solve gave no cells)
    // made a part of 10 quads reserve 320 MiB.
    constexpr double kMaxReserve = 1 << 24;
    constexpr double kReservePerAskedQuad = 2.0;
    const double justified = part.targetQuadCount > 0 ? kReservePerAskedQuad * part.targetQuadCount : kMaxReserve;
    // The limits apply before the cast, since the count may exceed the range of int. A target of
    // 10 quads caps a count of 5 million at 20; without a target only kMaxReserve caps it.
    return static_cast<int>(std::fmin(count, std::fmin(justified, kMaxReserve)));
}

// The part must have its input mesh. The reference returned is to the cache's own array, so it
// lasts no longer than that cache.
const KRArray<float>& KRMeshingBlockServer::getCurrentTriangleAreas(const ARA_SubMeshData& part) {
    const KRMeshTrianglesCache* triangles = part.inputRefMesh->getTrianglesCache(true);
    triangles->makeNormalsCurrent();
    return triangles->triangleAreas;
}

bool KRMeshingBlockServer::mustAbort(const ARA_SubMeshData& part) {
    return part.algo != nullptr && part.algo->progressBar != nullptr && part.algo->progressBar->mustAbort();
}

// The refresh comes first, so that a stop the host asks for during it is seen by this same call.
bool KRMeshingBlockServer::refreshAndMustAbort(const ARA_SubMeshData& part) {
    if (part.algo != nullptr && part.algo->progressBar != nullptr) {
        part.algo->progressBar->updateWindowAndListeners(false);
    }
    return mustAbort(part);
}

// The loops are rebuilt at each call, so a caller that needs them repeatedly should keep the
// reference, which belongs to the mesh's cache.
const KRMeshChartsCache& KRMeshingBlockServer::getBoundaryLoops(const KRMesh& mesh) {
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    return charts;
}
