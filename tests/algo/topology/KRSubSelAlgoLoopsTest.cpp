/*
 * Checks walks over a mesh: edge loops that run on through vertices, edge rings that cross quads
 * to the opposite edge, and connections between selected faces or edges built from such walks or
 * from shortest paths. Wrapped grids make loops and rings that close, while open grids, triangles,
 * stop sets and a symmetry plane make them end. A walk reports through its options where and why
 * it stopped, and it shares its visited flags with later walks given the same array, so the order
 * of calls matters there.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// A quad grid of columns x rows cells whose columns wrap round (a cylinder)
// and, with closedRows, whose rows wrap too (a torus). Vertex (c, r) is
// r columns + c.
std::unique_ptr<KRMesh> makeWrappedGrid(int columns, int rows, bool closedRows) {
    // With closed rows the last row of cells joins back to row 0, so there are as many vertex rows
    // as cell rows; an open grid needs one more.
    const int rowVertices = closedRows ? rows : rows + 1;
    KRArray<KRVec3f> positions;
    for (int r = 0; r < rowVertices; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double u = 2.0 * 3.141592653589793 * c / columns;
            const double v = 2.0 * 3.141592653589793 * r / rows;
            // The torus has a ring radius of 3 and a tube radius of 1; the cylinder keeps radius 3
            // and uses r as its height.
            const double radius = closedRows ? 3.0 + std::cos(v) : 3.0;
            positions.push_back(KRVec3f(static_cast<float>(radius * std::cos(u)),
                                        static_cast<float>(radius * std::sin(u)),
                                        static_cast<float>(closedRows ? std::sin(v) : r)));
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    // Both remainders do the wrapping. On the 8 by 6 torus, at(8, 5) is 40, the first vertex of
    // row 5, and at(0, 6) is 0.
    const auto at = [&](int c, int r) { return (r % rowVertices) * columns + c % columns; };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The corners go round the cell, so neighbouring cells run along their shared edge in
            // opposite directions and all faces are wound alike.
            for (const int v : {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)}) {
                corners.push_back(v);
            }
            starts.push_back(static_cast<int>(corners.size()));
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRQuadMeshType);
    return mesh;
}

constexpr int kColumns = 4;

// connectEdges grows its output only as far as the edges it sets.
bool isSet(const KRBoolArray& flags, int i) { return i < flags.size() && flags.getBit(i); }
int gridVertex(int c, int r) { return r * (kColumns + 1) + c; }

}  // namespace

TEST(KRSubSelAlgoLoopsTest, ALoopRoundATorusMeetsItsStartEdge) {
    auto torus = makeWrappedGrid(8, 6, true);
    struct Case {
        int a;
        int b;
        long long length;
    };
    // Edge 0-1 follows a row and closes after 8 columns; edge 0-8 follows a column and closes
    // after 6 rows. The start edge is listed once.
    for (const Case& c : {Case{0, 1, 8}, Case{0, 8, 6}}) {
        const int start = edgeOf(*torus, c.a, c.b);
        KRArray<int> loop;
        KRBoolArray visited;
        KRSubSelAlgo::EdgeLoopOptions options;
        ASSERT_TRUE(KRSubSelAlgo::getEdgeLoop(loop, visited, start, true, *torus, options));
        EXPECT_EQ(c.length, loop.size());
        // The edge list holds two vertices per edge. The walk leaves through the first end of the
        // start edge and comes back at the second, so that one is the last vertex.
        EXPECT_EQ(torus->getTopoCache(true)->edges[2 * start + 1], options.lastVertex);
        EXPECT_EQ(-1, options.stopEdge);
        EXPECT_EQ(c.length, visited.getNumberOfBitSet());
    }
}

TEST(KRSubSelAlgoLoopsTest, LoopsOnAnOpenGridStopAtTheBorder) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f);
    const int start = edgeOf(*grid, gridVertex(1, 2), gridVertex(2, 2));
    KRArray<int> loop;
    KRBoolArray visited;
    KRSubSelAlgo::EdgeLoopOptions options;
    // With true the walk leaves through (1, 2), takes one more edge and ends at (0, 2) on the
    // border. Reaching the border still counts as success.
    ASSERT_TRUE(KRSubSelAlgo::getEdgeLoop(loop, visited, start, true, *grid, options));
    EXPECT_EQ((KRArray<int>{start, edgeOf(*grid, gridVertex(0, 2), gridVertex(1, 2))}), loop);
    EXPECT_EQ(gridVertex(0, 2), options.lastVertex);

    // A border edge with bit 1 follows the border through the vertex its
    // edge use starts at, and not through the other one.
    const int border = edgeOf(*grid, gridVertex(1, 0), gridVertex(2, 0));
    KRArray<int> along;
    KRBoolArray fresh;
    KRSubSelAlgo::EdgeLoopOptions borderOptions;
    borderOptions.flags = 2;
    EXPECT_TRUE(KRSubSelAlgo::getEdgeLoop(along, fresh, border, true, *grid, borderOptions));
    EXPECT_GE(along.size(), 2);
    KRArray<int> back;
    KRBoolArray other;
    EXPECT_FALSE(KRSubSelAlgo::getEdgeLoop(back, other, border, false, *grid, borderOptions));
    EXPECT_EQ(gridVertex(2, 0), borderOptions.lastVertex);
    for (const int e : along) {
        // An edge with a single corner in its e2c block is used by one face only, which makes it a
        // mesh border edge.
        EXPECT_EQ(1, grid->getTopoCache(true)->e2c.getBlocSize(e)) << "border edges only";
    }

    // Stop vertices end the walk where it stands; the flag-array form hands
    // the list over.
    KRBoolArray stops(grid->getNumVertices(), false);
    // The stop sits on the first vertex the walk would pass, so no edge beyond the start one is
    // found and the call returns false.
    stops.setBit(gridVertex(1, 2));
    KRArray<int> handed = {99};
    KRSubSelAlgo::EdgeLoopOptions stopped;
    stopped.stopVertices = &stops;
    stopped.loopOut[0] = &handed;
    KRBoolArray flags;
    EXPECT_FALSE(KRSubSelAlgo::getEdgeLoop(flags, start, true, *grid, stopped));
    EXPECT_EQ((KRArray<int>{99}), handed) << "nothing handed over on false";
    KRArray<int> second;
    // The walk with true hands its list to entry 0 and the walk with false to entry 1, so the
    // second call needs its own target.
    stopped.loopOut[1] = &second;
    EXPECT_TRUE(KRSubSelAlgo::getEdgeLoop(flags, start, false, *grid, stopped));
    // The start edge is flagged by the first walk: the second lists only its
    // own way from (2, 2) to the border at (4, 2).
    EXPECT_EQ(2, second.size());
}

TEST(KRSubSelAlgoLoopsTest, IrregularVerticesStopLoopsWithTheQuadRule) {
    // The inner vertices of a triangle grid have six edges: with bit 0 no
    // loop goes through them.
    auto triangles = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    const int start = edgeOf(*triangles, 3, 4);
    KRArray<int> loop;
    KRBoolArray visited;
    KRSubSelAlgo::EdgeLoopOptions options;
    // Vertex 4 is the inner vertex at the end of edge 3-4. The walk stops there at once, and a
    // list holding only the start edge goes with a false result.
    options.flags = 1;
    EXPECT_FALSE(KRSubSelAlgo::getEdgeLoop(loop, visited, start, false, *triangles, options));
    EXPECT_EQ(4, options.lastVertex);
    EXPECT_EQ((KRArray<int>{start}), loop);
}

TEST(KRSubSelAlgoLoopsTest, LoopsStopBeforeEdgesThatAreTheirOwnMirror) {
    auto grid = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& symmetry = *grid->getSymmetryCache(true);
    ASSERT_TRUE(symmetry.hasSymmetry());
    symmetry.setSymmetryEnabled(true);
    using KRMeshSymmetryFixtures::gridVertex;
    // The edge between rows 1 and 2 on the plane; the next one up is on the
    // plane too.
    const int start = edgeOf(*grid, gridVertex(2, 2, 1), gridVertex(2, 2, 2));
    const int onPlane = edgeOf(*grid, gridVertex(2, 2, 2), gridVertex(2, 2, 3));
    KRArray<int> loop;
    KRBoolArray visited;
    KRSubSelAlgo::EdgeLoopOptions options;
    // The next edge lies on the symmetry plane and is its own mirror. It is reported as the stop
    // edge and left out of the list, which then holds no more than the start.
    EXPECT_FALSE(KRSubSelAlgo::getEdgeLoop(loop, visited, start, false, *grid, options));
    EXPECT_EQ(onPlane, options.stopEdge);
    EXPECT_EQ((KRArray<int>{start}), loop);

    KRArray<int> free;
    KRBoolArray freeVisited;
    KRSubSelAlgo::EdgeLoopOptions notFollowed;
    // Without following the symmetry, the same walk takes the plane edge as its second one.
    notFollowed.followSymmetry = false;
    EXPECT_TRUE(KRSubSelAlgo::getEdgeLoop(free, freeVisited, start, false, *grid, notFollowed));
    EXPECT_EQ(onPlane, free[1]);
}

TEST(KRSubSelAlgoLoopsTest, RingsCloseRoundACylinderAndStopAtBorders) {
    auto cylinder = makeWrappedGrid(6, 2, false);
    const int start = edgeOf(*cylinder, 0, 6);
    KRArray<int> ring;
    // Filled by position, so the order of the members matters: flags come first, then the stop
    // edges, and the closing pair takes the lists handed over.
    KRSubSelAlgo::EdgeRingOptions options{0, nullptr, nullptr, true, -1, -1, {nullptr, nullptr}};
    ASSERT_TRUE(KRSubSelAlgo::getEdgeRing(ring, start, true, *cylinder, options));
    // Six edges cross the band of six quads, and a closed ring lists its start again at the end,
    // unlike a closed loop.
    ASSERT_EQ(7, ring.size());
    EXPECT_EQ(start, ring.front());
    EXPECT_EQ(start, ring.back());

    // Across a strip of three quads, from its left end: the rings stop at the
    // far border, both sides of a border edge go into its one face.
    auto strip = KRMeshGeneratedSurfaces::makeQuadGrid(3, 1, 1.0f);
    const int left = edgeOf(*strip, 0, 4);
    KRArray<int> sides[2];
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE(KRSubSelAlgo::getEdgeRing(sides[side], left, side == 0, *strip, options));
    }
    // The ring is 0-4, 1-5, 2-6, 3-7. A border edge has one face only, so asking for the other
    // side gives the same four edges in the same order.
    EXPECT_EQ(4, sides[0].size());
    EXPECT_EQ(sides[0], sides[1]);

    // Stop edges end the ring before them; the flag form sets the edges.
    KRBoolArray stops(strip->getTopoCache(true)->numEdges, false);
    const int middle = edgeOf(*strip, 2, 6);
    stops.setBit(middle);
    KRArray<int> handed = {7};
    KRSubSelAlgo::EdgeRingOptions stopped{0, &stops, nullptr, true, -1, -1, {&handed, nullptr}};
    KRBoolArray flags;
    ASSERT_TRUE(KRSubSelAlgo::getEdgeRing(flags, left, true, *strip, stopped));
    // The stop edge is named here but is part of neither the list nor the flags. The list given in
    // the options loses its old 7.
    EXPECT_EQ(middle, stopped.stopEdge);
    EXPECT_EQ((KRArray<int>{left, edgeOf(*strip, 1, 5)}), handed);
    EXPECT_EQ(2, flags.getNumberOfBitSet());
}

TEST(KRSubSelAlgoLoopsTest, RingsStopAtTriangles) {
    // A quad (0, 1, 4, 3) beside a triangle (1, 2, 4).
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(
        *mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)}, {0, 4, 7},
        {0, 1, 4, 3, 1, 2, 4});
    for (int flags : {0, 1}) {
        KRArray<int> ring;
        KRSubSelAlgo::EdgeRingOptions options{flags, nullptr, nullptr, true, -1, -1, {nullptr, nullptr}};
        // From 0-3 the quad leads to its opposite edge 1-4. The triangle behind that has no
        // opposite edge, so the ring ends there with either flag value.
        ASSERT_TRUE(KRSubSelAlgo::getEdgeRing(ring, edgeOf(*mesh, 0, 3), true, *mesh, options));
        EXPECT_EQ((KRArray<int>{edgeOf(*mesh, 0, 3), edgeOf(*mesh, 1, 4)}), ring) << flags;
    }
}

TEST(KRSubSelAlgoLoopsTest, ConnectFacesSelectsTheStripBetweenThem) {
    auto strip = KRMeshGeneratedSurfaces::makeQuadGrid(5, 3, 1.0f);
    // Faces row by row, five per row: the middle row runs from 5 to 9.
    KRBoolArray selected(15, false);
    selected.setBit(5);
    selected.setBit(9);
    KRBoolArray faces;
    ASSERT_TRUE(KRSubSelAlgo::connectFaces(faces, selected, *strip));
    ASSERT_EQ(15, faces.size());
    for (int f = 0; f < 15; ++f) {
        EXPECT_EQ(f >= 5 && f <= 9, faces.getBit(f)) << f;
    }
}

TEST(KRSubSelAlgoLoopsTest, ConnectEdgesByRingsBetweenParallelChains) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f);
    // Two vertical chains at x = 1 and x = 3 over rows 1 to 3.
    KRFlaggedIndexArray<int> selected;
    for (int r = 1; r < 3; ++r) {
        selected.addIndex(edgeOf(*grid, gridVertex(1, r), gridVertex(1, r + 1)));
        selected.addIndex(edgeOf(*grid, gridVertex(3, r), gridVertex(3, r + 1)));
    }
    const KRArray<int> listed = {edgeOf(*grid, gridVertex(1, 1), gridVertex(1, 2)),
                                 edgeOf(*grid, gridVertex(1, 2), gridVertex(1, 3))};
    KRBoolArray connection;
    // The first option picks the method in these tests: 0 for rings, 1 for loops, 2 for a shortest
    // path. Each ring from the chain at x = 1 crosses the edge at x = 2 and meets the chain at x =
    // 3.
    KRSubSelAlgo::ConnectEdgesOptions options{0, true};
    ASSERT_TRUE(KRSubSelAlgo::connectEdges(connection, listed, selected, *grid, options));
    for (int r = 1; r < 3; ++r) {
        EXPECT_TRUE(connection.getBit(edgeOf(*grid, gridVertex(2, r), gridVertex(2, r + 1)))) << r;
        EXPECT_FALSE(isSet(connection, edgeOf(*grid, gridVertex(0, r), gridVertex(0, r + 1))))
            << "the ring towards the border meets no chain";
    }
}

TEST(KRSubSelAlgoLoopsTest, ConnectEdgesByAShortestPathToTheSelection) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f);
    KRFlaggedIndexArray<int> selected;
    selected.addIndex(edgeOf(*grid, gridVertex(0, 0), gridVertex(1, 0)));
    const int listed = edgeOf(*grid, gridVertex(3, 2), gridVertex(3, 3));
    KRBoolArray connection;
    KRSubSelAlgo::ConnectEdgesOptions options{2, false};
    // The seeds are the ends of the selected edge, (0, 0) and (1, 0). From (3, 2) the nearer one
    // is two columns and two rows away; from (3, 3) it would take five edges.
    ASSERT_TRUE(KRSubSelAlgo::connectEdges(connection, {listed}, selected, *grid, options));
    EXPECT_TRUE(connection.getBit(listed));
    // From (3, 2) to the nearest seed (1, 0): four edges.
    EXPECT_EQ(1 + 4, connection.getNumberOfBitSet());
    EXPECT_FALSE(KRSubSelAlgo::connectEdges(connection, selected, *grid, options))
        << "a selected edge has both ends among the seeds";
}

TEST(KRSubSelAlgoLoopsTest, ConnectEdgesByLoopsRunsOnToTheSelectedChain) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f);
    KRFlaggedIndexArray<int> selected;
    for (int r = 1; r < 3; ++r) {
        selected.addIndex(edgeOf(*grid, gridVertex(3, r), gridVertex(3, r + 1)));
    }
    const int listed = edgeOf(*grid, gridVertex(1, 2), gridVertex(2, 2));
    KRBoolArray connection;
    KRSubSelAlgo::ConnectEdgesOptions options{1, true};
    // The listed edge ends at (2, 2), and its loop goes on along row 2 to (3, 2), the middle
    // vertex of the selected chain.
    ASSERT_TRUE(KRSubSelAlgo::connectEdges(connection, {listed}, selected, *grid, options));
    EXPECT_TRUE(connection.getBit(listed));
    EXPECT_TRUE(connection.getBit(edgeOf(*grid, gridVertex(2, 2), gridVertex(3, 2))));
    EXPECT_FALSE(isSet(connection, edgeOf(*grid, gridVertex(3, 2), gridVertex(4, 2))))
        << "the walk stops at the chain's vertex";
}
