/*
 * Builds UV layouts as two arrays, a coordinate index for each face corner and a table of
 * coordinates, which installUVs commits to one UV set of the mesh. A seam lies where the two faces
 * of an edge use different indices at the same vertex, so the corner array decides the seams.
 */
#include "KRMeshUVsTestFixtures.h"

#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <algorithm>

namespace KRMeshUVsTestFixtures {

KRMeshUVs* installUVs(KRMesh& mesh, int index, KRArray<int> corners, KRArray<KRVec2f> coords) {
    KRMeshUVs* uvs = mesh.getUVsForModif(index, true);
    uvs->commitUVs_swap(corners, coords);
    return uvs;
}

KRMeshUVs* installVertexUVs(KRMesh& mesh, int index) {
    KRArray<KRVec2f> coords;
    for (const KRVec3f& p : mesh.getPositions()) {
        coords.push_back(KRVec2f(p.x, p.y));
    }
    return installUVs(mesh, index, mesh.getCornerIndices(), coords);
}

std::unique_ptr<KRMesh> makeGridCutAlongMiddle() {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<KRVec2f> coords;
    for (const KRVec3f& p : grid->getPositions()) {
        coords.push_back(KRVec2f(p.x, p.y));
    }
    // The copies land at indices 9, 10 and 11 in this order, since the table already holds one
    // coordinate for each of the 9 vertices; the corner list below counts on it.
    for (int v : {1, 4, 7}) {
        coords.push_back(coords[v] + KRVec2f(0.5f, 0.0f));
    }
    installUVs(*grid, 0, {0, 1, 4, 3, 9, 2, 5, 10, 3, 4, 7, 6, 10, 5, 8, 11}, coords);
    return grid;
}

KRArray<int> gridMiddleSeams(const KRMesh& grid) {
    KRArray<int> seams = {KRMeshTopologyFixtures::edgeOf(grid, 1, 4), KRMeshTopologyFixtures::edgeOf(grid, 4, 7)};
    std::sort(seams.begin(), seams.end());
    return seams;
}

std::unique_ptr<KRMesh> makeCubeWithFaceIslands() {
    auto cube = KRMeshTestFixtures::makeCube();
    KRArray<int> corners;
    KRArray<KRVec2f> coords;
    const KRVec2f square[4] = {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(1, 1), KRVec2f(0, 1)};
    // Each face has four corners, so c / 4 is the face and c % 4 the place in the square. Corner 6
    // gets (1, 1) moved by 2, so (3, 1); the step of 2 leaves a gap of one unit between islands.
    for (int c = 0; c < cube->getNumCorners(); ++c) {
        corners.push_back(c);
        coords.push_back(square[c % 4] + KRVec2f(static_cast<float>(2 * (c / 4)), 0.0f));
    }
    installUVs(*cube, 0, corners, coords);
    return cube;
}

}  // namespace KRMeshUVsTestFixtures
