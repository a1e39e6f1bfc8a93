// The topology clean-up of the reference mesh.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/editing/KRDissolveAlgo.h"
#include "algo/refmesh/KRRefMeshTriangulation.h"
#include "algo/topology/KRMeshTopoAlgo.h"

#include <algorithm>

namespace {

// Cleans the reference mesh in a fixed order, with lengths scaled to the model: the collapse of
// near-zero edges follows the bounding box, the hole limits follow a target edge length. Manifold
// repair runs after the collapse and again after the hole closing, since both change connectivity.
// The repairs and dissolved vertices are summed into topologyFixCount, and the mesh is
// triangulated at the end.
constexpr int kMinQuadCount = 3000;

int faceCountOf(const KRMesh& mesh) { return mesh.getNumFaces(); }

void collapseNullEdges(KRMesh& mesh) {
    const double diameter = mesh.getBBox().getDiameter();
    const float x = static_cast<float>(diameter * 1e-8);
    const float tiny = static_cast<float>(diameter * 5e-7);
    KRMeshTopoAlgo::CollapseNullEdgesOptions options{};
    // The limit is a squared length with a floor of 1e-9: a diameter of 10 gives x = 1e-7 and
    // 1e-14, while 0.05 gives x = 5e-10, so 1e-18 is used.
    options.maxSquaredLength = x < 1e-9f ? 1e-18f : x * x;
    options.maxSquaredLengthTinyFaces = tiny * tiny;
    options.callerFlag = false;
    options.preferBorderTarget = true;
    options.weldFaceMaps = true;
    KRMeshTopoAlgo::collapseNullEdges(mesh, options);
}

void closeSmallHoles(KRMesh& mesh, float length) {
    KRMeshTopoAlgo::CloseSmallHolesOptions options{};
    // A length of 2 allows a perimeter of 0.5 and an area of 0.08; a length of 0 brings both
    // limits to 0.
    options.maxPerimeter = 0.25f * length;
    options.maxArea = length * length / 50.0f;
    options.maxHoleEdgeCount = 4;
    options.smoothIterations = 2;
    options.smoothFactor = 0.2f;
    options.copyFaceMaps = true;
    KRMeshTopoAlgo::closeSmallHoles(mesh, options);
}

// Removes the vertices with exactly two edges and two faces; the count, 0
// when there is none, -1 when the removal failed. The dissolve works on
// polygon meshes: a mesh that has such vertices is handed over as one (the
// clean-up triangulates it again afterwards).
int dissolveTwoEdgeVertices(KRMesh& mesh) {
    KRDissolveAlgo dissolve;
    dissolve.setMesh(&mesh);
    int count = dissolve.dissolve2edg2facVertices();
    // The retry happens once, and only if the conversion can change something; a result of 0
    // leaves the mesh type alone.
    if (count == -1 && mesh.getMeshType() != kKRNGonMeshType) {
        mesh.convertToNGonMeshType();
        count = dissolve.dissolve2edg2facVertices();
    }
    if (count == 0 || count == -1) {
        return count;
    }
    KRMeshTopoAlgo::RemoveUnusedVerticesOptions options{};
    options.vertexFilter = nullptr;
    options.oldToNew = nullptr;
    KRMeshTopoAlgo::removeUnusedVertices(mesh, options);
    return count;
}

}  // namespace

int KRRefMeshBuilder::makeManifold(KRMesh& mesh) const {
    KRMeshTopoAlgo::MakeManifoldOptions options{};
    options.mode = 0;
    options.reorient = true;
    options.fixFakeHoles = true;
    options.progressBar = progressBar;
    return KRMeshTopoAlgo::makeManifold(mesh, options);
}

void KRRefMeshBuilder::CLEAN_RefMesh_TOPOLOGY(KRMesh& mesh, float tel, int pass) {
    if (pass == 0) {
        KRMeshTopoAlgo::RemoveDuplicatedFacesOptions duplicates{true};
        const int removed = KRMeshTopoAlgo::removeDuplicatedFaces(mesh, duplicates);
        // So many duplicates make the measured length meaningless.
        if (removed > faceCountOf(mesh) / 4) {
            tel = 0.0f;
        }
    }
    collapseNullEdges(mesh);
    int fixes = makeManifold(mesh);
    float length = 0.0f;
    // Only this branch reads the caller's length; otherwise it is computed anew, for at least
    // kMinQuadCount quads.
    if (isPartialRetopo && !partialAsWhole) {
        length = tel;
    } else {
        updateBaseTEL(length, false, isPartialRetopo, partialAsWhole, std::max(targetQuadCount, kMinQuadCount),
                      targetEdgeLength, &mesh, meshArea, 2);
    }
    closeSmallHoles(mesh, length);
    fixes += makeManifold(mesh);
    const int dissolved = dissolveTwoEdgeVertices(mesh);
    // A failed dissolve returns -1, which must not lower the total.
    if (dissolved > 0) {
        fixes += dissolved;
    }
    topologyFixCount = fixes;
    KRRefMeshTriangulation::triangulateInPlace(mesh, KRRefMeshTriangulation::cleanUpRow(usePolygroups));
}
