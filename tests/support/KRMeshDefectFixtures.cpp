/*
 * Builds small broken meshes by hand and checks whether a repaired mesh is sound again. The
 * triangle builders pass literal positions and corner lists to makeTriangles, which adds the face
 * starts, while the Moebius strip computes its own quads. isRepaired chains the connectivity
 * validator, isManifold and the orientation test, and passes on the first failure it meets.
 */
#include "KRMeshDefectFixtures.h"

#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <cmath>

namespace KRMeshDefectFixtures {

namespace {

// The corners run counter-clockwise seen from +z, and the faces (0, 1, 2) and (0, 2, 3) cut the
// square along the diagonal 0-2.
const KRArray<KRVec3f> kUnitSquare = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};

}  // namespace

std::unique_ptr<KRMesh> makeTriangles(const KRArray<KRVec3f>& positions, const KRArray<int>& corners) {
    KRArray<int> starts;
    // The bound is inclusive so that the last start equals the corner count and closes the last
    // face: six corners give the starts 0, 3, 6.
    for (int c = 0; c <= corners.size(); c += 3) {
        starts.push_back(c);
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRTriMeshType);
    return mesh;
}

// With these positions the first triangle faces +z and the second one -z.
std::unique_ptr<KRMesh> makeOppositeOrientationPair() {
    return makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)}, {0, 1, 2, 1, 2, 3});
}

std::unique_ptr<KRMesh> makeMoebiusStrip() {
    // Vertex 2i at the top and 2i + 1 at the bottom of the band at angle
    // 2 pi i / 6; the width turns by half a turn along the band, so the last
    // quad meets the first with top and bottom exchanged.
    const int segments = 6;
    const double pi = 3.141592653589793;
    KRArray<KRVec3f> positions;
    for (int i = 0; i < segments; ++i) {
        const double u = 2.0 * pi * i / segments;
        for (double side : {0.5, -0.5}) {
            const double radial = 2.0 + side * std::cos(u / 2);
            positions.push_back(KRVec3f(static_cast<float>(radial * std::cos(u)),
                                        static_cast<float>(radial * std::sin(u)),
                                        static_cast<float>(side * std::sin(u / 2))));
        }
    }
    KRArray<int> quads;
    KRArray<int> starts = {0};
    for (int i = 0; i < segments; ++i) {
        const int top = 2 * i;
        // The last quad joins vertices 10 and 11 to 0 and 1 crosswise, as {10, 11, 0, 1}. At a
        // full turn the top side reaches radius 2 - 0.5 = 1.5, which is where vertex 1 lies.
        const int nextTop = i + 1 < segments ? top + 2 : 1;
        const int nextBottom = i + 1 < segments ? top + 3 : 0;
        // Neighbouring quads run their common edge in opposite ways, 3-2 in quad 0 and 2-3 in quad
        // 1. At the closing edge both the last quad and quad 0 run 0-1, which is the conflict no
        // flipping removes.
        for (int v : {top, top + 1, nextBottom, nextTop}) {
            quads.push_back(v);
        }
        starts.push_back(static_cast<int>(quads.size()));
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, quads, kKRQuadMeshType);
    return mesh;
}

// The edge 0-2 gets three uses, two from the copies and one from the third face.
std::unique_ptr<KRMesh> makeDuplicatedFace() { return makeTriangles(kUnitSquare, {0, 1, 2, 1, 2, 0, 0, 2, 3}); }

// The copies run 0-1 and 1-2 in opposite ways, so these look like ordinary inner edges; 0-2 still
// has three uses.
std::unique_ptr<KRMesh> makeFaceRepeatedReversed() { return makeTriangles(kUnitSquare, {0, 1, 2, 0, 2, 1, 0, 2, 3}); }

std::unique_ptr<KRMesh> makeSliverTriangle() {
    return makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, -1, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1e-6f, 0), KRVec3f(1, 1, 0),
                          KRVec3f(0, 1, 0)},
                         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
}

float areaOf(const KRMesh& mesh) {
    const KRMeshTrianglesCache* triangles = mesh.getTrianglesCache(true);
    triangles->updateMeshArea();
    return triangles->getMeshArea();
}

::testing::AssertionResult isManifold(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    // Has to run before nmfEdges is read.
    cache.updateBorderAndNMFEdges();
    if (!cache.nmfEdges.empty()) {
        return ::testing::AssertionFailure() << cache.nmfEdges.size() << " non-manifold edges";
    }
    KRArray<int> butterflies;
    // Catches what the edge test cannot: two triangles that touch at one vertex only have no edge
    // with more than one use.
    KRMeshTopoAlgo::getButterflyVertices(butterflies, mesh, false);
    if (!butterflies.empty()) {
        return ::testing::AssertionFailure() << butterflies.size() << " vertices with several fans";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isRepaired(const KRMesh& mesh) {
    ::testing::AssertionResult connectivity = validateConnectivity(mesh);
    if (!connectivity) {
        return connectivity;
    }
    ::testing::AssertionResult manifold = isManifold(mesh);
    if (!manifold) {
        return manifold;
    }
    if (!KRMeshTopoAlgo::isOrientedMesh(mesh)) {
        return ::testing::AssertionFailure() << "faces not consistently oriented";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace KRMeshDefectFixtures
