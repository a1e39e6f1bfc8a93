/*
 * Checks how seam edges are found from a mesh's UV corners: an edge between two faces is a seam
 * when the faces use different UV coordinates along it. The tests prepare UV sets through the
 * fixtures, run computeSeamEdgesFromMeshUVs and compare the flags, one per mesh edge, or the
 * optional index list with the edges known to be cut.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

TEST(KRMeshUVTopoAlgoBaseTest, SeamsOfAnOpenMeshLeaveItsBorderOut) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    // Both outputs start with stale content, so the checks also prove that the call resizes and
    // overwrites them instead of adding to them.
    KRBoolArray flags(3, true);
    KRArray<int> list = {42};
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(flags, &list, *grid);
    const KRArray<int> expected = KRMeshUVsTestFixtures::gridMiddleSeams(*grid);
    EXPECT_EQ(expected, list);
    EXPECT_EQ(grid->getTopoCache(false)->numEdges, flags.size()) << "one flag per mesh edge, all others clear";
    KRArray<int> flagged;
    flags.getIndicesSet(flagged);
    EXPECT_EQ(expected, flagged);
}

TEST(KRMeshUVTopoAlgoBaseTest, SeamsOfAClosedMesh) {
    auto islands = KRMeshUVsTestFixtures::makeCubeWithFaceIslands();
    KRBoolArray flags;
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(flags, nullptr, *islands);
    EXPECT_EQ(12, flags.getNumberOfBitSet()) << "every edge of separate islands is cut";

    auto whole = KRMeshTestFixtures::makeCube();
    KRMeshUVsTestFixtures::installVertexUVs(*whole, 0);
    KRArray<int> list;
    // The flags still carry the twelve bits set above, so a zero count shows that they are
    // cleared.
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(flags, &list, *whole);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(0, flags.getNumberOfBitSet());
    EXPECT_EQ(12, flags.size());
}

TEST(KRMeshUVTopoAlgoBaseTest, TheMeshFormReadsTheCurrentSet) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVsTestFixtures::installVertexUVs(*grid, 1);
    KRBoolArray flags;
    KRArray<int> list;
    ASSERT_TRUE(grid->setCurrentUVSetIndex(1));
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(flags, &list, *grid);
    EXPECT_TRUE(list.empty());
    // Set 0 keeps its two seams although set 1 is current, because this form reads the set it is
    // given.
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(flags, &list, *grid, *grid->getUVs(0, false));
    EXPECT_EQ(2, list.size());

    grid->getCurrentUVs()->clear();
    KRMeshUVTopoAlgoBase::computeSeamEdgesFromMeshUVs(flags, &list, *grid);
    EXPECT_TRUE(list.empty()) << "a set without UVs has no seams";
    EXPECT_EQ(grid->getTopoCache(false)->numEdges, flags.size());
}
