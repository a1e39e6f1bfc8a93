/*
 * Checks the distance map on small quad grids whose distances can be counted by hand. Each test
 * sets a mesh and seeds, optionally weights, map type or target, then builds and reads distMap or
 * asks for paths back to a seed. Items are indexed by vertex, or by face with map type 1, and
 * seedIndex is a position in the seeds array, not a vertex number. The algorithm holds a pointer
 * to the caller's seeds, so that array has to outlive its use.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRDistmapFromSeedsAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// Vertex (c, r) of a quad grid of the given column count.
int gridVertex(int columns, int c, int r) { return r * (columns + 1) + c; }

// With every edge weighing 1, a distance is simply the number of edges walked or crossed, whatever
// the grid's cell size.
KRArray<float> unitWeights(const KRMeshTopology& topology) {
    return KRArray<float>(topology.getTopoCache(true)->numEdges, 1.0f);
}

}  // namespace

TEST(KRDistmapFromSeedsAlgoTest, WithoutSeedsNothingIsReached) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    KRDistmapFromSeedsAlgo algo;
    algo.setMesh(grid.get());
    const KRArray<int> none;
    algo.setSeeds(&none);
    algo.setDistMapType(0);
    algo.buildDistanceMap();
    // The map is sized even though nothing is reached: a 2 x 2 grid has 3 x 3 = 9 vertices.
    ASSERT_EQ(9, algo.distMap.size());
    for (const KRDistMapItem& item : algo.distMap) {
        EXPECT_EQ(-1, item.seedIndex);
        EXPECT_EQ(-1, item.predEdge);
        // An unreached item has distance 0, the same as a seed, so seedIndex is what tells the two
        // apart.
        EXPECT_EQ(0.0f, item.distance);
    }
    EXPECT_EQ(0.0f, algo.maxDistance);
}

TEST(KRDistmapFromSeedsAlgoTest, OneSeedOnAGridGivesGraphDistances) {
    const int columns = 5;
    const int rows = 4;
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(columns, rows, 1.0f);
    // Six vertices per row put (2, 1) at 1 * 6 + 2 = 8. The farthest vertex is (5, 4), at 3 + 3 =
    // 6.
    const int seed = gridVertex(columns, 2, 1);
    const KRArray<int> seeds = {seed};
    KRDistmapFromSeedsAlgo algo;
    algo.setMesh(grid.get());
    algo.setSeeds(&seeds);
    algo.buildDistanceMap();
    float largest = 0.0f;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const int v = gridVertex(columns, c, r);
            // Paths follow grid edges and cannot cut across a cell, so (3, 2) is 2 away from the
            // seed, not 1.414.
            const float manhattan = static_cast<float>(std::abs(c - 2) + std::abs(r - 1));
            largest = std::max(largest, manhattan);
            EXPECT_NEAR(manhattan, algo.distMap[v].distance, 1e-5f) << c << ", " << r;
            EXPECT_EQ(0, algo.distMap[v].seedIndex);
            KRArray<int> path;
            algo.generateEdgPathToSeed(path, v);
            // Edges are one unit long, so the distance is also the edge count. The vertex path
            // includes both ends, hence one entry more, and finishes at the seed.
            EXPECT_EQ(static_cast<long long>(manhattan), path.size());
            EXPECT_NEAR(manhattan, algo.calcEdgePathWLength(path), 1e-5f);
            KRArray<int> vertices;
            algo.generateVtxPathToSeed(vertices, v);
            EXPECT_EQ(path.size() + 1, vertices.size());
            EXPECT_EQ(seed, vertices.back());
        }
    }
    EXPECT_NEAR(largest, algo.maxDistance, 1e-5f);
    // The array starts with a stale entry to show that the call clears its output even when there
    // is no edge to add.
    KRArray<int> fromSeed = {9};
    algo.generateEdgPathToSeed(fromSeed, seed);
    EXPECT_TRUE(fromSeed.empty());
}

TEST(KRDistmapFromSeedsAlgoTest, EachVertexKeepsItsNearestSeedAndTiesTheFirstWave) {
    auto strip = KRMeshGeneratedSurfaces::makeQuadGrid(4, 1, 1.0f);
    const KRArray<int> seeds = {0, 4};
    KRDistmapFromSeedsAlgo algo;
    algo.setMesh(strip.get());
    algo.setSeeds(&seeds);
    algo.buildDistanceMap();
    // The bottom row is 0 .. 4 with a seed at each end, so vertex 1 is nearer to seeds[0], vertex
    // 3 to seeds[1], and vertex 2 is two edges from both. Vertex 8 lies above vertex 3: two edges
    // from vertex 4, four from vertex 0.
    EXPECT_EQ(0, algo.distMap[1].seedIndex);
    EXPECT_EQ(1, algo.distMap[3].seedIndex);
    EXPECT_EQ(0, algo.distMap[2].seedIndex) << "equal distance: the first seed's wave came first";
    EXPECT_EQ(2.0f, algo.distMap[2].distance);
    EXPECT_EQ(1, algo.distMap[8].seedIndex);
}

TEST(KRDistmapFromSeedsAlgoTest, EdgeLengthsAreTheDefaultWeights) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 1, 2.0f);
    const KRArray<int> seeds = {0};
    KRDistmapFromSeedsAlgo algo;
    algo.setMesh(grid.get());
    algo.setSeeds(&seeds);
    algo.buildDistanceMap();
    // Without weights the edge lengths count: three edges of length 2 make 6.
    EXPECT_NEAR(6.0f, algo.distMap[3].distance, 1e-5f);
    const KRArray<int> path = {edgeOf(*grid, 0, 1), edgeOf(*grid, 1, 2)};
    EXPECT_NEAR(4.0f, algo.calcEdgePathWLength(path), 1e-5f);
    const KRArray<float> weights = unitWeights(*grid);
    // The weights arrive after the build, yet the path sum uses them at once: the same two edges
    // now give 2 instead of 4.
    algo.setEdgeWeights(&weights);
    EXPECT_NEAR(2.0f, algo.calcEdgePathWLength(path), 1e-6f);

    float distance = -1.0f;
    // The arguments are vertices, and 3 was not among the seeds. The result follows the new
    // weights, 3 for three edges, where the earlier map held 6.
    EXPECT_TRUE(algo.findDistanceBetween2Seeds(distance, 3, 0));
    EXPECT_EQ(3.0f, distance);
    EXPECT_EQ(&seeds, algo.seeds) << "the caller's seeds stay in place";
}

TEST(KRDistmapFromSeedsAlgoTest, PerFaceMapCrossesSharedEdges) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 2, 1.0f);
    const KRArray<float> weights = unitWeights(*grid);
    const KRArray<int> seeds = {0};
    KRDistmapFromSeedsAlgo algo;
    algo.setMesh(grid.get());
    algo.setSeeds(&seeds);
    algo.setEdgeWeights(&weights);
    algo.setDistMapType(1);
    algo.buildDistanceMap();
    ASSERT_EQ(6, algo.distMap.size());
    // Faces are numbered row by row, three per row.
    for (int f = 0; f < 6; ++f) {
        // The seed is face 0 and each crossed edge costs 1, so face 5, in column 2 of row 1, is at
        // 2 + 1 = 3.
        EXPECT_EQ(static_cast<float>(f % 3 + f / 3), algo.distMap[f].distance) << f;
        EXPECT_EQ(0, algo.distMap[f].seedIndex);
    }
    EXPECT_EQ(-1, algo.distMap[0].predEdge);
    // With four vertices per row, edge 1-5 is the upright one between faces 0 and 1; predEdge is
    // the edge crossed to enter the face.
    EXPECT_EQ(edgeOf(*grid, 1, 5), algo.distMap[1].predEdge);
}

TEST(KRDistmapFromSeedsAlgoTest, ResumedBuildsReachEachNewTargetExactly) {
    const int columns = 6;
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(columns, 6, 1.0f);
    const KRArray<int> seeds = {gridVertex(columns, 0, 0)};
    KRDistmapFromSeedsAlgo full;
    full.setMesh(grid.get());
    full.setSeeds(&seeds);
    full.buildDistanceMap();

    KRDistmapFromSeedsAlgo resumed;
    resumed.setMesh(grid.get());
    resumed.setSeeds(&seeds);
    // The targets lie at distances 2, 12 and 8. The second makes the search go on from where the
    // first left it, and the third is nearer than ground already covered. Nothing is cleared in
    // between, and each result must equal the full build's exactly.
    for (const int target : {gridVertex(columns, 1, 1), gridVertex(columns, 6, 6), gridVertex(columns, 3, 5)}) {
        resumed.targetVertex = target;
        resumed.updateDistanceMap();
        ASSERT_GE(resumed.distMap[target].seedIndex, 0) << target;
        EXPECT_EQ(full.distMap[target].distance, resumed.distMap[target].distance) << target;
        // The bound has to be at least the target's distance, otherwise a shorter route might
        // still be open.
        EXPECT_GE(resumed.reachedBound, resumed.distMap[target].distance);
    }
    EXPECT_TRUE(resumed.updateStarted);
    // Clearing drops the map and resets both the started flag and the bound.
    resumed.clearUDM();
    EXPECT_FALSE(resumed.updateStarted);
    EXPECT_EQ(-1.0f, resumed.reachedBound);
    EXPECT_TRUE(resumed.distMap.empty());
}

TEST(KRDistmapFromSeedsAlgoTest, PathsBetweenSeedRegionsAndAlongFacePredecessors) {
    auto strip = KRMeshGeneratedSurfaces::makeQuadGrid(4, 1, 1.0f);
    const KRArray<int> seeds = {0, 4};
    KRDistmapFromSeedsAlgo algo;
    algo.setMesh(strip.get());
    algo.setSeeds(&seeds);
    algo.buildDistanceMap();
    // Vertices 0 .. 2 belong to the first seed, the tie at 2 included, and 3 and 4 to the second.
    // Edge 2-3 therefore joins the two regions while 1-2 lies inside one. The empty second list
    // must still yield an entry, with edge -1 and no path.
    algo.seedLinkEdges = {{edgeOf(*strip, 2, 3), edgeOf(*strip, 1, 2)}, {}};
    algo.extractSeedsConnexionPaths(nullptr);
    ASSERT_EQ(2, algo.seedLinkPaths.size());
    EXPECT_EQ(edgeOf(*strip, 2, 3), algo.seedLinkEdge[0]);
    EXPECT_EQ((KRArray<int>{0, 1, 2, 3, 4}), algo.seedLinkPaths[0]);
    EXPECT_EQ(-1, algo.seedLinkEdge[1]);
    EXPECT_TRUE(algo.seedLinkPaths[1].empty());

    KRArray<int> faces;
    // Each face's entry names the face before it, and -1 ends the walk: 3, 2, 1, 0, with both ends
    // included.
    KRDistmapFromSeedsAlgo::generateFacePathToSeed(faces, strip.get(), {-1, 0, 1, 2}, 3);
    EXPECT_EQ((KRArray<int>{3, 2, 1, 0}), faces);
    // Faces 0 and 1 point at each other, so only the step limit ends the walk: two entries allow
    // one step.
    KRDistmapFromSeedsAlgo::generateFacePathToSeed(faces, strip.get(), {1, 0}, 0);
    EXPECT_EQ((KRArray<int>{0, 1}), faces) << "a cycle stops after size - 1 steps";

    KRArray<KRDistmapFromSeedsAlgo::SeedLinkCacheItem> items = {{3, 0}, {5, 1}, {5, 2}};
    // Two items start with 5 and the earlier one wins; no item starts with 4, which gives -1.
    EXPECT_EQ(1, KRDistmapFromSeedsAlgo::findLinkCacheItemWithOtherSeed(items, 5));
    EXPECT_EQ(-1, KRDistmapFromSeedsAlgo::findLinkCacheItemWithOtherSeed(items, 4));
}
