// Out of memory in the geometric caches of the mesh (triangles, normals,
// centres, face tree) and in the degenerate-normal repair they call: while a
// KRFailingAllocator is alive, the allocation it names (and, when persistent,
// every later one) or every allocation above a size throws std::bad_alloc.
#include "KRFailingAllocator.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

// Fails each allocation of operation in turn, once and for good, checking the
// state after each failure; stops at the first run no failure reaches.
void sweepFailures(const std::function<void()>& prepare, const std::function<void()>& operation,
                   const std::function<void()>& checkAfterFailure) {
    // The pass that fails once lets later allocations succeed, so a swallowed failure that leaves
    // a half-built result shows up. The persistent pass also makes a retry fail.
    for (const bool persistent : {false, true}) {
        long long index = 0;
        for (;; ++index) {
            prepare();
            // The run that ends the loop is one where the operation completed, so the assertions
            // after a sweep read a finished result. With three allocations, runs 0, 1 and 2 fail
            // and run 3 stops the loop.
            if (!KRFailingAllocator::failsAt(index, persistent, operation)) {
                break;
            }
            checkAfterFailure();
        }
        // An index of 0 would mean that prepare left nothing to do and no failure was tested.
        EXPECT_GE(index, 1) << "the operation allocates";
    }
}

}  // namespace

TEST(KRMeshCachesOutOfMemoryTest, FailedTriangulationLeavesTheTrianglesCacheInvalid) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    KRMeshTrianglesCache& cache = *mixed->getTrianglesCache(false);
    // The operation builds the triangles and then their normals, so a failure can hit either
    // stage. Both arrays must be empty in either case, which means a failure in the normals also
    // drops finished triangles.
    sweepFailures([&] { cache.clearCache(); }, [&] { mixed->getTrianglesCache(true)->makeNormalsCurrent(); },
                  [&] {
                      EXPECT_FALSE(cache.isValid());
                      EXPECT_TRUE(cache.triangles.empty());
                      EXPECT_TRUE(cache.triangleNormals.empty());
                  });
    EXPECT_EQ(6, cache.getNumTriangles());
}

TEST(KRMeshCachesOutOfMemoryTest, FailedCopiesPropagateAndLeaveTheCopyInvalid) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshTrianglesCache& triangles = *mixed->getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    const KRMeshCentersCache& centres = *mixed->getCentersCache(true);
    // The results are ignored: the calls make the source hold its edge lengths and face centres,
    // so that the copy has those arrays to allocate as well.
    centres.getEdgeLengths();
    centres.getFaceCenters();
    KRMeshTrianglesCache triangleCopy;
    KRMeshCentersCache centresCopy;
    // Calling build() first gives each run the same starting point instead of whatever the last
    // failed copy left behind.
    sweepFailures([&] { triangleCopy.build(); }, [&] { triangleCopy.copy(triangles); },
                  [&] { EXPECT_FALSE(triangleCopy.isValid()); });
    EXPECT_EQ(triangles.triangleNormals, triangleCopy.triangleNormals);
    sweepFailures([&] { centresCopy.build(); }, [&] { centresCopy.copy(centres); },
                  [&] {
                      EXPECT_FALSE(centresCopy.isValid());
                      EXPECT_TRUE(centresCopy.edgeLengths.empty());
                  });
    EXPECT_EQ(centres.edgeLengths, centresCopy.edgeLengths);
}

TEST(KRMeshCachesOutOfMemoryTest, FailedNormalsCopyKeepsTheInstalledNormals) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshNormalsCache& target = *quad->getNormalsCache(true);
    const auto install = [&] {
        // The arrays are made anew in each call because the swap exchanges their contents with the
        // cache. The four corners of the quad share normal 0, hence one normal and four indices in
        // the checks below.
        KRArray<int> indices = {0, 0, 0, 0};
        KRArray<KRVec3f> given = {KRVec3f(0, 0, 1)};
        ASSERT_TRUE(target.swapIndexedNormalsAsData(indices, given));
        target.build();
    };
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshNormalsCache& source = *cube->getNormalsCache(true);
    source.getFaceNormals();
    source.getNormals();
    sweepFailures(
        install, [&] { target.copy(source); },
        [&] {
            EXPECT_FALSE(target.isValid());
            // A copy that wrote into the target before its last allocation succeeded would leave a
            // mix of the quad's and the cube's arrays here.
            EXPECT_EQ(1, target.getNormalsMode()) << "the installed normals are kept";
            EXPECT_EQ(1, target.normals.size());
            EXPECT_EQ(4, target.normalIndices.size());
        });
    EXPECT_EQ(source.normals, target.normals);
}

TEST(KRMeshCachesOutOfMemoryTest, FailedSplitLeavesTheFaceTreeInvalid) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 10, 12, 1.0f);
    KRMeshTreeCache& tree = *sphere.getTreeCache(false);
    sweepFailures([&] { tree.clearCache(); }, [&] { sphere.getTreeCache(true); },
                  [&] {
                      EXPECT_FALSE(tree.isValid());
                      // The root index must be reset together with the node array, or it would
                      // point into nodes that are gone.
                      EXPECT_EQ(-1, tree.rootNode);
                      EXPECT_TRUE(tree.treeNodes.empty());
                  });
    EXPECT_TRUE(tree.isValid());
    // This is the value of a build with enough memory; the next test expects 3 after falling back
    // to fewer nodes.
    EXPECT_EQ(2, tree.minFacesPerSide);
}

TEST(KRMeshCachesOutOfMemoryTest, ShortMemoryBuildsACoarserFaceTree) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 40, 50, 1.0f);
    const long long faces = sphere.getNumFaces();
    const std::size_t fullReservation = static_cast<std::size_t>(faces - 1) * sizeof(KRMeshTreeNode);
    KRMeshTreeCache& tree = *sphere.getTreeCache(false);
    {
        // The limit is one byte below the full reservation, so that request is refused while
        // smaller ones pass. The block ends the failures before the tree is queried.
        KRFailingAllocator failing(KRFailingAllocator::above(fullReservation - 1));
        EXPECT_NO_THROW(sphere.getTreeCache(true));
    }
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(3, tree.minFacesPerSide);
    EXPECT_EQ(15, tree.maxFacesUnsplit);
    EXPECT_EQ(6, tree.maxFacesPerLeaf);
    int face = -1;
    int triangle = -1;
    KRVec3f position;
    float distance = 0;
    // The query point lies 0.01 outside the unit sphere on the z axis, so the expected distance is
    // 1.01 - 1. It shows that the coarser tree still answers correctly.
    tree.projectPointOnMesh(face, triangle, position, distance, KRVec3f(0, 0, 1.01f), -1.0f);
    EXPECT_GE(face, 0);
    EXPECT_NEAR(0.01f, distance, 1e-4f);

    // Without clearing, the tree would still be valid and the next request would have nothing to
    // build.
    tree.clearCache();
    {
        KRFailingAllocator failing(KRFailingAllocator::above(64));
        EXPECT_THROW(sphere.getTreeCache(true), std::bad_alloc) << "no reservation fits";
    }
    EXPECT_FALSE(tree.isValid());
}

TEST(KRMeshCachesOutOfMemoryTest, FailedSmoothNormalsAndMeasuresRebuildOnTheNextRequest) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshNormalsCache& normals = *grid->getNormalsCache(true);
    sweepFailures([&] { normals.clearCache(); }, [&] { normals.getNormals(); },
                  [&] { EXPECT_TRUE(normals.normalIndices.empty()); });
    EXPECT_EQ(9, normals.getNormals().size());
    const KRMeshCentersCache& centres = *grid->getCentersCache(true);
    // The clearing goes through the mesh because centres is a const reference; both name the same
    // cache, so the next getter has to compute the defects again.
    sweepFailures([&] { grid->getCentersCache(false)->clearCache(); }, [&] { centres.getVertexAngleDefects(); },
                  [&] { EXPECT_TRUE(centres.vertexAngleDefects.empty()); });
    EXPECT_EQ(9, centres.getVertexAngleDefects().size());
}
