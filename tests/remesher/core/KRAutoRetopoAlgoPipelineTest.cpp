#include "KRAutoRetopoTestSupport.h"
#include "framework/app/KRProgressBar.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingTriangleSplit.h"

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

class RemesherPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        algo.progressBar = &bar;
        algo.refMesh.copy(*triangleGrid(3, 3, 1.0f, KRVec3f(0, 0, 0)), false);
        ASSERT_TRUE(algo.splitRefMesh());
        ASSERT_EQ(algo.subMeshes.size(), 1);
        part = &algo.openPart(0);
    }

    KRProgressBar bar;
    ScriptedPhases phases;
    ScriptedAlgo algo{phases};
    ARA_SubMeshData* part = nullptr;
};

// The step copies of the part mesh are a debugging aid: a run keeps them
// only while the steps are saved.
class RemesherPipelineSteps : public RemesherPipeline, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KRAutoRetopoAlgo::s_DEBUG_SaveSteps = GetParam();
        RemesherPipeline::SetUp();
    }
    void TearDown() override { KRAutoRetopoAlgo::s_DEBUG_SaveSteps = m_saved; }

private:
    const bool m_saved = KRAutoRetopoAlgo::s_DEBUG_SaveSteps;
};

TEST_P(RemesherPipelineSteps, RunsThePhasesInOrderKeepingAStepCopyAfterEachWhileStepsAreSaved) {
    const bool saving = GetParam();
    bool copiesSeen = false;
    phases.hook = [&](const std::string& phase, ARA_SubMeshData* p) {
        if (phase == "local") {
            EXPECT_TRUE(p->fbCacheBuilt);
            EXPECT_EQ(p->getRefMeshForAlgoStep(1), nullptr);
        }
        if (phase == "meshing") {
            copiesSeen = true;
            for (int s = 0; s < ARA_SubMeshData::kNumSteps; ++s) {
                EXPECT_EQ(p->getRefMeshForAlgoStep(s) != nullptr, saving) << s;
            }
        }
    };
    bar.startNewLevel(1.0f);
    EXPECT_EQ(algo.computeSubMesh(*part), KRPartOutcome::kDone);
    EXPECT_EQ(bar.getNumLevels(), 2);
    bar.endCurrentLevel();
    EXPECT_TRUE(copiesSeen);
    const std::vector<std::string> expected = {"cut:0",     "densify:0", "baseTEL:0", "local:0",  "smooth:0",
                                               "cutting:0", "tel:0",     "uvs:0",     "meshing:0"};
    EXPECT_EQ(phases.calls, expected);
    EXPECT_EQ(part->resultMesh.getNumFaces(), 18);
}

INSTANTIATE_TEST_SUITE_P(SavingSteps, RemesherPipelineSteps, ::testing::Bool());

TEST_F(RemesherPipeline, EndsOnTheFirstFailingPhaseWithItsCode) {
    struct Case {
        const char* phase;
        KRPartOutcome result;
        KRPartOutcome expected;
        const char* lastCall;
    };
    constexpr KRPartOutcome kDone = KRPartOutcome::kDone;
    constexpr KRPartOutcome kFailed = KRPartOutcome::kFailed;
    constexpr KRPartOutcome kMissing = KRPartOutcome::kMissingInput;
    const Case cases[] = {{"local", kFailed, kFailed, "local:0"},
                          {"smooth", kFailed, kFailed, "smooth:0"},
                          {"tel", kFailed, kFailed, "tel:0"},
                          {"uvs", kMissing, kMissing, "uvs:0"},
                          {"meshing", kMissing, kMissing, "meshing:0"},
                          {"cutting", kFailed, kDone, "meshing:0"},
                          {"smooth", KRPartOutcome::kAborted, kDone, "meshing:0"}};
    for (const Case& c : cases) {
        phases.calls.clear();
        phases.results.clear();
        phases.results[c.phase][-1] = c.result;
        EXPECT_EQ(algo.computeSubMesh(*part), c.expected) << c.phase;
        EXPECT_EQ(phases.calls.back(), c.lastCall) << c.phase;
        EXPECT_EQ(bar.getNumLevels(), 1) << c.phase;
    }
}

TEST_F(RemesherPipeline, AnAbortStopsAtTheNextCheck) {
    for (const char* abortIn : {"baseTEL", "local", "cutting", "uvs", "meshing"}) {
        phases.calls.clear();
        phases.hook = [&](const std::string& phase, ARA_SubMeshData*) {
            if (phase == abortIn) {
                bar.askAbort();
            }
        };
        bar.startNewLevel(1.0f);
        EXPECT_EQ(algo.computeSubMesh(*part), KRPartOutcome::kAborted) << abortIn;
        EXPECT_EQ(phases.calls.back(), std::string(abortIn) + ":0");
        EXPECT_EQ(bar.getNumLevels(), 2);
        bar.endCurrentLevel();
    }
}

// A part too small to remesh runs no phase: its piece is the split of its
// triangle.
TEST_F(RemesherPipeline, ASkippedPartOpensNoLevelAndRunsNoPhase) {
    algo.refMesh.copy(
        *joined(
            {triangleGrid(1, 1, 100.0f, KRVec3f(0, 0, 0)).get(),
             triangleMesh({KRVec3f(500, 0, 0), KRVec3f(500.001f, 0, 0), KRVec3f(500, 0.001f, 0)}, {0, 1, 2}).get()}),
        false);
    ASSERT_TRUE(algo.splitRefMesh());
    ASSERT_EQ(algo.subMeshes.size(), 2);
    EXPECT_EQ(algo.computeSubMesh(algo.openPart(1)), KRPartOutcome::kDone);
    EXPECT_TRUE(phases.calls.empty());
    EXPECT_EQ(algo.openPart(1).resultMesh.getNumFaces(), KRMeshingTriangleSplit::kQuadsPerTriangle);
    EXPECT_FALSE(algo.openPart(1).resultReport.isDamaged()) << algo.openPart(1).resultReport.describe();
}

TEST_F(RemesherPipeline, RoundingEventsGoToTheDriverOfThePartsSolve) {
    struct Case {
        int solveKind;
        int vfMode;
        int roundingMethod;
        const char* call;
    };
    const Case cases[] = {{1, 0, 1, "chooseSmoothAdd:0"},
                          {1, 0, 0, "chooseSmoothInt:0"},
                          {1, 1, 1, "chooseInterpAdd:0"},
                          {1, 1, 0, "chooseInterpInt:0"},
                          {1, 2, 1, "chooseMix:0"},
                          {2, 0, 1, "chooseUVs:0"},
                          {0, 0, 1, nullptr}};
    for (const Case& c : cases) {
        phases.calls.clear();
        part->currentSolveKind = c.solveKind;
        algo.crossFieldOptions.vfMode = c.vfMode;
        algo.crossFieldOptions.smoothVFRoundingMethod = c.roundingMethod;
        KRChooseVarsToRoundEvent<double> choose;
        choose.userData = part;
        algo.onChooseVarsToRound(choose);
        KRRoundingDoneEvent<double> done;
        done.chooseEvent = &choose;
        algo.onRoundingDone(done);
        if (c.call == nullptr) {
            EXPECT_TRUE(phases.calls.empty());
            continue;
        }
        ASSERT_GE(phases.calls.size(), 1u);
        EXPECT_EQ(phases.calls[0], c.call);
        EXPECT_EQ(phases.called("doneSmooth:0"), c.solveKind == 1) << c.call;
        EXPECT_EQ(choose.result, 0);
    }
}

TEST_F(RemesherPipeline, AnAbortAsksTheSolveToStop) {
    part->currentSolveKind = 2;
    KRChooseVarsToRoundEvent<double> choose;
    choose.userData = part;
    bar.askAbort();
    algo.onChooseVarsToRound(choose);
    EXPECT_EQ(choose.result, 2);
    EXPECT_TRUE(phases.calls.empty());
}

TEST_F(RemesherPipeline, TheLocalFieldHasThePartsCurvesOnlyWhileItRuns) {
    KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
    curve->curve.type = 0;
    curve->curve.points = {KRVec3f(0, 0, 0), KRVec3f(8, 0, 0)};
    part->curves.push_back(curve);
    part->baseTEL = 1.0f;
    long long seen = -1;
    phases.hook = [&](const std::string& phase, ARA_SubMeshData* p) {
        if (phase == "local") {
            seen = p->curvatureDirAlgo->curves.size();
        }
    };
    EXPECT_EQ(algo.computeLocalVF(*part), KRPartOutcome::kDone);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(part->curvatureDirAlgo->curves.empty());
    EXPECT_EQ(part->curvatureDirAlgo->mesh, part->inputRefMesh);
    EXPECT_FLOAT_EQ(curve->curve.influenceRadius, 1.75f);
}

}  // namespace
