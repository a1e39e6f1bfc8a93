#include "KRMeshUVsTestFixtures.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

namespace {

KRFlaggedIndexArray<int> itemsOf(std::initializer_list<int> indices) {
    KRFlaggedIndexArray<int> items;
    for (int i : indices) {
        items.addIndex(i);
    }
    return items;
}

KRArray<int> setBits(const KRBoolArray& bits) {
    KRArray<int> out;
    bits.getIndicesSet(out);
    return out;
}

}  // namespace

TEST(KRSubSelAlgoUVsTest, VerticesOnASeamMapBothWays) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRBoolArray uvVertices;
    ASSERT_TRUE(KRSubSelAlgo::convert3DToUV(uvVertices, itemsOf({4}), kKRTopoItemVertex, *grid));
    EXPECT_EQ(KRArray<int>({4, 10}), setBits(uvVertices)) << "both UV copies of the seam vertex";

    KRBoolArray vertices;
    ASSERT_TRUE(KRSubSelAlgo::convertUVTo3D(vertices, itemsOf({4, 10}), kKRTopoItemVertex, *grid));
    EXPECT_EQ(KRArray<int>({4}), setBits(vertices));
    EXPECT_EQ(9, vertices.size());
}

TEST(KRSubSelAlgoUVsTest, ASeamEdgeHasTwoUVEdges) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRArray<int> seams = KRMeshUVsTestFixtures::gridMiddleSeams(*grid);
    ASSERT_EQ(2, seams.size());
    KRBoolArray uvEdges;
    ASSERT_TRUE(KRSubSelAlgo::convert3DToUV(uvEdges, itemsOf({seams[0]}), kKRTopoItemEdge, *grid));
    EXPECT_EQ(2, uvEdges.getNumberOfBitSet());

    KRFlaggedIndexArray<int> back;
    for (int uvEdge : setBits(uvEdges)) {
        back.addIndex(uvEdge);
    }
    KRBoolArray edges;
    ASSERT_TRUE(KRSubSelAlgo::convertUVTo3D(edges, back, kKRTopoItemEdge, *grid));
    EXPECT_EQ(KRArray<int>({seams[0]}), setBits(edges));
}

TEST(KRSubSelAlgoUVsTest, FacesShareTheirNumberingAndNonMeshesChangeNothing) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRBoolArray faces;
    ASSERT_TRUE(KRSubSelAlgo::convert3DToUV(faces, itemsOf({1, 3}), kKRTopoItemFace, *grid));
    EXPECT_EQ(KRArray<int>({1, 3}), setBits(faces));

    KRMeshUVs detached;
    KRBoolArray untouched;
    untouched.assign(3, true);
    EXPECT_TRUE(KRSubSelAlgo::convertUVTo3D(untouched, itemsOf({0}), kKRTopoItemVertex, detached));
    EXPECT_EQ(3, untouched.getNumberOfBitSet());
}
