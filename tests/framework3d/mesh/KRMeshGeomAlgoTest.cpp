/*
 * Checks the geometry helpers for normals, corner angles, face centres, arc cosine and
 * point-to-edge distance against values that can be worked out by hand. Some helpers take a mesh,
 * others bare point and index arrays, so several tests need no mesh at all. Degenerate input gets
 * its own cases, where the results have to be zero or at least not NaN.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// With the default third vertex both legs have length 1, giving 90 degrees at corner 0 and 45 at
// the others. The face lists 0, 1, 2, so corner and vertex numbers agree.
std::unique_ptr<KRMesh> makeRightTriangle(const KRVec3f& third = KRVec3f(0, 1, 0)) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), third}, {0, 3}, {0, 1, 2}, kKRTriMeshType);
    return mesh;
}

}  // namespace

TEST(KRMeshGeomAlgoTest, NewellNormalOfACounterClockwiseSquareIsTwiceItsAreaAlongZ) {
    const KRArray<KRVec3f> points = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 2, 0), KRVec3f(0, 2, 0)};
    const KRArray<int> square = {0, 1, 2, 3};
    KRVec3f f;
    KRMeshGeomAlgo::calcFaceNormal_NotNormalized(f, points, square);
    // The square has side 2 and area 4, so the unnormalized normal has length 8.
    EXPECT_EQ(KRVec3f(0, 0, 8), f);
    KRVec3d d;
    KRMeshGeomAlgo::calcFaceNormal_NotNormalized(d, points, square);
    EXPECT_DOUBLE_EQ(8.0, d.z);
    KRMeshGeomAlgo::calcFaceNormal(f, points, square);
    EXPECT_EQ(KRVec3f(0, 0, 1), f);
    KRMeshGeomAlgo::calcFaceNormal(d, points, KRArray<int>{3, 2, 1, 0});
    EXPECT_DOUBLE_EQ(-1.0, d.z) << "the reversed order points the other way";
}

TEST(KRMeshGeomAlgoTest, NewellNormalOfCoincidentVerticesStaysZero) {
    const KRArray<KRVec3f> points = {KRVec3f(1, 2, 3)};
    // Starting at 5 shows that the zero is written and not left over.
    KRVec3f f(5, 5, 5);
    KRMeshGeomAlgo::calcFaceNormal(f, points, KRArray<int>{0, 0, 0});
    EXPECT_EQ(KRVec3f(0, 0, 0), f);
    KRVec3d d(5, 5, 5);
    KRMeshGeomAlgo::calcFaceNormal(d, points, KRArray<int>{0, 0, 0});
    // A NaN from dividing by a zero length would carry into the sum and fail the comparison.
    EXPECT_EQ(0.0, d.x + d.y + d.z);
}

TEST(KRMeshGeomAlgoTest, CornerAnglesOfARightTriangle) {
    auto mesh = makeRightTriangle();
    EXPECT_NEAR(kPi / 2, KRMeshGeomAlgo::calcCornerAngleD(*mesh, 0), 1e-12);
    EXPECT_NEAR(kPi / 4, KRMeshGeomAlgo::calcCornerAngleD(*mesh, 1), 1e-7);
    EXPECT_NEAR(kPi / 4, KRMeshGeomAlgo::calcCornerAngle(*mesh, 2), 1e-6);
}

TEST(KRMeshGeomAlgoTest, ACornerWithACoincidentNeighbourHasAngleZero) {
    auto mesh = makeRightTriangle(KRVec3f(0, 0, 0));
    EXPECT_EQ(0.0, KRMeshGeomAlgo::calcCornerAngleD(*mesh, 0));
    // Both neighbours of corner 1 lie on the same point, so the cosine is about 1; rounding just
    // above 1 would make a plain acos return NaN.
    EXPECT_FALSE(std::isnan(KRMeshGeomAlgo::calcCornerAngleD(*mesh, 1)));
}

TEST(KRMeshGeomAlgoTest, CornerAnglesOfEveryNGonFaceSumToItsPolygonTotal) {
    auto mesh = KRMeshTestFixtures::makeMixedNGons();
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        double sum = 0.0;
        for (int c = mesh->getFaceStart(f); c < mesh->getFaceEnd(f); ++c) {
            sum += KRMeshGeomAlgo::calcCornerAngleD(*mesh, c);
        }
        // A planar convex polygon with n corners has angles adding up to (n - 2) * pi, for
        // instance 3 pi for five corners.
        EXPECT_NEAR((mesh->getFaceSize(f) - 2) * kPi, sum, 1e-5) << "face " << f;
    }
    auto quad = KRMeshTestFixtures::makeQuad();
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(kPi / 2, KRMeshGeomAlgo::calcCornerAngleD(*quad, c), 1e-12);
    }
}

TEST(KRMeshGeomAlgoTest, ClampedArcCosine) {
    EXPECT_EQ(kPi, KRMeshGeomAlgo::clampedAcos(-1.5));
    EXPECT_EQ(0.0, KRMeshGeomAlgo::clampedAcos(1.0000001));
    EXPECT_NEAR(kPi / 3, KRMeshGeomAlgo::clampedAcos(0.5), 1e-15);
}

TEST(KRMeshGeomAlgoTest, FaceCenterIsTheMeanOfItsVertices) {
    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_EQ(KRVec3f(0.5f, 0.5f, 0), KRMeshGeomAlgo::getFaceCenter(*cube, 0));
    EXPECT_EQ(KRVec3f(0.5f, 0.5f, 1), KRMeshGeomAlgo::getFaceCenter(*cube, 1));
}

TEST(KRMeshGeomAlgoTest, PointEdgeDistanceAndPointOnEdge) {
    const KRArray<KRVec3f> points = {KRVec3f(0, 0, 0), KRVec3f(4, 0, 0), KRVec3f(9, 9, 9)};
    // Edge e has its ends at entries 2e and 2e + 1, so edge 1 runs from point 0 to point 1. Edge 0
    // and the far point 2 are there to expose wrong indexing.
    const KRArray<int> edges = {2, 2, 0, 1};
    const KRArray<int> unusedCorners;
    float t = -1;
    // The foot of (1, 3, 0) is (1, 0, 0), a quarter of the way along the edge of length 4. For (5,
    // 0, 0) the parameter would be 1.25 and is held at 1.
    EXPECT_FLOAT_EQ(3.0f, KRMeshGeomAlgo::distancePointEdge(KRVec3f(1, 3, 0), 1, unusedCorners, edges, points, t));
    EXPECT_FLOAT_EQ(0.25f, t);
    EXPECT_FLOAT_EQ(1.0f, KRMeshGeomAlgo::distancePointEdge(KRVec3f(5, 0, 0), 1, unusedCorners, edges, points, t));
    EXPECT_FLOAT_EQ(1.0f, t) << "beyond the second vertex the end is nearest";
    EXPECT_EQ(KRVec3f(1, 0, 0), KRMeshGeomAlgo::getPointOnEdge(1, 0.25f, edges, points));
    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_FLOAT_EQ(1.0f, KRMeshGeomAlgo::calcEdgeLength(*cube, {0, 1, 0, 6}, 0));
    // The pair 0-6 is the diagonal through the unit cube, not one of its edges; the length follows
    // from the given pair alone.
    EXPECT_FLOAT_EQ(std::sqrt(3.0f), KRMeshGeomAlgo::calcEdgeLength(*cube, {0, 1, 0, 6}, 1));
}
