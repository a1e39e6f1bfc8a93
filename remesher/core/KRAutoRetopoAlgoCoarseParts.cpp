// The working mesh of a part coarser than its own grid, split down to it.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/editing/KRDensifyAlgo.h"

namespace {

// The densification's iterations halve the long edges each time: four take
// a triangle sixteen times the cell length down to it.
constexpr int kMaxIterations = 4;
// The vertex budget, per quad asked: a cell then holds a few triangles, as
// on parts the working mesh already resolves.
constexpr int kVerticesPerQuad = 4;

long long triangleCount(const KRMesh& mesh) { return mesh.getCornerIndices().size() / 3; }

}  // namespace

bool KRAutoRetopoAlgo::densifyCoarsePart(ARA_SubMeshData& part) {
    KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr || part.targetQuadCount <= 0 || !(part.baseTEL > 0.0f)) {
        return false;
    }
    if (triangleCount(*mesh) >= part.targetQuadCount) {
        return false;
    }
    if (part.fbVtxFlags != nullptr || !part.curves.empty() || symmetryOn) {
        return false;
    }
    const int before = mesh->getNumVertices();
    KRDensifyAlgo densify;
    densify.setMesh(mesh);
    densify.setMaxEdgeLength(part.baseTEL);
    densify.setMaxNumIter(kMaxIterations);
    densify.setMaxNumVertex(before + kVerticesPerQuad * part.targetQuadCount);
    densify.interpolateVertexMaps = true;
    densify.keepFaceMaps = true;
    densify.keepEdgeMaps = true;
    densify.doDensification();
    return mesh->getNumVertices() > before;
}
