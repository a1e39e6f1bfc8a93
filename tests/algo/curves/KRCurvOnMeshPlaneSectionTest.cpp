/*
 * Tests curves cut out of a mesh by a plane, traced from face to face beginning at a given start
 * face. section() wraps the algorithm: the plane passes through the point and holds both direction
 * vectors. On a closed surface the curve must come back to its first point, and on an open one it
 * must stop at the border. Random cuts check that curves stay contiguous on curved surfaces, and
 * the last test collects inputs that must give an empty curve.
 */
#include "algo/curves/KRCurvOnMeshAlgo.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTubeFixtures.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An empty curve is the sign of failure here, as the helper passes on no status. For example, dir
// (1, 0, 0) with inPlane (0, 1, 0) gives a horizontal plane at the height of the point.
KRContiguousCurvOnMesh section(const KRMesh& mesh, int startFace, const KRVec3f& point, const KRVec3f& dir,
                               const KRVec3f& inPlane, bool useUVs = false) {
    KRCurvOnMeshAlgo algo;
    algo.setMesh(&mesh);
    algo.useUVs = useUVs;
    KRContiguousCurvOnMesh curve;
    algo.buildCurvFromPointOnMeshAndDirOnPlane(curve, startFace, point, dir, inPlane);
    return curve;
}

TEST(PlaneSectionTest, RingAroundACylinderCloses) {
    // 12 segments, 3 rows of height 1: face (row r, segment s) is 12 r + s.
    auto cylinder = KRMeshTubeFixtures::makeQuadCylinder(12, 3, 1.0f, 3.0f);
    // Row 1 covers heights 1 to 2, so the plane z = 1.4 passes through this face.
    const int start = 12 + 2;
    const KRVec3f point(static_cast<float>(std::cos(0.65)), static_cast<float>(std::sin(0.65)), 1.4f);
    const KRContiguousCurvOnMesh ring = section(*cylinder, start, point, KRVec3f(1, 0, 0), KRVec3f(0, 1, 0));
    // Twelve upright edges are crossed, and the first crossing is repeated at the end to close the
    // ring.
    ASSERT_EQ(ring.getNumPoints(), 13);
    EXPECT_TRUE(ring.checkIntegrity(cylinder.get(), false, false));
    EXPECT_EQ(ring.positions.back(), ring.positions.front());
    EXPECT_EQ(ring.edgeIndices.back(), ring.edgeIndices.front());
    EXPECT_EQ(ring.faceIndices.back(), start);
    for (const KRVec3f& p : ring.positions) {
        EXPECT_NEAR(p.z, 1.4f, 1e-6f);
    }
    EXPECT_TRUE(ring.sourceIndices.empty());
}

TEST(PlaneSectionTest, OpenGridEndsAtTheBorder) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 1.0f);
    const KRContiguousCurvOnMesh cut = section(*grid, 5, KRVec3f(1.5f, 1.5f, 0), KRVec3f(1, 0, 0), KRVec3f(0, 0, 1));
    ASSERT_GE(cut.getNumPoints(), 2);
    EXPECT_TRUE(cut.checkIntegrity(grid.get(), false, false));
    EXPECT_NE(cut.positions.back(), cut.positions.front());
    const float lastX = cut.positions.back().x;
    // Exact comparison is intended: the last point must lie on the border, not near it. Either
    // side is accepted, so the test does not depend on which way the trace runs.
    EXPECT_TRUE(lastX == 0.0f || lastX == 4.0f) << "reaches the border";
    for (const KRVec3f& p : cut.positions) {
        EXPECT_FLOAT_EQ(p.y, 1.5f);
    }
}

TEST(PlaneSectionTest, RandomSectionsOfCurvedSurfacesAreContiguous) {
    const KRArray<std::unique_ptr<KRMesh>> surfaces = KRMeshTubeFixtures::makeCurvedSurfaces();
    KRMeshTubeFixtures::KRTestRandom generator(777u);
    const auto random = [&generator]() { return generator.next() - 0.5f; };
    for (const std::unique_ptr<KRMesh>& surface : surfaces) {
        const KRMesh* mesh = surface.get();
        int closed = 0;
        for (int k = 0; k < 30; ++k) {
            // Adding 0.5 undoes the shift made by random(), and the cast cuts off the fraction:
            // with 100 faces, a drawn 0.5 gives 49.5 and so face 49.
            const int start = static_cast<int>((random() + 0.5f) * (mesh->getNumFaces() - 1));
            const KRStaticArray<const int> corners = mesh->getFaceVertices(start);
            // The mean of three corners lies inside the triangle they form, so a plane through it
            // cuts the start face whatever its direction.
            const KRVec3f point = (mesh->getPositions()[corners[0]] + mesh->getPositions()[corners[1]] +
                                   mesh->getPositions()[corners[2]]) /
                                  3.0f;
            const KRContiguousCurvOnMesh curve = section(*mesh, start, point, KRVec3f(random(), random(), random()),
                                                         KRVec3f(random(), random(), random()));
            EXPECT_TRUE(curve.checkIntegrity(mesh, false, false)) << k;
            // A curve has one segment fewer than points, so this bound holds when no face is
            // crossed twice.
            EXPECT_LE(curve.getNumPoints(), mesh->getNumFaces() + 1);
            // The size test comes first so that back() and front() are not called on an empty
            // curve.
            closed += curve.getNumPoints() > 2 && curve.positions.back() == curve.positions.front() ? 1 : 0;
        }
        // Without this, the checks above could pass on curves that hardly leave their start face.
        EXPECT_GT(closed, 10);
    }
}

TEST(PlaneSectionTest, NothingTraced) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(section(*grid, 0, KRVec3f(5, 5, 5), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)).getNumPoints(), 0)
        << "a plane that misses the start face";
    EXPECT_EQ(section(*grid, 0, KRVec3f(0.5f, 0.5f, 0), KRVec3f(1, 0, 0), KRVec3f(0, 0, 1), true).getNumPoints(), 0)
        << "in UVs";
    // The grid has four faces, 0 to 3.
    EXPECT_EQ(section(*grid, 7, KRVec3f(0.5f, 0.5f, 0), KRVec3f(1, 0, 0), KRVec3f(0, 0, 1)).getNumPoints(), 0)
        << "no such face";
    EXPECT_EQ(section(*grid, 0, KRVec3f(0.5f, 0.5f, 0), KRVec3f(nan, 0, 0), KRVec3f(0, 0, 1)).getNumPoints(), 0);
}

}  // namespace
