/*
 * Tests the cached bounding boxes of a mesh: one over its vertices and one over its visible faces,
 * which has a validity flag of its own. The mesh builds the boxes on request, and the tests then
 * move vertices, change visibility, clear, copy or swap, and ask again. What matters is that a box
 * and its flag travel and expire together, so that no answer describes former positions. The cache
 * may also find a valid tree cache beside it, and that road must give the same box.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Compares the corners exactly, without tolerance. The empty box has a form of its own, minimum
// (0, 0, 0) and maximum (-1, 0, 0), where the maximum lies below the minimum in x.
void expectBox(const KRBBox3f& box, const KRVec3f& lo, const KRVec3f& hi, const char* what) {
    EXPECT_EQ(lo, box.m_min) << what;
    EXPECT_EQ(hi, box.m_max) << what;
}

// A listed move of one vertex. It goes through setVertices, so the caches of the mesh hear of it;
// the local arrays need to live only until that call returns.
void moveVertex(KRMesh& mesh, int vertex, const KRVec3f& to) {
    KRArray<int> vertices = {vertex};
    KRArray<KRVec3f> positions = {to};
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &positions;
    mesh.setVertices(move);
}

}  // namespace

TEST(KRMeshBBoxCacheTest, NewCacheIsInvalidWithEmptyBoxes) {
    KRMeshBBoxCache cache;
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(0, cache.flags);
    EXPECT_EQ(0.0f, cache.buildTime);
    EXPECT_EQ(nullptr, cache.mesh);
    expectBox(cache.bbox, KRVec3f(0, 0, 0), KRVec3f(-1, 0, 0), "bbox");
    expectBox(cache.visibleFacesBBox, KRVec3f(0, 0, 0), KRVec3f(-1, 0, 0), "visible");
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshBBoxCache)), cache.getMemoryUsed());
    EXPECT_EQ(0, cache.getDynMemoryUsed());
    EXPECT_STREQ("KRMeshBBoxCache", cache.getClassType()->getName());
}

TEST(KRMeshBBoxCacheTest, BuildWithoutOwnerIsValidAndEmpty) {
    KRMeshBBoxCache cache;
    // With a null owner there are no vertices to read, yet the build must succeed and mark the
    // cache valid.
    cache.build();
    EXPECT_TRUE(cache.isValid());
    EXPECT_TRUE(cache.bbox.isEmpty());
}

TEST(KRMeshBBoxCacheTest, BoxOfEveryVertex) {
    struct Case {
        const char* what;
        std::unique_ptr<KRMesh> mesh;
        bool empty;
        KRVec3f lo, hi;
    };
    auto single = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*single, {KRVec3f(1, -2, 3)}, {0}, {});
    // The corners given for the empty mesh are fillers, since that case tests isEmpty alone. Each
    // case owns its mesh through a unique_ptr, so the loop below has to take the cases by
    // reference.
    Case cases[] = {
        {"empty mesh", std::make_unique<KRMesh>(), true, KRVec3f(), KRVec3f()},
        {"one vertex", std::move(single), false, KRVec3f(1, -2, 3), KRVec3f(1, -2, 3)},
        {"unit cube", KRMeshTestFixtures::makeCube(), false, KRVec3f(0, 0, 0), KRVec3f(1, 1, 1)},
        {"unused vertex counts", KRMeshTestFixtures::makeWithUnusedVertex(), false, KRVec3f(0, 0, 0), KRVec3f(5, 5, 5)},
    };
    for (Case& c : cases) {
        const KRMeshBBoxCache* cache = c.mesh->getBBoxCache(true);
        EXPECT_TRUE(cache->isValid()) << c.what;
        EXPECT_EQ(c.empty, cache->bbox.isEmpty()) << c.what;
        if (!c.empty) {
            expectBox(c.mesh->getBBox(), c.lo, c.hi, c.what);
        }
    }
}

// No cache is requested beforehand: getBBox itself has to trigger the build, which
// getBBox_isComputed then confirms.
TEST(KRMeshBBoxCacheTest, NewEmptyMeshAnswersTheEmptyBox) {
    KRMesh mesh;
    expectBox(mesh.getBBox(), KRVec3f(0, 0, 0), KRVec3f(-1, 0, 0), "empty mesh");
    EXPECT_TRUE(mesh.getBBox_isComputed());
}

TEST(KRMeshBBoxCacheTest, WithoutVisibilityMapTheVisibleBoxIsTheWholeBox) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    // The corner (5, 5, 5) comes from the vertex that no face uses, so this box is the one over
    // all vertices and not one gathered from the faces.
    expectBox(mesh->getVisibleFacesBBox(), KRVec3f(0, 0, 0), KRVec3f(5, 5, 5), "visible");
    EXPECT_NE(0, mesh->getBBoxCache(false)->flags & KRMeshBBoxCache::kVisibleFacesBBoxFlag);
}

TEST(KRMeshBBoxCacheTest, ClearingDropsBothBoxes) {
    auto mesh = KRMeshTestFixtures::makeCube();
    KRMeshBBoxCache* cache = mesh->getBBoxCache(true);
    // Computes the visible box first; without this its flag would be unset anyway and the checks
    // after the clear would prove nothing.
    mesh->getVisibleFacesBBox();
    cache->clearCache();
    EXPECT_FALSE(cache->isValid());
    EXPECT_EQ(0, cache->flags & KRMeshBBoxCache::kVisibleFacesBBoxFlag)
        << "a cleared cache must not answer the old visible box";
    EXPECT_TRUE(cache->visibleFacesBBox.isEmpty());
    EXPECT_TRUE(cache->bbox.isEmpty());
}

TEST(KRMeshBBoxCacheTest, VisibilityChangeDropsOnlyTheVisibleBox) {
    auto mesh = KRMeshTestFixtures::makeCube();
    const KRMeshBBoxCache* cache = mesh->getBBoxCache(true);
    mesh->getVisibleFacesBBox();
    // The positions are unchanged, so the whole box stays valid and only the visible one has to be
    // computed again.
    cache->onVisibilityMapChanged();
    EXPECT_TRUE(cache->isValid());
    EXPECT_EQ(0, cache->flags & KRMeshBBoxCache::kVisibleFacesBBoxFlag);
    expectBox(mesh->getVisibleFacesBBox(), KRVec3f(0, 0, 0), KRVec3f(1, 1, 1), "recomputed");
}

TEST(KRMeshBBoxCacheTest, CopySwapAndCloneCarryBothBoxesAndTheirFlags) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRMeshBBoxCache* built = cube->getBBoxCache(true);
    cube->getVisibleFacesBBox();
    KRMeshBBoxCache copied;
    // The flags come along with the boxes, but the owner does not: the target keeps its own mesh
    // pointer, here null.
    copied.copy(*built);
    EXPECT_EQ(built->flags, copied.flags);
    EXPECT_EQ(nullptr, copied.mesh) << "copy keeps the owner";
    expectBox(copied.visibleFacesBBox, KRVec3f(0, 0, 0), KRVec3f(1, 1, 1), "copied");

    KRMeshBBoxCache other;
    // The new cache holds no valid box, so after the exchange the cube's cache must be invalid
    // while it still belongs to the cube.
    other.swap(*built);
    EXPECT_FALSE(built->isValid());
    EXPECT_EQ(0, built->flags & KRMeshBBoxCache::kVisibleFacesBBoxFlag)
        << "after a swap the flag describes the box held";
    EXPECT_NE(0, other.flags & KRMeshBBoxCache::kVisibleFacesBBoxFlag);
    EXPECT_EQ(cube.get(), built->mesh);

    // copyClone returns a new object that the caller owns, hence the unique_ptr. The cast checks
    // that the clone has the full cache type and not just the base.
    std::unique_ptr<KRTyped> clone(other.copyClone());
    auto* cloned = dynamic_cast<KRMeshBBoxCache*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(other.flags, cloned->flags);
    expectBox(cloned->bbox, KRVec3f(0, 0, 0), KRVec3f(1, 1, 1), "cloned");
}

// The box follows the positions: no road that changes them leaves a stale
// box behind.
TEST(KRMeshBBoxCacheTest, BoxFollowsEveryChangeOfPositions) {
    auto mesh = KRMeshTestFixtures::makeCube();
    // Fills both boxes up front, so that a missed invalidation would show up as the old unit box.
    mesh->getVisibleFacesBBox();

    // Vertex 6 is the cube corner (1, 1, 1). Moving it outwards stretches the maximum, while the
    // other corners hold the minimum at zero.
    moveVertex(*mesh, 6, KRVec3f(2, 3, 4));
    expectBox(mesh->getBBox(), KRVec3f(0, 0, 0), KRVec3f(2, 3, 4), "after a listed move");
    expectBox(mesh->getVisibleFacesBBox(), KRVec3f(0, 0, 0), KRVec3f(2, 3, 4), "visible, after a listed move");

    KRArray<KRVec3f> shifted(mesh->getPositions().begin(), mesh->getPositions().end());
    for (KRVec3f& p : shifted) {
        p = p + KRVec3f(10, 0, 0);
    }
    mesh->swapVertices(shifted);
    // The former x range of 0 to 2 is shifted by 10; y and z stay as the listed move left them.
    expectBox(mesh->getBBox(), KRVec3f(10, 0, 0), KRVec3f(12, 3, 4), "after a whole-array move");

    // Two vertices replace eight, so a box that survived a change of the count would still reach
    // to x = 12.
    KRArray<KRVec3f> fewer = {KRVec3f(-1, -1, -1), KRVec3f(1, 1, 1)};
    mesh->swapVertices(fewer);
    expectBox(mesh->getBBox(), KRVec3f(-1, -1, -1), KRVec3f(1, 1, 1), "after a change of the vertex count");

    mesh->clear();
    EXPECT_TRUE(mesh->getBBox().isEmpty()) << "after clear";
}

TEST(KRMeshBBoxCacheTest, BoxFromAValidTreeFollowsMovesToo) {
    for (const bool listed : {true, false}) {
        auto mesh = KRMeshTestFixtures::makeTriangulatedCube();
        // Builds the tree before the move. It adapts to the new positions and stays valid, so a
        // box taken from it has to reflect the refit tree.
        mesh->getTreeCache(true);
        if (listed) {
            moveVertex(*mesh, 6, KRVec3f(2, 3, 4));
        } else {
            KRArray<KRVec3f> moved(mesh->getPositions().begin(), mesh->getPositions().end());
            moved[6] = KRVec3f(2, 3, 4);
            mesh->swapVertices(moved);
        }
        ASSERT_TRUE(mesh->getTreeCache(false)->isValid()) << "the tree refits instead of clearing";
        expectBox(mesh->getBBox(), KRVec3f(0, 0, 0), KRVec3f(2, 3, 4), listed ? "listed move" : "whole-array move");
        EXPECT_TRUE(mesh->getBBox_isComputed());
    }
}

TEST(KRMeshBBoxCacheTest, ClearCachesDropsTheBox) {
    auto mesh = KRMeshTestFixtures::makeCube();
    mesh->getBBoxCache(true);
    // The argument false spares the symmetry cache only; the box must go in either case.
    mesh->clearCaches(false);
    EXPECT_FALSE(mesh->getBBoxCache(false)->isValid());
}
