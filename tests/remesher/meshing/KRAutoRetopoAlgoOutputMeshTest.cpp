/*
 * Checks how Meshing_B_BuildOutputMesh turns traced nodes and polygons into the result mesh and
 * the records kept for each output vertex. The fixture opens a run first, because nodes and
 * polygons are put into the part's run data. Ids follow the order in which a test creates its
 * nodes, and polygons, merges and the expected output vertices all refer to these ids. Each test
 * then calls the build once and reads both the result mesh and the part.
 */
#include "KRMeshingTestPart.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 2 x 2 grid of squares of side 0.5 with a run open; nodes and polygons
// are written by hand as the tracing would leave them.
class KRAutoRetopoAlgoOutputMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        test.buildIndexGrid(2, 0.5f);
        ASSERT_TRUE(test.beginRun());
    }

    // A numbered node of triangle 0.
    VertexNode* node(const KRVec3f& p) {
        VertexNode* created = KRVertexNodeServer::pushNewVertexNode(test.part, 0, p, KRVec2f());
        created->id = test.part.triNodeChains->takeNextId();
        return created;
    }
    void addPolygon(const std::vector<int>& ids) {
        KRArrayByBlocs<int>& store = *test.part.tracedPolygons;
        for (const int id : ids) {
            store.items.push_back(id);
        }
        // The offset pushed is the end of this polygon, where the next one begins: after {0, 3, 4,
        // 5} in an empty store it is 4. It must follow the items, since it is taken from their
        // count.
        store.offsets.push_back(static_cast<int>(store.items.size()));
    }
    std::vector<int> face(int f) {
        const KRStaticArray<const int> corners = test.result().getFaceVertices(f);
        return std::vector<int>(corners.begin(), corners.end());
    }

    KRMeshingTestPart test;
};

}  // namespace

TEST_F(KRAutoRetopoAlgoOutputMeshTest, MergesAreFollowedToTheirLastTarget) {
    // Node 3 was merged into node 2, which a later loop merged into node 1:
    // the face must name node 1, the one vertex of the three that keeps faces.
    std::vector<VertexNode*> nodes;
    for (int k = 0; k < 6; ++k) {
        nodes.push_back(node(KRVec3f(0.05f * (k + 1), 0.02f, 0.0f)));
    }
    // Following a single step from node 3 would stop at node 2, which is itself merged away. The
    // face {0, 3, 4, 5} has to become {0, 1, 4, 5}.
    nodes[3]->mergedId = 2;
    nodes[2]->mergedId = 1;
    // The link and the reference vertex are both put on the merged node 3, to check that
    // neighbours and refVtxToOutVtx are redirected to node 1 just as face corners are.
    nodes[0]->links.target[0] = nodes[3];
    nodes[3]->refItem.type = kKRTopoItemVertex;
    nodes[3]->refItem.index = test.vertexAt(KRVec3f(0, 0, 0));
    addPolygon({0, 3, 4, 5});
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.Meshing_B_BuildOutputMesh(test.part));
    ASSERT_EQ(1, test.result().getNumFaces());
    EXPECT_EQ((std::vector<int>{0, 1, 4, 5}), face(0));
    // Merged nodes still get a vertex each, so output indices stay equal to node ids; 2 and 3 are
    // merely used by no face.
    EXPECT_EQ(6, test.result().getNumVertices());
    EXPECT_EQ(1, test.part.outVtxDirNeighbours[0][0]);
    EXPECT_EQ(1, test.part.refVtxToOutVtx[test.vertexAt(KRVec3f(0, 0, 0))]);
    EXPECT_TRUE(test.part.triNodeChains->chains.empty());
}

TEST_F(KRAutoRetopoAlgoOutputMeshTest, NodesGiveTheirItemsTrianglesAndOpenSides) {
    const int corner = test.vertexAt(KRVec3f(0, 0, 0));
    // Within 5e-6 of the diagonal from the corner: recorded on the vertex,
    // the traced position kept.
    const KRVec3f nearCorner(2e-6f, 0.0f, 0.0f);
    node(nearCorner);
    VertexNode* inside = node(KRVec3f(0.3f, 0.1f, 0.0f));
    inside->flags = VertexNode::kWalkBlocked;
    VertexNode* border = node(KRVec3f(0.25f, 0.0f, 0.0f));
    border->flags = VertexNode::kOnPartBorder;
    border->refItem.type = kKRTopoItemEdge;
    border->refItem.index = 7;
    addPolygon({0, 1, 2});
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.Meshing_B_BuildOutputMesh(test.part));
    const ARA_SubMeshData& part = test.part;
    ASSERT_EQ(3, test.result().getNumVertices());
    EXPECT_EQ(nearCorner, test.result().getPositions()[0]);
    EXPECT_EQ(kKRTopoItemVertex, part.outVtxRefItems[0].type);
    EXPECT_EQ(corner, part.outVtxRefItems[0].index);
    EXPECT_EQ(kKRTopoItemFace, part.outVtxRefItems[1].type);
    EXPECT_EQ(0, part.outVtxRefItems[1].index);
    EXPECT_EQ(kKRTopoItemEdge, part.outVtxRefItems[2].type);
    EXPECT_EQ(7, part.outVtxRefItems[2].index);
    // The triangle is that of the node's chain, also where the recorded item is a vertex or an
    // edge.
    EXPECT_EQ((KRArray<int>{0, 0, 0}), part.outVtxRefTriangle);
    EXPECT_EQ((KRArray<int>{-1, -1, -1}), part.outVtxDirNeighbours[2]);
    // A blocked walk makes a vertex open without putting it on the border, while a node on the
    // part border counts as both.
    const bool open[3] = {false, true, true};
    const bool onBorder[3] = {false, false, true};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(open[v], part.outVtxOpenFlags.getBit(v)) << v;
        EXPECT_EQ(onBorder[v], part.outVtxBorderFlags.getBit(v)) << v;
    }
}

TEST_F(KRAutoRetopoAlgoOutputMeshTest, FrozenBorderVerticesTheGridMissedAreAdded) {
    ARA_SubMeshData& part = test.part;
    const int count = test.mesh().getNumVertices();
    const int centre = test.vertexAt(KRVec3f(0.5f, 0.5f, 0));
    const int reached = test.vertexAt(KRVec3f(0, 0, 0));
    KRArray<unsigned char> frozen(count, 1);
    // The centre is the only interior vertex of the 3 x 3 grid. With its flag cleared, it must not
    // be added.
    frozen[centre] = 0;
    part.fbVtxFlags = frozen.data();
    VertexNode* seed = node(KRVec3f(0, 0, 0));
    seed->refItem.type = kKRTopoItemVertex;
    seed->refItem.index = reached;
    node(KRVec3f(0.3f, 0.1f, 0.0f));
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.Meshing_B_BuildOutputMesh(test.part));
    // The part only borrows the array's storage, and the fixture outlives this local array, so the
    // pointer is taken back before the test ends.
    part.fbVtxFlags = nullptr;
    // Two nodes, then the seven border vertices but the one reached.
    ASSERT_EQ(2 + 7, test.result().getNumVertices());
    ASSERT_EQ(9, part.outVtxRefItems.size());
    // The added vertices get a reference item but no open flag and no reference triangle, so these
    // two arrays cover only the vertices made from nodes and must not be indexed with 2 or above
    // here.
    EXPECT_EQ(2, part.outVtxOpenFlags.size());
    EXPECT_EQ(2, part.outVtxRefTriangle.size());
    EXPECT_EQ(0, part.refVtxToOutVtx[reached]);
    EXPECT_EQ(-1, part.refVtxToOutVtx[centre]);
    std::vector<bool> taken(9, false);
    for (int v = 0; v < count; ++v) {
        const int out = part.refVtxToOutVtx[v];
        if (v == centre || v == reached) {
            continue;
        }
        ASSERT_GE(out, 2) << "border vertex " << v;
        // Each frozen vertex needs an output vertex of its own; two of them sharing one would
        // leave another of the seven unused.
        EXPECT_FALSE(taken[out]);
        taken[out] = true;
        EXPECT_EQ(test.mesh().getPositions()[v], test.result().getPositions()[out]);
        EXPECT_EQ(kKRTopoItemVertex, part.outVtxRefItems[out].type);
        EXPECT_EQ(v, part.outVtxRefItems[out].index);
    }
}

TEST_F(KRAutoRetopoAlgoOutputMeshTest, AnAbortLeavesTheResultAsItWas) {
    // Five vertices at one position cannot be confused with the single node below, so a result
    // replaced despite the abort would show in the count.
    KRArray<KRVec3f> earlier(5, KRVec3f(1, 2, 3));
    test.result().swapVertices(earlier);
    node(KRVec3f(0.1f, 0.1f, 0.0f));
    addPolygon({0, 0, 0});
    test.bar.askAbort();
    EXPECT_EQ(KRPartOutcome::kAborted, test.algo.Meshing_B_BuildOutputMesh(test.part));
    EXPECT_EQ(5, test.result().getNumVertices());
    // An abort keeps the earlier result but still empties the working data of the run, as a
    // finished build does with the chains.
    EXPECT_TRUE(test.part.triNodeChains->chains.empty());
    EXPECT_TRUE(test.part.triUVReversed.empty());
}
