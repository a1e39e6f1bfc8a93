/*
 * Runs KRRefMeshBuilder::buildRefMeshForAlgo from end to end on dense cubes and open quad grids,
 * and checks the working mesh together with what the builder keeps beside it: the extracted
 * curves, the vertex budget and the projection surface with its distance. Settings go into the
 * builder's public fields before the call, and a progress bar is attached in each test. The checks
 * compare area, topology and features with values known from the simple input shapes. The last
 * test asks for an abort before the build starts.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRRefMeshTestSupport.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using KRRefMeshTestSupport::edgeOf;

// A cube of side 2 with a polygroup per side and hard cube edges, n x n
// squares a side (12 n^2 triangles).
std::unique_ptr<KRMesh> makeInputCube(int n) {
    // makeCube fills this with the side of each face, and both the polygroups and the hard edges
    // are derived from it, so the two features lie on the same cube edges.
    KRArray<int> side;
    auto cube = KRRefMeshTestSupport::makeCube(n, 2.0f, &side);
    KRRefMeshTestSupport::setSidePolygroups(*cube, side);
    KRRefMeshTestSupport::setSideHardEdges(*cube, side);
    return cube;
}

// Compares the whole flag byte, not a single bit, so a curve that carries a second flag as well is
// not counted.
int curvesWithFlag(const KRRefMeshBuilder& builder, unsigned char flag) {
    int count = 0;
    for (const KRRefMeshExtractedCurve& curve : builder.extractedCurves) {
        count += curve.flags == flag ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(KRRefMeshBuilderPipelineTest, ADenseCubeIsDecimatedToTheBudgetAndKeepsItsSurfaceAndFeatures) {
    auto input = makeInputCube(24);
    // With 24 squares along a side the closed cube has 6 x 24 x 24 + 2 = 3458 vertices, well above
    // the budget of 1000, so decimation has work to do.
    ASSERT_GT(input->getNumVertices(), 3000);
    KRProgressBar bar;
    const int levels = bar.getNumLevels();
    KRRefMeshBuilder builder;
    builder.progressBar = &bar;
    builder.decimationTargetVertexCount = 1000;
    builder.targetEdgeLength = 0.5f;
    KRMesh work;
    ASSERT_EQ(KRRefMeshBuilder::BuildOutcome::kDone, builder.buildRefMeshForAlgo(work, *input, true));

    EXPECT_EQ(kKRTriMeshType, work.getMeshType());
    // Decimated to the budget, then densified within its limit of 1.6 times
    // the budget.
    EXPECT_LE(work.getNumVertices(), 1.6 * builder.decimationTargetVertexCount);
    EXPECT_GT(work.getNumVertices(), 8);
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(work));
    // Six sides of area 4, with a tolerance of one percent.
    EXPECT_NEAR(24.0f, work.getMeshArea(), 0.24f);
    for (int v = 0; v < work.getNumVertices(); ++v) {
        const KRVec3f& p = work.getPositions()[v];
        // The cube is centred on the origin with half side 1, so the largest absolute coordinate
        // of a point on its surface is 1.
        const float extent = std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
        ASSERT_NEAR(1.0f, extent, 1e-3f) << "vertex " << v << " left the cube's surface";
    }
    // The twelve cube edges come back as crease curves along mesh edges,
    // and the six polygroups are kept.
    EXPECT_EQ(12, curvesWithFlag(builder, KRRefMeshExtractedCurve::kCreaseFlag));
    for (const KRRefMeshExtractedCurve& curve : builder.extractedCurves) {
        for (long long i = 1; i < curve.items.size(); ++i) {
            EXPECT_GE(edgeOf(work, curve.items[i - 1].index, curve.items[i].index), 0);
        }
    }
    const KRArray<int>* groups = work.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(nullptr, groups);
    // Sorted in a copy because std::unique drops equal neighbours alone; the distance to its
    // result is then the number of different groups.
    KRArray<int> distinct(*groups);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(6, std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    EXPECT_NE(nullptr, work.getMeshMaps().findMap(KRStringC("pgborders_ec")));
    EXPECT_EQ(levels, bar.getNumLevels());
}

TEST(KRRefMeshBuilderPipelineTest, TheWorkingMeshFollowsTheQuadsAsked) {
    auto input = makeInputCube(24);
    // Read before the build, which is allowed to consume the input when its last argument is true.
    const int inputVertices = input->getNumVertices();
    ASSERT_GT(inputVertices, 3000);
    KRProgressBar bar;
    KRRefMeshBuilder builder;
    builder.progressBar = &bar;
    builder.targetQuadCount = 200;
    builder.minWorkingVertexCount = 100;
    KRMesh work;
    ASSERT_EQ(KRRefMeshBuilder::BuildOutcome::kDone, builder.buildRefMeshForAlgo(work, *input, true));
    // The budget follows the 200 quads asked, 1.6 x 200 = 320, which is above the floor of 100 set
    // here. Taking it from the 3,000 quads behind the edge length would give 4800, more than the
    // input has.
    EXPECT_EQ(320, builder.workingVertexBudget);
    // Decimated to the budget, then densified back to the base length of
    // 3,000 quads (the least count the lengths use).
    EXPECT_LT(work.getNumVertices(), inputVertices);
    // The base length is sqrt(24 / 3000), about 0.089, so the longest edge may reach about 0.22.
    EXPECT_LE(KRRefMeshTestSupport::maxEdgeLength(work), 2.5f * std::sqrt(24.0f / 3000.0f));
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(work));
    EXPECT_NEAR(24.0f, work.getMeshArea(), 0.24f);
    EXPECT_EQ(12, curvesWithFlag(builder, KRRefMeshExtractedCurve::kCreaseFlag));
    // The surface it was decimated from stays for the result's vertices.
    EXPECT_EQ(12 * 24 * 24, builder.projectionMesh.getNumFaces());
    EXPECT_NEAR(24.0f, builder.projectionMesh.getMeshArea(), 0.024f);
    EXPECT_GT(builder.projectionDistance, 0.0f);
    EXPECT_LT(builder.projectionDistance, 0.3f);
}

TEST(KRRefMeshBuilderPipelineTest, AnOpenQuadGridKeepsItsBorderAndIsNotDecimatedBelowTheLimit) {
    auto input = KRMeshGeneratedSurfaces::makeQuadGrid(12, 12, 1.0f);
    KRMesh original;
    original.copy(*input, true);
    KRProgressBar bar;
    KRRefMeshBuilder builder;
    builder.progressBar = &bar;
    builder.targetEdgeLength = 2.0f;
    KRMesh work;
    ASSERT_EQ(KRRefMeshBuilder::BuildOutcome::kDone, builder.buildRefMeshForAlgo(work, *input, false));
    EXPECT_EQ(original.getNumVertices(), input->getNumVertices()) << "the input was copied, not consumed";
    EXPECT_EQ(kKRTriMeshType, work.getMeshType());
    EXPECT_NEAR(144.0f, work.getMeshArea(), 1.44f);
    // Four sides of 12 unit edges: the border is neither collapsed nor split.
    EXPECT_EQ(48, KRRefMeshTestSupport::borderEdgeCount(work));
    EXPECT_TRUE(builder.buildStarted);
    EXPECT_EQ(0, curvesWithFlag(builder, KRRefMeshExtractedCurve::kCreaseFlag)) << "no hard-edge map: no crease";
    EXPECT_EQ(2 * 12 * 12, builder.projectionMesh.getNumFaces())
        << "nothing decimated, but the denoising moves the working surface: the input's stays to project onto";
    EXPECT_GT(builder.projectionDistance, 0.0f);
}

TEST(KRRefMeshBuilderPipelineTest, ABuildThatNeitherDecimatesNorDenoisesKeepsNoSurfaceToProjectOnto) {
    auto input = KRMeshGeneratedSurfaces::makeQuadGrid(12, 12, 1.0f);
    KRProgressBar bar;
    KRRefMeshBuilder builder;
    builder.progressBar = &bar;
    builder.targetEdgeLength = 2.0f;
    // Denoising and the search for hard edges are both switched off, and the grid is small enough
    // not to be decimated, so the surface stays that of the input.
    builder.denoiseStrength = 0.0f;
    builder.autoDetectHardEdges = false;
    KRMesh work;
    ASSERT_EQ(KRRefMeshBuilder::BuildOutcome::kDone, builder.buildRefMeshForAlgo(work, *input, false));
    EXPECT_EQ(0, builder.projectionMesh.getNumFaces()) << "the working mesh is the input's surface";
    EXPECT_EQ(0.0f, builder.projectionDistance);
}

TEST(KRRefMeshBuilderPipelineTest, AnAbortAtTheFirstCheckReturnsThreeWithTheLevelsClosed) {
    auto input = makeInputCube(4);
    KRProgressBar bar;
    // The run's own level is open, as under the remesher, when the caller
    // asks to stop.
    bar.startNewLevel(1.0f);
    bar.declareStep(1.0f);
    bar.endDeclareSteps();
    bar.startNextStep();
    // Counted with the caller's level already open: the aborted build must close the levels it
    // opened and leave this one.
    const int levels = bar.getNumLevels();
    bar.askAbort();
    KRRefMeshBuilder builder;
    builder.progressBar = &bar;
    KRMesh work;
    EXPECT_EQ(KRRefMeshBuilder::BuildOutcome::kAborted, builder.buildRefMeshForAlgo(work, *input, true));
    EXPECT_EQ(levels, bar.getNumLevels());
}
