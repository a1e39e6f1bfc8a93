/*
 * Checks how listed edges are grouped into connected sets, how they are split into ordered chains,
 * and how the chains become a graph of nodes. A test names vertices, pathEdges turns them into
 * edge indices, and splitChains returns one edge block and one vertex block per chain.
 * expectChainsFollowTheirEdges then compares the two block lists with the mesh. The last tests
 * feed vertex blocks, split from a mesh or written by hand, to computeMetaEdgesConnectivity.
 * Options and optional outputs travel in the same datas object, so a test that reuses one keeps
 * its earlier settings.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"

#include <gtest/gtest.h>

using KRMeshTopologyFixtures::blocsOf;
using KRMeshTopologyFixtures::edgeOf;

namespace {

// The edges of a path of vertices, in path order.
KRArray<int> pathEdges(const KRMeshTopology& topology, std::initializer_list<int> path) {
    // A path of n vertices gives n - 1 edges, so {0, 1, 2, 3, 0} gives the four edges of a closed
    // loop, and a path of one vertex gives none.
    KRArray<int> edges;
    const int* previous = nullptr;
    // v has to be a reference: previous keeps its address for the next round, and the address of a
    // loop copy would be dead by then. The list's own elements live until the call ends.
    for (const int& v : path) {
        if (previous != nullptr) {
            edges.push_back(edgeOf(topology, *previous, v));
        }
        previous = &v;
    }
    return edges;
}

// Block b of edges and block b of vertices describe the same chain.
struct Chains {
    KRArrayByBlocs<int> edges;
    KRArrayByBlocs<int> vertices;
};

// datas stays with the caller because it also carries pointers to output arrays, which have to
// outlive this call.
Chains splitChains(const KRMeshTopology& topology, const KRArray<int>& edges,
                   KRMeshTopoAlgoBase::GroupConnectedEdgesDatas& datas) {
    Chains chains;
    KRMeshTopoAlgoBase::groupConnectedEdges_ManifoldBlocs(chains.edges, chains.vertices, edges, topology, datas);
    return chains;
}

// Each chain's vertex block holds one vertex more than its edges, and edge i
// joins vertices i and i + 1.
void expectChainsFollowTheirEdges(const KRMeshTopology& topology, const Chains& chains) {
    // A failed ASSERT leaves only this helper, and the calling test runs on. The helper must
    // return void for ASSERT to compile.
    ASSERT_EQ(chains.edges.getNumBlocs(), chains.vertices.getNumBlocs());
    for (long long b = 0; b < chains.edges.getNumBlocs(); ++b) {
        const KRStaticArray<const int> edges = chains.edges.getBloc(b);
        const KRStaticArray<const int> vertices = chains.vertices.getBloc(b);
        // Has to stop the check here on a mismatch, since the loop below reads vertices[i + 1] for
        // the last edge too.
        ASSERT_EQ(edges.size() + 1, vertices.size()) << "chain " << b;
        for (long long i = 0; i < edges.size(); ++i) {
            // The lookup must not depend on the order of the two vertices: the star test passes
            // edge 4-5 and gets it back in a chain running 5, 4.
            EXPECT_EQ(edgeOf(topology, vertices[i], vertices[i + 1]), edges[i]) << "chain " << b << " edge " << i;
        }
    }
}

}  // namespace

TEST(KRMeshTopoAlgoBaseChainsTest, ConnectedGroupsFollowSharedVerticesAndTakeRepeatsOnce) {
    // Grid lattice v = 3 row + column: the bottom row and, apart from it,
    // the top row, with the edge 0-1 listed twice.
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> edges = pathEdges(*mesh, {6, 7, 8});
    edges.push_back(pathEdges(*mesh, {0, 1, 2}));
    // The list now has five entries but four different edges, so the group sizes 2 and 2 below
    // hold only if the repeat is dropped.
    edges.push_back(edgeOf(*mesh, 0, 1));

    KRArrayByBlocs<int> groups;
    KRMeshTopoAlgoBase::groupConnectedEdges(groups, edges, *mesh, nullptr, nullptr);
    ASSERT_EQ(2, groups.getNumBlocs());
    EXPECT_EQ(2, groups.getBlocSize(0));
    EXPECT_EQ(2, groups.getBlocSize(1));
    // Group order follows the list and not the vertex numbers: edge 6-7 is listed before 0-1, so
    // the top row is group 0.
    EXPECT_EQ(edges[0], groups.items[0]) << "the first group grows from the first listed edge";
}

TEST(KRMeshTopoAlgoBaseChainsTest, GroupSeededAtAStopVertexEnds) {
    // The closed border loop 0-1-2-3 of one quad, with the first listed
    // edge's first vertex a stop vertex: the group neither loops nor stays
    // empty.
    auto mesh = KRMeshTestFixtures::makeQuad();
    const KRArray<int> loop = pathEdges(*mesh, {0, 1, 2, 3, 0});
    KRBoolArray stops(4, false);
    // One flag per vertex. Vertex 0 is where the first listed edge, 0-1, begins.
    stops.setBit(0);

    KRArrayByBlocs<int> groups;
    KRMeshTopoAlgoBase::groupConnectedEdges(groups, loop, *mesh, &stops, nullptr);
    ASSERT_EQ(1, groups.getNumBlocs());
    // Vertex 0 is the only stop, and the four edges still hang together through 1, 2 and 3, so
    // they stay one group.
    EXPECT_EQ(4, groups.getBlocSize(0));

    // A stop vertex in the middle of a path splits it: the edge beyond it
    // forms a group of its own.
    stops.clearAll();
    // Bit 0 was cleared first, so vertex 1 is now the only stop and parts 0-1 from 1-2.
    stops.setBit(1);
    KRMeshTopoAlgoBase::groupConnectedEdges(groups, pathEdges(*mesh, {0, 1, 2}), *mesh, &stops, nullptr);
    // groups still held one block from the call above. A count of 2 also shows that the output is
    // replaced and not appended to.
    EXPECT_EQ(2, groups.getNumBlocs());
}

TEST(KRMeshTopoAlgoBaseChainsTest, CallerCandidateFlagsAreClearedForGroupedEdges) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    const KRArray<int> edges = pathEdges(*mesh, {0, 1, 2});
    // One flag per edge, and a single quad has four edges.
    KRBoolArray candidates(4, false);
    // Flags exactly the listed edges before the call, so that the bits left afterwards tell which
    // edges were not grouped.
    candidates.set(edges.size(), edges.data(), true);

    KRArrayByBlocs<int> groups;
    KRMeshTopoAlgoBase::groupConnectedEdges(groups, edges, *mesh, nullptr, &candidates);
    EXPECT_EQ(1, groups.getNumBlocs());
    EXPECT_EQ(2, groups.getNumItems());
    // The caller's flags are used up by the call: both grouped edges lose their bit. A caller that
    // needs the flags again must set them again.
    EXPECT_EQ(0, candidates.getNumberOfBitSet());
}

TEST(KRMeshTopoAlgoBaseChainsTest, EmptyListGivesNoChainAndLeavesTheRecordOutputs) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    // 7 and 9 are marker values. Finding them afterwards shows that an empty edge list returns
    // before the record outputs are touched.
    KRArray<int> nodes = {7};
    KRArray<int> counts = {9};
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
    datas.outNodeVertices = &nodes;
    datas.outVertexEdgeCount = &counts;

    const Chains chains = splitChains(*mesh, KRArray<int>(), datas);
    EXPECT_EQ(0, chains.edges.getNumBlocs());
    EXPECT_EQ(0, chains.vertices.getNumBlocs());
    EXPECT_EQ(KRArray<int>({7}), nodes);
    EXPECT_EQ(KRArray<int>({9}), counts);
}

TEST(KRMeshTopoAlgoBaseChainsTest, SingleEdgeAndRepeatedEdgeMakeOneChain) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    const int e = edgeOf(*mesh, 0, 1);
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
    // The three entries name one edge, so the chain has one edge and two vertices. Which end comes
    // first is left open here.
    const Chains chains = splitChains(*mesh, {e, e, e}, datas);
    EXPECT_EQ(KRArray<KRArray<int>>({{e}}), blocsOf(chains.edges));
    ASSERT_EQ(1, chains.vertices.getNumBlocs());
    EXPECT_EQ(2, chains.vertices.getBlocSize(0));
    expectChainsFollowTheirEdges(*mesh, chains);
}

TEST(KRMeshTopoAlgoBaseChainsTest, ClosedLoopRepeatsItsStartAndBreaksAtABreakVertex) {
    auto mesh = KRMeshTestFixtures::makeQuad();
    const KRArray<int> loop = pathEdges(*mesh, {0, 1, 2, 3, 0});
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
    Chains chains = splitChains(*mesh, loop, datas);
    ASSERT_EQ(1, chains.vertices.getNumBlocs());
    // Four edges need five vertex entries, because the start vertex is written again at the end: 0
    // opens and closes the block.
    EXPECT_EQ(5, chains.vertices.getBlocSize(0));
    EXPECT_EQ(0, chains.vertices.items.front()) << "the first vertex of the first listed edge";
    EXPECT_EQ(0, chains.vertices.items.back());
    expectChainsFollowTheirEdges(*mesh, chains);

    const KRArray<int> breaks = {2};
    KRArray<int> counts;
    // The same datas goes into the second split, so only the break list and the count output are
    // new.
    datas.breakVertices = &breaks;
    datas.outVertexEdgeCount = &counts;
    chains = splitChains(*mesh, loop, datas);
    ASSERT_EQ(1, chains.vertices.getNumBlocs());
    // The break moves the start: the loop now opens and closes at 2 instead of 0, and it is still
    // a single chain.
    EXPECT_EQ(2, chains.vertices.items.front());
    EXPECT_EQ(2, chains.vertices.items.back());
    // Indexed by vertex. Two listed edges meet at each corner, yet break vertex 2 is reported with
    // 3, so an entry is not a plain edge count at a break vertex.
    EXPECT_EQ(KRArray<int>({2, 2, 3, 2}), counts);
}

TEST(KRMeshTopoAlgoBaseChainsTest, ChainRunningOutOfEdgesKeepsItsLastVertex) {
    // Breadth-first from the loop's first vertex 0 with a break at 2: the
    // first chain runs 0-1-2, the second from 2 back to 0, whose other edge
    // the first chain took. Its vertex block still ends at 0.
    auto mesh = KRMeshTestFixtures::makeQuad();
    const KRArray<int> breaks = {2};
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
    datas.breakVertices = &breaks;
    // With this left at its default, the test above gets one chain from 2 back to 2 for the same
    // loop and break. The start order can therefore change the number of chains, not just their
    // sequence.
    datas.startsFirstInFirstOut = true;
    const Chains chains = splitChains(*mesh, pathEdges(*mesh, {0, 1, 2, 3, 0}), datas);
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2}, {2, 3, 0}}), blocsOf(chains.vertices));
    expectChainsFollowTheirEdges(*mesh, chains);
}

TEST(KRMeshTopoAlgoBaseChainsTest, StarGivesOneChainPerLeafEndingAtTheCentre) {
    // Grid centre 4 with its edges to 1, 3 and 5.
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> nodes;
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
    datas.outNodeVertices = &nodes;
    // Leaves 1, 3 and 5 have one listed edge each, while 4 has three and is the junction where
    // chains end.
    const KRArray<int> star = {edgeOf(*mesh, 1, 4), edgeOf(*mesh, 3, 4), edgeOf(*mesh, 4, 5)};
    const Chains chains = splitChains(*mesh, star, datas);
    EXPECT_EQ(KRArray<KRArray<int>>({{5, 4}, {3, 4}, {1, 4}}), blocsOf(chains.vertices))
        << "the last leaf of the touched order first";
    // The leaves come in the order the edges touch them, and junction 4 follows them although the
    // first edge already touches it. The chains above run through the leaves from the back: 5, 3,
    // 1.
    EXPECT_EQ(KRArray<int>({1, 3, 5, 4}), nodes);
    expectChainsFollowTheirEdges(*mesh, chains);
}

TEST(KRMeshTopoAlgoBaseChainsTest, TwoJunctionsJoinedByThreePaths) {
    // Grid vertices 1 and 7 joined by 1-0-3-6-7, 1-4-7 and 1-2-5-8-7.
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> edges = pathEdges(*mesh, {1, 0, 3, 6, 7});
    edges.push_back(pathEdges(*mesh, {1, 4, 7}));
    edges.push_back(pathEdges(*mesh, {1, 2, 5, 8, 7}));
    // The order of starts may change the sequence and direction of the chains, so only what holds
    // for both orders is checked.
    for (bool fifo : {false, true}) {
        KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
        datas.startsFirstInFirstOut = fifo;
        const Chains chains = splitChains(*mesh, edges, datas);
        ASSERT_EQ(3, chains.vertices.getNumBlocs()) << "fifo " << fifo;
        for (long long b = 0; b < 3; ++b) {
            const KRStaticArray<const int> vertices = chains.vertices.getBloc(b);
            // Either direction is accepted. The other vertices on the paths have two listed edges,
            // so no chain may end at one of them.
            EXPECT_TRUE((vertices.front() == 1 && vertices.back() == 7) ||
                        (vertices.front() == 7 && vertices.back() == 1));
        }
        // The paths have 4, 2 and 4 edges. The sum of 10 shows that no edge is lost or taken
        // twice.
        EXPECT_EQ(10, chains.edges.getNumItems());
        expectChainsFollowTheirEdges(*mesh, chains);
    }
}

TEST(KRMeshTopoAlgoBaseChainsTest, BorderVerticesBreakOnlyWhenAsked) {
    // The bottom border 0-1-2 of the grid: 1 is a border vertex of count 2.
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    const KRArray<int> edges = pathEdges(*mesh, {0, 1, 2});
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas datas;
    // Vertex 1 has two listed edges, so by count alone the path runs through it as one chain.
    EXPECT_EQ(1, splitChains(*mesh, edges, datas).edges.getNumBlocs());
    datas.breakAtBorderVertices = true;
    // With border vertices breaking, the same path becomes 0-1 and 1-2.
    EXPECT_EQ(2, splitChains(*mesh, edges, datas).edges.getNumBlocs());
}

TEST(KRMeshTopoAlgoBaseChainsTest, MetaEdgeGraphListsTheChainsOfEachNode) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    // Vertex 4 ends up with four listed edges, to 1, 3, 5 and 7, which makes it the junction.
    KRArray<int> edges = pathEdges(*mesh, {1, 4, 3});
    edges.push_back(edgeOf(*mesh, 4, 5));
    edges.push_back(pathEdges(*mesh, {4, 7, 8, 5}));
    // Chains: from the leaves 3 and 1 to the junction 4, then the cycle
    // 4-5-8-7 as one chain from 4 back to 4.
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas split;
    const Chains chains = splitChains(*mesh, edges, split);

    KRArrayByBlocs<int> nodeChains;
    KRArray<int> nodes;
    KRArray<int> ends;
    KRMeshTopoAlgoBase::ComputeMetaEdgeConnectivityDatas datas;
    datas.outChainEndNodes = &ends;
    // nodes goes in empty here, and the chain ends become the nodes without being asked for.
    EXPECT_TRUE(KRMeshTopoAlgoBase::computeMetaEdgesConnectivity(nodeChains, nodes, chains.vertices,
                                                                 mesh->getNumVertices(), datas));
    EXPECT_EQ(static_cast<int>(nodes.size()), datas.addedNodeCount);
    ASSERT_EQ(nodes.size(), nodeChains.getNumBlocs());
    // Entries 2c and 2c + 1 hold the node indices of the first and last vertex of chain c.
    ASSERT_EQ(2 * chains.vertices.getNumBlocs(), ends.size());
    long long incidences = 0;
    for (long long n = 0; n < nodes.size(); ++n) {
        const KRStaticArray<const int> list = nodeChains.getBloc(n);
        incidences += list.size();
        for (long long i = 0; i + 1 < list.size(); ++i) {
            // Equal neighbours are allowed because a chain that closes on its node is listed there
            // twice.
            EXPECT_LE(list[i], list[i + 1]) << "ascending chain indices";
        }
        for (int chain : list) {
            EXPECT_TRUE(ends[2 * chain] == n || ends[2 * chain + 1] == n);
        }
    }
    // Each chain end counts once. Three chains give six: one at vertex 1, one at vertex 3 and four
    // at vertex 4, two of them from the cycle.
    EXPECT_EQ(ends.size(), incidences);
}

TEST(KRMeshTopoAlgoBaseChainsTest, MetaEdgeGraphOfALoopListsItTwiceAtItsNode) {
    KRArrayByBlocs<int> chainVertices;
    chainVertices.addBloc(KRArray<int>({3, 4, 5, 3}));
    KRArrayByBlocs<int> nodeChains;
    KRArray<int> nodes;
    KRMeshTopoAlgoBase::ComputeMetaEdgeConnectivityDatas datas;
    // The count 6 covers vertex indices 0 to 5, and the highest one used is 5.
    KRMeshTopoAlgoBase::computeMetaEdgesConnectivity(nodeChains, nodes, chainVertices, 6, datas);
    EXPECT_EQ(KRArray<int>({3}), nodes);
    // Both ends of chain 0 lie on node 0, so it appears twice, which keeps the total at two
    // entries per chain.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 0}}), blocsOf(nodeChains));
}

TEST(KRMeshTopoAlgoBaseChainsTest, PrefilledNodesKeepTheirOrderUnlessChainEndsAreAdded) {
    KRArrayByBlocs<int> chainVertices;
    chainVertices.addBloc(KRArray<int>({0, 1, 2}));
    chainVertices.addBloc(KRArray<int>({2, 5}));
    KRArrayByBlocs<int> nodeChains;
    KRArray<int> ends;
    KRArray<int> vertexToNode;
    KRMeshTopoAlgoBase::ComputeMetaEdgeConnectivityDatas datas;
    datas.outChainEndNodes = &ends;
    datas.vertexToNode = &vertexToNode;

    // A list that is not empty is taken as the full set of nodes, so the chain ends 0 and 5 stay
    // without one.
    KRArray<int> nodes = {2};
    KRMeshTopoAlgoBase::computeMetaEdgesConnectivity(nodeChains, nodes, chainVertices, 6, datas);
    EXPECT_EQ(KRArray<int>({2}), nodes);
    EXPECT_EQ(0, datas.addedNodeCount);
    // Chain 0 ends at vertices 0 and 2, chain 1 at 2 and 5. Vertex 2 is node 0, and an end that is
    // no node gets -1.
    EXPECT_EQ(KRArray<int>({-1, 0, 0, -1}), ends);
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1}}), blocsOf(nodeChains));
    EXPECT_EQ(6, vertexToNode.size());

    // nodes still holds {2} from the first call, which is what the new ends are appended to.
    datas.addChainEndsAsNodes = true;
    KRMeshTopoAlgoBase::computeMetaEdgesConnectivity(nodeChains, nodes, chainVertices, 6, datas);
    EXPECT_EQ(KRArray<int>({2, 0, 5}), nodes);
    EXPECT_EQ(2, datas.addedNodeCount);
    // Vertex 2 keeps node index 0, while 0 and 5 become nodes 1 and 2. Both -1 entries are now
    // filled, and the old indices still hold.
    EXPECT_EQ(KRArray<int>({1, 0, 0, 2}), ends);
}
