// Out of memory while the topology cache sizes its tables.
//
// Real exhaustion cannot be produced cheaply (and under AddressSanitizer a
// failed allocation aborts instead of throwing), so this test program
// replaces the global allocation functions: they forward to malloc and free,
// and while a KRAllocationFailure is alive they throw std::bad_alloc for the
// allocation it names. Outside such a scope they behave as the standard ones.
#include "KRMesh.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "KRMeshTopoCache.h"
#include "KRMeshTopoCacheTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace {

struct FailurePlan {
    bool armed = false;
    // Allocations still to pass before one fails; -1: none fails by count.
    long long countdown = -1;
    // Once one failed, every later one fails too.
    bool persistent = false;
    bool failing = false;
    // Allocations of more bytes fail.
    std::size_t maxBytes = SIZE_MAX;
};

FailurePlan g_plan;

bool allocationMustFail(std::size_t bytes) {
    if (!g_plan.armed) {
        return false;
    }
    if (bytes > g_plan.maxBytes || g_plan.failing) {
        return true;
    }
    if (g_plan.countdown < 0) {
        return false;
    }
    if (g_plan.countdown-- > 0) {
        return false;
    }
    g_plan.failing = g_plan.persistent;
    return true;
}

void* allocate(std::size_t bytes, std::size_t alignment) {
    if (allocationMustFail(bytes)) {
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

// Arms a failure for its lifetime.
class KRAllocationFailure {
public:
    // The allocation numbered index (from 0) fails; with persistent every
    // later one fails as well.
    static KRAllocationFailure atIndex(long long index, bool persistent) {
        FailurePlan plan;
        plan.countdown = index;
        plan.persistent = persistent;
        return KRAllocationFailure(plan);
    }
    // Every allocation of more than maxBytes fails.
    static KRAllocationFailure above(std::size_t maxBytes) {
        FailurePlan plan;
        plan.maxBytes = maxBytes;
        return KRAllocationFailure(plan);
    }
    KRAllocationFailure(KRAllocationFailure&& other) noexcept { other.m_owner = false; }
    KRAllocationFailure(const KRAllocationFailure&) = delete;
    KRAllocationFailure& operator=(const KRAllocationFailure&) = delete;
    ~KRAllocationFailure() {
        if (m_owner) {
            g_plan = FailurePlan();
        }
    }

private:
    explicit KRAllocationFailure(FailurePlan plan) {
        plan.armed = true;
        g_plan = plan;
    }
    bool m_owner = true;
};

// Runs operation under a failure of allocation index; true when it threw
// std::bad_alloc.
bool failsAt(long long index, bool persistent, const std::function<void()>& operation) {
    auto failure = KRAllocationFailure::atIndex(index, persistent);
    try {
        operation();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes, alignof(std::max_align_t)); }
void* operator new[](std::size_t bytes) { return allocate(bytes, alignof(std::max_align_t)); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
// The library's temporary buffers (std::stable_sort) use the nothrow forms:
// they must pair with the free above too.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes, alignof(std::max_align_t));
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

using namespace KRMeshTopoCacheTestSupport;

TEST(KRMeshTopoCacheOutOfMemoryTest, VertexCountTooLargeToSizeFailsTheBuildAndLeavesTheCacheInvalid) {
    KRMeshTestTopology topology(INT_MAX, {}, {0, 1, 2, 3}, kKRQuadMeshType);
    {
        auto failure = KRAllocationFailure::above(std::size_t(1) << 30);
        EXPECT_THROW(topology.getTopoCache(true), std::bad_alloc);
    }
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    EXPECT_FALSE(cache.isValid());
    expectEmptyForm(cache);
    EXPECT_EQ(0.0f, cache.buildTime);
    topology.numVertices = 4;
    EXPECT_TRUE(topology.getTopoCache(true)->isValid());
    EXPECT_TRUE(validateConnectivity(topology));
}

// Every allocation of every builder fails in turn, once or for good: each
// failure propagates and leaves the cache invalid in its empty form; the
// first run that no failure reaches ends the sweep.
TEST(KRMeshTopoCacheOutOfMemoryTest, EveryFailedAllocationLeavesTheCacheInvalidAndEmpty) {
    struct Operation {
        const char* name;
        std::function<void(const KRMeshTopology&)> run;
        bool makesValid;
    };
    const Operation operations[] = {
        {"build", [](const KRMeshTopology& t) { t.getTopoCache(true); }, true},
        {"build_fae", [](const KRMeshTopology& t) { t.getTopoCache(false)->build_fae(); }, false},
        {"build_edges_e2c", [](const KRMeshTopology& t) { t.getTopoCache(false)->build_edges_e2c(); }, false},
        {"isBorderVertex_prepareForCalls",
         [](const KRMeshTopology& t) { t.getTopoCache(false)->isBorderVertex_prepareForCalls(); }, false},
    };
    using Maker = std::unique_ptr<KRMesh> (*)();
    for (Maker make : {&KRMeshTestFixtures::makeMixedNGons, &KRMeshTestFixtures::makeTriangulatedCube,
                       &KRMeshTestFixtures::makeGridWithBorder, &KRMeshTestFixtures::makeWithUnusedVertex}) {
        auto mesh = make();
        KRMeshTopoCache& cache = *mesh->getTopoCache(false);
        for (const Operation& operation : operations) {
            for (bool persistent : {false, true}) {
                SCOPED_TRACE(testing::Message() << operation.name << (persistent ? ", persistent" : ", once"));
                long long failures = 0;
                for (;; ++failures) {
                    cache.releaseMemory();
                    if (!failsAt(failures, persistent, [&] { operation.run(*mesh); })) {
                        break;
                    }
                    EXPECT_FALSE(cache.isValid());
                    expectEmptyForm(cache);
                }
                EXPECT_GE(failures, 4);
                EXPECT_EQ(operation.makesValid, cache.isValid());
                EXPECT_TRUE(validateConnectivity(*mesh));
            }
        }
    }
}

TEST(KRMeshTopoCacheOutOfMemoryTest, FailedSubResultKeepsTheMainTablesAndDropsOnlyItself) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshTopoCache& cache = *grid->getTopoCache(true);
    const int subFlags = KRMeshTopoCache::kBorderAndNMFEdgesFlag | KRMeshTopoCache::kBorderVerticesFlag |
                         KRMeshTopoCache::kFreeVerticesFlag;
    long long failures = 0;
    for (;; ++failures) {
        grid->getTopoCache(false)->flags &= ~subFlags;
        for (KRArray<int>* list : {&cache.borderEdges, &cache.nmfEdges, &cache.borderVertices, &cache.freeVertices}) {
            KRArray<int>().swap(*list);
        }
        if (!failsAt(failures, false, [&] {
                cache.updateBorderVertices();
                cache.updateFreeVertices();
            })) {
            break;
        }
        // A sub-result's bit vouches for its whole list, or both are gone.
        EXPECT_TRUE(cache.isValid());
        const bool borderEdges = (cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) != 0;
        EXPECT_EQ(borderEdges ? 8 : 0, cache.borderEdges.size());
        const bool borderVertices = (cache.flags & KRMeshTopoCache::kBorderVerticesFlag) != 0;
        EXPECT_EQ(borderVertices ? 8 : 0, cache.borderVertices.size());
        EXPECT_EQ(0, cache.flags & KRMeshTopoCache::kFreeVerticesFlag);
        EXPECT_TRUE(validateConnectivity(*grid));
    }
    EXPECT_GE(failures, 3);
    EXPECT_EQ(8, cache.borderEdges.size());
    EXPECT_EQ(8, cache.borderVertices.size());
}

TEST(KRMeshTopoCacheOutOfMemoryTest, FailedCopyLeavesTheTargetInvalidAndEmpty) {
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshTopoCache& source = *cube->getTopoCache(true);
    KRMeshTopoCache target;
    long long failures = 0;
    for (;; ++failures) {
        target.releaseMemory();
        if (!failsAt(failures, false, [&] { target.copy(source); })) {
            break;
        }
        expectEmptyForm(target);
    }
    EXPECT_GE(failures, 6);
    EXPECT_TRUE(target.isValid());
    EXPECT_EQ(toVector(source.fae), toVector(target.fae));
}
