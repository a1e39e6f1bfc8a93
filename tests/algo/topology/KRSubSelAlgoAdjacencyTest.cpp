/*
 * Checks the neighbourhood queries on mesh elements: crossing a vertex or a face to the opposite
 * edge, listing adjacent faces, triangles and vertices, and flagging elements by their corner or
 * edge counts. The meshes are small enough to number by hand, and edgeOf turns a vertex pair into
 * the edge index the queries expect. Outputs are often preset to odd values such as 99 or 7, to
 * tell whether a query writes, appends, replaces or leaves them alone. Many queries read the
 * topology cache, so several tests build it up front.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using KRMeshTopologyFixtures::edgeOf;

namespace {

// Flag bits for throughVertex. The first refuses vertices that do not have four faces around them,
// and the second continues from one border edge to the next.
constexpr int kFourFacesOnly = 1;
constexpr int kFollowBorder = 2;

// Vertex 0 at the centre of valence triangles (0, i, i + 1) over a ring of
// vertices 1 .. valence: every edge at the centre has two uses (type 2).
std::unique_ptr<KRMesh> makeClosedFan(int valence) {
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0)};
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int i = 0; i < valence; ++i) {
        const double angle = 2.0 * 3.14159265358979 * i / valence;
        positions.push_back(KRVec3f(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0));
        // The modulo joins the last triangle back to ring vertex 1. Without it the centre would
        // lie on the border and its first and last edges would have a single use.
        corners.push_back({0, 1 + i, 1 + (i + 1) % valence});
        starts.push_back(static_cast<int>(corners.size()));
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRTriMeshType);
    return mesh;
}

// The preset 99 can be neither a valid answer on these small meshes nor the -1 that stands for no
// edge, so an output left unwritten fails the test.
int throughVertex(const KRMeshTopology& topology, int edge, int vertex, int flags) {
    int next = 99;
    KRSubSelAlgo::getOppositeEdgeThroughVertex(next, edge, vertex, topology, flags);
    return next;
}

KRArray<int> setBits(const KRBoolArray& flags) {
    KRArray<int> indices;
    flags.getIndicesSet(indices);
    return indices;
}

}  // namespace

TEST(KRSubSelAlgoAdjacencyTest, StraightThroughInnerVertices) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    for (const int flags : {0, kFourFacesOnly}) {
        // The grid has four vertices per row, so vertex 6 lies between 5 and 7, and 13 is directly
        // below or above 9. With four faces around the vertex, both flag values must give the same
        // edge.
        EXPECT_EQ(edgeOf(*grid, 6, 7), throughVertex(*grid, edgeOf(*grid, 5, 6), 6, flags));
        EXPECT_EQ(edgeOf(*grid, 4, 5), throughVertex(*grid, edgeOf(*grid, 5, 6), 5, flags));
        EXPECT_EQ(edgeOf(*grid, 9, 13), throughVertex(*grid, edgeOf(*grid, 5, 9), 9, flags));
    }

    auto three = makeClosedFan(3);
    const int fromThree = throughVertex(*three, edgeOf(*three, 0, 1), 0, 0);
    // An odd number of edges has no exact opposite, so either of the two candidates is accepted.
    // The strict flag refuses such a vertex and gives -1.
    EXPECT_TRUE(fromThree == edgeOf(*three, 0, 2) || fromThree == edgeOf(*three, 0, 3));
    EXPECT_EQ(-1, throughVertex(*three, edgeOf(*three, 0, 1), 0, kFourFacesOnly));

    auto five = makeClosedFan(5);
    const int fromFive = throughVertex(*five, edgeOf(*five, 0, 1), 0, 0);
    // Counting round the centre from edge 0-1, the edges 0-3 and 0-4 are both two steps away, one
    // in each direction.
    EXPECT_TRUE(fromFive == edgeOf(*five, 0, 3) || fromFive == edgeOf(*five, 0, 4)) << "one of the two farthest";
    EXPECT_EQ(-1, throughVertex(*five, edgeOf(*five, 0, 1), 0, kFourFacesOnly));
}

TEST(KRSubSelAlgoAdjacencyTest, ThroughABorderVertex) {
    // Vertex 1 of the grid: border edges 0-1 (its use starts at 0) and 1-2
    // (its use starts at 1), inner edge 1-5.
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    const int startsHere = edgeOf(*grid, 1, 2);
    // Following the border depends on direction: it works from edge 1-2, whose use starts at this
    // vertex, but gives -1 from edge 0-1, whose use ends here. Without the flag, the same start
    // leads to the inner edge 1-5.
    EXPECT_EQ(edgeOf(*grid, 0, 1), throughVertex(*grid, startsHere, 1, kFollowBorder));
    EXPECT_EQ(edgeOf(*grid, 1, 5), throughVertex(*grid, startsHere, 1, 0));
    EXPECT_EQ(-1, throughVertex(*grid, edgeOf(*grid, 0, 1), 1, kFollowBorder));
    EXPECT_EQ(-1, throughVertex(*grid, edgeOf(*grid, 1, 5), 1, 0));
    EXPECT_EQ(-1, throughVertex(*grid, edgeOf(*grid, 1, 5), 1, kFollowBorder)) << "an inner edge is no border";
}

TEST(KRSubSelAlgoAdjacencyTest, OppositeEdgesInFaces) {
    // A hexagon (0 .. 5), a pentagon (6 .. 10) and a triangle (11 .. 13).
    KRArray<KRVec3f> positions;
    for (int i = 0; i < 14; ++i) {
        // The coordinates only keep the points apart, since these queries depend on connectivity
        // alone. The three faces share no vertex.
        positions.push_back(KRVec3f(static_cast<float>(i), static_cast<float>(i * i % 7), 0));
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, {0, 6, 11, 14}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    mesh->getTopoCache(true);
    int opposite = 99;
    // In a face with an even number of corners, the opposite edge lies half the count further on.
    // Edge 4-5 starts at corner 4 of the hexagon, and (4 + 3) % 6 = 1 gives edge 1-2.
    EXPECT_TRUE(KRSubSelAlgo::getOppositeEdgeInFace(opposite, edgeOf(*mesh, 4, 5), 0, *mesh));
    EXPECT_EQ(edgeOf(*mesh, 1, 2), opposite);
    // The quad variant refuses the hexagon and overwrites the earlier valid result with -1, so a
    // failed call does not leave a stale edge behind.
    EXPECT_FALSE(KRSubSelAlgo::getOppositeEdgeInFace_QuadOnly(opposite, edgeOf(*mesh, 4, 5), 0, *mesh));
    EXPECT_EQ(-1, opposite);
    opposite = 99;
    // A pentagon has a corner facing each edge and no opposite edge. The triangle below fails for
    // the same reason.
    EXPECT_FALSE(KRSubSelAlgo::getOppositeEdgeInFace(opposite, edgeOf(*mesh, 6, 7), 1, *mesh));
    EXPECT_EQ(-1, opposite);
    EXPECT_FALSE(KRSubSelAlgo::getOppositeEdgeInFace(opposite, edgeOf(*mesh, 11, 12), 2, *mesh));
    EXPECT_FALSE(KRSubSelAlgo::getOppositeEdgeInFace(opposite, edgeOf(*mesh, 6, 7), 0, *mesh))
        << "an edge of another face";

    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(1, 1, 1.0f);
    grid->getTopoCache(true);
    EXPECT_TRUE(KRSubSelAlgo::getOppositeEdgeInFace_QuadOnly(opposite, edgeOf(*grid, 0, 1), 0, *grid));
    EXPECT_EQ(edgeOf(*grid, 2, 3), opposite);
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    cube->getTopoCache(true);
    EXPECT_FALSE(KRSubSelAlgo::getOppositeEdgeInFace(opposite, cube->getTopoCache(false)->fae[0], 0, *cube));
    EXPECT_FALSE(KRSubSelAlgo::getOppositeEdgeInFace_QuadOnly(opposite, cube->getTopoCache(false)->fae[0], 0, *cube));
}

TEST(KRSubSelAlgoAdjacencyTest, AdjacentFacesEdgesAndTriangles) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    const KRMeshTopoCache& cache = *grid->getTopoCache(true);
    KRArray<int> scratch;
    // The returned reference may point into scratch, so scratch has to live as long as
    // cornerToFace is in use.
    const KRArray<int>& cornerToFace = cache.getOrFillCornerToFace(scratch);
    int other = 99;
    // Face 0 has corners 0, 1, 4, 3 and shares edge 1-4 with face 1. The result is -1 whenever
    // there is no single face on the other side, as the next cases show.
    KRSubSelAlgo::getAdjFaceThroughEdge(other, 0, edgeOf(*grid, 1, 4), cache.e2c, cornerToFace);
    EXPECT_EQ(1, other);
    KRSubSelAlgo::getAdjFaceThroughEdge(other, 0, edgeOf(*grid, 0, 1), cache.e2c, cornerToFace);
    EXPECT_EQ(-1, other) << "a border edge";
    KRSubSelAlgo::getAdjFaceThroughEdge(other, 3, edgeOf(*grid, 1, 4), cache.e2c, cornerToFace);
    EXPECT_EQ(-1, other) << "a face that does not use the edge";

    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const KRMeshTopoCache& fanCache = *fan->getTopoCache(true);
    // A second array is needed because cornerToFace may still refer to scratch and is used again
    // at the end of the test.
    KRArray<int> fanFaces;
    KRSubSelAlgo::getAdjFaceThroughEdge(other, 0, edgeOf(*fan, 0, 1), fanCache.e2c,
                                        fanCache.getOrFillCornerToFace(fanFaces));
    EXPECT_EQ(-1, other) << "a non-manifold edge";

    int adjacent = 99;
    // Face 0 has two edges at vertex 4, namely 1-4 and 3-4. Given one of them, the query returns
    // the other.
    KRSubSelAlgo::getAdjEdgeInFace(adjacent, 4, edgeOf(*grid, 1, 4), 0, *grid);
    EXPECT_EQ(edgeOf(*grid, 3, 4), adjacent);
    KRSubSelAlgo::getAdjEdgeInFace(adjacent, 4, edgeOf(*grid, 0, 1), 0, *grid);
    EXPECT_EQ(-1, adjacent) << "not an edge of the face at the vertex";

    KRArray<int> faces = {7};
    KRSubSelAlgo::getAdjFaces(faces, *grid, KRTopoItem{kKRTopoItemVertex, 4});
    EXPECT_EQ(KRArray<int>({7, 0, 1, 2, 3}), faces) << "appended in corner order";
    KRArray<int> vertices;
    KRSubSelAlgo::getAdjVertices_ThroughAdjFace(vertices, 0, *grid, cache.v2c, cornerToFace);
    // The result holds the whole corner loop of face 0, so it includes vertex 0 itself and vertex
    // 4, which no edge joins to it.
    EXPECT_EQ(KRArray<int>({0, 1, 4, 3}), vertices);
}

TEST(KRSubSelAlgoAdjacencyTest, TrianglesAroundItems) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    mesh->getTopoCache(true);
    EXPECT_EQ(-1, KRSubSelAlgo::getFirstAdjTriangle(*mesh, KRTopoItem{kKRTopoItemVertex, 4}))
        << "a vertex without corners";
    EXPECT_EQ(0, KRSubSelAlgo::getFirstAdjTriangle(*mesh, KRTopoItem{kKRTopoItemVertex, 0}));
    EXPECT_EQ(1, KRSubSelAlgo::getFirstAdjTriangle(*mesh, KRTopoItem{kKRTopoItemVertex, 3}));
    EXPECT_EQ(0, KRSubSelAlgo::getFirstAdjTriangle(*mesh, KRTopoItem{kKRTopoItemEdge, edgeOf(*mesh, 0, 2)}));
    EXPECT_EQ(1, KRSubSelAlgo::getFirstAdjTriangle(*mesh, KRTopoItem{kKRTopoItemFace, 1}));
    // Corners are not a supported kind of item here, and they give the same -1 as a vertex without
    // triangles.
    EXPECT_EQ(-1, KRSubSelAlgo::getFirstAdjTriangle(*mesh, KRTopoItem{kKRTopoItemCorner, 1}));

    KRArray<int> triangles;
    KRSubSelAlgo::getAdjTriangles(triangles, *mesh, KRTopoItem{kKRTopoItemEdge, edgeOf(*mesh, 0, 2)});
    EXPECT_EQ(KRArray<int>({0, 1}), triangles);
    KRSubSelAlgo::getAdjTriangles(triangles, *mesh, KRTopoItem{kKRTopoItemVertex, 4});
    KRSubSelAlgo::getAdjTriangles(triangles, *mesh, KRTopoItem{kKRTopoItemCorner, 0});
    // The two entries from the edge query are still there, so the function adds to the array and
    // does not clear it first.
    EXPECT_EQ(2, triangles.size()) << "nothing for an unused vertex or a corner";
    KRArray<int> vertices;
    KRSubSelAlgo::getAdjVertices_ThroughAdjTriangles(vertices, 2, *mesh, mesh->getTopoCache(false)->v2c);
    // Vertices 0 and 2 belong to both triangles but are listed once.
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3}), vertices);
}

TEST(KRSubSelAlgoAdjacencyTest, CommonFacesAndCommonItems) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 1, 1.0f);
    const KRArray<int>& corners = grid->getCornerIndices();
    const KRArray<int> lastTriangle = {corners[9], corners[10], corners[11]};
    KRArray<int> faces = {5};
    KRArray<int> counts;
    // The last argument is the number of points a face may lack. With 0 a face must hold all
    // three, which leaves triangle 3, and the old content {5} is replaced. The counts array ends
    // up with one entry per face, four here.
    EXPECT_TRUE(KRSubSelAlgo::getCommonFacesFromPoints(faces, lastTriangle, *grid, counts, 0));
    EXPECT_EQ(KRArray<int>({3}), faces);
    EXPECT_EQ(4, counts.size());
    EXPECT_TRUE(KRSubSelAlgo::getCommonFacesFromPoints(faces, lastTriangle, *grid, counts, 1));
    ASSERT_EQ(1, faces.size());
    // With one point allowed to be missing, a neighbour across an edge also qualifies, so the
    // exact face depends on the search order and only its range is checked.
    EXPECT_LE(faces[0], 3) << "the first face met that holds two of them";
    EXPECT_FALSE(KRSubSelAlgo::getCommonFacesFromPoints(faces, {corners[0], corners[11]}, *grid, counts, 0));
    EXPECT_TRUE(faces.empty());

    int i = 7;
    int j = 7;
    // The first array sets the order: its item 5 at index 1 is found at index 1 of the second.
    // Searching by the second array would have met 6 first and given 2 and 0.
    EXPECT_TRUE(findFirstCommonItem(i, j, KRArray<int>({4, 5, 6}), KRArray<int>({6, 5})));
    EXPECT_EQ(1, i);
    EXPECT_EQ(1, j);
    i = j = 7;
    EXPECT_FALSE(findFirstCommonItem(i, j, KRArray<int>({4}), KRArray<int>()));
    // On failure the indices keep their earlier values, so a caller must test the return value
    // before using them.
    EXPECT_EQ(7, i);
    EXPECT_EQ(7, j);
}

TEST(KRSubSelAlgoAdjacencyTest, FacesByCornerCount) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    auto triangles = KRMeshTestFixtures::makeTriangulatedCube();
    auto quads = KRMeshTestFixtures::makeCube();
    // Starting with 20 set bits shows that the query both resizes the array to the face count and
    // clears the old bits.
    KRBoolArray flags(20, true);
    EXPECT_TRUE(KRSubSelAlgo::getFacesWithMoreThan4Vertices(flags, *mixed));
    EXPECT_EQ(3, flags.size());
    EXPECT_EQ(KRArray<int>({2}), setBits(flags));
    EXPECT_TRUE(KRSubSelAlgo::getFacesWith3Vertices(flags, *mixed));
    EXPECT_EQ(KRArray<int>({0}), setBits(flags));
    EXPECT_TRUE(KRSubSelAlgo::getNotQuadFaces(flags, *mixed));
    EXPECT_EQ(KRArray<int>({0, 2}), setBits(flags));
    EXPECT_TRUE(KRSubSelAlgo::getNotQuadFaces(flags, *triangles));
    EXPECT_EQ(12, flags.getNumberOfBitSet());
    // The return value does not mean that something was found: it is true here although no face of
    // the cube is a triangle.
    EXPECT_TRUE(KRSubSelAlgo::getFacesWith3Vertices(flags, *quads));
    EXPECT_EQ(6, flags.size());
    EXPECT_EQ(0, flags.getNumberOfBitSet());
    EXPECT_FALSE(KRSubSelAlgo::getNotPlanarFaces(flags, *quads));
}

TEST(KRSubSelAlgoAdjacencyTest, EdgesAndVerticesByCount) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    KRBoolArray flags;
    EXPECT_TRUE(KRSubSelAlgo::getNotManifoldEdges(flags, *fan));
    EXPECT_EQ(KRArray<int>({edgeOf(*fan, 0, 1)}), setBits(flags));
    EXPECT_TRUE(KRSubSelAlgo::getBorderEdges(flags, *fan));
    // Three triangles share edge 0-1, and each adds two edges used once, which makes six.
    EXPECT_EQ(6, flags.getNumberOfBitSet());

    auto cones = KRMeshTopologyFixtures::makeConesSharingApex(2);
    KRBoolArray vertexFlags(20, true);
    EXPECT_TRUE(KRSubSelAlgo::getNotManifoldVertices(vertexFlags, *cones));
    // Unlike the face queries above, this one does not resize. It clears the old bits and leaves
    // the array at the length given.
    EXPECT_EQ(20, vertexFlags.size()) << "the size is kept";
    EXPECT_EQ(KRArray<int>({0}), setBits(vertexFlags));

    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 3, 1.0f);
    // Of the 16 vertices, the four inner ones have four edges and the 12 on the border have two or
    // three. Passing true leaves the border out.
    EXPECT_TRUE(KRSubSelAlgo::getNot4EdgesVertices(flags, *grid, false));
    EXPECT_EQ(12, flags.getNumberOfBitSet()) << "the border vertices";
    EXPECT_TRUE(KRSubSelAlgo::getNot4EdgesVertices(flags, *grid, true));
    EXPECT_EQ(0, flags.getNumberOfBitSet());
    auto five = makeClosedFan(5);
    EXPECT_TRUE(KRSubSelAlgo::getNot4EdgesVertices(flags, *five, true));
    // The five ring vertices have three edges each but lie on the border, so they are left out and
    // the centre alone remains.
    EXPECT_EQ(KRArray<int>({0}), setBits(flags)) << "the inner vertex of valence 5";
    EXPECT_TRUE(KRSubSelAlgo::get2EdgesVertices(flags, *grid));
    // Only the corners of the 4 by 4 vertex layout have exactly two edges.
    EXPECT_EQ(KRArray<int>({0, 3, 12, 15}), setBits(flags));
}
