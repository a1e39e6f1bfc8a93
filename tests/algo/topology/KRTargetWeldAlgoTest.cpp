#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRTargetWeldAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

const KRArray<KRVec3f> kPoints = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0),
                                  KRVec3f(0, 1, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0)};

std::unique_ptr<KRMesh> makeMesh(const KRArray<int>& starts, const KRArray<int>& corners, _KRMeshType type) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, kPoints, starts, corners, type);
    return mesh;
}

void weld(KRMesh& mesh, const KRArray<int>& sources, const KRArray<int>& targets) {
    KRTargetWeldAlgo algo;
    algo.setMesh(&mesh);
    EXPECT_EQ(1, algo.targetWeld(sources, targets));
}

}  // namespace

TEST(KRTargetWeldAlgoTest, DefaultsAndAnEmptyWeld) {
    KRTargetWeldAlgo algo;
    EXPECT_EQ(nullptr, algo.mesh);
    EXPECT_TRUE(algo.keepFaceMaps);
    EXPECT_TRUE(algo.keepEdgeMaps);

    auto cube = KRMeshTestFixtures::makeCube();
    const KRArray<int> corners = cube->getCornerIndices();
    weld(*cube, {}, {});
    EXPECT_EQ(corners, cube->getCornerIndices());
    EXPECT_EQ(kKRQuadMeshType, cube->getMeshType());
}

TEST(KRTargetWeldAlgoTest, FacesLosingCornersAreRebuiltOrDropped) {
    struct Case {
        const char* name;
        KRArray<int> starts;
        KRArray<int> corners;
        _KRMeshType type;
        KRArray<int> sources;
        KRArray<int> targets;
        KRArray<int> expectedStarts;
        KRArray<int> expectedCorners;
    };
    const Case cases[] = {
        {"triangle losing an edge", {0, 3, 6}, {0, 1, 2, 1, 4, 2}, kKRTriMeshType, {1}, {0}, {0, 3}, {0, 4, 2}},
        {"quad becoming a triangle", {0, 4}, {0, 1, 2, 3}, kKRNGonMeshType, {1}, {0}, {0, 3}, {0, 2, 3}},
        {"repeat that is not consecutive", {0, 4}, {0, 1, 2, 3}, kKRNGonMeshType, {1}, {3}, {0, 4}, {0, 3, 2, 3}},
        {"face collapsed to one vertex",
         {0, 3, 7},
         {0, 1, 2, 2, 1, 4, 5},
         kKRNGonMeshType,
         {1, 2},
         {0, 0},
         {0, 3},
         {0, 4, 5}},
        // Pairs are not chained: 2 goes to 1, not on to 0.
        {"targets are final", {0, 4}, {0, 1, 2, 3}, kKRNGonMeshType, {1, 2}, {0, 1}, {0, 3}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        auto mesh = makeMesh(c.starts, c.corners, c.type);
        const int vertices = mesh->getNumVertices();
        weld(*mesh, c.sources, c.targets);
        mesh->convertToNGonMeshType();
        EXPECT_EQ(c.expectedStarts, mesh->getFaceStarts()) << c.name;
        EXPECT_EQ(c.expectedCorners, mesh->getCornerIndices()) << c.name;
        EXPECT_EQ(vertices, mesh->getNumVertices()) << c.name << ": welded vertices stay";
    }
}

TEST(KRTargetWeldAlgoTest, QuadMeshLeftWithATriangleBecomesAnNGonMesh) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    weld(*grid, {1}, {0});
    EXPECT_EQ(kKRNGonMeshType, grid->getMeshType());
    EXPECT_EQ(3, grid->getFaceSize(0));
    EXPECT_TRUE(validateConnectivity(*grid));

    // A weld that leaves every face a quad keeps the quad type.
    auto cube = KRMeshTestFixtures::makeCube();
    weld(*cube, {}, {});
    EXPECT_EQ(kKRQuadMeshType, cube->getMeshType());
}

TEST(KRTargetWeldAlgoTest, FaceMapsAndHardEdgesFollowUnlessSwitchedOff) {
    // (0, 1, 2) loses the edge 0-1 and goes; (1, 4, 2) becomes (0, 4, 2).
    for (bool keep : {true, false}) {
        auto mesh = makeMesh({0, 3, 6}, {0, 1, 2, 1, 4, 2}, kKRTriMeshType);
        KRArray<int> groups = {5, 6};
        mesh->getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, KRMeshMapBase::kTargetFace,
                                                     nullptr);
        KRBoolArray hard(mesh->getTopoCache(true)->numEdges, false);
        hard.setBit(KRMeshTopologyFixtures::edgeOf(*mesh, 4, 2));
        ASSERT_TRUE(mesh->getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge));

        KRTargetWeldAlgo algo;
        algo.setMesh(mesh.get());
        algo.keepFaceMaps = keep;
        algo.keepEdgeMaps = keep;
        algo.targetWeld({1}, {0});
        const KRArray<int>* groupsAfter = mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        const KRBoolArray* hardAfter = mesh->getMeshMaps().getHardEdges_AsEdge(true);
        if (!keep) {
            EXPECT_EQ(nullptr, groupsAfter);
            continue;
        }
        ASSERT_NE(nullptr, groupsAfter);
        EXPECT_EQ(KRArray<int>({6}), *groupsAfter);
        ASSERT_NE(nullptr, hardAfter);
        EXPECT_EQ(1, hardAfter->getNumberOfBitSet());
        EXPECT_TRUE(hardAfter->getBit(KRMeshTopologyFixtures::edgeOf(*mesh, 4, 2)));
    }
}
