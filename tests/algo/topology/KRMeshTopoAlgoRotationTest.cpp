#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KRMeshDefectFixtures::makeTriangles;
using KRMeshTopologyFixtures::edgeOf;

KRMeshTopoAlgo::RotateEdgesOptions rotateOptions(bool checkNewEdges, bool keepCornerOrigins, KRArray<int>* newEdges) {
    return KRMeshTopoAlgo::RotateEdgesOptions{checkNewEdges, keepCornerOrigins, 0, newEdges};
}

// The unit square as (0, 1, 2) and (0, 2, 3), plus extra triangles.
std::unique_ptr<KRMesh> makeSquare(const KRArray<KRVec3f>& extraPositions, const KRArray<int>& extraCorners) {
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    positions.insert(positions.end(), extraPositions.begin(), extraPositions.end());
    KRArray<int> corners = {0, 1, 2, 0, 2, 3};
    corners.insert(corners.end(), extraCorners.begin(), extraCorners.end());
    return makeTriangles(positions, corners);
}

// A fan of three triangles from vertex 0 over the convex pentagon 0..4.
std::unique_ptr<KRMesh> makePentagonFan() {
    KRArray<KRVec3f> positions;
    for (int k = 0; k < 5; ++k) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(k) / 5.0f;
        positions.push_back(KRVec3f(std::cos(angle), std::sin(angle), 0));
    }
    return makeTriangles(positions, {0, 1, 2, 0, 2, 3, 0, 3, 4});
}

}  // namespace

TEST(KRMeshTopoAlgoRotationTest, DiagonalOfAConvexQuadTurns) {
    auto square = makeSquare({}, {});
    const float area = KRMeshDefectFixtures::areaOf(*square);
    KRArray<int> newEdges = {99};
    auto options = rotateOptions(false, false, &newEdges);
    EXPECT_EQ(0, KRMeshTopoAlgo::rotateEdges(*square, {edgeOf(*square, 0, 2)}, options));
    EXPECT_EQ(KRArray<int>({0, 1, 3, 1, 2, 3}), square->getCornerIndices());
    EXPECT_EQ(KRArray<int>({99, edgeOf(*square, 1, 3)}), newEdges) << "appended";
    EXPECT_EQ(-1, edgeOf(*square, 0, 2));
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*square));
    EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*square), 1e-6f);
}

TEST(KRMeshTopoAlgoRotationTest, NothingToDoOrNotATriangleMesh) {
    auto square = makeSquare({}, {});
    const KRArray<int> corners = square->getCornerIndices();
    auto options = rotateOptions(true, true, nullptr);
    EXPECT_EQ(0, KRMeshTopoAlgo::rotateEdges(*square, {}, options));
    EXPECT_EQ(corners, square->getCornerIndices());

    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRArray<int> quads = grid->getCornerIndices();
    EXPECT_EQ(2, KRMeshTopoAlgo::rotateEdges(*grid, {edgeOf(*grid, 1, 4)}, options));
    EXPECT_EQ(quads, grid->getCornerIndices());
    KRMeshTopoAlgo::Rmv2edgBorderVertexData data{-1};
    EXPECT_EQ(2, KRMeshTopoAlgo::remove2EdgBorderVertexByEdgeRotate(*grid, data));
}

TEST(KRMeshTopoAlgoRotationTest, EdgesThatCannotTurnAreSkipped) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        int a;
        int b;
    };
    Case cases[] = {
        {"border edge", makeSquare({}, {}), 0, 1},
        {"uses running the edge the same way", KRMeshDefectFixtures::makeOppositeOrientationPair(), 1, 2},
        {"three uses", KRMeshTestFixtures::makeNonManifoldFan(), 0, 1},
    };
    for (Case& c : cases) {
        const KRArray<int> corners = c.mesh->getCornerIndices();
        auto options = rotateOptions(false, false, nullptr);
        EXPECT_EQ(0, KRMeshTopoAlgo::rotateEdges(*c.mesh, {edgeOf(*c.mesh, c.a, c.b)}, options)) << c.name;
        EXPECT_EQ(corners, c.mesh->getCornerIndices()) << c.name;
    }
}

TEST(KRMeshTopoAlgoRotationTest, SecondEdgeOfARotatedTriangleIsSkipped) {
    auto fan = makePentagonFan();
    const float area = KRMeshDefectFixtures::areaOf(*fan);
    KRArray<int> newEdges;
    auto options = rotateOptions(false, false, &newEdges);
    KRMeshTopoAlgo::rotateEdges(*fan, {edgeOf(*fan, 0, 2), edgeOf(*fan, 0, 3)}, options);
    EXPECT_EQ(KRArray<int>({edgeOf(*fan, 1, 3)}), newEdges);
    EXPECT_NE(-1, edgeOf(*fan, 0, 3)) << "not rotated";
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*fan));
    EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*fan), 1e-6f);
}

TEST(KRMeshTopoAlgoRotationTest, CheckedRotationNeverDuplicatesAnEdge) {
    // The square's other diagonal 1-3 is an edge of the triangle (1, 4, 3).
    auto blocked = makeSquare({KRVec3f(2, 2, 1)}, {1, 4, 3});
    const KRArray<int> corners = blocked->getCornerIndices();
    auto checked = rotateOptions(true, false, nullptr);
    KRMeshTopoAlgo::rotateEdges(*blocked, {edgeOf(*blocked, 0, 2)}, checked);
    EXPECT_EQ(corners, blocked->getCornerIndices());

    // Rotating 0-1 of (0, 1, 2) and (1, 0, 3) would make 2-3, an edge of
    // (3, 2, 4) and (2, 3, 5), which is listed after it and rotates first,
    // to 4-5: both rotate, 0-1 in the second sweep.
    auto waiting = makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0.5f, -1, 0),
                                  KRVec3f(2, 0, 1), KRVec3f(-1, 0, 1)},
                                 {0, 1, 2, 1, 0, 3, 3, 2, 4, 2, 3, 5});
    KRArray<int> newEdges;
    auto withNew = rotateOptions(true, false, &newEdges);
    KRMeshTopoAlgo::rotateEdges(*waiting, {edgeOf(*waiting, 0, 1), edgeOf(*waiting, 2, 3)}, withNew);
    EXPECT_EQ(KRArray<int>({edgeOf(*waiting, 4, 5), edgeOf(*waiting, 2, 3)}), newEdges);
    EXPECT_EQ(-1, edgeOf(*waiting, 0, 1));
    EXPECT_EQ(2, waiting->getTopoCache(true)->e2c.getBlocSize(edgeOf(*waiting, 2, 3)));
    EXPECT_TRUE(validateConnectivity(*waiting));

    // In a tetrahedron each pair of opposite edges is the other's diagonal:
    // neither may go first, so neither turns.
    auto tetrahedron = makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)},
                                     {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    const KRArray<int> tetraCorners = tetrahedron->getCornerIndices();
    KRMeshTopoAlgo::rotateEdges(*tetrahedron, {edgeOf(*tetrahedron, 0, 1), edgeOf(*tetrahedron, 2, 3)}, checked);
    EXPECT_EQ(tetraCorners, tetrahedron->getCornerIndices());
}

TEST(KRMeshTopoAlgoRotationTest, CornerOriginsCarryEdgeUseData) {
    for (bool keep : {true, false}) {
        auto square = makeSquare({}, {});
        KRBoolArray hard(square->getNumCorners(), false);
        hard.setBit(0);
        ASSERT_TRUE(square->getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdgeUse));
        auto options = rotateOptions(false, keep, nullptr);
        KRMeshTopoAlgo::rotateEdges(*square, {edgeOf(*square, 0, 2)}, options);
        const KRBoolArray* hardAfter = square->getMeshMaps().getHardEdges_AsEdge(true);
        if (!keep) {
            EXPECT_EQ(nullptr, hardAfter);
            continue;
        }
        ASSERT_NE(nullptr, hardAfter);
        EXPECT_EQ(1, hardAfter->getNumberOfBitSet());
        EXPECT_TRUE(hardAfter->getBit(edgeOf(*square, 0, 1)));
    }
}

TEST(KRMeshTopoAlgoRotationTest, LoneBorderCornerVertexLosesItsOppositeEdge) {
    // Vertices 1 and 3 each lie in one triangle; both would rotate 0-2, so
    // the second is left out.
    auto square = makeSquare({}, {});
    KRMeshTopoAlgo::Rmv2edgBorderVertexData data{-1};
    EXPECT_EQ(0, KRMeshTopoAlgo::remove2EdgBorderVertexByEdgeRotate(*square, data));
    EXPECT_EQ(1, data.chosenEdgeCount);
    EXPECT_NE(-1, edgeOf(*square, 1, 3));
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*square));

    // With 0 pulled inside, the turned diagonal would fold one triangle over.
    auto dented = makeTriangles({KRVec3f(0.8f, 0.8f, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)},
                                {0, 1, 2, 0, 2, 3});
    const KRArray<int> corners = dented->getCornerIndices();
    EXPECT_EQ(0, KRMeshTopoAlgo::remove2EdgBorderVertexByEdgeRotate(*dented, data));
    EXPECT_EQ(0, data.chosenEdgeCount);
    EXPECT_EQ(corners, dented->getCornerIndices());
}
