// Out of memory in the geometric caches of the mesh (triangles, normals,
// centres, face tree) and in the degenerate-normal repair they call.
//
// Exhaustion is simulated by replacing the global allocation functions:
// while a KRFailingAllocations scope is alive, the allocation it names (and,
// when persistent, every later one) throws std::bad_alloc. A program holds one
// replacement only, and the mesh test program already has its own, so these
// tests live in this program, which links the whole mesh layer too.
#include "KRMesh.h"
#include "KRMeshCentersCache.h"
#include "KRMeshNormalsCache.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTreeCache.h"
#include "KRMeshTrianglesCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

struct KRAllocationPlan {
    bool armed = false;
    long long passing = 0;
    bool persistent = false;
    bool failed = false;
    std::size_t largest = SIZE_MAX;
};

KRAllocationPlan g_allocations;

bool nextAllocationFails(std::size_t bytes) {
    KRAllocationPlan& plan = g_allocations;
    if (!plan.armed) {
        return false;
    }
    if (bytes > plan.largest || (plan.failed && plan.persistent)) {
        return true;
    }
    if (plan.failed || plan.passing-- > 0) {
        return false;
    }
    plan.failed = true;
    return true;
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

// Arms a plan for its lifetime.
class KRFailingAllocations {
public:
    // The allocation numbered passing (from 0) fails; with persistent, every
    // later one too.
    KRFailingAllocations(long long passing, bool persistent) {
        g_allocations = KRAllocationPlan();
        g_allocations.passing = passing;
        g_allocations.persistent = persistent;
        g_allocations.armed = true;
    }
    // Only allocations of more than largest bytes fail.
    explicit KRFailingAllocations(std::size_t largest) : KRFailingAllocations(-1, false) {
        g_allocations.largest = largest;
        g_allocations.failed = true;
    }
    ~KRFailingAllocations() { g_allocations = KRAllocationPlan(); }
    KRFailingAllocations(const KRFailingAllocations&) = delete;
    KRFailingAllocations& operator=(const KRFailingAllocations&) = delete;
};

// Runs operation with allocation index failing; true when it threw.
bool throwsWhenAllocationFails(long long index, bool persistent, const std::function<void()>& operation) {
    KRFailingAllocations failing(index, persistent);
    try {
        operation();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

// Fails each allocation of operation in turn, once and for good, checking the
// state after each failure; stops at the first run no failure reaches.
void sweepFailures(const std::function<void()>& prepare, const std::function<void()>& operation,
                   const std::function<void()>& checkAfterFailure) {
    for (const bool persistent : {false, true}) {
        long long index = 0;
        for (;; ++index) {
            prepare();
            if (!throwsWhenAllocationFails(index, persistent, operation)) {
                break;
            }
            checkAfterFailure();
        }
        EXPECT_GE(index, 1) << "the operation allocates";
    }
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

TEST(KRMeshCachesOutOfMemoryTest, FailedTriangulationLeavesTheTrianglesCacheInvalid) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    KRMeshTrianglesCache& cache = *mixed->getTrianglesCache(false);
    sweepFailures([&] { cache.clearCache(); }, [&] { mixed->getTrianglesCache(true)->makeNormalsCurrent(); },
                  [&] {
                      EXPECT_FALSE(cache.isValid());
                      EXPECT_TRUE(cache.triangles.empty());
                      EXPECT_TRUE(cache.triangleNormals.empty());
                  });
    EXPECT_EQ(6, cache.getNumTriangles());
}

TEST(KRMeshCachesOutOfMemoryTest, FailedCopiesPropagateAndLeaveTheCopyInvalid) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshTrianglesCache& triangles = *mixed->getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    const KRMeshCentersCache& centres = *mixed->getCentersCache(true);
    centres.getEdgeLengths();
    centres.getFaceCenters();
    KRMeshTrianglesCache triangleCopy;
    KRMeshCentersCache centresCopy;
    sweepFailures([&] { triangleCopy.build(); }, [&] { triangleCopy.copy(triangles); },
                  [&] { EXPECT_FALSE(triangleCopy.isValid()); });
    EXPECT_EQ(triangles.triangleNormals, triangleCopy.triangleNormals);
    sweepFailures([&] { centresCopy.build(); }, [&] { centresCopy.copy(centres); },
                  [&] {
                      EXPECT_FALSE(centresCopy.isValid());
                      EXPECT_TRUE(centresCopy.edgeLengths.empty());
                  });
    EXPECT_EQ(centres.edgeLengths, centresCopy.edgeLengths);
}

TEST(KRMeshCachesOutOfMemoryTest, FailedNormalsCopyKeepsTheInstalledNormals) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshNormalsCache& target = *quad->getNormalsCache(true);
    const auto install = [&] {
        KRArray<int> indices = {0, 0, 0, 0};
        KRArray<KRVec3f> given = {KRVec3f(0, 0, 1)};
        ASSERT_TRUE(target.swapIndexedNormalsAsData(indices, given));
        target.build();
    };
    auto cube = KRMeshTestFixtures::makeCube();
    const KRMeshNormalsCache& source = *cube->getNormalsCache(true);
    source.getFaceNormals();
    source.getNormals();
    sweepFailures(install, [&] { target.copy(source); },
                  [&] {
                      EXPECT_FALSE(target.isValid());
                      EXPECT_EQ(1, target.getNormalsMode()) << "the installed normals are kept";
                      EXPECT_EQ(1, target.normals.size());
                      EXPECT_EQ(4, target.normalIndices.size());
                  });
    EXPECT_EQ(source.normals, target.normals);
}

TEST(KRMeshCachesOutOfMemoryTest, FailedSplitLeavesTheFaceTreeInvalid) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 10, 12, 1.0f);
    KRMeshTreeCache& tree = *sphere.getTreeCache(false);
    sweepFailures([&] { tree.clearCache(); }, [&] { sphere.getTreeCache(true); },
                  [&] {
                      EXPECT_FALSE(tree.isValid());
                      EXPECT_EQ(-1, tree.rootNode);
                      EXPECT_TRUE(tree.treeNodes.empty());
                  });
    EXPECT_TRUE(tree.isValid());
    EXPECT_EQ(2, tree.minFacesPerSide);
}

TEST(KRMeshCachesOutOfMemoryTest, ShortMemoryBuildsACoarserFaceTree) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 40, 50, 1.0f);
    const long long faces = sphere.getNumFaces();
    const std::size_t fullReservation = static_cast<std::size_t>(faces - 1) * sizeof(KRMeshTreeNode);
    KRMeshTreeCache& tree = *sphere.getTreeCache(false);
    {
        KRFailingAllocations failing(fullReservation - 1);
        EXPECT_NO_THROW(sphere.getTreeCache(true));
    }
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(3, tree.minFacesPerSide);
    EXPECT_EQ(15, tree.maxFacesUnsplit);
    EXPECT_EQ(6, tree.maxFacesPerLeaf);
    int face = -1;
    int triangle = -1;
    KRVec3f position;
    float distance = 0;
    tree.projectPointOnMesh(face, triangle, position, distance, KRVec3f(0, 0, 1.01f), -1.0f);
    EXPECT_GE(face, 0);
    EXPECT_NEAR(0.01f, distance, 1e-4f);

    tree.clearCache();
    {
        KRFailingAllocations failing(std::size_t(64));
        EXPECT_THROW(sphere.getTreeCache(true), std::bad_alloc) << "no reservation fits";
    }
    EXPECT_FALSE(tree.isValid());
}

TEST(KRMeshCachesOutOfMemoryTest, FailedSmoothNormalsAndMeasuresRebuildOnTheNextRequest) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshNormalsCache& normals = *grid->getNormalsCache(true);
    sweepFailures([&] { normals.clearCache(); }, [&] { normals.getNormals(); },
                  [&] { EXPECT_TRUE(normals.normalIndices.empty()); });
    EXPECT_EQ(9, normals.getNormals().size());
    const KRMeshCentersCache& centres = *grid->getCentersCache(true);
    sweepFailures([&] { grid->getCentersCache(false)->clearCache(); }, [&] { centres.getVertexAngleDefects(); },
                  [&] { EXPECT_TRUE(centres.vertexAngleDefects.empty()); });
    EXPECT_EQ(9, centres.getVertexAngleDefects().size());
}
