/*
 * Projects the vertices of a quad grid onto a triangle reference below it and checks which ones
 * move, how many are counted and what a stop request does. Inner vertices go to the closest
 * reference point if it is within maxDistance and faces the same way; border and locked vertices
 * keep their place. The grids cover the same 8 x 8 square, so expected heights and counts follow
 * from the grid sizes. projectVertices changes the mesh it is given, so tests build a new one
 * wherever an earlier run may have moved it.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRThreadBound.h"
#include "algo/editing/KRProjectOnRefMeshAlgo.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A coarse quad grid lifted above a fine triangle grid of the same square,
// its inner vertices lifted by lift and, where marked, farther.
std::unique_ptr<KRMesh> liftedGrid(float lift) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    KRArray<KRVec3f> positions(grid->getPositions().begin(), grid->getPositions().end());
    // Every vertex gets this height, border ones included; a test that wants one farther away
    // changes it afterwards.
    for (KRVec3f& p : positions) {
        p.z = lift;
    }
    grid->setVertices(positions);
    return grid;
}

// Vertex (c, r) of the 4 x 4 grid.
int at(int c, int r) { return r * 5 + c; }

}  // namespace

TEST(KRProjectOnRefMeshAlgoTest, InnerVerticesWithinReachGoOntoTheFacingReferenceBordersStay) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    auto mesh = liftedGrid(0.1f);
    KRArray<KRVec3f> moved(mesh->getPositions().begin(), mesh->getPositions().end());
    // At 0.5 above the reference the centre vertex lies outside the reach of 0.2, while the others
    // at 0.1 lie inside it.
    moved[at(2, 2)].z = 0.5f;  // beyond reach
    mesh->setVertices(moved);
    KRBoolArray locked(mesh->getNumVertices(), false);
    locked.setBit(at(1, 1));

    KRProjectOnRefMeshAlgo projection;
    projection.refMesh = reference.get();
    projection.maxDistance = 0.2f;
    projection.lockedVertices = &locked;
    // Of the 5 x 5 vertices 3 x 3 are inner; without the locked one and the one beyond reach, 9 -
    // 2 = 7 move.
    EXPECT_EQ(7, projection.projectVertices(*mesh));
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    for (int r = 0; r <= 4; ++r) {
        for (int c = 0; c <= 4; ++c) {
            const bool border = r == 0 || r == 4 || c == 0 || c == 4;
            const float expected = border || at(c, r) == at(1, 1) ? 0.1f : (at(c, r) == at(2, 2) ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ(expected, p[at(c, r)].z) << c << ", " << r;
            EXPECT_FLOAT_EQ(2.0f * c, p[at(c, r)].x) << "the closest point lies straight below";
        }
    }
}

TEST(KRProjectOnRefMeshAlgoTest, AReferenceFacingTheOtherWayOrNothingToReachMovesNothing) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    KRArray<int> flipped(reference->getCornerIndices());
    // Swapping two corners reverses the winding of each triangle, which turns its normal round
    // while the surface stays in place.
    for (long long c = 0; c + 2 < flipped.size(); c += 3) {
        std::swap(flipped[c + 1], flipped[c + 2]);
    }
    reference->swapTriangles(flipped);
    auto mesh = liftedGrid(0.1f);
    KRProjectOnRefMeshAlgo projection;
    projection.refMesh = reference.get();
    projection.maxDistance = 0.2f;
    // The reference is 0.1 away with a reach of 0.2, so only its facing can keep the vertices from
    // moving.
    EXPECT_EQ(0, projection.projectVertices(*mesh)) << "the other side of a thin part";

    auto plain = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    projection.refMesh = plain.get();
    // The same mesh serves all three runs because none may move it; the loop at the end checks
    // this for all of them at once.
    projection.maxDistance = 0.0f;
    EXPECT_EQ(0, projection.projectVertices(*mesh));
    projection.maxDistance = 0.2f;
    KRMesh empty;
    projection.refMesh = &empty;
    EXPECT_EQ(0, projection.projectVertices(*mesh));
    for (const KRVec3f& q : mesh->getPositions()) {
        EXPECT_FLOAT_EQ(0.1f, q.z);
    }
}

// A stop asked during the projection leaves the mesh as it was, no vertex
// moved; a run that is not stopped moves every inner vertex.
TEST(KRProjectOnRefMeshAlgoTest, AStopAskedLeavesTheMeshAsItWas) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    for (const bool stop : {true, false}) {
        auto mesh = liftedGrid(0.1f);
        KRProjectOnRefMeshAlgo projection;
        projection.refMesh = reference.get();
        projection.maxDistance = 0.2f;
        int asked = 0;
        projection.stopAsked = [&asked, stop] {
            ++asked;
            return stop;
        };
        EXPECT_EQ(stop ? 0 : 9, projection.projectVertices(*mesh)) << "stop " << stop;
        // With only 25 vertices the question is asked once, whether or not the answer is to stop.
        EXPECT_EQ(1, asked) << "stop " << stop;
        EXPECT_FLOAT_EQ(stop ? 0.1f : 0.0f, mesh->getPositions()[at(2, 2)].z) << "stop " << stop;
    }
}

// The queries run on the thread team in blocks of vertices: a grid of 6,561
// vertices over a waved reference is shared out, and the positions, the count
// and a stop asked after the first few thousand vertices must not depend on
// how many threads share them.
TEST(KRProjectOnRefMeshAlgoTest, TheMovesAndAStopAreTheSameOnAnyNumberOfThreads) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(64, 64, 0.125f);
    KRArray<KRVec3f> waved(reference->getPositions().begin(), reference->getPositions().end());
    for (KRVec3f& q : waved) {
        // The wave stays within 0.05 of zero and the lifted grid between 0.08 and 0.12, so the gap
        // is at least 0.03 and at most 0.17. Each inner vertex therefore has somewhere to go and
        // lies within the reach of 0.3.
        q.z = 0.05f * std::sin(1.3f * q.x) * std::cos(0.9f * q.y);
    }
    reference->setVertices(waved);
    // Builds the same heights on each call, so differences between runs can only come from the
    // projection.
    const auto lifted = [] {
        auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(80, 80, 0.1f);
        KRArray<KRVec3f> positions(grid->getPositions().begin(), grid->getPositions().end());
        for (long long v = 0; v < positions.size(); ++v) {
            positions[v].z = 0.1f + 0.02f * std::sin(0.37f * static_cast<float>(v));
        }
        grid->setVertices(positions);
        return grid;
    };
    KRArray<KRArray<KRVec3f>> results;
    for (const int threads : {1, 2, 8}) {
        // Lives until the end of the loop body, so it covers both the full run and the stopped
        // one.
        const KRThreadBound bound(threads);
        KRProjectOnRefMeshAlgo projection;
        projection.refMesh = reference.get();
        projection.maxDistance = 0.3f;
        auto mesh = lifted();
        // A grid of 80 x 80 cells has 81 x 81 vertices, of which 79 x 79 = 6,241 are not on the
        // border.
        EXPECT_EQ(79 * 79, projection.projectVertices(*mesh)) << "every inner vertex, " << threads << " threads";
        results.push_back(KRArray<KRVec3f>(mesh->getPositions().begin(), mesh->getPositions().end()));

        auto stopped = lifted();
        const KRArray<KRVec3f> before(stopped->getPositions().begin(), stopped->getPositions().end());
        int asked = 0;
        // The first question is answered no and the second yes, so the stop comes once some work
        // has been let through, and still no vertex may have moved. The counter is a plain int,
        // which relies on the question not being asked from two threads at once.
        projection.stopAsked = [&asked] { return ++asked > 1; };
        EXPECT_EQ(0, projection.projectVertices(*stopped)) << threads << " threads";
        EXPECT_EQ(2, asked) << threads << " threads";
        for (long long v = 0; v < before.size(); ++v) {
            ASSERT_EQ(before[v], stopped->getPositions()[v]) << "vertex " << v << ", " << threads << " threads";
        }
    }
    // The run on one thread is the yardstick for those on 2 and 8.
    for (long long k = 1; k < results.size(); ++k) {
        for (long long v = 0; v < results[0].size(); ++v) {
            ASSERT_EQ(results[0][v], results[k][v]) << "vertex " << v << ", run " << k;
        }
    }
}
