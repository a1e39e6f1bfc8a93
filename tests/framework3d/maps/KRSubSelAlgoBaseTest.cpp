/*
 * Checks the conversion between flags on edges and flags on edge uses, where a use is a face
 * corner and the cache's fae table gives the edge of a corner. Going from edges to uses marks all
 * corners of a flagged edge; going back marks an edge as soon as one of its uses is flagged. Both
 * directions size their output to the mesh and add to the bits it already holds.
 */
#include "KRMeshTestFixtures.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRSubSelAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Comparing the digits as text makes a failed check print both bit patterns, so the wrong index
// can be read off.
std::string digitsOf(const KRBoolArray& bits) {
    std::string out;
    for (long long i = 0; i < bits.size(); ++i) {
        out.push_back(bits.getBit(i) ? '1' : '0');
    }
    return out;
}

KRBoolArray oneBit(long long size, long long bit) {
    KRBoolArray bits(static_cast<int>(size), false);
    bits.setBit(bit);
    return bits;
}

// Every edge of the grid (borders included) and of the closed cube, converted
// to its uses and back, gives the edge alone.
TEST(KRSubSelAlgoBaseTest, EdgesAndTheirUsesConvertBothWays) {
    for (auto make : {KRMeshTestFixtures::makeGridWithBorder, KRMeshTestFixtures::makeCube,
                      KRMeshTestFixtures::makeMixedNGons, KRMeshTestFixtures::makeNonManifoldFan}) {
        // A border edge has a single use, an edge of the closed cube has two, and the shared edge
        // of the fan has more than two.
        const std::unique_ptr<KRMesh> mesh = make();
        const KRMeshTopoCache* cache = mesh->getTopoCache(true);
        for (int e = 0; e < cache->numEdges; ++e) {
            KRBoolArray uses;
            ASSERT_TRUE(KRSubSelAlgoBase::convertEdgeMapToEdgeUseMap(uses, *mesh, oneBit(cache->numEdges, e)));
            ASSERT_EQ(uses.size(), mesh->getNumCorners());
            EXPECT_EQ(uses.getNumberOfBitSet(), cache->e2c.getBlocSize(e)) << "every use of the edge";
            KRBoolArray back;
            ASSERT_TRUE(KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(back, *mesh, uses));
            EXPECT_EQ(digitsOf(back), digitsOf(oneBit(cache->numEdges, e)));
        }
    }
}

TEST(KRSubSelAlgoBaseTest, OneUseGivesItsEdge) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshTopoCache* cache = grid->getTopoCache(true);
    for (int c = 0; c < grid->getNumCorners(); ++c) {
        KRBoolArray edges;
        KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(edges, *grid, oneBit(grid->getNumCorners(), c));
        ASSERT_EQ(edges.size(), 12);
        EXPECT_EQ(digitsOf(edges), digitsOf(oneBit(12, cache->fae[c])));
    }
}

TEST(KRSubSelAlgoBaseTest, TablesAreBuiltWhenMissingAndOutputsAreOnlySized) {
    auto cube = KRMeshTestFixtures::makeCube();
    ASSERT_FALSE(cube->getTopoCache(false)->isValid());
    // Flags longer than the items are cut; bits already set stay.
    KRBoolArray uses(30, false);
    uses.setBit(0);
    uses.setBit(29);
    // The empty input sets nothing, so what remains shows the resizing alone: 30 flags become 6 *
    // 4 = 24, bit 29 is cut off and bit 0 survives.
    KRSubSelAlgoBase::convertEdgeMapToEdgeUseMap(uses, *cube, KRBoolArray());
    EXPECT_EQ(uses.size(), 24);
    EXPECT_EQ(uses.getNumberOfBitSet(), 1);
    const KRMeshTopoCache* cache = cube->getTopoCache(false);
    EXPECT_EQ(cache->numEdges, 12);
    KRBoolArray edges;
    KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(edges, *cube, KRBoolArray());
    EXPECT_EQ(edges.size(), 12);
    KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(edges, *cube, oneBit(24, 5));
    KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(edges, *cube, oneBit(24, 17));
    // Corners 5 and 17 may be uses of the same edge, in which case the union holds one bit instead
    // of two.
    EXPECT_EQ(edges.getNumberOfBitSet(), cache->fae[5] == cache->fae[17] ? 1 : 2) << "the union of both calls";
}

}  // namespace
