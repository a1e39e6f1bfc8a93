#include "KRMeshingTestPart.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/meshing/KRMeshingUVCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The unit square as the triangles p0 p1 p2 and p0 p2 p3, with the UV of its
// corners given.
void buildSquare(KRMeshingTestPart& test, const KRVec2f uv[4]) {
    const KRVec3f p[4] = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    test.addQuad(p, uv);
    test.build();
}

// Two triangles whose charts meet across a seam moved by (5, 0), the far
// side's corner at (7, 0) then moved by `error` in u.
void buildSeam(KRMeshingTestPart& test, float error = 0.0f) {
    const KRVec3f a[3] = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
    const KRVec2f uvA[3] = {KRVec2f(0, 0), KRVec2f(2, 0), KRVec2f(0, 2)};
    const KRVec3f b[3] = {KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    const KRVec2f uvB[3] = {KRVec2f(7, 0), KRVec2f(7, 2), KRVec2f(5, 2)};
    test.addTriangle(a, uvA);
    test.addTriangle(b, uvB);
    test.build();
    KRMeshUVs& uvs = *test.mesh().getCurrentUVs();
    for (KRVec2f& uv : uvs.getUVCoordsForModif_internal()) {
        if (uv == KRVec2f(7, 0)) {
            uv.x += error;
        }
    }
}

struct CheckCase {
    const char* name;
    std::function<void(KRMeshingTestPart&)> build;
    int flipped;
    int flat;
    int offGrid;
    int mismatched;
    int open = 0;
};

// buildSeam on an edge the UV system leaves free (a pole star or a
// partial-pole cut).
void buildFreeSeam(KRMeshingTestPart& test, float error) {
    buildSeam(test, error);
    test.part.openSeamEdges.resize(test.mesh().getTopoCache(true)->numEdges, true);
}

}  // namespace

TEST(KRMeshingUVCheck, FindsWhatWouldMakeTheTracingMissCells) {
    const CheckCase cases[] = {
        {"a clean grid", [](KRMeshingTestPart& t) { t.buildIndexGrid(2, 0.5f); }, 0, 0, 0, 0},
        {"a chart mirrored as a whole",
         [](KRMeshingTestPart& t) {
             const KRVec2f uv[4] = {KRVec2f(0, 0), KRVec2f(-2, 0), KRVec2f(-2, 2), KRVec2f(0, 2)};
             buildSquare(t, uv);
         },
         0, 0, 0, 0},
        {"a triangle folded over",
         [](KRMeshingTestPart& t) {
             const KRVec2f uv[4] = {KRVec2f(0, 0), KRVec2f(2, 0), KRVec2f(2, 2), KRVec2f(2, 1)};
             buildSquare(t, uv);
         },
         1, 0, 0, 0},
        {"a triangle of zero UV area",
         [](KRMeshingTestPart& t) {
             const KRVec2f uv[4] = {KRVec2f(0, 0), KRVec2f(2, 0), KRVec2f(2, 2), KRVec2f(1, 1)};
             buildSquare(t, uv);
         },
         0, 1, 0, 0},
        {"a singular vertex off the grid",
         [](KRMeshingTestPart& t) {
             const KRVec2f uv[4] = {KRVec2f(0, 0), KRVec2f(2.5f, 0), KRVec2f(2.5f, 2.5f), KRVec2f(0, 2.5f)};
             buildSquare(t, uv);
             t.part.singularVertices = {t.vertexAt(KRVec3f(0, 0, 0)), t.vertexAt(KRVec3f(1, 1, 0))};
         },
         0, 0, 1, 0},
        {"a seam moved by whole units", [](KRMeshingTestPart& t) { buildSeam(t); }, 0, 0, 0, 0},
        // The solve's doubles rounded to float differ by a few units in the
        // last place across a seam: that is no mismatch, a hundredth is.
        {"a seam off by float rounding", [](KRMeshingTestPart& t) { buildSeam(t, 1e-6f); }, 0, 0, 0, 0},
        {"a seam off by a hundredth", [](KRMeshingTestPart& t) { buildSeam(t, 0.01f); }, 0, 0, 0, 1},
        {"a seam whose jump does not relate its charts",
         [](KRMeshingTestPart& t) {
             buildSeam(t);
             for (int& jump : t.part.edgeJumpsForGradU) {
                 jump = 1;
             }
         },
         0, 0, 0, 1},
        {"a free seam off by a hundredth", [](KRMeshingTestPart& t) { buildFreeSeam(t, 0.01f); }, 0, 0, 0, 0, 1},
        {"a free seam whose charts match", [](KRMeshingTestPart& t) { buildFreeSeam(t, 0.0f); }, 0, 0, 0, 0, 0},
    };
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.name);
        KRMeshingTestPart test;
        check.build(test);
        ASSERT_TRUE(test.beginRun());
        const KRMeshingUVCheck::Report report = KRMeshingUVCheck::checkAndLog(test.part);
        EXPECT_EQ(0, report.nonFiniteUVs);
        EXPECT_EQ(check.flipped, report.flippedTriangles);
        EXPECT_EQ(check.flat, report.flatTriangles);
        EXPECT_EQ(check.offGrid, report.offGridSingularVertices);
        EXPECT_EQ(check.mismatched, report.mismatchedSeamEdges);
        EXPECT_EQ(check.open, report.openSeamEdges);
        const bool anything = check.flipped + check.flat + check.offGrid + check.mismatched + check.open > 0;
        EXPECT_EQ(anything, report.anyFinding());
    }
}
