/*
 * Tests the centres, lengths, angles, angle defects and cotangents that a mesh caches for its
 * faces, edges, vertices and corners. Each array is computed when its getter is first called. The
 * first tests compare the values with closed forms on simple shapes; the later ones change the
 * mesh and compare with a fresh build. A listed move keeps the arrays and leaves a refresh pending
 * until the next request, whereas a move of all positions or a topology edit empties them.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

#include <cmath>

using KRMeshCacheTestSupport::makeMesh;

namespace {

constexpr double kPi = 3.141592653589793;

const KRMeshCentersCache& centresOf(const KRMesh& mesh) { return *mesh.getCentersCache(true); }

// Adds up in double, so that rounding over many floats stays well below the tolerance of the
// total.
double sum(const KRArray<float>& values) {
    double total = 0.0;
    for (const float v : values) {
        total += v;
    }
    return total;
}

// Every array the cache serves, requested on the given mesh.
struct AllMeasures {
    explicit AllMeasures(const KRMesh& mesh) {
        const KRMeshCentersCache& cache = centresOf(mesh);
        faceCenters = cache.getFaceCenters();
        edgeCenters = cache.getEdgeCenters();
        edgeLengths = cache.getEdgeLengths();
        edgeAngles = cache.getEdgeAngles();
        cornerAngles = cache.getCornerAngles();
        defects = cache.getVertexAngleDefects();
        cotan = cache.getCornersCotan();
    }
    KRArray<KRVec3f> faceCenters;
    KRArray<KRVec3f> edgeCenters;
    KRArray<float> edgeLengths;
    KRArray<float> edgeAngles;
    KRArray<float> cornerAngles;
    KRArray<float> defects;
    KRArray<float> cotan;
};

// The comparison is exact on purpose: a partial refresh has to give the same floats as a full
// build, not just close ones.
void expectSameMeasures(const AllMeasures& expected, const AllMeasures& actual) {
    EXPECT_EQ(expected.faceCenters, actual.faceCenters);
    EXPECT_EQ(expected.edgeCenters, actual.edgeCenters);
    EXPECT_EQ(expected.edgeLengths, actual.edgeLengths);
    EXPECT_EQ(expected.edgeAngles, actual.edgeAngles);
    EXPECT_EQ(expected.cornerAngles, actual.cornerAngles);
    EXPECT_EQ(expected.defects, actual.defects);
    EXPECT_EQ(expected.cotan, actual.cotan);
}

}  // namespace

TEST(KRMeshCentersCacheTest, UnitSquareQuad) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRMeshCentersCache& cache = centresOf(*quad);
    EXPECT_EQ(KRVec3f(0.5f, 0.5f, 0), cache.getFaceCenters()[0]);
    ASSERT_EQ(4, cache.getEdgeLengths().size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(kPi / 2), cache.getCornerAngles()[i]);
        EXPECT_EQ(1.0f, cache.getEdgeLengths()[i]);
        // The angle of an edge lies between the normals of its two faces. A border edge has one
        // face only and gets 0, and a border vertex likewise gets no defect.
        EXPECT_EQ(0.0f, cache.getEdgeAngles()[i]) << "border edge";
        EXPECT_EQ(0.0f, cache.getVertexAngleDefects()[i]) << "border vertex";
    }
    EXPECT_EQ(KRVec3f(0.5f, 0, 0), cache.getEdgeCenters()[0]);
    // Cotangents exist for triangle meshes only. On a quad the getter returns an empty array and
    // the array never counts as valid, so the second call must cope with that state too.
    EXPECT_TRUE(cache.getCornersCotan().empty());
    EXPECT_TRUE(cache.getCornersCotan().empty()) << "asked again: still empty";
    EXPECT_FALSE(cache.isCornersCotanValid());
    EXPECT_TRUE(cache.isEdgeAnglesValid());
}

TEST(KRMeshCentersCacheTest, UnitCubeAnglesAndDefectsMatchTheClosedForms) {
    for (const bool triangulated : {false, true}) {
        auto cube = triangulated ? KRMeshTestFixtures::makeTriangulatedCube() : KRMeshTestFixtures::makeCube();
        const KRMeshCentersCache& cache = centresOf(*cube);
        // The 12 cube edges turn by a right angle. Triangulation adds 6 diagonals inside flat
        // faces, whose angle is 0, so the count of right angles stays 12.
        int rightAngles = 0;
        for (const float angle : cache.getEdgeAngles()) {
            if (std::fabs(angle - kPi / 2) < 1e-6) {
                ++rightAngles;
            } else {
                EXPECT_NEAR(0.0f, angle, 1e-6f) << "face diagonals are flat";
            }
        }
        EXPECT_EQ(12, rightAngles) << "triangulated " << triangulated;
        for (const float defect : cache.getVertexAngleDefects()) {
            // Three right angles meet at each corner: 2 pi - 3 * pi/2 = pi/2. Splitting the faces
            // divides these angles but keeps their sum. Eight corners then give 4 pi, the total
            // for a closed surface of sphere type.
            EXPECT_NEAR(kPi / 2, defect, 1e-6) << "triangulated " << triangulated;
        }
        EXPECT_NEAR(4 * kPi, sum(cache.getVertexAngleDefects()), 1e-5) << "Gauss-Bonnet";
        EXPECT_NEAR(6.0f, cube->getTrianglesCache(true)->getMeshArea(), 1e-6f);
    }
}

TEST(KRMeshCentersCacheTest, RegularTetrahedron) {
    auto tetrahedron = KRMeshCacheTestSupport::makeTetrahedron();
    const KRMeshCentersCache& cache = centresOf(*tetrahedron);
    // The faces meet at an inner angle of acos(1/3), about 1.231; the cache measures between the
    // normals, so it holds pi minus that, about 1.911.
    const double normalAngle = kPi - std::acos(1.0 / 3.0);
    ASSERT_EQ(6, cache.getEdgeAngles().size());
    for (const float angle : cache.getEdgeAngles()) {
        EXPECT_NEAR(normalAngle, angle, 1e-6);
    }
    for (const float length : cache.getEdgeLengths()) {
        EXPECT_NEAR(2.0 * std::sqrt(2.0), length, 1e-6);
    }
    for (const float defect : cache.getVertexAngleDefects()) {
        // Three angles of 60 degrees meet at each vertex, which leaves 2 pi - pi = pi.
        EXPECT_NEAR(kPi, defect, 1e-6);
    }
    EXPECT_NEAR(4 * kPi, sum(cache.getVertexAngleDefects()), 1e-5);
    ASSERT_EQ(12, cache.getCornersCotan().size());
    for (const float cotan : cache.getCornersCotan()) {
        // The cotangent of 60 degrees is 1/sqrt(3), about 0.577, for all 12 corners of the 4
        // triangles.
        EXPECT_NEAR(1.0 / std::sqrt(3.0), cotan, 1e-6);
    }
}

TEST(KRMeshCentersCacheTest, RightTriangleCotangentsAndAngles) {
    auto triangle = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2}, kKRTriMeshType);
    const KRMeshCentersCache& cache = centresOf(*triangle);
    // Corner 0 holds the right angle, with cotangent 0; the other two hold 45 degrees, with
    // cotangent 1.
    EXPECT_NEAR(0.0f, cache.getCornersCotan()[0], 1e-6f);
    EXPECT_NEAR(1.0f, cache.getCornersCotan()[1], 1e-6f);
    EXPECT_NEAR(1.0f, cache.getCornersCotan()[2], 1e-6f);
    EXPECT_FLOAT_EQ(static_cast<float>(kPi / 2), cache.getCornerAngles()[0]);
    EXPECT_NEAR(kPi / 4, cache.getCornerAngles()[2], 1e-6);
}

TEST(KRMeshCentersCacheTest, CollinearTriangleHasTwoZeroAnglesAndCappedCotangents) {
    auto flat = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0)}, {0, 3}, {0, 1, 2}, kKRTriMeshType);
    const KRMeshCentersCache& cache = centresOf(*flat);
    EXPECT_EQ(0.0f, cache.getCornerAngles()[0]);
    // Vertex 1 lies between the other two, so its corner is opened to pi while the end corners
    // close to 0.
    EXPECT_FLOAT_EQ(static_cast<float>(kPi), cache.getCornerAngles()[1]);
    EXPECT_EQ(0.0f, cache.getCornerAngles()[2]);
    // The cotangent of a zero angle is infinite; the cache stores a cap of 100000 so that the
    // value stays finite.
    EXPECT_EQ(100000.0f, cache.getCornersCotan()[0]);
    EXPECT_EQ(100000.0f, cache.getCornersCotan()[2]);
}

TEST(KRMeshCentersCacheTest, NonManifoldEdgeIsFlatAndAnUnusedVertexHasAFullDefect) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const KRMeshTopoCache& topo = *fan->getTopoCache(true);
    // Finds the edge by its end vertices, as edge numbers depend on how the topology was built.
    // More than two faces meet there, so no single angle between two normals exists and 0 is
    // stored.
    const int shared = KRMeshTopoCache::findEdgeFrom2Vertices(0, 1, topo.edges, topo.v2e);
    EXPECT_EQ(0.0f, centresOf(*fan).getEdgeAngles()[shared]);
    auto unused = KRMeshTestFixtures::makeWithUnusedVertex();
    // No corner touches vertex 4, so nothing is subtracted from 2 pi; the literal is 2 pi as a
    // float.
    EXPECT_EQ(6.2831855f, centresOf(*unused).getVertexAngleDefects()[4]);
}

TEST(KRMeshCentersCacheTest, NGonFaceCentresAndCornerAngles) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshCentersCache& cache = centresOf(*mixed);
    EXPECT_NEAR(2.7f, cache.getFaceCenters()[2].x, 1e-6f);
    EXPECT_NEAR(0.55f, cache.getFaceCenters()[2].y, 1e-6f);
    double pentagon = 0.0;
    // The triangle and the quad take corners 0 to 6, so the pentagon has 7 to 11. The angles of a
    // flat pentagon add up to (5 - 2) * pi = 3 pi.
    for (int c = 7; c < 12; ++c) {
        pentagon += cache.getCornerAngles()[c];
    }
    EXPECT_NEAR(3 * kPi, pentagon, 1e-5);
}

TEST(KRMeshCentersCacheTest, ListedMovesRefreshEveryArrayLikeAFreshBuild) {
    for (const _KRMeshType type : {kKRTriMeshType, kKRNGonMeshType}) {
        KRMesh sphere;
        KRMeshSphereFixture::fillSphere(sphere, 8, 10, 1.0f);
        if (type == kKRNGonMeshType) {
            sphere.convertToNGonMeshType();
        }
        // Fills every array before the moves; an array never requested would simply be built in
        // full later and would not test the refresh.
        const AllMeasures before(sphere);
        KRMeshCacheTestSupport::moveVerticesLocally(sphere, {3, 30}, {KRVec3f(0.2f, 0.9f, 0.7f), KRVec3f(0, 0, 0)});
        // A second move before anything is read: the pending refresh must now cover vertices 3, 30
        // and 55 together.
        KRMeshCacheTestSupport::moveVerticesLocally(sphere, {55}, {KRVec3f(0.3f, -0.3f, -0.3f)});
        // Asks with false, and the pending records are still there; the full request below works
        // them off.
        const KRMeshCentersCache& cache = *sphere.getCentersCache(false);
        EXPECT_TRUE(cache.edgeLengthsPending) << "kept, with a pending refresh";
        const AllMeasures refreshed(sphere);
        EXPECT_FALSE(cache.edgeLengthsPending);
        EXPECT_FALSE(cache.faceCentersPending);
        KRMesh fresh;
        // The copy takes the moved positions but no caches, so its measures are computed from
        // scratch.
        fresh.copy(sphere, false);
        expectSameMeasures(AllMeasures(fresh), refreshed);
        // Guards against a comparison that would hold only because the moves had changed nothing.
        EXPECT_NE(before.edgeLengths, refreshed.edgeLengths);
    }
}

TEST(KRMeshCentersCacheTest, ListedMoveChangesOnlyTheEdgesAtTheMovedVertex) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRArray<float> before = centresOf(*grid).getEdgeLengths();
    KRMeshCacheTestSupport::moveVerticesLocally(*grid, {4}, {KRVec3f(1, 1, 1)});
    const KRArray<float>& after = grid->getCentersCache(false)->getEdgeLengths();
    const KRArray<int>& edges = grid->getTopoCache(true)->edges;
    for (long long e = 0; e < after.size(); ++e) {
        const bool atMoved = edges[2 * e] == 4 || edges[2 * e + 1] == 4;
        // Vertex 4 rises from (1, 1, 0) to (1, 1, 1), so its unit edges grow to sqrt(1 + 1). All
        // other lengths must equal the old ones exactly. The edge array stores two vertices per
        // edge, at 2e and 2e + 1.
        EXPECT_EQ(atMoved ? std::sqrt(2.0f) : before[e], after[e]) << "edge " << e;
    }
}

TEST(KRMeshCentersCacheTest, QuadMeshFaceCentresFollowAListedMove) {
    auto cube = KRMeshTestFixtures::makeCube();
    centresOf(*cube).getFaceCenters();
    KRMeshCacheTestSupport::moveVerticesLocally(*cube, {6}, {KRVec3f(2, 2, 2)});
    // Face 1 is the top face. Its centre is the mean of four corners: x and y give (0 + 0 + 1 + 2)
    // / 4 = 0.75, and z gives (1 + 1 + 1 + 2) / 4 = 1.25.
    EXPECT_EQ(KRVec3f(0.75f, 0.75f, 1.25f), cube->getCentersCache(false)->getFaceCenters()[1]);
}

TEST(KRMeshCentersCacheTest, WholeMovesEditsAndReleasesEmptyTheArrays) {
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshCentersCache& cache = centresOf(*cube);
    cache.getEdgeLengths();
    KRArray<KRVec3f> positions = cube->getVerticesArray();
    for (KRVec3f& p : positions) {
        p *= 2.0f;
    }
    // This overload replaces all positions, so there is no list of moved vertices to refresh
    // around and the arrays are emptied at once.
    cube->setVertices(positions);
    EXPECT_TRUE(cache.edgeLengths.empty());
    EXPECT_EQ(2.0f, cache.getEdgeLengths()[0]);
    KRMeshTopoModifData edit;
    cube->getCentersCache(false)->onApplyMeshTopoModif(edit);
    EXPECT_TRUE(cache.edgeLengths.empty());
    EXPECT_FALSE(cache.isValid());
    // Fills the lengths again, so that releaseMemory has something to free. After the release the
    // getter must still be able to rebuild all 12 edges.
    cache.getEdgeLengths();
    cube->getCentersCache(false)->releaseMemory();
    EXPECT_EQ(0, cache.getDynMemoryUsed());
    EXPECT_EQ(12, cache.getEdgeLengths().size());
}

TEST(KRMeshCentersCacheTest, CopyAndSwapCarryTheArrays) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 6, 8, 1.0f);
    const AllMeasures before(sphere);
    KRMeshCacheTestSupport::moveVerticesLocally(sphere, {7}, {KRVec3f(0, 0, 0)});
    KRMesh copy;
    // Copies while the refresh for vertex 7 is still pending. The copy must carry that state
    // along, or it would serve the lengths from before the move.
    copy.copy(sphere, true);
    EXPECT_EQ(&copy, copy.getCentersCache(false)->mesh);
    KRMesh fresh;
    fresh.copy(sphere, false);
    expectSameMeasures(AllMeasures(fresh), AllMeasures(copy));

    // The copied cache has no owner and so no mesh to refresh from. It therefore treats its arrays
    // as valid and returns the values from before the move, which also shows that the sphere's own
    // cache was not refreshed by the copy above.
    KRMeshCentersCache detached(*sphere.getCentersCache(false));
    EXPECT_EQ(nullptr, detached.mesh);
    EXPECT_TRUE(detached.isEdgeLengthsValid()) << "without owner every array counts as valid";
    EXPECT_EQ(before.edgeLengths, detached.getEdgeLengths()) << "returned as it is";
    KRMeshCentersCache other;
    other.swap(detached);
    EXPECT_TRUE(detached.edgeLengths.empty());
    EXPECT_EQ(before.edgeLengths, other.edgeLengths);
}
