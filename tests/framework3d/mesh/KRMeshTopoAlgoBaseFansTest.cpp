/*
 * Checks how KRMeshTopoAlgoBase orders the corners and edges around one vertex and how it splits
 * the two sides of an edge loop. Small fixture meshes have known corner numbers, so results are
 * compared with exact numbers or, where direction is open, with sizes and end edges. wholeFan
 * wraps the overload that returns one fan and says whether it covers the vertex; other tests call
 * the overload for several fans and the walks from a given corner or edge directly. useCount reads
 * the edge-to-corner table of the topology cache to tell border edges from interior ones.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

using KRMeshTopologyFixtures::edgeOf;

namespace {

// The bloc of an edge holds one corner for each use by a face, so 1 means a border edge and 2 an
// ordinary interior one. Passing true builds the cache first if it is not valid.
int useCount(const KRMeshTopology& topology, int e) {
    return static_cast<int>(topology.getTopoCache(true)->e2c.getBlocSize(e));
}

struct Fan {
    KRArray<int> corners;
    KRArray<int> edges;
    // True when the one fan holds all the corners of the vertex, false when some corners lie in
    // another fan.
    bool single = false;
};

// A startCorner of -1 leaves the choice of the first corner to the algorithm; on the cube it takes
// corner 0 for vertex 0.
Fan wholeFan(const KRMeshTopology& topology, int vertex, bool reverse, int startCorner) {
    Fan fan;
    fan.single = KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertex(fan.corners, fan.edges, topology, vertex,
                                                                           reverse, startCorner);
    return fan;
}

}  // namespace

TEST(KRMeshTopoAlgoBaseFansTest, InteriorVertexGivesAClosedFanFromTheStartCorner) {
    auto cube = KRMeshTestFixtures::makeCube();
    // Vertex 0 has the corners 0, 8 and 21.
    for (int start : {-1, 8}) {
        const Fan fan = wholeFan(*cube, 0, false, start);
        EXPECT_TRUE(fan.single);
        ASSERT_EQ(3, fan.corners.size());
        EXPECT_EQ(start == -1 ? 0 : start, fan.corners[0]);
        ASSERT_EQ(4, fan.edges.size());
        // A closed fan repeats its first edge at the end: three corners give four entries but
        // three different edges.
        EXPECT_EQ(fan.edges.front(), fan.edges.back());
    }
}

TEST(KRMeshTopoAlgoBaseFansTest, BorderVertexFanRunsFromBorderToBorderWhateverTheStart) {
    // Vertex 5 of the grid with a hole lies on the hole, in three quads
    // (corners 2, 7 and 13).
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    for (int start : {-1, 2, 7, 13}) {
        // Reversing swaps the two ends of the fan, so the checks name no particular edge and ask
        // just that both ends are border edges.
        for (bool reverse : {false, true}) {
            const Fan fan = wholeFan(*mesh, 5, reverse, start);
            EXPECT_TRUE(fan.single);
            ASSERT_EQ(3, fan.corners.size()) << start << " " << reverse;
            ASSERT_EQ(4, fan.edges.size());
            EXPECT_EQ(1, useCount(*mesh, fan.edges.front()));
            EXPECT_EQ(1, useCount(*mesh, fan.edges.back()));
        }
    }
}

TEST(KRMeshTopoAlgoBaseFansTest, ButterflyVertexHasTwoFans) {
    auto cones = KRMeshTopologyFixtures::makeConesSharingApex(2);
    const Fan fan = wholeFan(*cones, 0, false, -1);
    // One walk reaches three of the six corners of the apex, because no edge leads from one cone
    // to the other.
    EXPECT_FALSE(fan.single);
    EXPECT_EQ(3, fan.corners.size());

    KRArray<KRArray<int>> cornerFans;
    KRArray<KRArray<int>> edgeFans;
    // This overload takes an array of arrays and goes on with a new fan until the second cone is
    // covered too.
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertex(cornerFans, edgeFans, *cones, 0, false, -1);
    // The apex has the corners 0, 3 and 6 in the first cone, 9, 12 and 15
    // in the second.
    ASSERT_EQ(2, cornerFans.size());
    ASSERT_EQ(2, edgeFans.size());
    // Where the fan begins is left open; find returns -1 when the corner is absent, so this asks
    // for membership only.
    EXPECT_NE(-1, KRStaticArray<const int>(cornerFans[0]).find(0)) << "the fan of the first corner comes first";
    EXPECT_EQ(3, cornerFans[1].size());
    EXPECT_NE(-1, KRStaticArray<const int>(cornerFans[1]).find(9)) << "then the fan of the first uncovered corner";
}

TEST(KRMeshTopoAlgoBaseFansTest, VertexWithoutFacesHasAnEmptySingleFan) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    Fan fan;
    // The arrays start with old content, so the checks below also prove that the call empties
    // them. Vertex 4 is the one no face uses.
    fan.corners = {1};
    fan.edges = {2};
    EXPECT_TRUE(KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertex(fan.corners, fan.edges, *mesh, 4, false, -1));
    EXPECT_TRUE(fan.corners.empty());
    EXPECT_TRUE(fan.edges.empty());
}

TEST(KRMeshTopoAlgoBaseFansTest, WalkKeepsItsSenseAcrossAFaceOfOppositeOrientation) {
    // Open box: vertex 1 lies in the reversed face 1 (corner 6) and in face 2
    // (corner 8), which run the edge 1-5 the same way.
    auto box = KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide();
    KRArray<int> corners;
    KRArray<int> edges;
    // This is both input and output: the call takes the sense for the start corner and hands back
    // the sense in the last face.
    bool reverse = true;
    // Corner 8 is crossed from edge 1-2 to edge 1-5, then corner 6 from 1-5 to 0-1. Since both
    // faces run 1-5 the same way, the sense has to flip on crossing it, from reverse to forward,
    // or the walk would turn back onto 1-5.
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromCorner(corners, edges, *box, 8, reverse, true);
    EXPECT_EQ(KRArray<int>({8, 6}), corners);
    EXPECT_EQ(KRArray<int>({edgeOf(*box, 1, 2), edgeOf(*box, 1, 5), edgeOf(*box, 0, 1)}), edges);
    EXPECT_FALSE(reverse) << "the last face is walked forward";
}

TEST(KRMeshTopoAlgoBaseFansTest, WalkFromAnEdgeStartsAtThatEdge) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> corners;
    KRArray<int> edges;
    // Vertex 1 is in the middle of a grid side and has two corners, so the fan starts at one
    // border edge, 0-1, and ends at the other, 1-2.
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, *grid, 1, edgeOf(*grid, 0, 1),
                                                                      false, true);
    ASSERT_EQ(2, corners.size());
    EXPECT_EQ(edgeOf(*grid, 0, 1), edges.front());
    EXPECT_EQ(edgeOf(*grid, 1, 2), edges.back());

    // An interior edge is a start only in reverse.
    auto cube = KRMeshTestFixtures::makeCube();
    // The marker 42 shows that a refused start leaves both arrays as they were, not even cleared.
    corners = {42};
    edges = {42};
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, *cube, 0, edgeOf(*cube, 0, 1),
                                                                      false, true);
    EXPECT_EQ(KRArray<int>({42}), corners);
    EXPECT_EQ(KRArray<int>({42}), edges);
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, *cube, 0, edgeOf(*cube, 0, 1),
                                                                      true, true);
    // A size of 3 and not 4 shows that an accepted start replaces the old content instead of
    // appending to it.
    EXPECT_EQ(3, corners.size());
}

TEST(KRMeshTopoAlgoBaseFansTest, LoopSidesStayOnOneSideOfTheLoop) {
    // The top square 4-5-6-7 of the cube: one side in the top face (corners
    // 4 to 7), the other in the four side faces.
    auto cube = KRMeshTestFixtures::makeCube();
    // Edge i joins the vertices i and i + 1 of the loop, and the last edge, 7-4, closes it.
    const KRArray<int> loopEdges = {edgeOf(*cube, 4, 5), edgeOf(*cube, 5, 6), edgeOf(*cube, 6, 7), edgeOf(*cube, 7, 4)};
    const KRArray<int> loopVertices = {4, 5, 6, 7};
    KRArray<int> side;
    KRArray<int> otherSide;
    EXPECT_TRUE(KRMeshTopoAlgoBase::find2HalfEdgeListFromLoop(side, otherSide, *cube, loopEdges, loopVertices));
    EXPECT_EQ(KRArray<int>({4, 5, 6, 7}), side);
    // These corners run the same edges the other way: corner 10 is vertex 5 in face (0,1,5,4) and
    // runs 5 to 4, corner 14 runs 6 to 5, corner 18 runs 7 to 6 and corner 22 runs 4 to 7.
    EXPECT_EQ(KRArray<int>({10, 14, 18, 22}), otherSide);

    // An empty loop counts as success and clears the sides left by the call above.
    EXPECT_TRUE(KRMeshTopoAlgoBase::find2HalfEdgeListFromLoop(side, otherSide, *cube, KRArray<int>(), KRArray<int>()));
    EXPECT_TRUE(side.empty());
}

TEST(KRMeshTopoAlgoBaseFansTest, LoopSidesFailOnBordersAndOnVerticesOffTheLoop) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> side;
    KRArray<int> otherSide;
    // Both edges lie on the border, where a face exists on one side only, so there is no second
    // side to list.
    EXPECT_FALSE(KRMeshTopoAlgoBase::find2HalfEdgeListFromLoop(
        side, otherSide, *grid, KRArray<int>({edgeOf(*grid, 0, 1), edgeOf(*grid, 1, 2)}), KRArray<int>({0, 1})));

    // Vertex 5 does not touch the edge 6-7: the turn around 5 never meets it
    // and must still end.
    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_FALSE(KRMeshTopoAlgoBase::find2HalfEdgeListFromLoop(
        side, otherSide, *cube, KRArray<int>({edgeOf(*cube, 4, 5), edgeOf(*cube, 6, 7)}), KRArray<int>({4, 5})));
    // Edge 4-5 was already recorded when the step at vertex 5 failed, so a caller must not take
    // filled arrays for success.
    EXPECT_EQ(1, side.size()) << "the sides found so far";
}
