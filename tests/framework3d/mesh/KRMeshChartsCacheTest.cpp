/*
 * Tests the cache that a mesh hands out for its charts, the groups of faces joined through shared
 * edges, and for the boundary loops of those charts. Most tests build a small mesh, get its cache
 * through charts() and compare face groups, vertex chart ids or loops with hand-worked values.
 * Chart data is there once the cache is built, but the loop arrays are filled by
 * getTotalBoundaryLoopCount(), so that call has to come before loops are read. The last tests edit
 * the mesh, or copy, swap and release the cache, and check what remains.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"

#include <gtest/gtest.h>

#include <memory>

using KRMeshTopologyFixtures::blocsOf;
using KRMeshTopologyFixtures::edgeOf;

namespace {

// The cache belongs to the mesh, so the reference must not outlive it. With a temporary mesh it
// can be used only within the same full expression.
const KRMeshChartsCache& charts(const KRMesh& mesh) { return *mesh.getChartsCache(true); }

// Every loop of every chart is closed along its edges, and the vertex and edge
// lists have the same blocks.
void expectClosedLoops(const KRMesh& mesh) {
    const KRMeshChartsCache& cache = charts(mesh);
    // Called for its effect, not its result: it fills both loop arrays. Without it the arrays
    // could be empty and the checks below would pass without testing anything.
    cache.getTotalBoundaryLoopCount();
    ASSERT_EQ(cache.boundaryLoopsAsVertices.size(), cache.boundaryLoopsAsEdges.size());
    for (long long c = 0; c < cache.boundaryLoopsAsVertices.size(); ++c) {
        const KRArrayByBlocs<int>& vertices = cache.boundaryLoopsAsVertices[c];
        const KRArrayByBlocs<int>& edges = cache.boundaryLoopsAsEdges[c];
        // Equal offsets mean that block b has the same start and length in both lists, so index i
        // below can be used for vertices and edges alike.
        ASSERT_EQ(vertices.offsets, edges.offsets) << "chart " << c;
        for (long long b = 0; b < vertices.getNumBlocs(); ++b) {
            const KRStaticArray<const int> loop = vertices.getBloc(b);
            for (long long i = 0; i < loop.size(); ++i) {
                // Edge i joins entry i to the next one, and the modulo closes the loop: with 4
                // entries, edge 3 must join entry 3 to entry 0.
                EXPECT_EQ(edgeOf(mesh, loop[i], loop[(i + 1) % loop.size()]), edges.getBloc(b)[i])
                    << "chart " << c << " loop " << b << " entry " << i;
            }
        }
    }
}

// The sizes come in storage order, so an expected array such as {12, 4} also fixes the order of
// the loops.
KRArray<int> loopSizes(const KRMesh& mesh, int chart) {
    const KRMeshChartsCache& cache = charts(mesh);
    cache.getTotalBoundaryLoopCount();
    KRArray<int> sizes;
    const KRArrayByBlocs<int>& loops = cache.boundaryLoopsAsVertices[chart];
    for (long long b = 0; b < loops.getNumBlocs(); ++b) {
        sizes.push_back(static_cast<int>(loops.getBlocSize(b)));
    }
    return sizes;
}

}  // namespace

TEST(KRMeshChartsCacheTest, ChartsFollowEdgesNotVertices) {
    auto cones = KRMeshTopologyFixtures::makeConesSharingApex(3);
    const KRMeshChartsCache& cache = charts(*cones);
    EXPECT_TRUE(cache.isValid());
    // The cones have only vertex 0 in common and no edge, so their nine faces give three charts
    // rather than one.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}), blocsOf(cache.chartsFaceBlocs));
    EXPECT_EQ(KRArray<int>({0, 0, 0, 1, 1, 1, 2, 2, 2}), cache.chartIdByFace);
    // -2 marks a vertex used by several charts; -1, seen in the next test, marks one used by none.
    EXPECT_EQ(-2, cache.getChartIdByVertex()[0]);
    EXPECT_EQ(1, cache.getNumVertexInMultipleChart()) << "counted once however many charts share it";
    // The array starts with unrelated values to show that the call replaces the content instead of
    // appending to it.
    KRArray<int> shared = {5, 6};
    cache.getVerticesInMultipleCharts(shared);
    EXPECT_EQ(KRArray<int>({0}), shared);
    // A shared vertex has no single chart id, yet it is listed under the charts that use it: 0
    // comes before the three vertices that cone 1 has to itself.
    EXPECT_EQ(KRArray<int>({0, 4, 5, 6}), cache.getVtxIndicesByCharts()[1]);

    EXPECT_EQ(1, charts(*KRMeshTestFixtures::makeNonManifoldFan()).getNumCharts());
}

TEST(KRMeshChartsCacheTest, UnusedVertexBelongsToNoChart) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    const KRMeshChartsCache& cache = charts(*mesh);
    EXPECT_EQ(KRArray<int>({0, 0, 0, 0, -1}), cache.getChartIdByVertex());
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3}), cache.getVtxIndicesByCharts()[0]);
    EXPECT_EQ(0, cache.getNumVertexInMultipleChart());
}

TEST(KRMeshChartsCacheTest, TopologyWithoutFacesLeavesTheCacheInvalidAndEmpty) {
    KRMesh mesh;
    KRMeshChartsCache& cache = *mesh.getChartsCache(true);
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(0, cache.getNumCharts());
    // The offsets hold one entry more than there are blocks, so an empty list still has the single
    // 0.
    EXPECT_EQ(KRArray<int>({0}), cache.chartsFaceBlocs.offsets);
    EXPECT_EQ(0, cache.getTotalBoundaryLoopCount());

    KRMeshChartsCache ownerless;
    ownerless.build();
    EXPECT_TRUE(ownerless.isValid()) << "without an owner the cache only becomes valid";
}

TEST(KRMeshChartsCacheTest, LoopsAreBuiltOnRequestOnly) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    const KRMeshChartsCache& cache = charts(*mesh);
    // Reading this counter does not build the loops; it stays 0 until the loop count has been
    // asked for.
    EXPECT_EQ(0, cache.getAllLoopsVertexCounter());
    EXPECT_EQ(1, cache.getTotalBoundaryLoopCount());
    EXPECT_EQ(8, cache.getAllLoopsVertexCounter());
    expectClosedLoops(*mesh);

    EXPECT_EQ(0, charts(*KRMeshTestFixtures::makeCube()).getTotalBoundaryLoopCount());
}

TEST(KRMeshChartsCacheTest, SingleTriangleLoopStartsAtItsLowestEdge) {
    KRMesh mesh;
    // The face is listed from vertex 2, so its first side is 2-0. The expected loop 0, 1, 2 thus
    // shows that the start comes from the edge numbering and not from the face's first corner.
    KRMeshTestFixtures::setMesh(mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {2, 0, 1},
                                kKRTriMeshType);
    const KRMeshChartsCache& cache = charts(mesh);
    EXPECT_EQ(1, cache.getTotalBoundaryLoopCount());
    // Edge 0 is 0-1, used by corner 1.
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 1, 2}}), blocsOf(cache.boundaryLoopsAsVertices[0]));
    EXPECT_EQ(KRArray<KRArray<int>>({{edgeOf(mesh, 0, 1), edgeOf(mesh, 1, 2), edgeOf(mesh, 2, 0)}}),
              blocsOf(cache.boundaryLoopsAsEdges[0]));
}

TEST(KRMeshChartsCacheTest, LoopsOfHolesPinchesAndSeveralCharts) {
    // The numbers fit a 3 by 3 grid of quads without its middle one: 12 edges outside, 4 round the
    // hole, and the 8 faces that the copy test counts.
    EXPECT_EQ(KRArray<int>({12, 4}), loopSizes(*KRMeshTopologyFixtures::makeGridWithHole(), 0));

    auto pinched = KRMeshTopologyFixtures::makeGridWithPinchedHole();
    const KRMeshChartsCache& cache = charts(*pinched);
    ASSERT_EQ(2, cache.getTotalBoundaryLoopCount());
    for (long long b = 0; b < 2; ++b) {
        EXPECT_EQ(10, cache.boundaryLoopsAsVertices[0].getBloc(b)[0]) << "each loop starts at the pinch";
    }
    expectClosedLoops(*pinched);

    // Here the longest loop comes last, while the grid with one hole has it first, so code must
    // not take block 0 for the outer loop.
    EXPECT_EQ(KRArray<int>({4, 4, 16}), loopSizes(*KRMeshTopologyFixtures::makeGridWithNestedPinches(), 0));

    auto twoCharts = KRMeshTopologyFixtures::makeTrianglesSharingOneVertex();
    EXPECT_EQ(2, charts(*twoCharts).getTotalBoundaryLoopCount());
    EXPECT_EQ(KRArray<int>({3}), loopSizes(*twoCharts, 1));
    expectClosedLoops(*twoCharts);
}

TEST(KRMeshChartsCacheTest, CrossingPinchesAndReversedFacesGiveOnlyClosedLoops) {
    auto interleaved = KRMeshTopologyFixtures::makeInterleavedPinches();
    EXPECT_EQ(KRArray<int>({4, 4}), loopSizes(*interleaved, 0));
    expectClosedLoops(*interleaved);

    auto box = KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide();
    // No loop is reported although the box is open, so a count of 0 does not prove that a mesh is
    // closed.
    EXPECT_EQ(0, charts(*box).getTotalBoundaryLoopCount());
}

TEST(KRMeshChartsCacheTest, EveryFaceLayoutGivesTheSameLoops) {
    auto quads = KRMeshTopologyFixtures::makeGridWithPinchedHole();
    auto nGons = KRMeshTopologyFixtures::makeGridWithPinchedHole();
    nGons->convertToNGonMeshType();
    ASSERT_EQ(kKRNGonMeshType, nGons->getMeshType());
    // These two calls leave the loops in each mesh's cache, where the later charts() calls find
    // them.
    charts(*quads).getTotalBoundaryLoopCount();
    charts(*nGons).getTotalBoundaryLoopCount();
    EXPECT_EQ(blocsOf(charts(*quads).boundaryLoopsAsVertices[0]), blocsOf(charts(*nGons).boundaryLoopsAsVertices[0]));
    EXPECT_EQ(blocsOf(charts(*quads).boundaryLoopsAsEdges[0]), blocsOf(charts(*nGons).boundaryLoopsAsEdges[0]));

    auto triangles = KRMeshTopologyFixtures::makeConesSharingApex(2);
    auto triangleNGons = KRMeshTopologyFixtures::makeConesSharingApex(2);
    triangleNGons->convertToNGonMeshType();
    charts(*triangles).getTotalBoundaryLoopCount();
    charts(*triangleNGons).getTotalBoundaryLoopCount();
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(blocsOf(charts(*triangles).boundaryLoopsAsVertices[c]),
                  blocsOf(charts(*triangleNGons).boundaryLoopsAsVertices[c]));
    }
}

TEST(KRMeshChartsCacheTest, TopologicalEditClearsTheCache) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    KRMeshChartsCache& cache = *mesh->getChartsCache(true);
    cache.getTotalBoundaryLoopCount();
    // Fills the vertex ids, which are built on request, so that the check for an empty array at
    // the end has something to prove.
    cache.getChartIdByVertex();
    KRArray<int> corners = mesh->getCornerIndices();
    // The corners are the ones the mesh already has: the swap itself clears the cache, whether or
    // not the faces differ.
    mesh->swapFaceIndices(corners);
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(0, cache.getNumCharts());
    EXPECT_TRUE(cache.boundaryLoopsAsEdges.empty());
    EXPECT_TRUE(cache.chartIdByVertex.empty());
}

TEST(KRMeshChartsCacheTest, CopySwapCloneAndReleaseMemory) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    KRMeshChartsCache& cache = *mesh->getChartsCache(true);
    cache.getTotalBoundaryLoopCount();
    cache.getChartIdByVertex();
    EXPECT_GT(cache.getDynMemoryUsed(), 0);
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshChartsCache)) + cache.getDynMemoryUsed(), cache.getMemoryUsed());

    std::unique_ptr<KRMeshChartsCache> clone(dynamic_cast<KRMeshChartsCache*>(cache.copyClone()));
    ASSERT_NE(nullptr, clone);
    // copyClone() takes over the topology pointer, whereas copy() below leaves the target's own
    // pointer alone.
    EXPECT_EQ(cache.topology, clone->topology);
    EXPECT_EQ(cache.chartIdByFace, clone->chartIdByFace);
    EXPECT_EQ(2, clone->getTotalBoundaryLoopCount());

    KRMeshChartsCache other;
    other.copy(cache);
    EXPECT_EQ(nullptr, other.topology) << "a copy keeps its own owner";
    EXPECT_TRUE(other.isValid());
    EXPECT_EQ(cache.chartsFaceBlocs.items, other.chartsFaceBlocs.items);

    KRMeshChartsCache empty;
    empty.swap(other);
    EXPECT_TRUE(empty.isValid());
    // The valid flag travels with the data, so the filled cache gets the state of one that was
    // never built.
    EXPECT_FALSE(other.isValid());
    EXPECT_EQ(0, other.getNumCharts());
    EXPECT_EQ(8, empty.chartIdByFace.size());

    cache.releaseMemory();
    EXPECT_TRUE(cache.isValid()) << "releasing memory keeps the valid flag";
    EXPECT_EQ(0, cache.getNumCharts());
    EXPECT_EQ(KRArray<int>({0}), cache.chartsFaceBlocs.offsets);
    // The lone offset still takes memory, and it is counted by capacity rather than by size.
    EXPECT_EQ(static_cast<long long>(sizeof(int)) * cache.chartsFaceBlocs.offsets.capacity(), cache.getDynMemoryUsed());
}
