// UV topologies made from seam edges, and the flat mesh of a UV layout.

#include "algo/editing/KRMeshUVTopoAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMeshUVsTopoModifData.h"

#include <algorithm>

namespace {

constexpr int kNoChange = 0;
constexpr int kZeroCoords = 1;
constexpr int kCopySourceCoords = 2;

}  // namespace

// The general form of the split is used for every mesh type: the triangle
// form leaves its output empty for other types, which would empty the UV
// set's faces.
void KRMeshUVTopoAlgo::generateUVsFromSeams(KRMesh& mesh, const KRArray<int>& seamEdges, const KRBoolArray* seamFlags,
                                            int mode) {
    KRArray<int> corners;
    KRArray<int> sources;
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, mesh, seamEdges, seamFlags);
    if (mode == kNoChange) {
        return;
    }
    KRMeshUVsTopoModifData change;
    change.swapFaceIndices(corners);
    KRArray<KRVec2f> coords;
    if (mode == kZeroCoords) {
        coords.resize(mesh.getNumVertices() + sources.size(), KRVec2f(0.0f, 0.0f));
        change.swapUVCoords(coords);
    }
    KRMeshUVs& uvs = *mesh.getCurrentUVs();
    uvs.takeMeshTypeOfMesh();
    uvs.applyUVTopoModif(change);
}

void KRMeshUVTopoAlgo::generateUVsFromExistingUVsAndSeams(KRMeshUVs& target, const KRMeshUVs& source,
                                                          const KRArray<int>& seamEdges, const KRBoolArray* seamFlags,
                                                          int mode) {
    KRArray<int> corners;
    KRArray<int> sources;
    KRMeshTopoAlgo::generateNewTopoFromSeams(corners, sources, source, seamEdges, seamFlags);
    if (mode == kNoChange) {
        return;
    }
    KRMeshUVsTopoModifData change;
    change.swapFaceIndices(corners);
    const long long count = source.getNumUVCoords() + sources.size();
    KRArray<KRVec2f> coords;
    if (mode == kZeroCoords || mode == kCopySourceCoords) {
        if (mode == kCopySourceCoords) {
            coords = source.getUVCoords();
        }
        coords.resize(count, KRVec2f(0.0f, 0.0f));
        change.swapUVCoords(coords);
    }
    target.applyUVTopoModif(change);
}

void KRMeshUVTopoAlgo::mesh3D_from_meshUVs(KRMesh& mesh, const KRMeshUVs& uvs) {
    const KRArray<int>& uvCorners = uvs.getCornerIndices();
    // A corner without a UV vertex, or a set whose faces are not the mesh's,
    // would leave faces naming no vertex.
    if (uvCorners.size() != mesh.getNumCorners() ||
        std::any_of(uvCorners.begin(), uvCorners.end(), [](int u) { return u < 0; })) {
        return;
    }
    const KRArray<KRVec2f>& coords = uvs.getUVCoords();
    KRArray<KRVec3f> positions;
    positions.reserve(coords.size());
    for (const KRVec2f& uv : coords) {
        positions.push_back(KRVec3f(uv.x, uv.y, 0.0f));
    }
    KRArray<int> corners(uvCorners);
    KRMeshTopoModifData edit;
    edit.swapFaceIndices(corners, true);
    edit.swapVertices(positions);
    mesh.applyTopoModif(edit);
}
