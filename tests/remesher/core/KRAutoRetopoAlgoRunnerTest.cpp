#include "KRAutoRetopoAlgoRunner.h"
#include "KRAutoRetopoBuiltInPhases.h"
#include "KRAutoRetopoTestSupport.h"
#include "KRLogServer.h"
#include "KRProgressBar.h"
#include "KRRefMeshBuilder.h"
#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

KRAutoRetopoSettings distinctSettings() {
    KRAutoRetopoSettings settings;
    settings.refMeshBuilder.symAxis = "X";
    settings.refMeshBuilder.symLocal = false;
    settings.refMeshBuilder.targetQuadCount = 1234;
    settings.refMeshBuilder.targetEdgeLength = 0.25f;
    settings.refMeshBuilder.denoiseStrength = 0.75f;
    settings.refMeshBuilder.freezeBorders = true;
    settings.refMeshBuilder.hardEdgeAngle = 1.0f;
    settings.refMeshBuilder.autoDetectHardEdges = false;
    settings.symmetryMode = "X";
    settings.symLocal = false;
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
    settings.gradEqWeightMax = 500.0f;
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
    EXPECT_EQ(1234, builder.targetQuadCount);
    EXPECT_FLOAT_EQ(0.25f, builder.targetEdgeLength);
    EXPECT_FLOAT_EQ(0.75f, builder.denoiseStrength);
    EXPECT_TRUE(builder.freezeBorders);
    EXPECT_FLOAT_EQ(1.0f, builder.hardEdgeAngle);
    EXPECT_FALSE(builder.autoDetectHardEdges);

    EXPECT_TRUE(algo.symmetryOn);
    EXPECT_TRUE(algo.symAxis[0]);
    EXPECT_FALSE(algo.symAxis[1]);
    EXPECT_FALSE(algo.symLocal);
    EXPECT_FALSE(algo.followBorders);
    EXPECT_TRUE(algo.freezeBorders);
    EXPECT_FLOAT_EQ(0.5f, algo.freezeBordersCoefInv);
    EXPECT_EQ(1234, algo.targetQuadCount);
    EXPECT_FLOAT_EQ(3.0f, algo.maxQuadRatio);
    EXPECT_TRUE(algo.exactQuadCount);
    EXPECT_FLOAT_EQ(2.0f, algo.varDensityRatio);
    EXPECT_EQ(9, algo.numPointCirc);
    EXPECT_TRUE(algo.useVertexColorMap);
    EXPECT_TRUE(algo.keepVertexColors);
    EXPECT_FLOAT_EQ(500.0f, algo.gradEqWeightMax);
    EXPECT_EQ(3, algo.maxThreadCount);
}

TEST(KRAutoRetopoAlgoRunnerTest, ARunThroughTheDriversInterfaceDeliversTheMergedParts) {
    KRProgressBar bar;
    ScriptedPhases phases;
    KRAutoRetopoAlgoRunner runner;
    runner.getAlgo().setPhases(&phases);
    runner.setProgressBar(&bar);
    runner.setSettings(KRAutoRetopoSettings());
    auto input = triangleGrid(3, 2, 1.0f, KRVec3f(0, 0, 0));
    runner.setInputRefMesh(input.get(), true);
    runner.setInputRefMesh_IsPartialRetopoCase(false);
    runner.setUserCurves({});
    EXPECT_EQ(KRRunOutcome::kDone, runner.doComputeRemesh());
    EXPECT_EQ(12, runner.getOutputMesh().getNumFaces());
    runner.setInputRefMesh(nullptr, false);
    EXPECT_EQ(nullptr, runner.getAlgo().inputMesh);
}

class KRAutoRetopoBuiltInPhasesTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        m_wasEnabled = KRLogServer::isUserLogEnabled();
        KRLogServer::enableUserLog(true);
    }
    void TearDown() override {
        KRLogServer::enableUserLog(m_wasEnabled);
        LoftanTempEnvTest::TearDown();
    }

private:
    bool m_wasEnabled = false;
};

// The built-in remesher runs the real reference-mesh build and the phases
// that exist, and fails the run (never a success) where the first phase that
// is not built would start, naming it in the user log.
TEST_F(KRAutoRetopoBuiltInPhasesTest, ARunBuildsTheReferenceMeshAndStopsAtTheFirstMissingPhase) {
    KRProgressBar bar;
    KRAutoRetopoAlgoRunner runner;
    EXPECT_EQ(&KRAutoRetopoBuiltInPhases::instance(), runner.getAlgo().getPhases());
    runner.setProgressBar(&bar);
    KRAutoRetopoSettings settings;
    settings.targetQuadCount = 16;
    settings.refMeshBuilder.targetQuadCount = 16;
    // A coarse reference mesh keeps the run short.
    settings.targetEdgeLength = 0.5f;
    settings.refMeshBuilder.targetEdgeLength = 0.5f;
    runner.setSettings(settings);
    auto input = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
    runner.setInputRefMesh(input.get(), true);
    runner.setInputRefMesh_IsPartialRetopoCase(false);
    runner.setUserCurves({});

    EXPECT_EQ(KRRunOutcome::kFailed, runner.doComputeRemesh());
    EXPECT_GT(runner.getAlgo().refMesh.getNumFaces(), 0);
    const std::string log = readFileBytes(tempPath("_UserLog_Remesher.txt"));
    EXPECT_NE(std::string::npos, log.find("is not built into this engine yet")) << log;
    EXPECT_EQ(std::string::npos, log.find("the remeshing phases are not available")) << log;
    runner.setInputRefMesh(nullptr, false);
}
