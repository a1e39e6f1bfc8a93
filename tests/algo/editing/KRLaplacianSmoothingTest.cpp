/*
 * Tests uniform smoothing, which moves a vertex towards the plain mean of its neighbours, and the
 * guard that stops such moves from turning triangles over. The first tests cover iterations,
 * strengths, vertex lists and output layout, partly by repeating single iterations by hand and
 * comparing. The later ones call the anti-reversal step directly, then through whole runs on a
 * mesh with a flat triangle, where reverted vertices are collected and retried in sweeps.
 * Smoothing writes to an output array; where a test edits the mesh array directly, it refreshes
 * the position view before smoothing.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/editing/KRLaplacianSmoothing.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

namespace {

// Vertex 4 is the centre of a 2 x 2 triangle grid of unit cells; its six
// neighbours are 1, 3, 5, 7 and the diagonal ends 0 and 8.
std::unique_ptr<KRMesh> makeGrid() { return KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f); }

// Triangle (0, 1, 2) is flat (2 lies on the segment 0-1), so it has no
// normal; triangle (0, 3, 1) is sound.
std::unique_ptr<KRMesh> makeWithFlatTriangle() {
    auto mesh = std::make_unique<KRMesh>();
    // Vertices 0, 1 and 2 touch the flat triangle and end up reverted; vertex 3 belongs to the
    // sound one alone.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, -1, 0)},
                                {0, 3, 6}, {0, 1, 2, 0, 3, 1}, kKRTriMeshType);
    return mesh;
}

KRVec3f neighbourMean(const KRMesh& mesh, const KRArray<int>& neighbours) {
    KRVec3f sum;
    for (const int v : neighbours) {
        sum += mesh.getPositions()[v];
    }
    return sum / static_cast<float>(neighbours.size());
}

void expectNear(const KRVec3f& expected, const KRVec3f& actual) { EXPECT_LT(expected.distance(actual), 1e-6f); }

}  // namespace

TEST(KRLaplacianSmoothingTest, ZeroIterationsLeaveTheOutputUntouched) {
    auto mesh = makeGrid();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.iterationCount = 0;
    // One made-up entry for a mesh of nine vertices: with no iteration the output is neither
    // resized nor filled with the input.
    KRArray<KRVec3f> out = {KRVec3f(7, 7, 7)};
    smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(), nullptr, false);
    ASSERT_EQ(1, out.size());
    EXPECT_EQ(KRVec3f(7, 7, 7), out[0]);
}

TEST(KRLaplacianSmoothingTest, StrengthsPlaceVerticesBetweenThemselvesAndTheirNeighbourMean) {
    auto mesh = makeGrid();
    mesh->getVerticesArrayForModif_internal()[4] = KRVec3f(1, 1, 3);
    // getPositions reads through a view, which has to be refreshed after the array was edited
    // directly.
    mesh->refreshPositionsView();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    KRArray<float> strengths(9, 0.0f);
    strengths[4] = 1.0f;
    strengths[1] = 0.5f;
    KRArray<KRVec3f> out;
    smoothing.smoothGeometry_Mesh_Uniform(out, strengths, nullptr, false);
    ASSERT_EQ(9, out.size());
    // Full strength lands on the mean itself: the six neighbours average to (1, 1, 0), so the
    // height of 3 disappears in one step.
    expectNear(neighbourMean(*mesh, {0, 1, 3, 5, 7, 8}), out[4]);
    const KRVec3f mean1 = neighbourMean(*mesh, {0, 2, 4, 5});
    // The mean of 0, 2, 4 and 5 is (1.25, 0.5, 0.75), and half strength from (1, 0, 0) gives
    // (1.125, 0.25, 0.375). The 0.75 uses the old height of vertex 4: an iteration reads the input
    // positions, not those it has just written.
    expectNear(mean1 * 0.5f + mesh->getPositions()[1] * 0.5f, out[1]);
    EXPECT_EQ(mesh->getPositions()[0], out[0]) << "strength 0";

    // A strength array of another length than the vertex count is ignored.
    smoothing.smoothFactor = 1.0f;
    // Three zeros for nine vertices. Had they been used, vertex 0 would have stayed; smoothFactor
    // applies instead and takes it to its mean.
    smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(3, 0.0f), nullptr, false);
    expectNear(neighbourMean(*mesh, {0, 1, 3, 5, 7, 8}), out[4]);
    expectNear(neighbourMean(*mesh, {1, 3, 4}), out[0]);
}

TEST(KRLaplacianSmoothingTest, AVertexWithoutEdgeKeepsItsPosition) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    KRArray<KRVec3f> out;
    smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(), nullptr, false);
    // Without neighbours there is no mean to divide out, so the old position is copied.
    EXPECT_EQ(mesh->getPositions()[4], out[4]);
}

TEST(KRLaplacianSmoothingTest, ListedVerticesMoveAloneAndCompactOutputFollowsTheList) {
    auto mesh = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    KRArray<KRVec3f>& positions = mesh->getVerticesArrayForModif_internal();
    positions[5].z = 1.0f;
    positions[10].z = -1.0f;
    mesh->refreshPositionsView();
    // Deliberately not in ascending order, so that the compact output can be seen to follow the
    // list. The two vertices are also joined by a diagonal, so the second iteration depends on
    // what the first did to both.
    const KRArray<int> listed = {10, 5};
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.iterationCount = 2;
    smoothing.smoothFactor = 0.5f;

    // Two iterations are one iteration applied twice.
    KRArray<KRVec3f> once(positions);
    smoothing.smoothGeometry_Mesh_Uniform_OneIter(once, positions, KRArray<float>(), &listed, false);
    KRArray<KRVec3f> twice(once);
    smoothing.smoothGeometry_Mesh_Uniform_OneIter(twice, once, KRArray<float>(), &listed, false);

    KRArray<KRVec3f> full;
    smoothing.smoothGeometry_Mesh_Uniform(full, KRArray<float>(), &listed, false);
    ASSERT_EQ(16, full.size());
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(twice[v], full[v]) << "vertex " << v;
    }
    EXPECT_EQ(positions[6], full[6]) << "unlisted";
    EXPECT_NE(positions[5], full[5]);

    KRArray<KRVec3f> compact;
    smoothing.smoothGeometry_Mesh_Uniform(compact, KRArray<float>(), &listed, true);
    ASSERT_EQ(2, compact.size());
    // Slot 0 holds vertex 10 and slot 1 vertex 5, the order of the list.
    EXPECT_EQ(full[10], compact[0]);
    EXPECT_EQ(full[5], compact[1]);
}

TEST(KRLaplacianSmoothingTest, WholeMeshIterationsSwapBuffersWithoutLosingPositions) {
    auto mesh = makeGrid();
    mesh->getVerticesArrayForModif_internal()[4].z = 2.0f;
    mesh->refreshPositionsView();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.smoothFactor = 0.25f;
    KRArray<KRVec3f> expected(mesh->getVerticesArray());
    for (int i = 0; i < 3; ++i) {
        // Needs the right size but no content: without a list, the iteration writes a position for
        // each vertex.
        KRArray<KRVec3f> next(expected.size());
        smoothing.smoothGeometry_Mesh_Uniform_OneIter(next, expected, KRArray<float>(), nullptr, false);
        expected.swap(next);
    }
    smoothing.iterationCount = 3;
    KRArray<KRVec3f> out;
    smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(), nullptr, false);
    // Exact equality: a run of three iterations must do the same arithmetic as three single ones
    // that each read the result before.
    EXPECT_EQ(expected, out);
}

TEST(KRLaplacianSmoothingTest, AntiReversalIsSwitchedOffOnQuadMeshes) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.antiReversal = true;
    KRArray<KRVec3f> out;
    smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(), nullptr, false);
    // The run clears the member itself, so the setting stays off for later runs of this object
    // until it is set again. The smoothing still delivers its nine positions.
    EXPECT_FALSE(smoothing.antiReversal);
    EXPECT_EQ(9, out.size());
}

TEST(KRLaplacianSmoothingTest, APositionOutsideTheStarIsPutBackJustInside) {
    auto mesh = makeGrid();
    // The step is called outside a smoothing run, so the test builds the topology itself and
    // supplies the normals, one for each of the 2 * 2 * 2 = 8 triangles.
    mesh->getTopoCache(true);
    const KRArray<KRVec3f>& positions = mesh->getVerticesArray();
    const KRArray<KRVec3f> up(8, KRVec3f(0, 0, 1));
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    KRVec3f p(1.5f, 2.3f, 0.0f);
    smoothing.doAntiReversal(p, 4, positions, positions, up);
    EXPECT_NEAR(1.5f, p.x, 1e-6f);
    // The point left the star of vertex 4 through the side from (1, 2) to (2, 2), which has length
    // 1. It is put back to y = 2 - 0.01 * 1 = 1.99, with x unchanged.
    EXPECT_NEAR(2.0f - 0.01f, p.y, 1e-6f) << "0.01 of the far edge's length inside it";
    // A position that could be put back inside does not count as reverted.
    EXPECT_TRUE(smoothing.revertedVertices.empty());

    KRVec3f inside(1.2f, 0.9f, 0.0f);
    // The last argument limits the passes, and the result tells whether the point ends up inside.
    // A point already inside is not altered.
    EXPECT_TRUE(projectVertexInStarPolygon(inside, 4, *mesh, positions, up, 3));
    EXPECT_EQ(KRVec3f(1.2f, 0.9f, 0.0f), inside);
    KRVec3f outside(1.5f, 2.3f, 0.0f);
    // With zero passes the point is still tested but cannot be moved, so the answer is false and
    // the position stays. The next call starts from that same point and succeeds.
    EXPECT_FALSE(projectVertexInStarPolygon(outside, 4, *mesh, positions, up, 0));
    EXPECT_EQ(KRVec3f(1.5f, 2.3f, 0.0f), outside) << "no pass allowed";
    EXPECT_TRUE(projectVertexInStarPolygon(outside, 4, *mesh, positions, up, 5));
    EXPECT_LT(outside.y, 2.0f);
}

TEST(KRLaplacianSmoothingTest, AStarWithoutUsableNormalRevertsItsVertex) {
    auto mesh = makeGrid();
    mesh->getTopoCache(true);
    const KRArray<KRVec3f>& positions = mesh->getVerticesArray();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    KRVec3f p(1.1f, 1.0f, 0.0f);
    // Zero normals give no side to test against, so the step falls back to the old position and
    // records the vertex.
    smoothing.doAntiReversal(p, 4, positions, positions, KRArray<KRVec3f>(8, KRVec3f(0, 0, 0)));
    EXPECT_EQ(positions[4], p);
    EXPECT_EQ(KRArray<int>({4}), smoothing.revertedVertices);

    // Vertices outside the guarded set are left alone.
    KRBoolArray guarded(9, false);
    // Without flags, as in the call above, vertex 4 was guarded. With them, a vertex whose bit is
    // off skips the step and keeps its new position, whatever the normals are.
    smoothing.antiReversalVertexFlags = &guarded;
    // The step adds to this list and the first call left vertex 4 in it; p was overwritten too.
    // Both are reset so that the second call is judged alone.
    smoothing.revertedVertices.clear();
    p = KRVec3f(1.1f, 1.0f, 0.0f);
    smoothing.doAntiReversal(p, 4, positions, positions, KRArray<KRVec3f>(8, KRVec3f(0, 0, 0)));
    EXPECT_EQ(KRVec3f(1.1f, 1.0f, 0.0f), p);
    EXPECT_TRUE(smoothing.revertedVertices.empty());
}

TEST(KRLaplacianSmoothingTest, RetrySweepsOfRevertedVertices) {
    struct Case {
        int maxRetrySweeps;
        int lastSweep;
    };
    // Sweeps count from 0. With up to 4 allowed, sweep 0 reverts all the vertices it retried, so
    // another would change nothing and the count stops at 0. A limit of -1 allows no sweep and
    // leaves -1.
    for (const Case c : {Case{4, 0}, Case{-1, -1}}) {
        auto mesh = makeWithFlatTriangle();
        KRLaplacianSmoothing smoothing;
        smoothing.setMesh(mesh.get());
        smoothing.antiReversal = true;
        smoothing.maxRetrySweeps = c.maxRetrySweeps;
        KRArray<KRVec3f> out;
        smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(), nullptr, false);
        EXPECT_EQ(c.lastSweep, smoothing.retrySweep) << "a sweep that reverts all it retries ends the retries";
        // The three corners of the flat triangle, each listed once although they were reverted
        // again in the retry.
        EXPECT_EQ(KRArray<int>({0, 1, 2}), smoothing.revertedVertices);
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(mesh->getPositions()[v], out[v]);
        }
    }
}

TEST(KRLaplacianSmoothingTest, RetriesIgnoreStrengthsTheWholeMeshPassIgnored) {
    auto mesh = makeWithFlatTriangle();
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh.get());
    smoothing.antiReversal = true;
    KRArray<KRVec3f> out;
    // One strength for four vertices: ignored by the whole-mesh pass, and
    // never read for the retried vertices 1 and 2.
    smoothing.smoothGeometry_Mesh_Uniform(out, KRArray<float>(1, 0.5f), nullptr, false);
    // The same outcome as the run without strengths and with four sweeps allowed, which shows that
    // the short array had no effect on the retries either.
    EXPECT_EQ(0, smoothing.retrySweep);
    EXPECT_EQ(KRArray<int>({0, 1, 2}), smoothing.revertedVertices);
    EXPECT_EQ(4, out.size());
}

TEST(KRLaplacianSmoothingTest, ClearingRestoresTheDefaults) {
    KRLaplacianSmoothing smoothing;
    // The members are first moved away from their defaults, so that a value clear() leaves alone
    // shows up below.
    smoothing.smoothFactor = 0.2f;
    smoothing.iterationCount = 9;
    smoothing.laplacianFormula = 0;
    smoothing.revertedVertices.push_back(3);
    // Row count and rows are set to agree, and clear() has to empty both, or the matrix would
    // claim rows it does not hold.
    smoothing.laplacianMatrix.nRows = 4;
    smoothing.laplacianMatrix.lines.resize(4);
    smoothing.clear();
    EXPECT_EQ(1.0f, smoothing.smoothFactor);
    EXPECT_EQ(1, smoothing.iterationCount);
    EXPECT_EQ(1, smoothing.laplacianFormula);
    // Not changed above, so this pins the default number of sweeps that the retry test without its
    // own limit relies on.
    EXPECT_EQ(4, smoothing.maxRetrySweeps);
    EXPECT_TRUE(smoothing.revertedVertices.empty());
    EXPECT_EQ(0, smoothing.laplacianMatrix.nRows);
    EXPECT_TRUE(smoothing.laplacianMatrix.lines.empty());
    EXPECT_EQ(0, smoothing.retrySweep);
}
