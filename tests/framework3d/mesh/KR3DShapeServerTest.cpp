/*
 * Checks the static queries of KR3DShapeServer against small meshes whose counts can be worked out
 * by hand. A question can be put to a KRTopology or to a KR3DShape, and the casts in the calls
 * pick the overload. The shape form of the count and validity queries takes a further flag that
 * turns the question to the current UV set. Null input is tried beside real meshes and is expected
 * to give zero, an empty table or a null pointer.
 */
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

TEST(KR3DShapeServerTest, CountsByKind) {
    auto cube = KRMeshTestFixtures::makeCube();
    struct Case {
        KRTopoItemType kind;
        int expected;
    };
    // The cube fits Euler's formula, 8 - 12 + 6 = 2, and its 6 faces of 4 corners give 24 corners.
    // The undefined kind and the bare value 3 count 0, so a kind without items yields no error.
    const Case cases[] = {{kKRTopoItemVertex, 8},  {kKRTopoItemEdge, 12},     {kKRTopoItemFace, 6},
                          {kKRTopoItemCorner, 24}, {kKRTopoItemUndefined, 0}, {3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, KR3DShapeServer::getNumItem(c.kind, static_cast<const KRTopology*>(cube.get())))
            << c.kind;
        EXPECT_EQ(c.expected, KR3DShapeServer::getNumItem(c.kind, static_cast<const KR3DShape*>(cube.get()), false))
            << c.kind;
    }
    EXPECT_EQ(0, KR3DShapeServer::getNumItem(kKRTopoItemVertex, static_cast<const KRTopology*>(nullptr)));
    EXPECT_EQ(0, KR3DShapeServer::getNumItem(kKRTopoItemVertex, static_cast<const KR3DShape*>(nullptr), false));
}

TEST(KR3DShapeServerTest, EdgeCountBuildsTheCache) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // Passing false hands back the cache without filling it, which is how the test sees that it
    // starts invalid. The edge count then fills it, even through a const topology. Three rows and
    // three columns of 2 edges each make 12.
    ASSERT_FALSE(grid->getTopoCache(false)->isValid());
    EXPECT_EQ(12, KR3DShapeServer::getNumItem(kKRTopoItemEdge, static_cast<const KRTopology*>(grid.get())));
    EXPECT_TRUE(grid->getTopoCache(false)->isValid());
}

TEST(KR3DShapeServerTest, UVCountsUseTheCurrentSetWithTheMeshType) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshUVs* uvs = quad->getCurrentUVs();
    KRArray<int> starts = {0, 4};
    KRArray<int> corners = {0, 1, 2, 3};
    // The UV set gets 6 points while the quad has 4 vertices, so a wrong choice of space shows up
    // in the count.
    uvs->getUVCoordsForModif_internal().resize(6);
    uvs->swapQuads(corners);
    // The type is set to differ from the mesh on purpose. Asking for UV counts brings it back to
    // the quad type, so the query changes the UV set as a side effect.
    uvs->setMeshType_internal(kKRTriMeshType);
    EXPECT_EQ(6, KR3DShapeServer::getNumItem(kKRTopoItemVertex, quad.get(), true));
    EXPECT_EQ(1, KR3DShapeServer::getNumItem(kKRTopoItemFace, quad.get(), true));
    EXPECT_EQ(kKRQuadMeshType, uvs->getMeshType());
    // Index 5 is the last of the 6 UV points but lies past the 4 mesh vertices, so the flag alone
    // decides the answer.
    EXPECT_TRUE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 5}, quad.get(), true));
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 5}, quad.get(), false));
}

TEST(KR3DShapeServerTest, ItemValidity) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRTopology* topology = quad.get();
    // Valid indices run from 0 to the count minus one: with 4 vertices, 3 passes while 4 and -1
    // fail.
    EXPECT_TRUE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 3}, topology));
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 4}, topology));
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, -1}, topology));
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemFace, 0},
                                                        static_cast<const KRTopology*>(nullptr)));
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemFace, 0},
                                                        static_cast<const KR3DShape*>(nullptr), false));
}

TEST(KR3DShapeServerTest, TablesOfAbsentTopologiesAreSharedEmpties) {
    const KRTopology* none = nullptr;
    EXPECT_TRUE(KR3DShapeServer::getEdges(none).empty());
    EXPECT_EQ(0, KR3DShapeServer::getVertexToEdges(none).getNumBlocs());
    EXPECT_TRUE(KR3DShapeServer::getBorderEdges(none).empty());
    EXPECT_EQ(0, KR3DShapeServer::getOneFaceIndices(0, none).size());
    EXPECT_EQ(nullptr, KR3DShapeServer::getUVTopology(none));
    // The odd start values are markers. Without a topology the range is left as the caller set it,
    // so both variables need a value before the call.
    int start = 7;
    int end = 9;
    KR3DShapeServer::getFaceStartEnd(start, end, 0, none);
    EXPECT_EQ(7, start);
    EXPECT_EQ(9, end);
}

TEST(KR3DShapeServerTest, TablesOfAMesh) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRTopology* topology = grid.get();
    // Edges are stored flat as two vertices each, so 12 edges give 24 entries, while the border
    // table holds one entry per border edge. The outline passes through 8 of the 9 vertices,
    // missing the centre.
    EXPECT_EQ(24, KR3DShapeServer::getEdges(topology).size());
    EXPECT_EQ(8, KR3DShapeServer::getBorderEdges(topology).size());
    EXPECT_EQ(8, KR3DShapeServer::getBorderVertices(topology).size());
    EXPECT_EQ(9, KR3DShapeServer::getVertexToCorners(topology).getNumBlocs());
    int start = 0;
    int end = 0;
    KR3DShapeServer::getFaceStartEnd(start, end, 2, topology);
    // Each face before this one has 4 corners, so face 2 starts at 2 * 4 = 8. The end is
    // exclusive.
    EXPECT_EQ(8, start);
    EXPECT_EQ(12, end);
    EXPECT_EQ(4, KR3DShapeServer::getOneFaceAsEdges(2, topology).size());
    EXPECT_EQ(KRArray<int>({3, 4, 7, 6}), KRArray<int>(KR3DShapeServer::getOneFaceIndices(2, topology).begin(),
                                                       KR3DShapeServer::getOneFaceIndices(2, topology).end()));
    EXPECT_EQ(grid->getCurrentUVs(), KR3DShapeServer::getUVTopology(topology));
}

TEST(KR3DShapeServerTest, NextCornerWrapsInsideItsFace) {
    // With an exclusive end of 8, corner 7 is the last of its face and wraps to the start, 4.
    // Corner 5 just steps to 6.
    EXPECT_EQ(4, KR3DShapeServer::nextCorner(7, 4, 8));
    EXPECT_EQ(6, KR3DShapeServer::nextCorner(5, 4, 8));
}

TEST(KR3DShapeServerTest, MeshBehindAShape) {
    // The first form returns a reference and so has to answer a null shape with a mesh of no
    // faces; the pointer form can return null.
    EXPECT_EQ(0, KR3DShapeServer::getBaseMesh(static_cast<const KR3DShape*>(nullptr)).getNumFaces());
    EXPECT_EQ(nullptr, KR3DShapeServer::getBaseMeshPtr(static_cast<const KR3DShape*>(nullptr)));
    auto cube = KRMeshTestFixtures::makeCube();
    KR3DShape* shape = cube.get();
    EXPECT_EQ(cube.get(), KR3DShapeServer::getMeshPtrAtLevel(shape, 3));
    EXPECT_EQ(cube.get(), &KR3DShapeServer::getCurLevelMesh(shape));
    EXPECT_EQ(8, KR3DShapeServer::getVerticesArray(*shape).size());
    EXPECT_EQ(&cube->getMeshMaps(), KR3DShapeServer::getMeshMaps(*shape));
    const KRArray<float>& lengths = KR3DShapeServer::getEdgeLengths(*shape);
    ASSERT_EQ(12, lengths.size());
    for (float length : lengths) {
        EXPECT_FLOAT_EQ(1.0f, length) << "every edge of the unit cube";
    }
}

TEST(KR3DShapeServerTest, CopiedShapeIsInNoScene) {
    auto cube = KRMeshTestFixtures::makeCube();
    int tag = 0;
    cube->setSceneObject(reinterpret_cast<KR3DShapeSOBase*>(&tag));
    cube->setMeshChannel(2);
    KRMesh copy(*cube);
    EXPECT_EQ(nullptr, copy.getSceneObject());
    EXPECT_EQ(-1, copy.getMeshChannel());
    EXPECT_EQ(-1, cube->getUId()) << "no scene layer answers unique ids yet";
    // Locals die in reverse order, so tag is gone before cube is destroyed. Clearing the pointer
    // keeps the cube from holding a dead address by then.
    cube->setSceneObject(nullptr);
}

TEST(KR3DShapeServerTest, ChartsAndTheirLoops) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRTopology* topology = grid.get();
    EXPECT_EQ(1, KR3DShapeServer::getChartsFaceBlocs(topology).getNumBlocs());
    const KRArray<KRArrayByBlocs<int>>& loops = KR3DShapeServer::getChartsBoundaryLoopsAsVertices(topology);
    // The outer array has one entry per chart, and the blocs inside an entry are the loops of that
    // chart.
    ASSERT_EQ(1, loops.size());
    EXPECT_EQ(1, loops[0].getNumBlocs()) << "one border loop";
    EXPECT_EQ(1, KR3DShapeServer::getChartsBoundaryLoopsAsEdges(topology).size());
    EXPECT_TRUE(KR3DShapeServer::getChartsBoundaryLoopsAsVertices(nullptr).empty());

    auto cube = KRMeshTestFixtures::makeCube();
    const KRArray<KRArrayByBlocs<int>>& closed = KR3DShapeServer::getChartsBoundaryLoopsAsVertices(cube.get());
    // The closed cube still gets an entry, with zero blocs, so the result can be indexed by chart
    // whether or not a chart has a border.
    ASSERT_EQ(1, closed.size());
    EXPECT_EQ(0, closed[0].getNumBlocs()) << "a closed chart has no loop";
}
