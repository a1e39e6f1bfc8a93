/*
 * Tests the rules that the caches of a mesh have in common, whatever they store. A getter called
 * with false returns the cache as it stands, and one called with true builds it first if needed,
 * in the same object. The table of getters lets one loop put the same questions to many caches,
 * while a small cache with a build that can fail covers the timing. The remaining tests follow
 * validity and ownership through edits, clears, copies and swaps.
 */
#include "KRMeshTestFixtures.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <stdexcept>

namespace {

// Each reading returns the present value and then advances it by one second, so two successive
// readings differ by exactly 1.
std::time_t s_now = 1000;
std::time_t steppingClock() { return s_now++; }

// A cache whose build takes two clock readings and may throw half-way.
class KRThrowingCache : public KRMeshCacheBase {
public:
    void build() override {
        // Takes one reading here and the other when the scope is left. This also happens while an
        // exception unwinds, so the time is recorded for a failed build too.
        KRCacheBuildTimer timer(buildTime);
        flags |= kValidFlag;
        if (mustThrow) {
            // Takes back the valid flag set above, so that a failed build does not leave the cache
            // looking usable.
            flags = 0;
            throw std::bad_alloc();
        }
    }
    void clearCache() override { flags = 0; }
    void releaseMemory() override {}
    long long getMemoryUsed() const override { return sizeof(*this); }
    long long getDynMemoryUsed() const override { return 0; }

    bool mustThrow = false;
};

// The getters return different cache types; the std::function converts each result to the common
// base pointer, so the loops need no templates.
struct CacheAccess {
    const char* name;
    std::function<KR3DShapeCache*(const KRMesh&, bool)> get;
};

// The order matters to the first test, which expects each cache to be invalid at its turn: an
// entry must not stand behind one whose build would also build it. The topology cache is not in
// the table and is tested by itself.
const CacheAccess kCaches[] = {
    {"centres", [](const KRMesh& m, bool b) { return m.getCentersCache(b); }},
    {"triangles", [](const KRMesh& m, bool b) { return m.getTrianglesCache(b); }},
    {"symmetry", [](const KRMesh& m, bool b) { return m.getSymmetryCache(b); }},
    {"feature curves", [](const KRMesh& m, bool b) { return m.getFeatureCurvesCache(b); }},
    {"tree", [](const KRMesh& m, bool b) { return m.getTreeCache(b); }},
    {"bounding box", [](const KRMesh& m, bool b) { return m.getBBoxCache(b); }},
    {"normals", [](const KRMesh& m, bool b) { return m.getNormalsCache(b); }},
    {"render", [](const KRMesh& m, bool b) { return m.getRenderCache(b); }},
};

}  // namespace

TEST(KRMeshCacheContractTest, GettersBuildOnRequestAndReturnTheSameObject) {
    auto cube = KRMeshTestFixtures::makeCube();
    for (const CacheAccess& access : kCaches) {
        KR3DShapeCache* lazy = access.get(*cube, false);
        EXPECT_FALSE(lazy->isValid()) << access.name;
        // A zero build time shows that asking with false did not run a build.
        EXPECT_EQ(0.0f, lazy->buildTime) << access.name;
        KR3DShapeCache* built = access.get(*cube, true);
        EXPECT_EQ(lazy, built) << access.name;
        EXPECT_TRUE(built->isValid()) << access.name;
        EXPECT_GE(built->getMemoryUsed(), built->getDynMemoryUsed()) << access.name;
    }
}

TEST(KRMeshCacheContractTest, EmptyOwnerBuildsAValidEmptyCache) {
    KRMesh empty;
    for (const CacheAccess& access : kCaches) {
        EXPECT_TRUE(access.get(empty, true)->isValid()) << access.name;
    }
    EXPECT_TRUE(empty.getTopoCache(true)->isValid());
}

TEST(KRMeshCacheContractTest, DefaultEditHookInvalidatesAndTheNextAccessRebuilds) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRMeshTreeCache* tree = cube->getTreeCache(true);
    KRMeshTopoModifData edit;
    // Even an edit without content invalidates the tree. The cache object stays in place, and the
    // next getter call with true rebuilds it.
    tree->onApplyMeshTopoModif(edit);
    EXPECT_FALSE(tree->isValid());
    EXPECT_TRUE(cube->getTreeCache(true)->isValid());
}

TEST(KRMeshCacheContractTest, BuildTimeIsRecordedAlsoWhenTheBuildThrows) {
    // The time server is global state, so it is reset before the test installs its clock and again
    // at the end, where a later test would otherwise inherit it. The checks in between use EXPECT,
    // so a failed one does not skip that last reset.
    KRTimeServer::resetForTesting();
    KRTimeServer::setClockSource(&steppingClock);
    KRTimeServer::InitTimeServer();
    KRThrowingCache cache;
    cache.mustThrow = true;
    EXPECT_THROW(cache.build(), std::bad_alloc);
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(1.0f, cache.buildTime) << "one tick of the stepping clock between the two readings";
    cache.mustThrow = false;
    cache.build();
    EXPECT_TRUE(cache.isValid());
    // Still 1 and not 2: a build overwrites the time of the previous one instead of adding to it.
    EXPECT_EQ(1.0f, cache.buildTime);
    KRTimeServer::resetForTesting();
}

TEST(KRMeshCacheContractTest, EveryCacheIsOwnedByItsMesh) {
    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_EQ(cube.get(), cube->getCentersCache(false)->mesh);
    EXPECT_EQ(cube.get(), cube->getRenderCache(false)->mesh);
    EXPECT_EQ(cube.get(), cube->getSymmetryCache(false)->mesh);
    KRMesh other;
    other.swap(*cube);
    // The contents change places, but each cache keeps pointing to the mesh it sits in; otherwise
    // it would read the geometry of the wrong mesh.
    EXPECT_EQ(&other, other.getCentersCache(false)->mesh) << "a swap keeps each cache's owner";
}

TEST(KRMeshCacheContractTest, ClearCachesKeepsSymmetryOnRequest) {
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getSymmetryCache(true);
    cube->getCentersCache(true);
    // The flag decides about the symmetry cache alone: with false it survives, with true it is
    // cleared like the others.
    cube->clearCaches(false);
    EXPECT_TRUE(cube->getSymmetryCache(false)->isValid());
    EXPECT_FALSE(cube->getCentersCache(false)->isValid());
    cube->clearCaches(true);
    EXPECT_FALSE(cube->getSymmetryCache(false)->isValid());
}

TEST(KRMeshCacheContractTest, NoBoxOrFeatureCurvesSurviveAClearOrACopy) {
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getBBoxCache(true);
    cube->getFeatureCurvesCache(true);
    cube->clearCaches(false);
    EXPECT_FALSE(cube->getBBoxCache(false)->isValid());
    EXPECT_FALSE(cube->getFeatureCurvesCache(false)->isValid());

    auto quad = KRMeshTestFixtures::makeQuad();
    // Builds the box for the cube again, so that the copy without caches has a valid but wrong box
    // to drop.
    cube->getBBoxCache(true);
    cube->copy(*quad, false);
    EXPECT_FALSE(cube->getBBoxCache(false)->isValid()) << "the box of the former content is stale";
    quad->getFeatureCurvesCache(true);
    // With true the caches are copied as well. The cube's own feature curves were cleared above,
    // so the valid ones found here go with the quad's content.
    cube->copy(*quad, true);
    EXPECT_TRUE(cube->getFeatureCurvesCache(false)->isValid());
}
