/*
 * Takes a sparse guide curve through KRCutMeshCurvesCache on small generated meshes and checks the
 * contiguous curves that come out. The first test goes step by step: the guide curve is placed on
 * the input mesh, then the contiguous curves are made from what the cache stored, so the order of
 * the calls matters. The second test covers the same ground with one static call on a closed
 * curve.
 */
#include "algo/curves/KRCurvOnMeshCacheAlgorithms.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTubeFixtures.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class CutMeshCacheFillingTest : public ::testing::Test {
protected:
    void SetUp() override { KRCurvOnMeshCacheAlgorithms::install(true); }
    // GoogleTest calls TearDown even after a failed ASSERT, so the installed state does not carry
    // over into the next test.
    void TearDown() override { KRCurvOnMeshCacheAlgorithms::install(false); }
};

TEST_F(CutMeshCacheFillingTest, GuideCurveBecomesContiguousCurvesOnTheInputMesh) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(5, 5, 1.0f);
    KRCurvOnMesh user;
    user.points = {KRVec3f(0.4f, 0.3f, 0.1f), KRVec3f(2.5f, 1.5f, 0.1f),
                   KRVec3f(std::numeric_limits<float>::quiet_NaN(), 0, 0), KRVec3f(4.6f, 4.2f, -0.1f)};
    user.pointTags = {0, 1, 2, 3};
    KRCutMeshCurvesCache cache;
    ASSERT_TRUE(cache.validateCurveOnInputMesh(*grid, user));
    EXPECT_EQ(cache.curveOnInputMesh.points.size(), 3) << "the NaN point is dropped";
    EXPECT_EQ(cache.curveOnInputMesh.pointTags, (KRArray<int>{0, 1, 3}));
    ASSERT_TRUE(cache.validateContiguousCurvesOnInputMesh(*grid));
    ASSERT_EQ(cache.contiguousCurves.size(), 1);
    const KRContiguousCurvOnMesh& curve = cache.contiguousCurves[0];
    EXPECT_TRUE(curve.checkIntegrity(grid.get(), false, false));
    EXPECT_EQ(curve.sourceIndices.front(), 0);
    // Dropping the NaN point moves the last one from index 3 to index 2, yet 3 is expected here:
    // sourceIndices holds the user's tags, not positions in the filtered array.
    EXPECT_EQ(curve.sourceIndices.back(), 3);
    for (const KRVec3f& p : curve.positions) {
        EXPECT_EQ(p.z, 0.0f);
    }

    cache.validateApproxCurveOnOutputMesh(*grid, user, 0);
    EXPECT_EQ(cache.approxCurveOnOutputMesh.points.size(), 3);
    for (const KRTopoItem& item : cache.approxCurveOnOutputMesh.items) {
        EXPECT_EQ(item.type, kKRTopoItemFace) << "no snapping on the output mesh";
    }
}

TEST_F(CutMeshCacheFillingTest, BuildFromAnInputCurveInOneCall) {
    auto cylinder = KRMeshTubeFixtures::makeQuadCylinder(10, 2, 1.0f, 2.0f);
    KRCurvOnMesh user;
    for (int k = 0; k <= 6; ++k) {
        // k % 6 makes the seventh angle the first one again, so both ends of the input are the
        // same floats and the exact comparison of the end positions can hold.
        const double phi = 2.0 * 3.141592653589793 * (k % 6) / 6 + 0.05;
        user.points.push_back(KRVec3f(static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi)), 0.7f));
    }
    KRArray<KRContiguousCurvOnMesh> curves;
    ASSERT_TRUE(KRCutMeshCurvesCache::buildContiguousCurvFromInputCurve(*cylinder, curves, user, true));
    ASSERT_EQ(curves.size(), 1);
    EXPECT_TRUE(curves[0].checkIntegrity(cylinder.get(), false, false));
    EXPECT_EQ(curves[0].positions.back(), curves[0].positions.front()) << "closed";
    int facePoints = 0;
    for (int e : curves[0].edgeIndices) {
        facePoints += e == -1 ? 1 : 0;
    }
    EXPECT_GE(facePoints, 6) << "the face points are kept";
}

}  // namespace
