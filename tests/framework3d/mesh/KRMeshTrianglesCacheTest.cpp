/*
 * These tests check how a mesh's triangles cache splits faces into triangles, measures their
 * normals and areas, and stays in step with its mesh. A test builds a small mesh, gets the cache
 * through getTrianglesCache(true) and compares the result with values worked out by hand or with a
 * cache built afresh. Normals, areas and the total area are computed on demand, so
 * makeNormalsCurrent() or getMeshArea() has to run before the arrays are read directly. The later
 * tests move vertices, extract arrays, copy and swap, and check which state survives each step.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using KRMeshCacheTestSupport::makeMesh;

namespace {

// The result is flat, three entries per triangle, and each entry is a corner position in the
// mesh's corner list, not a vertex index. The two coincide in the one-face meshes here because
// their corner lists are 0, 1, 2 and so on.
std::vector<int> triangulation(const KRMesh& mesh) {
    const KRMeshTrianglesCache* cache = mesh.getTrianglesCache(true);
    return std::vector<int>(cache->triangles.begin(), cache->triangles.end());
}

// The concave "dart" A B C D (B reflex): its shorter diagonal A-C lies
// outside the face.
const KRArray<KRVec3f> kDart = {KRVec3f(0, 0, 0), KRVec3f(0.5f, 0.2f, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 3, 0)};

// The triangles of every face must face the way the face does and cover it.
void expectTrianglesFollowTheFace(const KRMesh& mesh, float faceArea) {
    const KRMeshTrianglesCache* cache = mesh.getTrianglesCache(true);
    // The loop reads the arrays directly, and a direct read does not trigger the computation.
    cache->makeNormalsCurrent();
    float sum = 0.0f;
    for (int t = 0; t < cache->getNumTriangles(); ++t) {
        // This holds only for faces in the xy plane that run counterclockwise seen from +z. A
        // triangle flipped by a diagonal outside the face would give z = -1.
        EXPECT_NEAR(1.0f, cache->triangleNormals[t].z, 1e-6f) << "triangle " << t;
        // triangleAreas holds twice the area of each triangle, hence the half.
        sum += 0.5f * cache->triangleAreas[t];
    }
    EXPECT_NEAR(faceArea, sum, 1e-5f);
}

}  // namespace

TEST(KRMeshTrianglesCacheTest, TriangleMeshStoresNoTrianglesAndMeasuresItsFaces) {
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    const KRMeshTrianglesCache* cache = cube->getTrianglesCache(true);
    // Every face is already a triangle, so no list is stored, yet getNumTriangles() still counts
    // 12.
    EXPECT_TRUE(cache->triangles.empty());
    EXPECT_EQ(12, cache->getNumTriangles());
    // Besides summing the six unit sides, this call leaves the normals and areas filled for the
    // checks below.
    EXPECT_FLOAT_EQ(6.0f, cache->getMeshArea());
    ASSERT_EQ(12, cache->triangleNormals.size());
    EXPECT_EQ(KRVec3f(0, 0, -1), cache->triangleNormals[0]);
    EXPECT_EQ(KRVec3f(0, 0, 1), cache->triangleNormals[2]);
    for (int t = 0; t < 12; ++t) {
        EXPECT_FLOAT_EQ(1.0f, cache->triangleAreas[t]) << "twice the area of a half unit square";
        EXPECT_FLOAT_EQ(1.0f, cache->triangleNormals[t].length());
    }
}

TEST(KRMeshTrianglesCacheTest, QuadSplitsAlongTheShorterDiagonalAndSquaresAlongCorners1To3) {
    auto square = KRMeshTestFixtures::makeQuad();
    // Both diagonals of a square are equally long, and the tie goes to 1-3.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 3, 0}), triangulation(*square));
    // Squared lengths: 0-2 spans (3, 1), giving 10, and 1-3 spans (-1, 1), giving 2.
    auto skewed = makeMesh({KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(3, 1, 0), KRVec3f(1, 1, 0)}, {0, 4},
                           {0, 1, 2, 3}, kKRQuadMeshType);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 3, 0}), triangulation(*skewed)) << "1-3 is the shorter diagonal";
    // The mirrored case: 0-2 spans (1, 1), giving 2, and 1-3 spans (-3, 1), giving 10.
    auto other = makeMesh({KRVec3f(1, 0, 0), KRVec3f(3, 0, 0), KRVec3f(2, 1, 0), KRVec3f(0, 1, 0)}, {0, 4},
                          {0, 1, 2, 3}, kKRQuadMeshType);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3}), triangulation(*other)) << "0-2 is the shorter diagonal";
}

TEST(KRMeshTrianglesCacheTest, ConcaveFourCornerNGonAvoidsTheOutsideDiagonalButAQuadMeshDoesNot) {
    auto ngon = makeMesh(kDart, {0, 4}, {0, 1, 2, 3}, kKRNGonMeshType);
    // The inner diagonal B-D is taken although it is 2.8 long against 1 for A-C.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 3, 0}), triangulation(*ngon));
    // B-D cuts the dart into two triangles of 0.5 * 2.8 * 0.5 = 0.7 each.
    expectTrianglesFollowTheFace(*ngon, 1.4f);
    // With the same points, a quad mesh goes by diagonal length alone and takes A-C.
    auto quad = makeMesh(kDart, {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3}), triangulation(*quad));
}

TEST(KRMeshTrianglesCacheTest, PolygonsOfFiveOrMoreCornersGoThroughTheTriangulator) {
    // An L-shaped hexagon: a fan from its first corner would leave the face.
    auto hexagon = makeMesh(
        {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0), KRVec3f(1, 1, 0), KRVec3f(1, 2, 0), KRVec3f(0, 2, 0)},
        {0, 6}, {0, 1, 2, 3, 4, 5}, kKRNGonMeshType);
    const std::vector<int> triangles = triangulation(*hexagon);
    // A polygon of n corners gives n - 2 triangles, so 4 triangles with 12 entries. The exact
    // split is left open; only its range, facing and area are checked.
    ASSERT_EQ(12u, triangles.size());
    for (const int c : triangles) {
        EXPECT_TRUE(c >= 0 && c < 6);
    }
    // The L is a 2 x 1 bar plus a unit square.
    expectTrianglesFollowTheFace(*hexagon, 3.0f);
}

TEST(KRMeshTrianglesCacheTest, SelfIntersectingPentagonFallsBackToTheFan) {
    KRArray<KRVec3f> pentagon;
    for (int i = 0; i < 5; ++i) {
        // Stepping by two visits the points of a regular pentagon in the order 0, 2, 4, 1, 3,
        // which draws a five-pointed star whose edges cross.
        const double angle = 2.0 * 3.141592653589793 * ((2 * i) % 5) / 5.0;
        pentagon.push_back(KRVec3f(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0));
    }
    auto star = makeMesh(pentagon, {0, 5}, {0, 1, 2, 3, 4}, kKRNGonMeshType);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}), triangulation(*star));
}

TEST(KRMeshTrianglesCacheTest, MixedNGonsFollowTheTriangleNumbering) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshTrianglesCache* cache = mixed->getTrianglesCache(true);
    EXPECT_EQ(6, cache->getNumTriangles());
    // First triangles are running sums of the counts of the faces before: 0, then 0 + 1 = 1, then
    // 1 + 2 = 3, with 6 in total.
    const int expectedFirst[] = {0, 1, 3};
    const int expectedCount[] = {1, 2, 3};
    for (int f = 0; f < 3; ++f) {
        int first = -1;
        int count = -1;
        EXPECT_TRUE(cache->getFaceTriangles(f, first, count));
        EXPECT_EQ(expectedFirst[f], first);
        EXPECT_EQ(expectedCount[f], count);
        for (int t = first; t < first + count; ++t) {
            int corners[3];
            cache->getTriangleCorners(t, corners);
            for (const int c : corners) {
                // Corners count through the whole mesh, so those of a later face start at its face
                // start, not at 0.
                EXPECT_TRUE(c >= mixed->getFaceStart(f) && c < mixed->getFaceEnd(f)) << "face " << f;
            }
        }
    }
    EXPECT_NEAR(2.75f, cache->getMeshArea(), 1e-5f);
}

TEST(KRMeshTrianglesCacheTest, ZeroAreaTriangleHasAZeroNormalNeverNaN) {
    // The three points lie on one line, so the cross product is zero and dividing by its length
    // would give NaN.
    auto flat = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0)}, {0, 3}, {0, 1, 2}, kKRTriMeshType);
    const KRMeshTrianglesCache* cache = flat->getTrianglesCache(true);
    cache->makeNormalsCurrent();
    EXPECT_EQ(KRVec3f(0, 0, 0), cache->triangleNormals[0]);
    EXPECT_EQ(0.0f, cache->triangleAreas[0]);
    EXPECT_EQ(0.0f, cache->getMeshArea());
}

TEST(KRMeshTrianglesCacheTest, MeshWithoutFacesHasNoTriangleAndNoArea) {
    KRMesh empty;
    const KRMeshTrianglesCache* cache = empty.getTrianglesCache(true);
    EXPECT_TRUE(cache->isValid()) << "an empty owner gives a valid empty cache";
    EXPECT_EQ(0, cache->getNumTriangles());
    EXPECT_EQ(0.0f, cache->getMeshArea());
}

TEST(KRMeshTrianglesCacheTest, LocalMovesRefreshTheMovedTrianglesLikeAFreshBuild) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 8, 12, 1.0f);
    const KRMeshTrianglesCache* cache = sphere.getTrianglesCache(true);
    // Computing the area also makes the normals current, so the moves below have existing values
    // to refresh.
    const float areaBefore = cache->getMeshArea();
    KRMeshCacheTestSupport::moveVerticesLocally(sphere, {0, 20}, {KRVec3f(0, 0, 2), KRVec3f(0.1f, 0.2f, 0.3f)});
    EXPECT_EQ(-1.0f, cache->meshArea) << "the area is recomputed on demand";
    EXPECT_TRUE(cache->isValid());
    // The second move comes before anything reads the cache, so both changes must be gathered in
    // one pending update.
    KRMeshCacheTestSupport::moveVerticesLocally(sphere, {40}, {KRVec3f(0.5f, -0.5f, 0)});
    ASSERT_TRUE(cache->pendingPointModif);
    const float areaAfter = cache->getMeshArea();
    EXPECT_FALSE(cache->pendingPointModif) << "one local update applies both moves";
    EXPECT_NE(areaBefore, areaAfter);

    KRMesh fresh;
    fresh.copy(sphere, false);
    const KRMeshTrianglesCache* rebuilt = fresh.getTrianglesCache(true);
    rebuilt->makeNormalsCurrent();
    ASSERT_EQ(rebuilt->triangleNormals.size(), cache->triangleNormals.size());
    for (int t = 0; t < rebuilt->getNumTriangles(); ++t) {
        // The comparison is exact: a local refresh has to give the same floats as a full build,
        // not just close ones.
        EXPECT_EQ(rebuilt->triangleNormals[t], cache->triangleNormals[t]) << "triangle " << t;
        EXPECT_EQ(rebuilt->triangleAreas[t], cache->triangleAreas[t]) << "triangle " << t;
    }
    EXPECT_EQ(rebuilt->getMeshArea(), areaAfter);
}

TEST(KRMeshTrianglesCacheTest, OtherMovesClearTheCache) {
    auto quad = KRMeshTestFixtures::makeQuad();
    quad->getTrianglesCache(true)->makeNormalsCurrent();
    KRMeshCacheTestSupport::moveVerticesLocally(*quad, {0}, {KRVec3f(0, 0, 1)});
    // Passing false returns the cache as it stands, so that its cleared state can be seen.
    EXPECT_FALSE(quad->getTrianglesCache(false)->isValid()) << "only triangle meshes refresh locally";

    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    cube->getTrianglesCache(true)->makeNormalsCurrent();
    // Default-constructed data names no moved vertices, so there is nothing to refresh locally and
    // even a triangle mesh loses its cache.
    KRSetVerticesData whole;
    cube->getTrianglesCache(false)->onAfterPointsValueModif(whole);
    EXPECT_FALSE(cube->getTrianglesCache(false)->isValid());
}

TEST(KRMeshTrianglesCacheTest, ExtractedNormalsAreRebuiltFromTheKeptTriangulation) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshTrianglesCache* cache = mixed->getTrianglesCache(true);
    const float area = cache->getMeshArea();
    KRArray<KRVec3f> normals;
    KRArray<float> areas;
    // Extraction empties the cache's normals and resets the area to -1, the mark for "not
    // computed", but keeps the triangulation, so the cache stays valid.
    cache->extractTriangleNormalsAndArea(normals, areas);
    EXPECT_EQ(6, normals.size());
    EXPECT_EQ(6, areas.size());
    EXPECT_TRUE(cache->triangleNormals.empty());
    EXPECT_EQ(-1.0f, cache->meshArea);
    EXPECT_TRUE(cache->isValid());
    // Asking for the area again fills the normals too, which the next line compares with the
    // extracted ones.
    EXPECT_EQ(area, cache->getMeshArea());
    EXPECT_EQ(normals[5], cache->triangleNormals[5]);
}

TEST(KRMeshTrianglesCacheTest, CopyAndSwapCarryTheStateButNotTheRepairMode) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    KRMeshTrianglesCache* cache = mixed->getTrianglesCache(true);
    cache->makeNormalsCurrent();
    cache->setAutoFixDegeneratedTrianglesNormalsMode(2, false);
    KRMeshTrianglesCache copy;
    copy.copy(*cache);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(cache->triangles, copy.triangles);
    EXPECT_EQ(cache->triangleNormals, copy.triangleNormals);
    EXPECT_EQ(cache->meshArea, copy.meshArea);
    // The repair mode is a setting of each cache object: the copy keeps its default 0, and after
    // the swap below the emptied cache still has its 2.
    EXPECT_EQ(0, copy.autoFixDegeneratedNormalsMode);
    KRMeshTrianglesCache other;
    other.swap(*cache);
    EXPECT_FALSE(cache->isValid());
    EXPECT_TRUE(other.isValid());
    EXPECT_EQ(2, cache->autoFixDegeneratedNormalsMode);
    EXPECT_GT(other.getDynMemoryUsed(), 0);
    other.releaseMemory();
    EXPECT_EQ(0, other.getDynMemoryUsed());
}

TEST(KRMeshTrianglesCacheTest, CopyOfAPendingChangeRefreshesTheCopyToo) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 6, 8, 1.0f);
    sphere.getTrianglesCache(true)->makeNormalsCurrent();
    // The move is left pending on purpose, so the copy has to take over the unapplied change as
    // well as the old normals.
    KRMeshCacheTestSupport::moveVerticesLocally(sphere, {0}, {KRVec3f(0, 0, 3)});
    KRMesh copy;
    copy.copy(sphere, true);
    // With false no new cache is requested, so the copied one itself is tested.
    const KRMeshTrianglesCache* copied = copy.getTrianglesCache(false);
    copied->makeNormalsCurrent();
    KRMesh fresh;
    fresh.copy(sphere, false);
    fresh.getTrianglesCache(true)->makeNormalsCurrent();
    EXPECT_EQ(fresh.getTrianglesCache(false)->triangleNormals, copied->triangleNormals);
}
