/*
 * Exercises a cache that keeps derived forms of a curve on a mesh: the curve laid on the input
 * mesh, its contiguous pieces, and an approximation on the output mesh. The projection and
 * conversion steps are installed from outside as plain functions, so fakes can take their place,
 * count their calls and keep the latest options in one shared global. The fixture installs them
 * before a test and removes them afterwards. The tests ask for a form, check whether the fakes
 * ran, then invalidate it to see it rebuilt.
 */
#include "framework3d/scene/KRCutMeshCurvesCache.h"

#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fake curve algorithms that record what the cache asked for.
struct Calls {
    int projections = 0;
    int conversions = 0;
    KRCutMeshCurvesCache::ProjectOptions project;
    KRCutMeshCurvesCache::ConvertOptions convert;
};
// A global, because the algorithms are installed as plain function pointers and have no object to
// record into. Only the options of the latest call survive; the counters add up until SetUp resets
// them.
Calls g_calls;

// Keeps the points as they are and puts each of them on face 0, so the result has one item per
// point.
void fakeProject(KRCurvOnMesh& out, const KRCurvOnMesh& curve, const KRMesh&,
                 const KRCutMeshCurvesCache::ProjectOptions& options) {
    ++g_calls.projections;
    g_calls.project = options;
    out.points = curve.points;
    out.items = KRArray<KRTopoItem>(curve.points.size(), KRTopoItem{kKRTopoItemFace, 0});
}

// Turns the whole curve into a single piece with positions only; its edge and face indices stay
// empty.
void fakeConvert(KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve, const KRMesh&,
                 const KRCutMeshCurvesCache::ConvertOptions& options) {
    ++g_calls.conversions;
    g_calls.convert = options;
    out.resize(1);
    out[0].positions = curve.points;
}

class KRCutMeshCurvesCacheTest : public ::testing::Test {
protected:
    // The curve has points but no mesh items, so the cache cannot take it as already lying on the
    // mesh and has to project it.
    void SetUp() override {
        g_calls = Calls();
        KRCutMeshCurvesCache::installCurveAlgorithms(&fakeProject, &fakeConvert);
        cube = KRMeshTestFixtures::makeCube();
        curve.points = {KRVec3f(0.5f, 0.5f, 1), KRVec3f(0.2f, 0.2f, 1)};
    }
    // The installed functions are shared by all caches, so leaving the fakes in place would carry
    // them into later tests.
    void TearDown() override { KRCutMeshCurvesCache::installCurveAlgorithms(nullptr, nullptr); }

    std::unique_ptr<KRMesh> cube;
    KRCurvOnMesh curve;
};

TEST_F(KRCutMeshCurvesCacheTest, CurveOnTheMeshIsCopiedOtherwiseProjected) {
    KRCurvOnMesh onMesh;
    onMesh.points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)};
    onMesh.items = {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemFace, 2}};
    onMesh.pointTags = {4, 5};
    onMesh.validateMeshItemsStats();
    KRCutMeshCurvesCache cache;
    EXPECT_TRUE(cache.validateCurveOnInputMesh(*cube, onMesh));
    EXPECT_EQ(g_calls.projections, 0);
    EXPECT_EQ(cache.curveOnInputMesh.items, onMesh.items);
    EXPECT_EQ(cache.curveOnInputMesh.pointTags, onMesh.pointTags);

    // An edge item, or counts not computed: projected, with a snap to face
    // vertices within 1/3000 of the box diameter.
    for (bool withEdge : {true, false}) {
        KRCurvOnMesh other;
        other.points = onMesh.points;
        other.items = {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemEdge, 2}};
        if (withEdge) {
            other.validateMeshItemsStats();
        }
        // A new cache for each pass: one that already held a valid curve would keep it and not
        // project again, and the count would stop at 1.
        KRCutMeshCurvesCache projected;
        projected.validateCurveOnInputMesh(*cube, other);
    }
    EXPECT_EQ(g_calls.projections, 2);
    EXPECT_TRUE(g_calls.project.snapToFaceVertex);
    EXPECT_TRUE(g_calls.project.keepProjectedPositions);
    EXPECT_TRUE(g_calls.project.fourthSwitch);
    // The unit cube's diagonal is sqrt(3), so the snap distance is about 0.000577 and the option,
    // which holds the square, about 3.33e-7. That small value is why the tolerance is 1e-12.
    const float snap = std::sqrt(3.0f) / 3000.0f;
    EXPECT_NEAR(g_calls.project.sqrSnapDist, snap * snap, 1e-12f);
}

TEST_F(KRCutMeshCurvesCacheTest, ValidFormsStayUntilInvalidated) {
    KRCutMeshCurvesCache cache;
    cache.validateCurveOnInputMesh(*cube, curve);
    KRCurvOnMesh another;
    another.points = {KRVec3f(9, 9, 9)};
    // The cache does not compare curves. While its form is valid a different curve is ignored, so
    // a caller whose curve changed must invalidate first.
    cache.validateCurveOnInputMesh(*cube, another);
    EXPECT_EQ(g_calls.projections, 1);
    EXPECT_EQ(cache.curveOnInputMesh.points, curve.points);
    cache.invalidateCurvOnInputMesh();
    EXPECT_FALSE(cache.curveOnInputMeshValid);
    EXPECT_TRUE(cache.curveOnInputMesh.points.empty());
    cache.validateCurveOnInputMesh(*cube, another);
    EXPECT_EQ(cache.curveOnInputMesh.points, another.points);

    // The pieces are made from the input-mesh curve stored in the cache, which is why no curve is
    // passed. The second call finds them valid and returns true without converting again.
    EXPECT_TRUE(cache.validateContiguousCurvesOnInputMesh(*cube));
    EXPECT_TRUE(cache.validateContiguousCurvesOnInputMesh(*cube));
    EXPECT_EQ(g_calls.conversions, 1);
    EXPECT_FALSE(g_calls.convert.facePointSwitch);
    cache.invalidateContiguousCurvesOnInputMesh();
    EXPECT_TRUE(cache.contiguousCurves.empty());
}

TEST_F(KRCutMeshCurvesCacheTest, SkippedProjectionCountsAsBuilt) {
    KRCutMeshCurvesCache cache;
    // With 1 as the last argument the projection is left out, yet the form is marked valid with no
    // points. The later call with 0 therefore does nothing until the form is invalidated.
    EXPECT_TRUE(cache.validateApproxCurveOnOutputMesh(*cube, curve, 1));
    EXPECT_TRUE(cache.approxCurveValid);
    EXPECT_TRUE(cache.approxCurveOnOutputMesh.points.empty());
    cache.validateApproxCurveOnOutputMesh(*cube, curve, 0);
    EXPECT_EQ(g_calls.projections, 0);
    cache.invalidateCurveOnOutputMesh();
    cache.validateApproxCurveOnOutputMesh(*cube, curve, 0);
    EXPECT_EQ(g_calls.projections, 1);
    EXPECT_FALSE(g_calls.project.snapToFaceVertex);
    EXPECT_EQ(g_calls.project.sqrSnapDist, 0.0f);
}

TEST_F(KRCutMeshCurvesCacheTest, FormsNeedingTheAlgorithmsWaitForThem) {
    KRCutMeshCurvesCache::installCurveAlgorithms(nullptr, nullptr);
    KRCutMeshCurvesCache cache;
    // A failed build must not set the valid flag; otherwise the same call, repeated after the
    // algorithms are installed, would return early with an empty curve.
    EXPECT_FALSE(cache.validateCurveOnInputMesh(*cube, curve));
    EXPECT_FALSE(cache.curveOnInputMeshValid);
    EXPECT_FALSE(cache.validateContiguousCurvesOnInputMesh(*cube));
    KRArray<KRContiguousCurvOnMesh> curves;
    EXPECT_FALSE(KRCutMeshCurvesCache::buildContiguousCurvFromInputCurve(*cube, curves, curve, true));
    KRCutMeshCurvesCache::installCurveAlgorithms(&fakeProject, &fakeConvert);
    EXPECT_TRUE(cache.validateCurveOnInputMesh(*cube, curve));
    EXPECT_TRUE(KRCutMeshCurvesCache::buildContiguousCurvFromInputCurve(*cube, curves, curve, true));
    EXPECT_TRUE(g_calls.convert.facePointSwitch);
    ASSERT_EQ(curves.size(), 1);
}

TEST_F(KRCutMeshCurvesCacheTest, ConversionSnapDistanceHasAFloor) {
    const KRCutMeshCurvesCache::ConvertOptions options = KRCutMeshCurvesCache::convertOptions(false);
    KRMesh tiny;
    KRMeshTestFixtures::setMesh(tiny, {KRVec3f(0, 0, 0), KRVec3f(0.001f, 0, 0), KRVec3f(0, 0.001f, 0)}, {0, 3},
                                {0, 1, 2});
    EXPECT_EQ(KRCutMeshCurvesCache::snapDistance(tiny, options), 1e-8f);
    KRMesh large;
    KRMeshTestFixtures::setMesh(large, {KRVec3f(0, 0, 0), KRVec3f(1000, 0, 0), KRVec3f(0, 0, 0)}, {0, 3}, {0, 1, 2});
    EXPECT_FLOAT_EQ(KRCutMeshCurvesCache::snapDistance(large, options), 0.001f);
}

TEST_F(KRCutMeshCurvesCacheTest, NormalsOfAContiguousCurve) {
    const KRArray<KRVec3f>& faceNormals = cube->getNormalsCache(true)->getFaceNormals();
    KRCurvOnMesh out;
    KRContiguousCurvOnMesh single;
    // One point makes no segment, so there is no face to take a normal from and the result is a
    // zero vector.
    single.positions = {KRVec3f(0.5f, 0.5f, 0)};
    single.edgeIndices = {-1};
    KRCutMeshCurvesCache::setCurvFromContiguousCurvOnWorkingRefMesh(out, single, *cube);
    ASSERT_EQ(out.normals.size(), 1);
    EXPECT_EQ(out.normals[0], KRVec3f(0, 0, 0));

    KRContiguousCurvOnMesh longer;
    longer.positions = {KRVec3f(0.2f, 0.5f, 0), KRVec3f(0.5f, 0.5f, 0), KRVec3f(0.8f, 0.5f, 0)};
    // Edge indices go by point, with -1 for a point on no edge; face indices go by segment, so
    // three points have two. Point 0 takes the normal of face 1, point 1 gets a unit normal on
    // edge 0, and point 2, whose segment has no face, repeats the normal before it.
    longer.edgeIndices = {-1, 0, -1};
    longer.faceIndices = {1, -1};
    KRCutMeshCurvesCache::setCurvFromContiguousCurvOnWorkingRefMesh(out, longer, *cube);
    ASSERT_EQ(out.normals.size(), 3);
    EXPECT_EQ(out.normals[0], faceNormals[1]);
    EXPECT_NEAR(out.normals[1].length(), 1.0f, 1e-5f);
    EXPECT_EQ(out.normals[2], out.normals[1]);
    EXPECT_EQ(out.points, longer.positions);
}

TEST_F(KRCutMeshCurvesCacheTest, SwapMovesFormsAndFlags) {
    KRCutMeshCurvesCache built;
    built.validateCurveOnInputMesh(*cube, curve);
    built.validateContiguousCurvesOnInputMesh(*cube);
    KRCutMeshCurvesCache empty;
    // Forms and valid flags have to move together: a flag left behind would declare an empty curve
    // valid.
    empty.swap(built);
    EXPECT_TRUE(empty.curveOnInputMeshValid);
    EXPECT_TRUE(empty.contiguousCurvesValid);
    EXPECT_EQ(empty.curveOnInputMesh.points, curve.points);
    EXPECT_FALSE(built.curveOnInputMeshValid);
    EXPECT_TRUE(built.contiguousCurves.empty());
    empty.clear();
    EXPECT_FALSE(empty.contiguousCurvesValid);
    EXPECT_TRUE(empty.curveOnInputMesh.points.empty());
}

}  // namespace
