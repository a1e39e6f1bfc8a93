/*
 * Checks how traced node loops become polygon records. Most cases build nodes on a circle, hand
 * them to ADD_POLY as one closed loop and compare the ids stored in the part's tracedPolygons with
 * an expected list. Between them they cover merging of zero-progress steps, removal of spikes,
 * cutting of large loops and rejection of folded ones. The last two cases need no part and call
 * the geometric helpers directly on arrays of ids and positions. Expected ids start at 0, so a
 * case that loops over several inputs begins a new run before each.
 */
#include "KRMeshingTestPart.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRPolygonRecordServer.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Polygons = std::vector<std::vector<int>>;

// A unit square part with a run open; the loops are made of nodes of
// triangle 0 placed on a circle, so that their ids follow the loop order.
class KRPolygonRecordServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test.buildIndexGrid(1, 1.0f);
        ASSERT_TRUE(test.beginRun());
    }

    // count distinct nodes, evenly spaced on a circle.
    KRArray<VertexNode*> makeNodes(int count) {
        const double pi = std::acos(-1.0);
        KRArray<VertexNode*> nodes;
        for (int k = 0; k < count; ++k) {
            const double angle = 2.0 * pi * k / count;
            // The id is left unset here: ADD_POLY numbers the nodes as it meets them, and a test
            // that calls BASIC_ADD_POLY directly assigns ids itself.
            nodes.push_back(KRVertexNodeServer::pushNewVertexNode(
                test.part, 0, KRVec3f(float(std::cos(angle)), float(std::sin(angle)), 0.0f), KRVec2f()));
        }
        return nodes;
    }

    // Hands the loop to ADD_POLY with every direction +U in triangle 0.
    void addPoly(KRArray<VertexNode*> loop, KRArray<char> sameValue) {
        // The parallel arrays need one entry per loop node. The loop is a copy, but its pointers
        // are shared, so callers can read mergedId and the traced marks from their own nodes
        // afterwards.
        KRArray<int> directions(loop.size(), 0);
        KRArray<int> triangles(loop.size(), 0);
        KRPolygonRecordServer::ADD_POLY(test.part, loop, directions, triangles, sameValue);
    }

    // Copies each bloc into a plain vector, in recording order, so that both the polygons and
    // their sequence can be compared.
    Polygons recorded() const {
        Polygons out;
        const KRArrayByBlocs<int>& store = *test.part.tracedPolygons;
        for (long long p = 0; p < store.getNumBlocs(); ++p) {
            const KRStaticArray<const int> bloc = store.getBloc(p);
            out.emplace_back(bloc.begin(), bloc.end());
        }
        return out;
    }

    KRMeshingTestPart test;
};

}  // namespace

TEST_F(KRPolygonRecordServerTest, ATracedQuadIsRecordedAsItStandsAndMarksItsDirections) {
    const KRArray<VertexNode*> nodes = makeNodes(4);
    addPoly(nodes, {0, 0, 0, 0});
    EXPECT_EQ((Polygons{{0, 1, 2, 3}}), recorded());
    EXPECT_EQ(4, test.part.triNodeChains->nodeCount);
    for (const VertexNode* node : nodes) {
        // Direction 0, as passed by addPoly, is kPlusU; checking kPlusV as well shows that only
        // the direction handed in is marked.
        EXPECT_TRUE(node->hasTraced(KRGridDir::kPlusU));
        EXPECT_FALSE(node->hasTraced(KRGridDir::kPlusV));
    }
}

TEST_F(KRPolygonRecordServerTest, AZeroProgressStepMergesItsNodesIntoTheLowerId) {
    const KRArray<VertexNode*> nodes = makeNodes(5);
    // Flag k describes the step from node k to the next one, so flag 2 joins nodes 2 and 3. Node 4
    // still appears as 4, so the merge does not renumber the nodes after it.
    addPoly(nodes, {0, 0, 1, 0, 0});
    EXPECT_EQ((Polygons{{0, 1, 2, 4}}), recorded());
    EXPECT_EQ(2, nodes[3]->mergedId);
    EXPECT_EQ(-1, nodes[2]->mergedId);
}

TEST_F(KRPolygonRecordServerTest, NodesOnTwoDifferentCurvesAreNotMerged) {
    // Nodes 2 and 3 are one grid point on curve edges 0 and 1: they merge
    // when both edges belong to one curve chain, never across two chains.
    struct ChainCase {
        int secondChain;
        Polygons expected;
    };
    // With one chain the five nodes merge down to four and give a single quad. With two chains all
    // five stay, and the loop is cut into a quad and a triangle.
    const ChainCase cases[] = {{0, {{0, 1, 2, 4}}}, {1, {{0, 1, 2, 3}, {0, 3, 4}}}};
    for (const ChainCase& chains : cases) {
        SCOPED_TRACE(chains.secondChain);
        ASSERT_TRUE(test.beginRun());
        // Both tables are indexed by edge; only edges 0 and 1 are flagged as curve edges, and -1
        // stands for no chain.
        test.part.refEdgOnInterpCurves.resize(5, false);
        test.part.refEdgOnInterpCurves.setBit(0);
        test.part.refEdgOnInterpCurves.setBit(1);
        test.part.refEdgChainIndex = {0, chains.secondChain, -1, -1, -1};
        const KRArray<VertexNode*> nodes = makeNodes(5);
        nodes[2]->refItem = KRTopoItem{kKRTopoItemEdge, 0};
        nodes[3]->refItem = KRTopoItem{kKRTopoItemEdge, 1};
        addPoly(nodes, {0, 0, 1, 0, 0});
        EXPECT_EQ(chains.expected, recorded());
    }
}

TEST_F(KRPolygonRecordServerTest, AMergeIntoAMergedNodeNamesItsTarget) {
    // The zero-progress step closes the loop (last node to first): the first
    // node keeps, the last one is named by it from then on.
    KRArray<VertexNode*> nodes = makeNodes(5);
    // Ids are taken by hand because mergedId must name an existing id before ADD_POLY runs.
    nodes[0]->id = test.part.triNodeChains->takeNextId();
    VertexNode* kept = KRVertexNodeServer::pushNewVertexNode(test.part, 0, KRVec3f(5, 5, 0), KRVec2f());
    kept->id = test.part.triNodeChains->takeNextId();
    nodes[0]->mergedId = kept->id;
    addPoly(nodes, {0, 0, 0, 0, 1});
    ASSERT_EQ(1u, recorded().size());
    EXPECT_EQ(4u, recorded()[0].size());
    // The merge follows nodes[0] to its own target, so nodes[4] names the kept node directly and
    // one lookup is enough.
    EXPECT_EQ(kept->id, nodes[4]->mergedId);
    EXPECT_EQ(kept->id, recorded()[0][0]);
}

TEST_F(KRPolygonRecordServerTest, SpikesAreCutOff) {
    struct SpikeCase {
        const char* name;
        // Loop positions as indices into the distinct nodes.
        std::vector<int> loop;
        int distinct;
        Polygons expected;
    };
    // In the first loop the walk goes 1, 2, 1, so tip 2 and the repeated 1 drop out. In the
    // second, the tip is 3: cutting 3 2 4 5 removes the inner 2 and 4 and leaves 0 1 2 3 5 6, then
    // cutting 0 1 2 3 leaves 0 3 5 6.
    const SpikeCase cases[] = {
        {"six nodes: one quad without the tip", {0, 1, 2, 1, 3, 4}, 5, {{0, 1, 3, 4}}},
        {"eight nodes: two quads along the spike, then the rest",
         {0, 1, 2, 3, 2, 4, 5, 6},
         7,
         {{3, 2, 4, 5}, {0, 1, 2, 3}, {0, 3, 5, 6}}},
    };
    for (const SpikeCase& spike : cases) {
        SCOPED_TRACE(spike.name);
        ASSERT_TRUE(test.beginRun());
        const KRArray<VertexNode*> distinct = makeNodes(spike.distinct);
        KRArray<VertexNode*> loop;
        for (const int i : spike.loop) {
            loop.push_back(distinct[i]);
        }
        // Ids in order of first appearance are the distinct nodes' indices.
        addPoly(loop, KRArray<char>(loop.size(), 0));
        EXPECT_EQ(spike.expected, recorded());
    }
}

TEST_F(KRPolygonRecordServerTest, LargeLoopsAreCutIntoQuads) {
    struct SizeCase {
        int nodes;
        std::vector<size_t> sizes;
    };
    // Each cut takes out a quad and shortens the loop by two nodes: 7 gives a quad and leaves 5,
    // which gives a quad and a triangle. Even counts end in a quad.
    const SizeCase cases[] = {{5, {4, 3}}, {7, {4, 4, 3}}, {8, {4, 4, 4}}};
    for (const SizeCase& size : cases) {
        SCOPED_TRACE(size.nodes);
        ASSERT_TRUE(test.beginRun());
        addPoly(makeNodes(size.nodes), KRArray<char>(size.nodes, 0));
        std::vector<size_t> sizes;
        std::vector<int> uses(size.nodes, 0);
        for (const std::vector<int>& polygon : recorded()) {
            sizes.push_back(polygon.size());
            for (const int id : polygon) {
                ++uses[id];
            }
        }
        EXPECT_EQ(size.sizes, sizes);
        for (int id = 0; id < size.nodes; ++id) {
            // At least once, not exactly once, because the ends of a cut belong to the polygons on
            // both sides.
            EXPECT_GE(uses[id], 1) << "node " << id << " lost";
        }
    }
}

TEST_F(KRPolygonRecordServerTest, FrozenBorderNodesDoNotCountTowardsTheCut) {
    KRArray<VertexNode*> loop = makeNodes(4);
    for (int k = 0; k < 3; ++k) {
        // Inserting at 1, 3 and 5 alternates frozen and ordinary nodes. Seven ordinary nodes would
        // be cut into three polygons; with only four ordinary ones the loop stays whole.
        loop.insert(loop.begin() + 1 + 2 * k, KRVertexNodeServer::pushNewVertexNode_ForFreezeBorder(
                                                  test.part, 0, 0, KRVec3f(3.0f + k, 0, 0), KRVec2f()));
    }
    addPoly(loop, KRArray<char>(loop.size(), 0));
    ASSERT_EQ(1u, recorded().size());
    EXPECT_EQ(7u, recorded()[0].size());
}

TEST_F(KRPolygonRecordServerTest, AFoldedPolygonIsTakenBack) {
    const KRArray<VertexNode*> distinct = makeNodes(3);
    for (VertexNode* node : distinct) {
        node->id = test.part.triNodeChains->takeNextId();
    }
    KRArray<VertexNode*> folded = {distinct[0], distinct[1], distinct[0], distinct[2]};
    KRPolygonRecordServer::BASIC_ADD_POLY(test.part, folded);
    EXPECT_TRUE(recorded().empty());
    // A lone 0 is the empty store: the rejected polygon, which visits node 0 twice, leaves neither
    // items nor an empty bloc behind.
    EXPECT_EQ((KRArray<int>{0}), test.part.tracedPolygons->offsets);
    KRArray<VertexNode*> plain = {distinct[0], distinct[1], distinct[2]};
    KRPolygonRecordServer::BASIC_ADD_POLY(test.part, plain);
    EXPECT_EQ((Polygons{{0, 1, 2}}), recorded());
}

TEST(KRPolygonRecordCuts, TheShortestClosingSideIsCutFirst) {
    // Entries 2 and 5 are the closest pair three apart: the quad 2 3 4 5 is
    // cut (the first of the two equal minima).
    KRArray<int> loop = {10, 11, 12, 13, 14, 15};
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0),  KRVec3f(2, 0.1f, 0),
                                  KRVec3f(9, 0, 0), KRVec3f(10, 1, 0), KRVec3f(1.5f, 0.2f, 0)};
    KRArray<int> quads;
    // Entries 2 and 5 are about 0.51 apart, the other opposite pairs 9 or more. The cut removes
    // inner entries 13 and 14 from loop and positions together, keeping the two arrays parallel.
    EXPECT_EQ(1, KRPolygonRecordServer::buildQuadsFromNGon_Tricotage(quads, loop, positions));
    EXPECT_EQ((KRArray<int>{12, 13, 14, 15}), quads);
    EXPECT_EQ((KRArray<int>{10, 11, 12, 15}), loop);
    EXPECT_EQ(4, positions.size());

    KRArray<int> nanLoop = {0, 1, 2, 3, 4};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KRArray<KRVec3f> nanPositions(5, KRVec3f(nan, 0, 0));
    // Comparisons with NaN are false, so no closing side can be the shortest; the call must then
    // return with the loop untouched.
    EXPECT_EQ(0, KRPolygonRecordServer::buildQuadsFromNGon_Tricotage(quads, nanLoop, nanPositions));
    EXPECT_EQ(5, nanLoop.size());
}

TEST(KRPolygonRecordCuts, AThinQuadIsClosedOntoTheFarEndOfItsShortDiagonal) {
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0.05f, 0), KRVec3f(2, 0, 0),
                                        KRVec3f(1, -0.05f, 0)};
    // Vertex 1's corners are 3 and 4.
    KRArrayByBlocs<int> corners;
    // Vertex v owns the items from offsets[v] up to offsets[v + 1], so vertex 1 has items 3 and 4.
    corners.offsets = {0, 3, 5, 7, 9};
    corners.items = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    KRArray<int> weldCorners;
    KRArray<int> weldTargets;
    EXPECT_EQ(1, KRPolygonRecordServer::closeQuadByTargetWeld(weldCorners, weldTargets, {0, 1, 2, 3}, positions,
                                                              corners, 1.0f));
    // The diagonal from 1 to 3 is 0.1 long against 2 for the other, so both corners of vertex 1
    // are queued with vertex 3 as target, one target per corner.
    EXPECT_EQ((KRArray<int>{3, 4}), weldCorners);
    EXPECT_EQ((KRArray<int>{3, 3}), weldTargets);
    // Too long for the limit, or a square: nothing queued.
    EXPECT_EQ(0, KRPolygonRecordServer::closeQuadByTargetWeld(weldCorners, weldTargets, {0, 1, 2, 3}, positions,
                                                              corners, 0.001f));
    const KRArray<KRVec3f> square = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    // Both diagonals are about 1.41, well under the limit of 10, so here it is the shape that
    // rules out the weld.
    EXPECT_EQ(0, KRPolygonRecordServer::closeQuadByTargetWeld(weldCorners, weldTargets, {0, 1, 2, 3}, square, corners,
                                                              10.0f));
    // Still the two entries of the first call: a refused quad neither adds to the queue nor clears
    // it.
    EXPECT_EQ(2, weldCorners.size());
}
