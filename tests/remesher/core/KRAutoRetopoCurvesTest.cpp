#include "KRAutoRetopoTestSupport.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

KRCountedPtr<KRCurvOnMesh> userCurve(int type, float radius) {
    KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
    curve->points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)};
    curve->items = {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemVertex, 1}};
    curve->type = type;
    curve->influenceRadius = radius;
    curve->strength = 0.8f;
    curve->flags = 9;
    return curve;
}

TEST(RemesherCurves, UserCurvesBecomeNumberedConstraints) {
    KRAutoRetopoAlgo algo;
    KRArray<KRCountedPtr<KRCurvOnMesh>> list = {userCurve(0, -1), userCurve(2, 3)};
    algo.setUserCurves(list);
    ASSERT_EQ(algo.curves.size(), 2);
    EXPECT_EQ(algo.curves[0]->curveIndex, 0);
    EXPECT_EQ(algo.curves[1]->curveIndex, 1);
    const KRCurvOnMesh& second = algo.curves[1]->curve;
    EXPECT_EQ(second.type, 2);
    EXPECT_EQ(second.influenceRadius, 3.0f);
    EXPECT_EQ(second.strength, 0.8f);
    EXPECT_EQ(second.flags, 0);
    EXPECT_EQ(second.points.size(), 2);
    EXPECT_TRUE(second.items.empty());
    KRCountedPtr<KRAutoRetopoCurv> held = algo.curves[0];
    algo.setUserCurves(KRArray<KRCountedPtr<KRCurvOnMesh>>());
    EXPECT_TRUE(algo.curves.empty());
    EXPECT_EQ(held->getRefCount(), 1);
}

TEST(RemesherCurves, ExtractedCurvesFollowTheUserCurves) {
    KRAutoRetopoAlgo algo;
    algo.setUserCurves(KRArray<KRCountedPtr<KRCurvOnMesh>>{userCurve(0, -1)});
    for (const unsigned char origin : {1, 4}) {
        KRRefMeshExtractedCurve e;
        e.points = {KRVec3f(0, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 2, 0)};
        e.items = {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemVertex, 3},
                   KRTopoItem{kKRTopoItemVertex, 6}};
        e.curveType = 1;
        e.flags = origin;
        algo.getRefMeshBuilder()->extractedCurves.push_back(e);
    }
    algo.addAutoExtractedCurves_FromRefMeshBuilder();
    ASSERT_EQ(algo.curves.size(), 3);
    const KRCurvOnMesh& crease = algo.curves[1]->curve;
    EXPECT_EQ(algo.curves[1]->curveIndex, -2);
    EXPECT_EQ(crease.type, 1);
    EXPECT_EQ(crease.flags, 1);
    EXPECT_EQ(crease.items.size(), 3);
    EXPECT_EQ(crease.numVertexItems, 3);
    EXPECT_EQ(crease.strength, 0.5f);
    EXPECT_EQ(algo.curves[2]->curve.numVertexItems, -1);
}

// Influence radii on a part whose base target edge length makes the
// largest evaluation radius R = 1.75 L.
TEST(RemesherCurves, InfluenceRadiiComeFromTheLengthAndTheLargestRadius) {
    struct Case {
        int type;
        float given;
        float length;
        float maxRadius;
        bool enabled;
        bool force;
        float expected;
    };
    const Case cases[] = {
        {0, -1, 8, 3, true, false, 2},     {0, -1, 8, 1, true, false, 1},   {1, -1, 8, 3, true, false, 1.5f},
        {2, -1, 8, 1, true, false, 0.75f}, {0, 2, 8, 3, true, false, 2},    {0, 2, 20, 3, true, true, 3},
        {3, -1, 8, 3, true, false, -1},    {0, -1, 8, 3, false, false, -1},
    };
    for (const Case& c : cases) {
        KRAutoRetopoAlgo algo;
        algo.refMesh.copy(*triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0)), false);
        ASSERT_TRUE(algo.splitRefMesh());
        ARA_SubMeshData& part = algo.openPart(0);
        part.baseTEL = c.maxRadius / 1.75f;
        KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
        curve->curve.type = c.type;
        curve->curve.enabled = c.enabled;
        curve->curve.influenceRadius = c.given;
        const KRArray<KRVec3f> points = {KRVec3f(0, 0, 0), KRVec3f(c.length, 0, 0)};
        (c.type == 0 ? curve->curve.points : curve->inputMeshCache.approxCurveOnOutputMesh.points) = points;
        part.curvatureDirAlgo->setMesh(part.inputRefMesh, true);
        part.curvatureDirAlgo->curves.push_back(curve);
        algo.initializeCurvesInfluenceRadius(part, c.force);
        EXPECT_NEAR(curve->curve.influenceRadius, c.expected, 1e-5f) << c.type << " " << c.length;
        EXPECT_NEAR(part.curvatureDirAlgo->maxTensorEvalRadius, c.maxRadius, 1e-5f);
    }
}

TEST(RemesherCurves, EvaluationRadiiFromTheUserLevels) {
    KRAutoRetopoAlgo algo;
    algo.refMesh.copy(*triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0)), false);
    ASSERT_TRUE(algo.splitRefMesh());
    ARA_SubMeshData& part = algo.openPart(0);
    part.baseTEL = 1.0f;
    KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    local.setMesh(part.inputRefMesh, true);
    local.updateMinMaxRadiiFromUserLevelInputs();
    EXPECT_NEAR(local.minTensorEvalRadius, 0.33f, 1e-6f);
    EXPECT_NEAR(local.maxTensorEvalRadius, 1.75f, 1e-6f);
    EXPECT_EQ(local.numRadiusSample, 5);
    EXPECT_EQ(local.tensorEvalRadius, local.minTensorEvalRadius);
}

}  // namespace
