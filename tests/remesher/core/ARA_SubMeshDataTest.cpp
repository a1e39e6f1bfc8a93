#include "KRAutoRetopoTestSupport.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

TEST(PartRecord, ANewRecordHasNoMeshAndItsDefaults) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    EXPECT_EQ(part.algo, &algo);
    EXPECT_EQ(part.baseTEL, -1.0f);
    EXPECT_EQ(part.partIndex, -1);
    EXPECT_EQ(part.uvStep2ConstantColumn, -1);
    ASSERT_NE(part.curvatureDirAlgo, nullptr);
    EXPECT_EQ(part.curvatureDirAlgo->subMesh, &part);
    EXPECT_EQ(part.getInputRefMesh(), nullptr);
    EXPECT_EQ(part.smoothVFBlocs.offsets, KRArray<int>{0});
    ARA_SubMeshData copy(part);
    EXPECT_EQ(copy.curvatureDirAlgo->subMesh, &copy);
}

TEST(PartRecord, StepCopiesLiveInFiveSlots) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    part.inputRefMesh = triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0)).release();
    EXPECT_EQ(part.getRefMeshForAlgoStep(-1), nullptr);
    EXPECT_EQ(part.getRefMeshForAlgoStep(5), nullptr);
    part.storeRefMeshCopyAtStep(2);
    const KRMesh* first = part.getRefMeshForAlgoStep(2);
    ASSERT_NE(first, nullptr);
    part.storeRefMeshCopyAtStep(2);
    EXPECT_NE(part.getRefMeshForAlgoStep(2), nullptr);
    EXPECT_EQ(part.getRefMeshForAlgoStep(2)->getNumFaces(), 2);
    part.storeRefMeshCopyAtStep(5);
    EXPECT_EQ(part.getRefMeshForAlgoStep(1), nullptr);
}

TEST(PartRecord, ClearingTheOutputsEmptiesEveryPhase) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    part.inputRefMesh = triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0)).release();
    KRArray<unsigned char> flags(4, 1);
    part.inputRefMesh->getMeshMapsForModif().easySwapMap<unsigned char>("FB_vtxFlags", flags, 2, nullptr);
    algo.updateFreezeBorderCacheDatas(part);
    ASSERT_NE(part.fbVtxFlags, nullptr);
    part.unfrozenEdges.resize(5, true);
    part.smoothVFBlocs.addBloc(KRArray<int>{1, 2});
    part.triFieldAngles = {0.5f};
    part.triTargetAngles = {0.25};
    part.edgeBlocs.addBloc(KRArray<int>{3});
    part.replaceEquations.resize(2);
    part.triTEL[0] = {1.0f};
    part.extraCutEdges = {4};
    part.symmetrySkipTriCount = 3;
    part.smoothVFMatrix.nRows = 4;
    part.smoothVFMatrix.symmetric = true;
    part.smoothVFMatrix.lines.resize(4);
    part.borderDistTri = {2.0f};
    part.resultMesh.copy(*part.inputRefMesh, false);
    algo.clearOutputs(part);
    EXPECT_EQ(part.fbVtxFlags, nullptr);
    EXPECT_FALSE(part.fbCacheBuilt);
    EXPECT_TRUE(part.unfrozenEdges.empty());
    EXPECT_EQ(part.smoothVFBlocs.offsets, KRArray<int>{0});
    EXPECT_EQ(part.edgeBlocs.offsets, KRArray<int>{0});
    EXPECT_TRUE(part.triFieldAngles.empty());
    EXPECT_TRUE(part.replaceEquations.empty());
    EXPECT_TRUE(part.triTEL[0].empty());
    EXPECT_TRUE(part.smoothVFMatrix.lines.empty());
    EXPECT_FALSE(part.smoothVFMatrix.symmetric);
    EXPECT_EQ(part.symmetrySkipTriCount, 0);
    EXPECT_TRUE(part.borderDistTri.empty());
    EXPECT_EQ(part.resultMesh.getNumFaces(), 0);
    // Kept for the phases that own them.
    EXPECT_EQ(part.triTargetAngles.size(), 1);
    EXPECT_EQ(part.extraCutEdges.size(), 1);
}

// The later phases read the size field through these: a pair shorter than
// the part, or one direction shorter than the other, must send them to
// their fallback rather than past an array's end.
TEST(PartRecord, TheSizeFieldTellsItsReadersWhereItHasLengths) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    EXPECT_FALSE(part.hasTELPerTriangle(1));
    EXPECT_TRUE(part.hasTELPerTriangle(0));
    EXPECT_FALSE(part.hasTELAt(0));
    EXPECT_EQ(part.triangleTELOr(0, 0, 7.0f), 7.0f);

    part.triTEL[0] = {1.0f, 2.0f, 3.0f};
    part.triTEL[1] = {4.0f, 5.0f};
    EXPECT_FALSE(part.hasTELPerTriangle(3));
    EXPECT_FALSE(part.hasTELPerTriangle(2));
    EXPECT_TRUE(part.hasTELAt(1));
    EXPECT_FALSE(part.hasTELAt(2));
    EXPECT_EQ(part.triangleTELOr(0, 2, 7.0f), 3.0f);
    EXPECT_EQ(part.triangleTELOr(1, 2, 7.0f), 7.0f);

    part.triTEL[1].push_back(6.0f);
    ASSERT_TRUE(part.hasTELPerTriangle(3));
    EXPECT_EQ(part.triangleTEL(0, 2), 3.0f);
    EXPECT_EQ(part.triangleTEL(1, 0), 4.0f);
}

TEST(PartRecord, OnlyAPartTooCostlyToSolveAgainRoundsItsFeaturesWithALargerBudget) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    const long long limit = ARA_ParamState::kMaxSolvedAgainNormalEntries;
    const double factor = ARA_ParamState::kCostlyLocalBudgetFactor;
    struct Case {
        long long normalEntries;
        double budget;
        double expected;
    };
    const Case cases[] = {
        {0, 0.5, 0.5},
        {1000000, 0.5, 0.5},
        {limit, 0.5, 0.5},
        {limit + 1, 0.5, 0.5 * factor},
        {12800000, 0.25, 0.25 * factor},
        {12800000, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        part.uvNormalMatrixEntries = c.normalEntries;
        EXPECT_EQ(part.localRoundingBudget(c.budget), c.expected) << c.normalEntries << " entries, budget " << c.budget;
    }
    EXPECT_GT(factor, 1.0);
}

TEST(PartRecord, MemoryCountsTheRecordsStorage) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    const long long empty = algo.getDynMemoryUsed(part);
    part.triFieldAngles.reserve(1000);
    EXPECT_GE(algo.getDynMemoryUsed(part), empty + 4000);
    EXPECT_GT(algo.getMemoryUsed(part), algo.getDynMemoryUsed(part));
    EXPECT_GT(algo.getMemoryUsed(), algo.getDynMemoryUsed());
}

}  // namespace
