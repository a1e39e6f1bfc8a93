// Out of memory in the decimation, on the calling thread or on a worker:
// while a KRFailingAllocator is alive, allocations larger than a size, or
// the allocation it names, throw std::bad_alloc.
#include "KRDecimationTestSupport.h"
#include "KRFailingAllocator.h"
#include "KRMeshConnectivityValidator.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

using KRDecimationTestSupport::makeSphere;
using KRDecimationTestSupport::processThreadCount;

// A store of the sphere ready to be decimated to target on threads threads.
void buildStore(__Algo_Main__& decimation, int rings, int segments, int target, int threads) {
    auto sphere = makeSphere(rings, segments);
    ASSERT_TRUE(decimation.buildFromMesh_Swap(*sphere, 2, 0, true, true, true, -1, -1));
    decimation.setDecimationTargetVertexCount(target);
    decimation.setNumThread(threads);
}

// Runs the decimation while allocations of more than largest bytes fail and,
// unless passing is negative, the one after the first passing; true when it
// threw std::bad_alloc.
bool runThrowsBadAlloc(__Algo_Main__& decimation, std::size_t largest, long long passing, bool persistent = false) {
    KRFailingAllocator::Plan plan = KRFailingAllocator::at(passing, persistent);
    plan.largest = largest;
    return KRFailingAllocator::throwsUnder(plan, [&] { decimation.doOneTimeDecimation(); });
}

}  // namespace

TEST(KRDecimationOutOfMemoryTest, ThePreLoopFallsBackToStoringNoQuadrics) {
    // 1162 vertices: the quadric arrays (80 bytes a vertex) cannot be had,
    // the collapse records (8 bytes a vertex) can.
    __Algo_Main__ decimation;
    buildStore(decimation, 30, 40, 300, 2);
    EXPECT_FALSE(runThrowsBadAlloc(decimation, 40 * 1162, -1));
    KRMesh out;
    __Algo_Main__::ConvertToMeshDatas datas;
    decimation.convertToMesh(out, datas);
    EXPECT_TRUE(validateConnectivity(out));
    EXPECT_LE(out.getNumVertices(), 300);
}

TEST(KRDecimationOutOfMemoryTest, ExhaustionWithoutAFallbackReachesTheCallerAfterTheWorkersAreJoined) {
    const int threadsBefore = processThreadCount();
    __Algo_Main__ decimation;
    buildStore(decimation, 30, 40, 300, 6);
    EXPECT_TRUE(runThrowsBadAlloc(decimation, 4 * 1162, -1));
    EXPECT_EQ(threadsBefore, processThreadCount());
    const __Algo_Main_Base__& engine = decimation.getEngine();
    EXPECT_TRUE(engine.collapseData.empty()) << "the run's storage is freed";
    EXPECT_TRUE(engine.threadData.empty());
    EXPECT_EQ(1162, engine.vertexCount()) << "the store stays";
}

TEST(KRDecimationOutOfMemoryTest, AnAllocationFailingAnywhereEndsTheRunCleanly) {
    // The n-th allocation fails (once, or with every one after it as memory
    // that stays exhausted), for n across a whole run on two threads: the
    // run either completes or throws, and never leaves a worker behind.
    const int threadsBefore = processThreadCount();
    for (const bool persistent : {false, true}) {
        int failures = 0;
        for (long long n = 0; n < 4000; n += 131) {
            __Algo_Main__ decimation;
            buildStore(decimation, 10, 14, 40, 2);
            failures += runThrowsBadAlloc(decimation, SIZE_MAX, n, persistent);
            ASSERT_EQ(threadsBefore, processThreadCount())
                << "after failing allocation " << n << (persistent ? " and every later one" : "");
        }
        EXPECT_GT(failures, 3);
    }
}
