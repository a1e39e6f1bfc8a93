/*
 * Checks how a triangle without area gets a usable normal from its neighbours. One hand-built mesh
 * with a single flat triangle feeds the tests, which run the repair directly on a copied normal
 * array and then through the triangles cache, where a mode setting turns it on. On both routes the
 * normals are computed first, because the repair replaces the zero normal that the flat triangle
 * receives.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTriangleNormalsRepair.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Triangle 0 is flat (its third corner lies on its first edge); each of its
// edges is shared with one regular neighbour. The edges 1-2 and 2-0 are the
// short ones (length 1), 0-1 the long one (length 2).
std::unique_ptr<KRMesh> makeFlatTriangleAmongNeighbours() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, -1, 0),
                                 KRVec3f(1.5f, 1, 0.2f), KRVec3f(0.5f, 1, 0)},
                                {0, 3, 6, 9, 12}, {0, 1, 2, 1, 0, 3, 2, 1, 4, 0, 2, 5}, kKRTriMeshType);
    return mesh;
}

// Neighbour 2 across edge 1-2 has the cross product (0, -0.2, 1) and neighbour 3 across edge 2-0
// points along +z, so the result is the unit sum of these two. Neighbour 1 across the long edge
// points along +z as well; counting it would move y from about -0.099 to -0.066 and fail the
// comparison.
KRVec3f expectedRepair() {
    KRVec3f sum = KRVec3f(0, -0.2f, 1).normalized() + KRVec3f(0, 0, 1);
    sum.normalize();
    return sum;
}

void expectNear(const KRVec3f& expected, const KRVec3f& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-6f);
    EXPECT_NEAR(expected.y, actual.y, 1e-6f);
    EXPECT_NEAR(expected.z, actual.z, 1e-6f);
}

}  // namespace

TEST(KRTriangleNormalsRepairTest, FlatTriangleTakesTheSumOfItsTwoShortestEdgeNeighbours) {
    auto mesh = makeFlatTriangleAmongNeighbours();
    const KRMeshTrianglesCache* cache = mesh->getTrianglesCache(true);
    cache->makeNormalsCurrent();
    // The repair writes into this copy, so the cache keeps the computed normals for the comparison
    // at the end.
    KRArray<KRVec3f> normals(cache->triangleNormals);
    EXPECT_EQ(KRVec3f(0, 0, 0), normals[0]);
    KRTriangleNormalsRepair algo;
    algo.setMesh(mesh.get());
    EXPECT_EQ(1, algo.fixDegeneratedTrianglesNormals(normals, cache->triangleAreas, 2, nullptr));
    expectNear(expectedRepair(), normals[0]);
    EXPECT_EQ(cache->triangleNormals[1], normals[1]) << "regular triangles keep their normal";
}

TEST(KRTriangleNormalsRepairTest, OnlyMode2RepairsAndOnlyTriangleMeshes) {
    auto mesh = makeFlatTriangleAmongNeighbours();
    const KRMeshTrianglesCache* cache = mesh->getTrianglesCache(true);
    cache->makeNormalsCurrent();
    KRArray<KRVec3f> normals(cache->triangleNormals);
    KRTriangleNormalsRepair algo;
    algo.setMesh(mesh.get());
    EXPECT_EQ(0, algo.fixDegeneratedTrianglesNormals(normals, cache->triangleAreas, 1, nullptr));
    EXPECT_EQ(KRVec3f(0, 0, 0), normals[0]);

    auto regular = KRMeshTestFixtures::makeTriangulatedCube();
    const KRMeshTrianglesCache* cubeCache = regular->getTrianglesCache(true);
    cubeCache->makeNormalsCurrent();
    KRArray<KRVec3f> cubeNormals(cubeCache->triangleNormals);
    algo.setMesh(regular.get());
    EXPECT_EQ(0, algo.fixDegeneratedTrianglesNormals(cubeNormals, cubeCache->triangleAreas, 2, nullptr));

    auto quad = KRMeshTestFixtures::makeQuad();
    // The zero areas make both entries look degenerate, so the expected 0 comes from the mesh type
    // and not from a lack of candidates.
    KRArray<KRVec3f> quadNormals(2);
    algo.setMesh(quad.get());
    EXPECT_EQ(0, algo.fixDegeneratedTrianglesNormals(quadNormals, KRArray<float>(2, 0.0f), 2, nullptr));
}

TEST(KRTriangleNormalsRepairTest, TrianglesCacheRepairsAutomaticallyInMode2) {
    auto mesh = makeFlatTriangleAmongNeighbours();
    KRMeshTrianglesCache* cache = mesh->getTrianglesCache(true);
    // With false the mode is just stored; the repair happens when the normals are computed on the
    // next line.
    cache->setAutoFixDegeneratedTrianglesNormalsMode(2, false);
    cache->makeNormalsCurrent();
    expectNear(expectedRepair(), cache->triangleNormals[0]);
    EXPECT_NE(0, cache->stateFlags & KRMeshTrianglesCache::kDegenerateNormalsFixed);
}

TEST(KRTriangleNormalsRepairTest, SettingMode2NowRepairsNormalsAlreadyInUse) {
    auto mesh = makeFlatTriangleAmongNeighbours();
    KRMeshTrianglesCache* cache = mesh->getTrianglesCache(true);
    cache->makeNormalsCurrent();
    EXPECT_EQ(KRVec3f(0, 0, 0), cache->triangleNormals[0]);
    // With true the existing normals are repaired at once, without another call to
    // makeNormalsCurrent.
    cache->setAutoFixDegeneratedTrianglesNormalsMode(2, true);
    expectNear(expectedRepair(), cache->triangleNormals[0]);
    cache->setAutoFixDegeneratedTrianglesNormalsMode(0, false);
    cache->buildTriangleNormalsAndArea();
    EXPECT_EQ(KRVec3f(0, 0, 0), cache->triangleNormals[0]) << "mode 0 leaves a new computation alone";
}
