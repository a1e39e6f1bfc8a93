// Out of memory while the topology cache sizes its tables: while a
// KRFailingAllocator is alive, the allocation it names (and, when persistent,
// every later one) or every allocation above a size throws std::bad_alloc.
#include "KRFailingAllocator.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "KRMeshTopoCacheTestSupport.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <climits>
#include <functional>
#include <memory>
#include <new>

using namespace KRMeshTopoCacheTestSupport;

// The topology claims INT_MAX vertices but has a single quad, so the vertex count alone drives the
// table sizes. One int for each vertex takes nearly 8 GiB, far above the 1 GiB limit set below,
// and the throw does not depend on how much memory the machine has.
TEST(KRMeshTopoCacheOutOfMemoryTest, VertexCountTooLargeToSizeFailsTheBuildAndLeavesTheCacheInvalid) {
    KRMeshTestTopology topology(INT_MAX, {}, {0, 1, 2, 3}, kKRQuadMeshType);
    {
        // The inner braces end the failure before the checks and the rebuild, which need memory
        // themselves.
        KRFailingAllocator failure(KRFailingAllocator::above(std::size_t(1) << 30));
        EXPECT_THROW(topology.getTopoCache(true), std::bad_alloc);
    }
    // Passing false hands out the cache as it stands; true would start the failing build again.
    const KRMeshTopoCache& cache = *topology.getTopoCache(false);
    EXPECT_FALSE(cache.isValid());
    expectEmptyForm(cache);
    EXPECT_EQ(0.0f, cache.buildTime);
    // With a count that fits the four corners, the same cache object builds normally, so the
    // failed attempt left nothing behind that blocks a retry.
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
        // Tells whether a completed run sets the valid state; the partial builders fill tables
        // without doing so.
        bool makesValid;
    };
    // The partial builders fetch the cache with false, since true would run the whole build before
    // them.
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
                // The counter is the index of the allocation that fails. If the allocations 0 to 4
                // fail and index 5 is no longer reached, the loop ends with failures at 5.
                for (;; ++failures) {
                    // Storage kept from the previous round would satisfy requests without an
                    // allocation, and the sweep would end too early.
                    cache.releaseMemory();
                    if (!KRFailingAllocator::failsAt(failures, persistent, [&] { operation.run(*mesh); })) {
                        break;
                    }
                    EXPECT_FALSE(cache.isValid());
                    expectEmptyForm(cache);
                }
                // Guards against an empty sweep: without a lower bound the test would pass even if
                // no allocation was ever hit.
                EXPECT_GE(failures, 4);
                // The last round ran to its end without a failure, so the cache now holds the
                // finished result.
                EXPECT_EQ(operation.makesValid, cache.isValid());
                EXPECT_TRUE(validateConnectivity(*mesh));
            }
        }
    }
}

TEST(KRMeshTopoCacheOutOfMemoryTest, FailedSubResultKeepsTheMainTablesAndDropsOnlyItself) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshTopoCache& cache = *grid->getTopoCache(true);
    // The bits are cleared while the main tables stay valid, so each round computes just these
    // sub-results again.
    const int subFlags = KRMeshTopoCache::kBorderAndNMFEdgesFlag | KRMeshTopoCache::kBorderVerticesFlag |
                         KRMeshTopoCache::kFreeVerticesFlag;
    long long failures = 0;
    for (;; ++failures) {
        grid->getTopoCache(false)->flags &= ~subFlags;
        for (KRArray<int>* list : {&cache.borderEdges, &cache.nmfEdges, &cache.borderVertices, &cache.freeVertices}) {
            // Swapping with an empty temporary gives the storage away, where clearing might keep
            // it and leave nothing to fail.
            KRArray<int>().swap(*list);
        }
        if (!KRFailingAllocator::failsAt(failures, false, [&] {
                // The border vertices are derived from the border edges, so a failure can fall
                // between the two and leave the edges complete and the vertices missing.
                cache.updateBorderVertices();
                cache.updateFreeVertices();
            })) {
            break;
        }
        // A sub-result's bit vouches for its whole list, or both are gone.
        EXPECT_TRUE(cache.isValid());
        const bool borderEdges = (cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) != 0;
        // The grid of 3 by 3 vertices has 12 edges, 8 of them on its outline; any size between 0
        // and 8 would be a half-filled list.
        EXPECT_EQ(borderEdges ? 8 : 0, cache.borderEdges.size());
        const bool borderVertices = (cache.flags & KRMeshTopoCache::kBorderVerticesFlag) != 0;
        EXPECT_EQ(borderVertices ? 8 : 0, cache.borderVertices.size());
        // The free vertices come last, so a round that failed cannot have finished them.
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
        // Each attempt must begin without storage, or copy could reuse it and skip the allocation
        // meant to fail.
        target.releaseMemory();
        if (!KRFailingAllocator::failsAt(failures, false, [&] { target.copy(source); })) {
            break;
        }
        expectEmptyForm(target);
    }
    EXPECT_GE(failures, 6);
    EXPECT_TRUE(target.isValid());
    EXPECT_EQ(toVector(source.fae), toVector(target.fae));
}
TEST(KRAllocationHooksTest, StandardTemporaryBuffersPairWithTheReplacedDeletes) {
    std::vector<int> values(1000);
    for (int i = 0; i < 1000; ++i) {
        // As 7919 and 1000 have no common factor, this gives each value from 0 to 999 once in
        // scattered order: 0, 919, 838 and so on.
        values[i] = (i * 7919) % 1000;
    }
    // stable_sort may take a temporary buffer from the library's own allocation path, and that
    // buffer must be released by the delete that matches its new.
    std::stable_sort(values.begin(), values.end());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}
