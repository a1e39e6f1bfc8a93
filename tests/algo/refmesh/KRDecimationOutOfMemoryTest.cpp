// Out of memory in the decimation, on the calling thread or on a worker.
//
// Exhaustion is simulated by replacing the global allocation functions:
// while a FailingAllocations scope is alive, allocations larger than a size,
// or every allocation from a given one on, throw std::bad_alloc. The plan is
// atomic because the workers allocate too. A program holds one replacement
// only: this file is the decimation program's.
#include "KRDecimationTestSupport.h"
#include "KRMesh.h"
#include "KRMeshConnectivityValidator.h"
#include "__Algo_Main_Base__.h"
#include "__Algo_Main__.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

using KRDecimationTestSupport::makeSphere;
using KRDecimationTestSupport::processThreadCount;

struct AllocationPlan {
    std::atomic<bool> armed{false};
    // Allocations of more bytes fail.
    std::atomic<std::size_t> largest{SIZE_MAX};
    // Allocations left before every further one fails; negative: none fails
    // by count.
    std::atomic<long long> passing{-1};
};

AllocationPlan g_plan;

bool nextAllocationFails(std::size_t bytes) {
    if (!g_plan.armed.load()) {
        return false;
    }
    if (bytes > g_plan.largest.load()) {
        return true;
    }
    return g_plan.passing.load() >= 0 && g_plan.passing.fetch_sub(1) <= 0;
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment) {
    if (nextAllocationFails(bytes)) {
        throw std::bad_alloc();
    }
    const std::size_t size = bytes == 0 ? 1 : bytes;
    void* memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// Arms the plan for its lifetime.
class FailingAllocations {
public:
    FailingAllocations(std::size_t largest, long long passing) {
        g_plan.largest = largest;
        g_plan.passing = passing;
        g_plan.armed = true;
    }
    ~FailingAllocations() {
        g_plan.armed = false;
        g_plan.largest = SIZE_MAX;
        g_plan.passing = -1;
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// A store of the sphere ready to be decimated to target on threads threads.
void buildStore(__Algo_Main__& decimation, int rings, int segments, int target, int threads) {
    auto sphere = makeSphere(rings, segments);
    ASSERT_TRUE(decimation.buildFromMesh_Swap(*sphere, 2, 0, true, true, true, -1, -1));
    decimation.setDecimationTargetVertexCount(target);
    decimation.setNumThread(threads);
}

// Runs the decimation under the plan; true when it threw std::bad_alloc.
bool runThrowsBadAlloc(__Algo_Main__& decimation, std::size_t largest, long long passing) {
    FailingAllocations failing(largest, passing);
    try {
        decimation.doOneTimeDecimation();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

}  // namespace

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes, alignof(std::max_align_t)); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes, alignof(std::max_align_t)); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocateOrThrow(bytes, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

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
    // Every allocation from the n-th on fails, for n across a whole run on
    // two threads: the run either completes or throws, and never leaves a
    // worker behind.
    const int threadsBefore = processThreadCount();
    int failures = 0;
    for (long long n = 0; n < 4000; n += 131) {
        __Algo_Main__ decimation;
        buildStore(decimation, 10, 14, 40, 2);
        failures += runThrowsBadAlloc(decimation, SIZE_MAX, n);
        ASSERT_EQ(threadsBefore, processThreadCount()) << "after failing allocation " << n;
    }
    EXPECT_GT(failures, 3);
}
