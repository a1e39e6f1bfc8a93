#include "KRCrossFieldTestSupport.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRSingularityCancelling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRCrossFieldTestSupport;

namespace {

// A flat 12 x 12 grid of unit side whose smooth field has no singularity.
std::unique_ptr<PartRun> flatRun() {
    auto run = std::make_unique<PartRun>(
        gridSurface(12, 12, false, false,
                    [](double u, double v) { return KRVec3f(static_cast<float>(u), static_cast<float>(v), 0.0f); }),
        1.0f / 12);
    run->algo.releasePhaseMemory = false;
    EXPECT_EQ(run->runLocalField(false, true), KRPartOutcome::kDone);
    EXPECT_EQ(run->runCrossField(), KRPartOutcome::kDone);
    return run;
}

// The vertex of grid point (i, j).
int gridVertex(int i, int j) { return j * 13 + i; }

// One more quarter turn across the edge between two grid points: a +1 and a
// -1 singularity at its ends, as a noisy field leaves them.
void addPairAcross(PartRun& run, int a, int b) {
    const KRMeshTopoCache* topo = run.mesh().getTopoCache(true);
    const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo->edges, topo->v2e);
    ASSERT_GE(e, 0);
    run.part->edgePeriodJumps[e] += 1;
    run.algo.buildVertexSingularities(*run.part);
    ASSERT_EQ(run.part->singularVertices.size(), 2);
    EXPECT_EQ(run.part->singularVertexIndex[0] + run.part->singularVertexIndex[1], 4);
}

}  // namespace

TEST(KRSingularityCancelling, APairCloserThanACellCancelsAndTheFieldStaysSmooth) {
    std::unique_ptr<PartRun> run = flatRun();
    ASSERT_TRUE(run->part->singularVertices.empty());
    const KRArray<int> smoothJumps = run->part->edgePeriodJumps;
    addPairAcross(*run, gridVertex(5, 6), gridVertex(6, 6));
    // 100 quads over the unit square: cells of 0.1, wider than the pair's
    // 1/12 apart.
    run->part->targetQuadCount = 100;
    run->algo.doSingularityMovingAndMerging(*run->part);
    EXPECT_TRUE(run->part->singularVertices.empty());
    EXPECT_EQ(run->part->edgePeriodJumps, smoothJumps);
    for (const float a : run->part->triFieldAngles) {
        EXPECT_TRUE(std::isfinite(a));
    }
}

TEST(KRSingularityCancelling, APairFartherThanACellStays) {
    std::unique_ptr<PartRun> run = flatRun();
    addPairAcross(*run, gridVertex(5, 6), gridVertex(6, 6));
    // Cells of 1/24, narrower than the pair's 1/12.
    run->part->targetQuadCount = 576;
    run->algo.doSingularityMovingAndMerging(*run->part);
    EXPECT_EQ(run->part->singularVertices.size(), 2);
}

TEST(KRSingularityCancelling, NothingCancelsWithoutACellSize) {
    std::unique_ptr<PartRun> run = flatRun();
    addPairAcross(*run, gridVertex(5, 6), gridVertex(6, 6));
    KRSingularityCancelling::Settings settings;
    EXPECT_EQ(KRSingularityCancelling::cancelClosePairs(*run->part, settings), 0);
    settings.cellSize = 0.1;
    EXPECT_EQ(KRSingularityCancelling::cancelClosePairs(*run->part, settings), 1);
}
