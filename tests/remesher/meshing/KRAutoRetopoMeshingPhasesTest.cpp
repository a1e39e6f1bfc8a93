/*
 * Checks which phases object a remesher works with and that the quad extraction phase can be run
 * through it. Installing replaces the built-in phases by one shared instance, but leaves phases
 * that a caller has set.
 */
#include "KRAutoRetopoAlgoRunner.h"
#include "KRAutoRetopoMeshingPhases.h"
#include "KRMeshingTestPart.h"

#include <gtest/gtest.h>

TEST(KRAutoRetopoMeshingPhasesTest, TheBuiltInRemesherIsGivenTheMeshingPhases) {
    KRAutoRetopoAlgoRunner runner;
    ASSERT_EQ(&KRAutoRetopoBuiltInPhases::instance(), runner.getAlgo().getPhases());
    KRAutoRetopoMeshingPhases::installInto(runner);
    EXPECT_EQ(&KRAutoRetopoMeshingPhases::instance(), runner.getAlgo().getPhases());
}

TEST(KRAutoRetopoMeshingPhasesTest, ARemesherGivenPhasesOfItsOwnKeepsThem) {
    KRAutoRetopoAlgoRunner runner;
    KRAutoRetopoMeshingPhases own;
    runner.getAlgo().setPhases(&own);
    KRAutoRetopoMeshingPhases::installInto(runner);
    EXPECT_EQ(&own, runner.getAlgo().getPhases());
}

TEST(KRAutoRetopoMeshingPhasesTest, TheQuadExtractionPhaseRunsTheRemeshersPipeline) {
    KRMeshingTestPart test;
    test.buildIndexGrid(2, 1.0f);
    KRAutoRetopoMeshingPhases& phases = KRAutoRetopoMeshingPhases::instance();
    // No integer vertices are set yet, so the phase reports missing input. The same part then
    // succeeds once one is given, with 2 x 2 = 4 faces.
    EXPECT_EQ(KRPartOutcome::kMissingInput, phases.computeMeshFromUVs(test.algo, test.part));
    test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
    EXPECT_EQ(KRPartOutcome::kDone, phases.computeMeshFromUVs(test.algo, test.part));
    EXPECT_EQ(4, test.result().getNumFaces());
}
