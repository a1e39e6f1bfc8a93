#include "KRDecimationTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/refmesh/KRProgMesh.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

namespace {

using KRDecimationTestSupport::makeTriangles;
using KRDecimationTestSupport::setHardEdges;
using KRDecimationTestSupport::setPolygroups;

KRArray<KRColor3ub> greyColors(int n) {
    KRArray<KRColor3ub> colors;
    for (int i = 0; i < n; ++i) {
        colors.push_back(KRColor3ub(static_cast<unsigned char>(10 * i), 7, 200));
    }
    return colors;
}

// The unit square as two triangles with colours, groups and the hard
// diagonal 1-2.
std::unique_ptr<KRMesh> makeDecoratedPair() {
    auto mesh = KRMeshGeneratedSurfaces::makeTwoTriangles();
    KRArray<KRColor3ub> colors = greyColors(4);
    mesh->getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    setPolygroups(*mesh, {4, 9});
    setHardEdges(*mesh, {{1, 2}});
    return mesh;
}

// A fan of four triangles around vertex 0, open between 1 and 5.
std::unique_ptr<KRMesh> makeOpenFan() {
    return makeTriangles(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(-1, 1, 0), KRVec3f(-1, 0, 0)},
        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
}

}  // namespace

TEST(KRProgMeshTest, ASwappingBuildOfAQuadMeshConvertsItAndLeavesItAsItWas) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    setPolygroups(*mesh, {1, 2, 3, 4});
    const KRArray<int> corners = mesh->getCornerIndices();
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh_Swap(*mesh, 2, 1, true, true, true, -1, -1));
    EXPECT_EQ(8, store.triangleCount());
    EXPECT_EQ(9, store.vertexCount());
    EXPECT_EQ(9, store.activeVertexCount);
    EXPECT_TRUE(store.vertexColors.empty());
    EXPECT_FALSE(store.hasTriangleGroups);
    EXPECT_FALSE(store.hasEdgeCreases);
    EXPECT_EQ(kKRQuadMeshType, mesh->getMeshType());
    EXPECT_EQ(corners, mesh->getCornerIndices());
    EXPECT_EQ(9, mesh->getNumVertices());
    EXPECT_NE(nullptr, mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
}

TEST(KRProgMeshTest, ASwappingBuildOfATriangleMeshTakesItsPositionsAndMapsButCopiesItsCorners) {
    auto mesh = makeDecoratedPair();
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh_Swap(*mesh, 2, 0, true, true, true, -1, -1));
    EXPECT_EQ(0, mesh->getNumVertices());
    EXPECT_EQ(6, mesh->getNumCorners());
    EXPECT_EQ(nullptr, mesh->getMeshMaps().findMap(KRMeshMaps::s_polypaintMapId));
    EXPECT_EQ(nullptr, mesh->getMeshMaps().findMap(KRMeshMaps::s_polygroupMapId));
    EXPECT_FALSE(mesh->getMeshMaps().hasHardEdgesMap());
    ASSERT_EQ(4, store.vertexCount());
    ASSERT_EQ(4, store.vertexColors.size());
    EXPECT_EQ(30, store.vertexColors[3].r);
    EXPECT_EQ(255, store.vertexColors[3].a);
    EXPECT_TRUE(store.hasTriangleGroups);
    EXPECT_EQ(KRArray<int>({4, 9}), store.triangleGroups);
    ASSERT_TRUE(store.hasEdgeCreases);
    // Triangle (0, 1, 2) holds the hard edge from its corner 1; (2, 1, 3)
    // from its corner 0.
    EXPECT_EQ(KRProgMesh::TRI_ACTIVE | KRProgMesh::TRI_CREASE_1, store.triangleFlags[0]);
    EXPECT_EQ(KRProgMesh::TRI_ACTIVE | KRProgMesh::TRI_CREASE_0, store.triangleFlags[1]);
}

TEST(KRProgMeshTest, DataOfTheWrongSizeAreDroppedAndAMeshWithoutHardEdgesGetsPlainActiveFlags) {
    auto mesh = KRMeshGeneratedSurfaces::makeTwoTriangles();
    KRArray<KRColor3ub> colors = greyColors(3);
    mesh->getMeshMapsForModif().easySwapMap_internal<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    KRArray<int> groups = {1, 2, 3};
    mesh->getMeshMapsForModif().easySwapMap_internal<int>(KRMeshMaps::s_polygroupMapId, groups, 1, nullptr);
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, true, true, true, false));
    EXPECT_TRUE(store.vertexColors.empty());
    EXPECT_FALSE(store.hasTriangleGroups);
    EXPECT_TRUE(store.triangleGroups.empty());
    EXPECT_FALSE(store.hasEdgeCreases);
    EXPECT_EQ(KRArray<unsigned char>({KRProgMesh::TRI_ACTIVE, KRProgMesh::TRI_ACTIVE}), store.triangleFlags);
}

TEST(KRProgMeshTest, ATriangleBuildRefusesAnotherMeshKindAndCornersOutsideTheVertices) {
    KRProgMesh store;
    EXPECT_FALSE(store.buildFromTriMesh(*KRMeshTestFixtures::makeQuad(), false, false, false, false));
    auto broken = makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 1, 7});
    EXPECT_FALSE(store.buildFromTriMesh(*broken, false, false, false, false));
    EXPECT_FALSE(store.buildFromTriMesh_Swap(*broken, 1, 1, false, false, false, -1, -1));
    EXPECT_EQ(3, broken->getNumVertices());
    EXPECT_EQ(0, store.vertexCount());
}

TEST(KRProgMeshTest, ConversionBackCarriesColoursGroupsAndHardEdgesPerEdgeUse) {
    auto mesh = makeDecoratedPair();
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, true, true, true, false));
    KRMesh out;
    KRArray<int> oldToNew;
    KRProgMesh::ConvertToMeshDatas datas;
    datas.oldToNewVertices = &oldToNew;
    store.convertToMesh(out, datas);
    EXPECT_TRUE(validateConnectivity(out));
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3}), oldToNew);
    EXPECT_EQ(mesh->getCornerIndices(), out.getCornerIndices());
    const KRArray<KRColor3ub>* colors = out.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, colors);
    EXPECT_EQ(greyColors(4), *colors);
    EXPECT_EQ(KRArray<int>({4, 9}), *out.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
    const KRBoolArray* hard = out.getMeshMaps().getHardEdges_AsEdgeUse(false);
    ASSERT_NE(nullptr, hard);
    EXPECT_EQ(*mesh->getMeshMaps().getHardEdges_AsEdgeUse(false), *hard);
}

TEST(KRProgMeshTest, ConversionKeepsOnlyTheVerticesOfActiveTriangles) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, false, false, false, false));
    KRMesh out;
    KRArray<int> oldToNew;
    KRProgMesh::ConvertToMeshDatas datas;
    datas.oldToNewVertices = &oldToNew;
    store.convertToMesh(out, datas);
    EXPECT_EQ(4, out.getNumVertices());
    EXPECT_EQ(-1, oldToNew[4]);

    KRProgMesh inactive;
    ASSERT_TRUE(inactive.buildFromMesh(*mesh, false, false, false, false));
    for (unsigned char& flags : inactive.triangleFlags) {
        flags = 0;
    }
    inactive.convertToMesh(out, datas);
    EXPECT_EQ(0, out.getNumVertices());
    EXPECT_EQ(0, out.getNumFaces());
    EXPECT_EQ(0, out.getMeshMaps().getNumMaps());
}

TEST(KRProgMeshTest, CornerListsRunFromTheHighestCornerAndNeighboursComeNextThenPrevious) {
    auto mesh = makeOpenFan();
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, false, false, false, false));
    store.buildVtx2CornerCache();
    KRArray<int> corners;
    store.getAdjCorners(corners, 0);
    EXPECT_EQ(KRArray<int>({9, 6, 3, 0}), corners);
    KRArray<int> vertices;
    store.getAdjVertices(vertices, 0);
    EXPECT_EQ(KRArray<int>({4, 5, 3, 2, 1}), vertices);
    EXPECT_TRUE(store.DEBUG_areAdjacent(0, 5));
    EXPECT_FALSE(store.DEBUG_areAdjacent(1, 5));

    KRArray<int> triangles;
    store.getAdjCornersAndVerticesAndE2F(vertices, corners, triangles, 0);
    // Vertex 4 is shared by triangles 3 and 2; the border neighbours 5 and 1
    // have a single triangle.
    EXPECT_EQ(KRArray<int>({3, 2, 3, -1, 2, 1, 1, 0, 0, -1}), triangles);
    KRArray<int> edgeUses;
    store.getAdjCornersAndVerticesAndE2EU(vertices, corners, edgeUses, 0);
    EXPECT_EQ(KRArray<int>({9, 8, 11, -1, 6, 5, 3, 2, 0, -1}), edgeUses);
}

TEST(KRProgMeshTest, NeighboursOfALargeFanAreListedOnceInWalkOrder) {
    // A closed cone of 200 triangles around the apex 0.
    const int n = 200;
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 1)};
    KRArray<int> corners;
    for (int i = 0; i < n; ++i) {
        positions.push_back(KRVec3f(static_cast<float>(i), 0, 0));
        corners.push_back(0);
        corners.push_back(1 + i);
        corners.push_back(1 + (i + 1) % n);
    }
    auto mesh = makeTriangles(positions, corners);
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, false, false, false, false));
    store.buildVtx2CornerCache();
    KRArray<int> vertices;
    store.getAdjVertices(vertices, 0);
    ASSERT_EQ(n, vertices.size());
    // Corners are walked from the last triangle down: next vertex, then
    // previous, each once.
    EXPECT_EQ(n, vertices[0]);
    EXPECT_EQ(1, vertices[1]);
    EXPECT_EQ(n - 1, vertices[2]);
    EXPECT_EQ(2, vertices[n - 1]);
}

TEST(KRProgMeshTest, UVBorderVerticesAndTheirSharpTurnsAreFlagged) {
    // A 4 x 4 grid of unit squares with UVs equal to the positions: the
    // centre is inside, the border runs straight through (2, 0) and turns at
    // the corners.
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRDecimationTestSupport::setPlanarUVs(*mesh, 1.0f);
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, false, false, false, true));
    ASSERT_EQ(store.cornerVertices.size(), store.cornerUVs.size());
    store.buildVtx2CornerCache_OnUVs();
    store.calcUVsOnBordersFlags();
    const unsigned char seam = KRProgMesh::VTX_UV_SEAM;
    const unsigned char corner = KRProgMesh::VTX_UV_SEAM_CORNER;
    EXPECT_EQ(0, store.vertexFlags[12]);
    EXPECT_EQ(seam, store.vertexFlags[2]);
    EXPECT_EQ(seam | corner, store.vertexFlags[0]);
    EXPECT_EQ(seam | corner, store.vertexFlags[24]);

    KRArray<int> found = {5};
    KRArray<int> corners;
    store.buildVtx2CornerCache();
    store.getAdjCorners(corners, 12);
    store.getUVsFromOneVtx(found, 12, true, corners);
    EXPECT_EQ(KRArray<int>({5, 12}), found);
}

TEST(KRProgMeshTest, MemoryCountsTheReservedStorage) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRProgMesh store;
    ASSERT_TRUE(store.buildFromMesh(*mesh, false, false, false, false));
    const long long before = store.getDynMemoryUsed(false);
    store.cornerNextCorner.reserve(1000);
    EXPECT_EQ(before + 1000 * static_cast<long long>(sizeof(int)), store.getDynMemoryUsed(false));
    EXPECT_EQ(store.getDynMemoryUsed(false) + static_cast<long long>(sizeof(KRProgMesh)), store.getMemoryUsed(false));
}

// Compaction of the open fan with its second triangle and its vertex 5
// dropped, twice: every per-vertex, per-triangle and per-corner array keeps
// the entries of what is active, in order, the corners are renumbered, the
// corner lists rebuilt and the build numbers follow both compactions.
TEST(KRProgMeshTest, CompactionKeepsEveryArrayOfTheActiveElementsInOrder) {
    KRProgMesh store;
    store.vertexPositions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0),  KRVec3f(1, 1, 0),
                             KRVec3f(0, 1, 0), KRVec3f(-1, 1, 0), KRVec3f(-1, 0, 0)};
    store.cornerVertices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    for (int v = 0; v < 6; ++v) {
        store.vertexColors.push_back(KRColor4ub(static_cast<unsigned char>(v), 0, 0, 255));
        store.vertexFlags.push_back(static_cast<unsigned char>(KRProgMesh::VTX_ACTIVE | (v << 4)));
    }
    store.vertexFlags[5] = 0;
    store.triangleGroups = {10, 11, 12, 13};
    store.triangleFlags = {KRProgMesh::TRI_ACTIVE | 1, 2, KRProgMesh::TRI_ACTIVE | 4, 0};
    store.uvPositions = {KRVec2f(0, 0), KRVec2f(1, 0)};
    store.cornerUVs = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    store.compactActive();

    EXPECT_EQ(store.vertexPositions, (KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0),
                                                       KRVec3f(0, 1, 0), KRVec3f(-1, 1, 0)}));
    EXPECT_EQ(store.cornerVertices, (KRArray<int>{0, 1, 2, 0, 3, 4}));
    EXPECT_EQ(store.cornerUVs, (KRArray<int>{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(store.triangleGroups, (KRArray<int>{10, 12}));
    EXPECT_EQ(store.triangleFlags, (KRArray<unsigned char>{KRProgMesh::TRI_ACTIVE | 1, KRProgMesh::TRI_ACTIVE | 4}));
    ASSERT_EQ(store.vertexColors.size(), 5);
    EXPECT_EQ(store.vertexColors[4].r, 4);
    EXPECT_EQ(store.vertexFlags[4], KRProgMesh::VTX_ACTIVE | (4 << 4));
    EXPECT_EQ(store.builtVertexOf, (KRArray<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(store.builtVertexCount, 6);
    EXPECT_EQ(store.activeTriangleCount, 2);
    KRArray<int> corners;
    store.getAdjCorners(corners, 0);
    EXPECT_EQ(corners, (KRArray<int>{3, 0}));
    EXPECT_EQ(store.cornerNextCorner.size(), 6);

    // Vertex 1 and the first triangle go: the build numbers compose.
    store.vertexFlags[1] = 0;
    store.vertexFlags[2] = 0;
    store.triangleFlags[0] = 0;
    store.compactActive();
    EXPECT_EQ(store.cornerVertices, (KRArray<int>{0, 1, 2}));
    EXPECT_EQ(store.builtVertexOf, (KRArray<int>{0, 3, 4}));
    EXPECT_EQ(store.builtVertexCount, 6);
    EXPECT_EQ(store.vertexPositions[2], KRVec3f(-1, 1, 0));
}
