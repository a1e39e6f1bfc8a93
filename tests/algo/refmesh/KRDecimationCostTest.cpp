/*
 * Checks how the decimation engine prices single edge collapses. Some tests build an engine, run
 * its pre-loop on one thread, then set flags or penalties by hand and call func12 with an edge and
 * its quadric, which writes a cost and a position. As those changes come after the pre-loop, the
 * stored collapseData does not reflect them, so such tests read what func12 writes. Others read
 * collapseData and the cost queue as the pre-loop left them.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshGeneratedSurfaces.h"
#include "algo/refmesh/__Algo_Main_Base__.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

namespace {

using KRDecimationTestSupport::prepareOnOneThread;

// An engine over the mesh after the pre-loop on one thread.
std::unique_ptr<__Algo_Main_Base__> preparedEngine(const KRMesh& mesh, int borderMode = 1) {
    auto engine = std::make_unique<__Algo_Main_Base__>();
    EXPECT_TRUE(engine->buildFromMesh(mesh, false, false, false, false));
    // The mode goes in before the pre-loop, which computes the stored costs under it; set later, a
    // locked border would not show in collapseData.
    engine->borderMode = borderMode;
    prepareOnOneThread(*engine);
    return engine;
}

KRQuadric3d edgeQuadric(const __Algo_Main_Base__& engine, int a, int b) {
    KRQuadric3d q;
    engine.calcVertexQuadric(q, a);
    engine.calcVertexQuadric(q, b);
    return q;
}

// The grid vertices 12 = (2, 2) and 13 = (3, 2) of a flat 4 x 4 grid.
constexpr int kFlatA = 12;
// A row has 5 vertices, so (3, 2) is 2 * 5 + 3 = 13. Both ends lie off the border, which keeps the
// border rules out of these tests.
constexpr int kFlatB = 13;

}  // namespace

TEST(KRDecimationCostTest, TheEdgeSamplesAreTheEndsTheMidpointThenTheEighths) {
    __Algo_Main_Base__ engine;
    engine.precalcEdgeSubDivAlphas();
    // One half is missing from the eighths because it already stands third, which makes 3 + 6 = 9
    // samples. Eighths are exact in binary, so plain equality holds.
    EXPECT_EQ(KRArray<float>({0.0f, 1.0f, 0.5f, 0.125f, 0.25f, 0.375f, 0.625f, 0.75f, 0.875f}), engine.subdivAlphas);
    EXPECT_EQ(9, engine.subdivAlphaCount);
}

TEST(KRDecimationCostTest, AFlatEdgeCollapsesToItsMidpointForNothing) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    auto engine = preparedEngine(*grid);
    // Starts at a value below any expected cost, so a call that left it untouched would fail the
    // check.
    float cost = -1.0f;
    KRVec3f pos;
    engine->func12(cost, pos, kFlatA, kFlatB, edgeQuadric(*engine, kFlatA, kFlatB));
    EXPECT_EQ(0.0f, cost);
    EXPECT_EQ(KRVec3f(2.5f, 2.0f, 0.0f), pos);
}

TEST(KRDecimationCostTest, TheLongEdgePenaltyAddsToCheapCollapsesOfLongEdges) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    auto engine = preparedEngine(*grid);
    engine->edgeLengthPenalty = {1e-6f, 1e-4f, 1e-5f, 1e-4f / 3.0f};
    float cost = -1.0f;
    KRVec3f pos;
    engine->func12(cost, pos, kFlatA, kFlatB, edgeQuadric(*engine, kFlatA, kFlatB));
    // The flat surface itself costs 0, so the cost is the penalty alone: the edge length 1 less
    // the fourth value, times the third, about 9.9997e-6.
    EXPECT_FLOAT_EQ((1.0f - 1e-4f / 3.0f) * 1e-5f, cost);
}

TEST(KRDecimationCostTest, FeatureVerticesKeepTheirPlaceOrTakeNoPartAtAll) {
    auto sphere = KRDecimationTestSupport::makeSphere(8, 12);
    auto engine = preparedEngine(*sphere);
    KRArray<int> neighbours;
    engine->getAdjVertices(neighbours, 20);
    const int a = 20;
    const int b = neighbours[0];
    const KRQuadric3d q = edgeQuadric(*engine, a, b);
    engine->vertexFlags[b] |= KRProgMesh::VTX_FEATURE_LINE;
    float cost = -1.0f;
    KRVec3f pos;
    engine->func12(cost, pos, a, b, q);
    const KRVec3f& pb = engine->vertexPositions[b];
    EXPECT_EQ(pb, pos);
    EXPECT_EQ(static_cast<float>(q.evaluate(pb.x, pb.y, pb.z)), cost);
    EXPECT_GT(cost, 0.0f) << "a curved surface";

    // The flag on b stays set, so this edge joins a corner to a feature line; FLT_MAX stands for
    // no possible collapse.
    engine->vertexFlags[a] |= KRProgMesh::VTX_FEATURE_CORNER;
    engine->func12(cost, pos, a, b, q);
    EXPECT_EQ(FLT_MAX, cost);
}

TEST(KRDecimationCostTest, AVertexWhoseNeighboursAreAllLockedHasNoCollapseAndIsNotQueued) {
    // The centre of a 2 x 2 grid whose border is locked.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    auto engine = preparedEngine(*grid, 2);
    // The 3 x 3 vertices put the centre at index 4. A target of -1 goes together with a cost of
    // FLT_MAX.
    EXPECT_EQ(-1, engine->collapseData[4].target);
    EXPECT_EQ(FLT_MAX, engine->collapseData[4].cost);
    EXPECT_FALSE(engine->costMgr.isQueued(4));
    EXPECT_TRUE(engine->costMgr.costSet.empty());
}

TEST(KRDecimationCostTest, UVSeamsPinTheSeamEndSampleSeamEdgesAndExcludeSeamCorners) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    auto engine = preparedEngine(*grid);
    engine->uvsActive = true;
    const KRQuadric3d q = edgeQuadric(*engine, kFlatA, kFlatB);
    engine->vertexFlags[kFlatA] |= KRProgMesh::VTX_UV_SEAM;
    float cost = -1.0f;
    KRVec3f pos;
    engine->func12(cost, pos, kFlatA, kFlatB, q);
    EXPECT_EQ(engine->vertexPositions[kFlatA], pos);
    // The same edge with its ends swapped: the flag decides which end is kept, not the order of
    // the arguments.
    engine->func12(cost, pos, kFlatB, kFlatA, q);
    EXPECT_EQ(engine->vertexPositions[kFlatA], pos) << "whichever end is given first";

    engine->vertexFlags[kFlatB] |= KRProgMesh::VTX_UV_SEAM;
    engine->func12(cost, pos, kFlatA, kFlatB, q);
    EXPECT_EQ(0.0f, cost);
    EXPECT_EQ(KRVec3f(2.5f, 2.0f, 0.0f), pos) << "sampled along the edge";
    EXPECT_FALSE(engine->isUVSeamExcluded(kFlatA, kFlatB));
    engine->vertexFlags[kFlatB] |= KRProgMesh::VTX_UV_SEAM_CORNER;
    EXPECT_TRUE(engine->isUVSeamExcluded(kFlatA, kFlatB));
}

TEST(KRDecimationCostTest, InitialCostsAreNeverNegativeAndEveryFiniteCostIsQueued) {
    auto sphere = KRDecimationTestSupport::makeSphere(10, 16);
    auto engine = preparedEngine(*sphere);
    for (int v = 0; v < engine->vertexCount(); ++v) {
        EXPECT_GE(engine->collapseData[v].cost, 0.0f) << v;
        EXPECT_GE(engine->collapseData[v].target, 0) << v;
        EXPECT_TRUE(engine->costMgr.isQueued(v)) << v;
        EXPECT_TRUE(engine->DEBUG_areAdjacent(v, engine->collapseData[v].target));
    }
    // The collapse loop keeps both kinds of quadrics current, and frees them
    // when it ends.
    EXPECT_EQ(engine->vertexCount(), engine->vertexQuadrics.size());
    EXPECT_EQ(engine->triangleCount(), engine->triangleQuadrics.size());
    // The loop is started directly on the prepared engine, since the quadrics checked above exist
    // between the pre-loop and the end of the loop.
    engine->targetVertexCount = 40;
    engine->startEdgeCollapseIterations();
    EXPECT_EQ(40, engine->activeVertexCount.load());
    EXPECT_TRUE(engine->vertexQuadrics.empty());
    EXPECT_TRUE(engine->triangleQuadrics.empty());
}

TEST(KRDecimationCostTest, TheThreeStorageModesGiveTheSameInitialCosts) {
    auto sphere = KRDecimationTestSupport::makeSphere(10, 16);
    KRArray<__Algo_Main_Base__::_ByVertexCollapseData> reference;
    // Mode 3 comes first and fills the empty reference; modes 2 and 1 are compared with it. The
    // engine is set up by hand because the mode must be set before the pre-loop runs.
    for (const int storage : {3, 2, 1}) {
        __Algo_Main_Base__ engine;
        ASSERT_TRUE(engine.buildFromMesh(*sphere, false, false, false, false));
        engine.threadCount = 1;
        engine.precalcEdgeSubDivAlphas();
        engine.LaunchWorkerThreads();
        engine.preLoopStorage = storage;
        engine.doPreLoopInitializations();
        if (reference.empty()) {
            reference = engine.collapseData;
            continue;
        }
        ASSERT_EQ(reference.size(), engine.collapseData.size());
        for (long long v = 0; v < reference.size(); ++v) {
            // The tolerance is relative, 2e-8 for a cost of 0.002; the added 1e-12 leaves some
            // room where the reference cost is 0.
            EXPECT_NEAR(reference[v].cost, engine.collapseData[v].cost, 1e-5f * reference[v].cost + 1e-12f)
                << "storage " << storage << " vertex " << v;
        }
    }
}
