/*
 * Tests the collapse of edges shorter than a limit and of edges given by a list. A collapse moves
 * corners onto one surviving vertex, drops corners that then repeat and removes faces left with
 * too few; the merged vertex stays in the vertex array without corners. The tests therefore read
 * the corner list, the corner count of single vertices and the number of collapsed edges that the
 * options carry back. One limit goes by length alone, the other also asks for tiny triangles.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

KRMeshTopoAlgo::CollapseNullEdgesOptions collapseOptions(float maxSquared, float maxSquaredTiny, bool preferBorder) {
    // Both limits are squared lengths: 1e-6 stands for 0.001. The fields are set by position and
    // follow their order in CollapseNullEdgesOptions.
    return KRMeshTopoAlgo::CollapseNullEdgesOptions{maxSquared, maxSquaredTiny, true, preferBorder, true, -1};
}

std::unique_ptr<KRMesh> makeMesh(const KRArray<KRVec3f>& positions, const KRArray<int>& starts,
                                 const KRArray<int>& corners, _KRMeshType type) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, type);
    return mesh;
}

int cornerCount(const KRMesh& mesh, int vertex) {
    // The block of a vertex holds its corners, so 0 means that no face uses it any more.
    return static_cast<int>(mesh.getTopoCache(true)->v2c.getBlocSize(vertex));
}

// A large triangle (0, 1, 2) beside two tiny triangles on the edge 3-4,
// which is 1e-5 long: (3, 4, 5) and (4, 3, 6), 1e-4 high; stored as a
// triangle mesh or as n-gons.
std::unique_ptr<KRMesh> makeTinyPairBesideLargeTriangle(_KRMeshType type) {
    // Squared, the edge 3-4 measures about 1e-10 and the other sides of the pair about 1e-8, so a
    // limit between the two picks out 3-4 alone.
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0),
                                        KRVec3f(1, 0, 0),
                                        KRVec3f(0, 1, 0),
                                        KRVec3f(5, 5, 0),
                                        KRVec3f(5.00001f, 5, 0),
                                        KRVec3f(5.000005f, 5.0001f, 0),
                                        KRVec3f(5.000005f, 4.9999f, 0)};
    return makeMesh(positions, {0, 3, 6, 9}, {0, 1, 2, 3, 4, 5, 4, 3, 6}, type);
}

}  // namespace

TEST(KRMeshTopoAlgoCollapseTest, CoincidentEndsCollapseOntoTheFirst) {
    // The edge 1-3 joins two vertices at one place.
    auto mesh = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 0, 0)}, {0, 3, 6},
                         {0, 1, 2, 1, 3, 2}, kKRTriMeshType);
    auto options = collapseOptions(0.0f, 0.0f, false);
    // The limit 0 still takes an edge of length 0. Vertex 3 becomes 1, and the second triangle,
    // now (1, 1, 2), is removed. The number of collapsed edges is in the options, not in the
    // return value.
    EXPECT_EQ(0, KRMeshTopoAlgo::collapseNullEdges(*mesh, options));
    EXPECT_EQ(1, options.nullEdgeCount);
    EXPECT_EQ(KRArray<int>({0, 1, 2}), mesh->getCornerIndices());
    EXPECT_EQ(4, mesh->getNumVertices()) << "the welded vertex stays";
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRMeshTopoAlgoCollapseTest, ChainOfShortEdgesIsOneGroup) {
    // The hexagon (0, 1, 2, 3, 4, 5) with 1-2, 2-3 and 3-4 each 1e-4 long.
    auto mesh = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1.0001f, 0, 0), KRVec3f(1.0002f, 0, 0),
                          KRVec3f(1.0003f, 0, 0), KRVec3f(0.5f, 1, 0)},
                         {0, 6}, {0, 1, 2, 3, 4, 5}, kKRNGonMeshType);
    auto options = collapseOptions(1e-6f, 0.0f, false);
    KRMeshTopoAlgo::collapseNullEdges(*mesh, options);
    EXPECT_EQ(3, options.nullEdgeCount);
    // Vertices 2, 3 and 4 become 1, so the corners 0, 1, 1, 1, 1, 5 shrink to a triangle.
    EXPECT_EQ(KRArray<int>({0, 1, 5}), mesh->getCornerIndices());
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRMeshTopoAlgoCollapseTest, SliverIsRemovedWithItsShortEdge) {
    auto mesh = KRMeshDefectFixtures::makeSliverTriangle();
    // Measured first, because the collapse changes the mesh in place.
    const float area = KRMeshDefectFixtures::areaOf(*mesh);
    auto options = collapseOptions(1e-10f, 0.0f, false);
    KRMeshTopoAlgo::collapseNullEdges(*mesh, options);
    EXPECT_EQ(1, options.nullEdgeCount);
    EXPECT_EQ(3, mesh->getNumFaces());
    EXPECT_EQ(0, cornerCount(*mesh, 3));
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*mesh));
    EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*mesh), 1e-5f);
}

TEST(KRMeshTopoAlgoCollapseTest, TinyFacesCollapseOnTriangleMeshesOnly) {
    auto triangles = makeTinyPairBesideLargeTriangle(kKRTriMeshType);
    // The squared length 1e-10 is above the general limit 1e-12 but below the tiny-face limit
    // 1e-9, so only the second can take 3-4.
    auto tiny = collapseOptions(1e-12f, 1e-9f, false);
    KRMeshTopoAlgo::collapseNullEdges(*triangles, tiny);
    EXPECT_EQ(1, tiny.nullEdgeCount) << "only 3-4: the other edges of the pair are too long";
    EXPECT_EQ(KRArray<int>({0, 1, 2}), triangles->getCornerIndices());

    auto lengthOnly = makeTinyPairBesideLargeTriangle(kKRTriMeshType);
    auto noTiny = collapseOptions(1e-12f, 0.0f, false);
    KRMeshTopoAlgo::collapseNullEdges(*lengthOnly, noTiny);
    EXPECT_EQ(0, noTiny.nullEdgeCount);

    auto ngon = makeTinyPairBesideLargeTriangle(kKRNGonMeshType);
    // The options are used again, so the count of 1 from the triangle mesh must go back to 0.
    KRMeshTopoAlgo::collapseNullEdges(*ngon, tiny);
    EXPECT_EQ(0, tiny.nullEdgeCount) << "tiny-face mode stays off";
    // With the general limit raised to 1e-9, length alone is enough and n-gons collapse as well.
    auto byLength = collapseOptions(1e-9f, 1e-9f, false);
    KRMeshTopoAlgo::collapseNullEdges(*ngon, byLength);
    EXPECT_EQ(1, byLength.nullEdgeCount);
}

TEST(KRMeshTopoAlgoCollapseTest, NonManifoldEdgeIsTinyOnlyWhenAllItsTrianglesAre) {
    // Triangle 0 is a needle of almost no area; the short edge 3-4 carries
    // three triangles of ordinary size.
    auto mesh = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1e-13f, 0), KRVec3f(5, 5, 0),
                          KRVec3f(5.00001f, 5, 0), KRVec3f(5, 6, 0), KRVec3f(5, 4, 0), KRVec3f(5, 5, 1)},
                         {0, 3, 6, 9, 12}, {0, 1, 2, 3, 4, 5, 4, 3, 6, 3, 4, 7}, kKRTriMeshType);
    // The edge 3-4 is short enough for the tiny-face limit, but its triangles are 1 high. Triangle
    // 0 does not touch that edge, so its small area must not count for it.
    auto options = collapseOptions(1e-12f, 1e-9f, false);
    KRMeshTopoAlgo::collapseNullEdges(*mesh, options);
    EXPECT_EQ(0, options.nullEdgeCount);
    EXPECT_EQ(4, mesh->getNumFaces());
}

TEST(KRMeshTopoAlgoCollapseTest, BorderVertexIsPreferredAsTarget) {
    // In the 2 x 2 grid the centre 4 and the border vertex 5 coincide.
    for (bool preferBorder : {false, true}) {
        auto grid = KRMeshTestFixtures::makeGridWithBorder();
        KRArray<KRVec3f> positions(grid->getVerticesArray());
        positions[5] = positions[4];
        grid->swapVertices(positions);
        auto options = collapseOptions(0.0f, 0.0f, preferBorder);
        KRMeshTopoAlgo::collapseNullEdges(*grid, options);
        EXPECT_EQ(1, options.nullEdgeCount);
        // The centre starts with 4 corners and vertex 5 with 2. The two quads on 4-5 lose one
        // corner each, so the survivor ends with 4, whichever it is.
        EXPECT_EQ(preferBorder ? 0 : 4, cornerCount(*grid, 4));
        EXPECT_EQ(preferBorder ? 4 : 0, cornerCount(*grid, 5));
        EXPECT_TRUE(validateConnectivity(*grid));
    }
}

TEST(KRMeshTopoAlgoCollapseTest, ListedEdgesCollapseWithFaceMapsAsAsked) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> groups = {1, 2, 3, 4};
    grid->getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, KRMeshMapBase::kTargetFace,
                                                 nullptr);
    const KRArray<int> corners = grid->getCornerIndices();
    KRMeshTopoAlgo::collapseEdges(*grid, {}, true);
    EXPECT_EQ(corners, grid->getCornerIndices()) << "an empty list does nothing";

    // Edge numbers belong to the present mesh, so each edge is looked up just before its collapse.
    KRMeshTopoAlgo::collapseEdges(*grid, {KRMeshTopologyFixtures::edgeOf(*grid, 0, 1)}, true);
    EXPECT_EQ(4, grid->getNumFaces());
    // Quad 0 loses one corner and stays as a triangle, so the four faces keep their groups.
    EXPECT_EQ(3, grid->getFaceSize(0));
    EXPECT_EQ(KRArray<int>({1, 2, 3, 4}), *grid->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
    // Vertices 0 and 4 were opposite corners of a quad; an edge joins them only since vertex 1 was
    // merged into 0. Passing false drops the face map.
    KRMeshTopoAlgo::collapseEdges(*grid, {KRMeshTopologyFixtures::edgeOf(*grid, 0, 4)}, false);
    EXPECT_EQ(nullptr, grid->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
    EXPECT_TRUE(validateConnectivity(*grid));
}
