// The working mesh of a part coarser than its own grid, split down to it.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/editing/KRDensifyAlgo.h"

namespace {

// Edges are split down to a cell's diagonal, not its side: no triangle then
// holds a whole cell, and the halving stops a step sooner on about half the
// edges. Split down to the side, the long thin triangles of a cone fan's
// working mesh became several a cell, 8,400 of them 168,000 at 20,000 quads
// (102,000 now, as on a well-shaped input of that count), and every later
// phase paid for them. Down to twice the side, such fans cost half as much
// memory again, but the small parts of a many-part file came back with
// slightly worse quads.
constexpr float kMaxEdgeInCells = 1.41421356f;
// The densification's iterations halve the long edges each time: four take
// a triangle sixteen times that length down to it.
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
    densify.setMaxEdgeLength(kMaxEdgeInCells * part.baseTEL);
    densify.setMaxNumIter(kMaxIterations);
    densify.setMaxNumVertex(before + kVerticesPerQuad * part.targetQuadCount);
    densify.interpolateVertexMaps = true;
    densify.keepFaceMaps = true;
    densify.keepEdgeMaps = true;
    densify.doDensification();
    return mesh->getNumVertices() > before;
}
