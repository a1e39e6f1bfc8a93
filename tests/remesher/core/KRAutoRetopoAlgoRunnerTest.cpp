#include "KRAutoRetopoTestSupport.h"
#include "LoftanTestEnv.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBar.h"
#include "remesher/core/KRAutoRetopoAlgoRunner.h"

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

KRAutoRetopoSettings distinctSettings() {
    KRAutoRetopoSettings settings;
    settings.refMeshBuilder.symAxis = "X";
    settings.refMeshBuilder.symLocal = false;
    settings.refMeshBuilder.targetEdgeLength = 0.25f;
    settings.refMeshBuilder.denoiseStrength = 0.75f;
    settings.refMeshBuilder.freezeBorders = true;
    settings.refMeshBuilder.hardEdgeAngle = 1.0f;
    settings.refMeshBuilder.autoDetectHardEdges = false;
    settings.symmetryMode = "X";
    settings.followBorders = false;
    settings.freezeBorders = true;
    settings.freezeBordersCoefInv = 0.5f;
    settings.targetEdgeLength = 0.25f;
    settings.targetQuadCount = 1234;
    settings.maxQuadRatio = 3.0f;
    settings.exactQuadCount = true;
    settings.varDensityRatio = 2.0f;
    settings.numPointCirc = 9;
    settings.useVertexColorMap = true;
    settings.keepVertexColors = true;
    settings.maxThreadCount = 3;
    return settings;
}

}  // namespace

TEST(KRAutoRetopoAlgoRunnerTest, TheEnginesDefaultRemesherIsTheBuiltInOne) {
    const std::unique_ptr<KRAutoRetopoRunner> runner = KRAutoRetopoRunner::create();
    EXPECT_NE(nullptr, dynamic_cast<KRAutoRetopoAlgoRunner*>(runner.get()));
}

TEST(KRAutoRetopoAlgoRunnerTest, SettingsReachTheRemesherAndItsBuilder) {
    KRAutoRetopoAlgoRunner runner;
    runner.setSettings(distinctSettings());
    KRAutoRetopoAlgo& algo = runner.getAlgo();
    const KRRefMeshBuilder& builder = *algo.getRefMeshBuilder();
    EXPECT_EQ("X", builder.symAxis);
    EXPECT_FALSE(builder.symLocal);
    EXPECT_FLOAT_EQ(0.25f, builder.targetEdgeLength);
    EXPECT_FLOAT_EQ(0.75f, builder.denoiseStrength);
    EXPECT_TRUE(builder.freezeBorders);
    EXPECT_FLOAT_EQ(1.0f, builder.hardEdgeAngle);
    EXPECT_FALSE(builder.autoDetectHardEdges);

    EXPECT_TRUE(algo.symmetryOn);
    EXPECT_TRUE(algo.symAxis[0]);
    EXPECT_FALSE(algo.symAxis[1]);
    EXPECT_FALSE(algo.followBorders);
    EXPECT_TRUE(algo.freezeBorders);
    EXPECT_FLOAT_EQ(0.5f, algo.sizeFieldOptions.freezeBordersCoefInv);
    EXPECT_EQ(1234, algo.splitOptions.targetQuadCount);
    EXPECT_FLOAT_EQ(3.0f, algo.sizeFieldOptions.maxQuadRatio);
    EXPECT_TRUE(algo.sizeFieldOptions.exactQuadCount);
    EXPECT_FLOAT_EQ(2.0f, algo.sizeFieldOptions.varDensityRatio);
    EXPECT_EQ(9, algo.sizeFieldOptions.numPointCirc);
    EXPECT_TRUE(algo.sizeFieldOptions.useVertexColorMap);
    EXPECT_TRUE(algo.extractionOptions.keepVertexColors);
    EXPECT_EQ(3, algo.maxThreadCount);
}

class KRAutoRetopoAlgoRunnerRun : public LoftanTempEnvTest {};

// The built-in remesher runs every phase itself: a run through the driver's
// interface delivers a quad mesh.
TEST_F(KRAutoRetopoAlgoRunnerRun, ARunThroughTheDriversInterfaceDeliversTheRemeshedInput) {
    KRProgressBar bar;
    KRAutoRetopoAlgoRunner runner;
    runner.setProgressBar(&bar);
    KRAutoRetopoSettings settings;
    settings.targetQuadCount = 16;
    // A coarse reference mesh keeps the run short.
    settings.targetEdgeLength = 0.5f;
    settings.refMeshBuilder.targetEdgeLength = 0.5f;
    runner.setSettings(settings);
    auto input = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
    runner.setInputRefMesh(input.get(), true);
    runner.setInputRefMesh_IsPartialRetopoCase(false);
    runner.setUserCurves({});

    EXPECT_EQ(KRRunOutcome::kDone, runner.doComputeRemesh());
    EXPECT_GT(runner.getOutputMesh().getNumFaces(), 0);
    // The run's one quad target reached the reference-mesh builder.
    EXPECT_EQ(16, runner.getAlgo().getRefMeshBuilder()->targetQuadCount);
    runner.setInputRefMesh(nullptr, false);
    EXPECT_EQ(nullptr, runner.getAlgo().inputMesh);
}
