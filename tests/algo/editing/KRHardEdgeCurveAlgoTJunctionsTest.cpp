/*
 * Checks how flat cap triangles, whose middle vertex lies on the opposite side, are opened by
 * moving that vertex. The small fixture has one such cap; the tests run the relaxation on it
 * freely, with a stop request, with the vertex locked and with the vertex on the border, and on
 * meshes that have no cap. Each run reports its work in relaxedVertexCount, and snapshots of the
 * positions show whether anything moved. Both forms of the fix, fixTJunctionsByRelax2 and
 * fixTJunctionsByRelax, are covered.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/editing/KRHardEdgeCurveAlgo.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Vertex 2 lies exactly in the middle of the side 0-1 of triangle (0, 2, 1),
// a cap of 180 degrees; below it the triangles (0, 3, 2) and (2, 3, 1), above
// the side the triangle (0, 1, 4). All face +z. Without the triangle
// (2, 3, 1), the cap vertex lies on the border.
std::unique_ptr<KRMesh> makeCap(bool withBorderAtCap) {
    KRArray<int> corners = {0, 2, 1, 0, 3, 2, 0, 1, 4};
    if (!withBorderAtCap) {
        // Appends three corners, closing the ring of triangles around vertex 2.
        corners.push_back({2, 3, 1});
    }
    KRArray<int> starts;
    // The bound is inclusive because the starts need a closing entry: 12 corners give 0, 3, 6, 9,
    // 12 for four triangles.
    for (long long c = 0; c <= corners.size(); c += 3) {
        starts.push_back(static_cast<int>(c));
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(
        *mesh, {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, -1, 0), KRVec3f(1, 1, 0)}, starts,
        corners, kKRTriMeshType);
    return mesh;
}

// Taken before a run, as the algorithm writes its moves into the mesh itself.
KRArray<KRVec3f> positionsOf(const KRMesh& mesh) { return KRArray<KRVec3f>(mesh.getVerticesArray()); }

}  // namespace

TEST(KRHardEdgeCurveAlgoTJunctionsTest, CapVertexIsMovedOffTheOppositeSide) {
    auto mesh = makeCap(false);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(mesh.get());
    algo.fixTJunctionsByRelax2();
    EXPECT_EQ(1, algo.relaxedVertexCount);
    const KRVec3f moved = mesh->getVerticesArray()[2];
    // The neighbours (0, 0), (2, 0) and (1, -1) have their mean at (1, -1/3). The bound asks for a
    // clear move that way, not for a full step.
    EXPECT_LT(moved.y, -0.05f) << "towards the mean of its neighbours, inside its star";
    EXPECT_FLOAT_EQ(0.0f, moved.z);
    EXPECT_EQ(KRVec3f(0, 0, 0), mesh->getVerticesArray()[0]) << "only the cap vertex moves";
    EXPECT_TRUE(validateConnectivity(*mesh));
}

// A run asked to stop ends the relaxation at its next pass: asked from the
// start nothing moves; asked after the first pass the cap vertex has moved
// once and no second pass follows.
TEST(KRHardEdgeCurveAlgoTJunctionsTest, AStopEndsTheRelaxationAtItsNextPass) {
    auto stopped = makeCap(false);
    const KRArray<KRVec3f> before = positionsOf(*stopped);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(stopped.get());
    int asked = 0;
    algo.stopAsked = [&asked] {
        // One question is enough: the answer comes before the first pass, so no vertex is touched.
        ++asked;
        return true;
    };
    algo.fixTJunctionsByRelax2();
    EXPECT_EQ(1, asked);
    EXPECT_EQ(0, algo.relaxedVertexCount);
    EXPECT_EQ(before, positionsOf(*stopped));

    auto later = makeCap(false);
    KRHardEdgeCurveAlgo once;
    once.setMesh(later.get());
    once.relaxFactor = 0.01f;
    int passes = 0;
    // Answers no the first time and yes the second, which lets exactly one pass through. The final
    // count of 2 shows that the question is put before each pass and not again after a yes.
    once.stopAsked = [&passes] { return passes++ > 0; };
    once.fixTJunctionsByRelax2();
    EXPECT_EQ(1, once.relaxedVertexCount);
    EXPECT_EQ(2, passes);
}

TEST(KRHardEdgeCurveAlgoTJunctionsTest, LockedOrBorderCapVertexStays) {
    auto locked = makeCap(false);
    const KRArray<KRVec3f> before = positionsOf(*locked);
    // One flag per vertex of the fixture; bit 2 is the cap vertex, the one that would move.
    KRBoolArray lockedFlags(5, false);
    lockedFlags.setBit(2);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(locked.get());
    algo.lockedVertices = &lockedFlags;
    algo.fixTJunctionsByRelax2();
    EXPECT_EQ(0, algo.relaxedVertexCount);
    EXPECT_EQ(before, positionsOf(*locked));

    auto border = makeCap(true);
    const KRArray<KRVec3f> borderBefore = positionsOf(*border);
    // A fresh object without locked vertices, so that the border alone explains why nothing moves.
    KRHardEdgeCurveAlgo onBorder;
    onBorder.setMesh(border.get());
    onBorder.fixTJunctionsByRelax2();
    EXPECT_EQ(0, onBorder.relaxedVertexCount) << "a border vertex has no manifold star";
    EXPECT_EQ(borderBefore, positionsOf(*border));
}

TEST(KRHardEdgeCurveAlgoTJunctionsTest, NothingToRelaxOnRegularOrQuadMeshes) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    const KRArray<KRVec3f> before = positionsOf(*grid);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(grid.get());
    algo.fixTJunctionsByRelax2();
    EXPECT_EQ(0, algo.relaxedVertexCount);
    algo.fixTJunctionsByRelax();
    EXPECT_EQ(0, algo.relaxedVertexCount);
    EXPECT_EQ(before, positionsOf(*grid));

    auto quads = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    const KRArray<KRVec3f> quadsBefore = positionsOf(*quads);
    KRHardEdgeCurveAlgo onQuads;
    onQuads.setMesh(quads.get());
    // A leftover count that the run has to reset to zero even though it turns the quad mesh away.
    onQuads.relaxedVertexCount = 7;
    onQuads.fixTJunctionsByRelax2();
    EXPECT_EQ(0, onQuads.relaxedVertexCount);
    onQuads.fixTJunctionsByRelax();
    EXPECT_EQ(0, onQuads.relaxedVertexCount);
    EXPECT_EQ(quadsBefore, positionsOf(*quads));
    EXPECT_FLOAT_EQ(-1.0f, onQuads.tJunctionDistance) << "a quad mesh is left before the distance is set";
}

TEST(KRHardEdgeCurveAlgoTJunctionsTest, OlderFormRelaxesTheCapOnce) {
    auto mesh = makeCap(false);
    KRHardEdgeCurveAlgo algo;
    algo.setMesh(mesh.get());
    algo.fixTJunctionsByRelax();
    EXPECT_EQ(1, algo.relaxedVertexCount);
    // The distance scales with the size of the mesh. Measuring the box after the run is fine:
    // vertices 0, 1, 3 and 4 span it, and the cap vertex moves inside it.
    EXPECT_FLOAT_EQ(1e-6f * mesh->getBBox().getDiameter(), algo.tJunctionDistance);
    EXPECT_LT(mesh->getVerticesArray()[2].y, -0.05f);
    EXPECT_TRUE(validateConnectivity(*mesh));
}
