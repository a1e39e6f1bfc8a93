/*
 * Checks how faces are gathered into connected groups, which vertices a set of faces uses, and how
 * the boundary of a chart is traced as closed loops. Group results come as blocks of faces plus an
 * array giving each face its group, and the tests compare one with the other. For boundaries,
 * chartLoops treats the whole mesh as chart 0, and expectClosedLoops compares the vertex and edge
 * lists entry by entry. Most loop tests add a shape that makes tracing harder, such as a hole, a
 * pinch vertex or a reversed face.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

using KRMeshTopologyFixtures::blocsOf;
using KRMeshTopologyFixtures::edgeOf;

namespace {

// Face 0 meets face 2, which meets face 1; face 3 stands apart. A walk from
// face 0 reaches face 2 before face 1.
std::unique_ptr<KRMesh> makeStripAndLoneTriangle() {
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions;
    for (int v = 0; v < 8; ++v) {
        positions.push_back(KRVec3f(static_cast<float>(v), static_cast<float>(v % 2), 0));
    }
    // Faces 0 (0,1,2) and 2 (1,3,2) share edge 1-2, and faces 2 and 1 (2,3,4) share edge 2-3.
    // Faces 0 and 1 have only vertex 2 in common.
    KRMeshTestFixtures::setMesh(*mesh, positions, {0, 3, 6, 9, 12}, {0, 1, 2, 2, 3, 4, 1, 3, 2, 5, 6, 7},
                                kKRTriMeshType);
    return mesh;
}

struct Loops {
    KRArrayByBlocs<int> vertices;
    KRArrayByBlocs<int> edges;
};

// With split set, a loop that comes back to a vertex is cut there; otherwise it stays whole.
Loops chartLoops(const KRMesh& mesh, bool split) {
    const KRArray<int> chartOfFace(mesh.getNumFaces(), 0);
    Loops loops;
    KRMeshTopoAlgoBase::computeOneChartBoundaryLoops(loops.vertices, loops.edges, chartOfFace, 0, mesh, split);
    return loops;
}

// Both lists have the same blocks and edge i of a loop joins its vertex i to
// the next one, the last back to the first.
void expectClosedLoops(const KRMeshTopology& topology, const Loops& loops) {
    // Equal offsets mean equal block sizes, so the index i below is valid in both lists. A failure
    // here leaves only this helper.
    ASSERT_EQ(loops.vertices.offsets, loops.edges.offsets);
    for (long long b = 0; b < loops.vertices.getNumBlocs(); ++b) {
        const KRStaticArray<const int> vertices = loops.vertices.getBloc(b);
        const KRStaticArray<const int> edges = loops.edges.getBloc(b);
        for (long long i = 0; i < vertices.size(); ++i) {
            // The start vertex is not repeated at the end of a loop, so the index wraps: in a loop
            // of four, entry 3 joins vertex 3 of the block to vertex 0.
            EXPECT_EQ(edgeOf(topology, vertices[i], vertices[(i + 1) % vertices.size()]), edges[i])
                << "loop " << b << " entry " << i;
        }
    }
}

// The number of times v stands in block b.
int countIn(const KRArrayByBlocs<int>& blocs, long long b, int v) {
    int count = 0;
    for (int item : blocs.getBloc(b)) {
        count += item == v ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, GroupsAreNumberedByTheirLowestFaceAndListFacesAscending) {
    auto mesh = makeStripAndLoneTriangle();
    KRArrayByBlocs<int> groups;
    KRArray<int> groupOfFace;
    KRMeshTopoAlgoBase::groupConnectedFaces(groups, groupOfFace, *mesh, nullptr);
    // The walk meets face 2 before face 1, so the ascending list does not come from the order of
    // the walk.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2}, {3}}), blocsOf(groups));
    EXPECT_EQ(KRArray<int>({0, 0, 0, 1}), groupOfFace);

    KRMeshTopoAlgoBase::groupConnectedFaces_Manifold(groups, groupOfFace, *mesh, nullptr);
    // On this mesh the manifold variant has to give the same numbering as the general one.
    EXPECT_EQ(KRArray<int>({0, 0, 0, 1}), groupOfFace);

    // One flag per edge, all set. Flagged edges are not crossed, so each of the four faces ends up
    // alone.
    KRBoolArray everyEdge(mesh->getTopoCache(true)->numEdges, true);
    KRMeshTopoAlgoBase::groupConnectedFaces(groups, groupOfFace, *mesh, &everyEdge);
    EXPECT_EQ(4, groups.getNumBlocs());
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3}), groupOfFace);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, NonManifoldEdgeLinksAllItsFacesButAVertexLinksNone) {
    KRArrayByBlocs<int> groups;
    KRArray<int> groupOfFace;
    KRMeshTopoAlgoBase::groupConnectedFaces(groups, groupOfFace, *KRMeshTestFixtures::makeNonManifoldFan(), nullptr);
    // Three faces on one edge form one group, so linking must not stop at the second face of an
    // edge.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2}}), blocsOf(groups));
    KRMeshTopoAlgoBase::groupConnectedFaces(groups, groupOfFace,
                                            *KRMeshTopologyFixtures::makeTrianglesSharingOneVertex(), nullptr);
    EXPECT_EQ(2, groups.getNumBlocs());

    KRMesh empty;
    // A leftover value, to show that a mesh without faces empties this output too.
    groupOfFace = {5};
    KRMeshTopoAlgoBase::groupConnectedFaces(groups, groupOfFace, empty, nullptr);
    EXPECT_EQ(0, groups.getNumBlocs());
    EXPECT_TRUE(groupOfFace.empty());
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, SubsetGroupsCrossOnlyTheEdgesTheFlagsAllow) {
    // Grid quads: 0 (0,1,4,3), 1 (1,2,5,4), 2 (3,4,7,6), 3 (4,5,8,7).
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const int edgeCount = grid->getTopoCache(true)->numEdges;
    KRBoolArray faces(4, true);
    // Leaves faces 0, 1 and 3 selected.
    faces.clearBit(2);
    KRBoolArray edges(edgeCount, false);
    edges.setBit(edgeOf(*grid, 1, 4));
    KRArrayByBlocs<int> groups;
    KRArray<int> groupOfFace;

    // The last argument says that flagged edges block. Edge 1-4 parts quads 0 and 1, while 1 and 3
    // still meet across 4-5.
    KRMeshTopoAlgoBase::groupConnectedFacesSubSel(groups, groupOfFace, *grid, faces, true, &edges, true);
    EXPECT_EQ(KRArray<KRArray<int>>({{0}, {1, 3}}), blocsOf(groups));
    // Face 2 is not selected and gets -1 instead of a group.
    EXPECT_EQ(KRArray<int>({0, 1, -1, 1}), groupOfFace);

    // Unflagged edges blocking: only 1-4 is crossed.
    faces.setAll();
    KRMeshTopoAlgoBase::groupConnectedFacesSubSel(groups, groupOfFace, *grid, faces, true, &edges, false);
    // Quads 0 and 1 join across 1-4. Quads 2 and 3 share edge 4-7, but it carries no flag and so
    // blocks.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1}, {2}, {3}}), blocsOf(groups));

    // Unflagged faces, a flag array shorter than the faces.
    KRBoolArray shortFlags(1, true);
    // Passing false selects the faces without a flag. Face 0 is flagged, and faces 1 to 3 lie
    // beyond the array, which counts as unflagged.
    KRMeshTopoAlgoBase::groupConnectedFacesSubSel(groups, groupOfFace, *grid, shortFlags, false, nullptr, true);
    EXPECT_EQ(KRArray<KRArray<int>>({{1, 2, 3}}), blocsOf(groups));

    // The same rule with true selects nothing, since an empty array flags no face. The face array
    // still gets one -1 per face.
    KRMeshTopoAlgoBase::groupConnectedFacesSubSel(groups, groupOfFace, *grid, KRBoolArray(), true, nullptr, true);
    EXPECT_EQ(0, groups.getNumBlocs());
    EXPECT_EQ(KRArray<int>(4, -1), groupOfFace);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, VerticesOfFacesAndOfOneChart) {
    auto mesh = KRMeshTopologyFixtures::makeTrianglesSharingOneVertex();
    KRArray<int> vertices = {9};
    KRBoolArray flags(2, true);
    // With no faces given, the old vertex 9 is dropped, and the flags grow from two to five, one
    // per vertex, all cleared.
    KRMeshTopoAlgoBase::getVerticesOfOneChart(&vertices, &flags, *mesh, KRStaticArray<const int>());
    EXPECT_TRUE(vertices.empty());
    EXPECT_EQ(5, flags.size());
    EXPECT_EQ(0, flags.getNumberOfBitSet());

    // A single index gives the vertices of that face alone.
    KRMeshTopoAlgoBase::getVerticesOfOneChart(&vertices, &flags, *mesh, 1);
    EXPECT_EQ(KRArray<int>({0, 3, 4}), vertices);
    KRMeshTopoAlgoBase::getVerticesOfOneChart(&vertices, nullptr, *mesh, KRArray<int>({1, 0}));
    // The faces were given as 1, 0, yet the vertices come out ascending, with the shared vertex 0
    // listed once.
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3, 4}), vertices);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, OneQuadHasOneLoopInCornerOrderAndAClosedSurfaceNone) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const Loops loops = chartLoops(*quad, true);
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2, 3}}), blocsOf(loops.vertices));
    expectClosedLoops(*quad, loops);

    // Each edge of the cube has a face of the chart on both sides, so there is no boundary to
    // trace.
    EXPECT_EQ(0, chartLoops(*KRMeshTestFixtures::makeCube(), true).vertices.getNumBlocs());
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, HoleGivesASecondLoopAndOtherChartsGiveNone) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    Loops loops = chartLoops(*mesh, true);
    ASSERT_EQ(2, loops.vertices.getNumBlocs());
    // The outer border has three edges on each of its four sides, and the hole is one quad wide.
    EXPECT_EQ(12, loops.vertices.getBlocSize(0));
    EXPECT_EQ(4, loops.vertices.getBlocSize(1));
    expectClosedLoops(*mesh, loops);

    // All faces belong to chart 1 while chart 0 is asked for. The loops from the first call must
    // be gone from the outputs.
    const KRArray<int> otherChart(mesh->getNumFaces(), 1);
    KRMeshTopoAlgoBase::computeOneChartBoundaryLoops(loops.vertices, loops.edges, otherChart, 0, *mesh, true);
    EXPECT_EQ(0, loops.vertices.getNumBlocs());
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, BorderThroughANonManifoldEdgeIsLostAndOthersAreKept) {
    // The grid with a hole, with two triangles on its outer edge 0-1.
    auto grid = KRMeshTopologyFixtures::makeGridWithHole();
    KRArray<KRVec3f> positions = grid->getVerticesArray();
    // The grid has 16 vertices, so the two added points get indices 16 and 17.
    positions.push_back(KRVec3f(0.5f, -1, 0));
    positions.push_back(KRVec3f(0.5f, 0, 1));
    KRArray<int> starts;
    // Nine offsets for eight quads. The ninth, 32, is also where the first added triangle starts;
    // 35 and 38 below end the two triangles.
    for (int f = 0; f <= 8; ++f) {
        starts.push_back(4 * f);
    }
    KRArray<int> corners = grid->getCornerIndices();
    // Triangles (1,0,16) and (0,1,17). Together with the grid's own quad, three faces now meet at
    // edge 0-1.
    for (int v : {1, 0, 16, 0, 1, 17}) {
        corners.push_back(v);
    }
    starts.push_back(35);
    starts.push_back(38);
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, positions, starts, corners, kKRNGonMeshType);

    const Loops loops = chartLoops(mesh, true);
    // One block of four entries: the outer border passes through edge 0-1 and is dropped, while
    // the hole does not touch that edge and is kept.
    EXPECT_EQ(KRArray<int>({0, 4}), loops.vertices.offsets) << "only the hole's loop";
    expectClosedLoops(mesh, loops);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, FigureEightIsCutAtItsPinchVertex) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithPinchedHole();
    const Loops whole = chartLoops(*mesh, false);
    ASSERT_EQ(1, whole.vertices.getNumBlocs());
    // Uncut, the border passes vertex 10 twice within a single loop.
    EXPECT_EQ(2, countIn(whole.vertices, 0, 10));
    expectClosedLoops(*mesh, whole);

    const Loops cut = chartLoops(*mesh, true);
    ASSERT_EQ(2, cut.vertices.getNumBlocs());
    // Cutting adds no entries: the two visits to vertex 10 become the starts of the two loops.
    EXPECT_EQ(whole.vertices.getNumItems(), cut.vertices.getNumItems());
    for (long long b = 0; b < 2; ++b) {
        EXPECT_EQ(10, cut.vertices.getBloc(b)[0]) << "loop " << b << " starts at the pinch";
        EXPECT_EQ(1, countIn(cut.vertices, b, 10));
    }
    expectClosedLoops(*mesh, cut);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, NestedTouchesGiveThreeLoopsInnermostFirst) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithNestedPinches();
    const Loops loops = chartLoops(*mesh, true);
    // Loops of 4, 4 and 16 vertices. The inner ones are cut out first, and the longest holds what
    // remains.
    EXPECT_EQ(KRArray<int>({0, 4, 8, 24}), loops.vertices.offsets);
    EXPECT_EQ(12, loops.vertices.getBloc(0)[0]);
    EXPECT_EQ(18, loops.vertices.getBloc(1)[0]);
    EXPECT_EQ(18, loops.vertices.getBloc(2)[0]);
    expectClosedLoops(*mesh, loops);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, CrossingPinchesGiveClosedLoopsHoldingEveryEdge) {
    // The single loop visits a = 0, b = 2, a, b.
    auto mesh = KRMeshTopologyFixtures::makeInterleavedPinches();
    // One uncut loop of eight entries, the starting point for the cut below.
    ASSERT_EQ(KRArray<int>({0, 8}), chartLoops(*mesh, false).vertices.offsets);

    const Loops loops = chartLoops(*mesh, true);
    // Cutting at 0 already gives two loops that pass vertex 2 once each, so no second cut is
    // needed. Their four entries each add up to the original eight.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2, 5}, {0, 6, 2, 3}}), blocsOf(loops.vertices));
    expectClosedLoops(*mesh, loops);
}

TEST(KRMeshTopoAlgoBaseFaceGroupsTest, InconsistentOrientationGivesNoBrokenLoop) {
    // Turning at the border vertices of the reversed face leaves the vertex:
    // the border cannot be told from the faces' winding, and the walk must
    // neither run away nor produce a loop that does not follow its edges.
    auto box = KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide();
    for (bool split : {false, true}) {
        const Loops loops = chartLoops(*box, split);
        EXPECT_EQ(0, loops.vertices.getNumBlocs());
        // Checked apart from the block count, because entries of a walk that was given up must not
        // stay in the list either.
        EXPECT_EQ(0, loops.vertices.getNumItems());
        expectClosedLoops(*box, loops);
    }
}
