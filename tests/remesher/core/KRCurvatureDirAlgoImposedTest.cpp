/*
 * Checks which directions are forced onto triangles of the local field, and by what: user curves,
 * mesh borders and the symmetry spine. The tests that run the field build a small mesh whose
 * answer is known by hand, push curves into the algorithm before the run, then read the flags,
 * directions and weights left in bestData. The curves' forms on the mesh are filled in directly,
 * so the expected triangles follow from the lattice numbering alone. The last test calls the
 * tangent helper without a mesh.
 */
#include "KRCrossFieldTestSupport.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace KRCrossFieldTestSupport;

namespace {

// The hand-written vertex list 0 to 6 in the first test is the lower row for this value; changing
// it means changing that list too.
constexpr int kCells = 6;

// The unit square in the z = 0 plane, kCells x kCells cells; vertex (i, j)
// is i + (kCells + 1) j.
std::unique_ptr<KRMesh> flatSquare() {
    return gridSurface(kCells, kCells, false, false,
                       [](double u, double v) { return KRVec3f(static_cast<float>(u), static_cast<float>(v), 0); });
}

// Rows hold kCells + 1 = 7 vertices, so vertexAt(0, 3) is 21, the left end of the row at y = 0.5.
int vertexAt(int i, int j) { return i + (kCells + 1) * j; }

// A curve whose form on the part lists the given lattice vertices.
KRCountedPtr<KRAutoRetopoCurv> vertexCurve(const KRMesh& mesh, int kind, float influence,
                                           std::initializer_list<int> vertices) {
    KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
    curve->curve.type = kind;
    curve->curve.influenceRadius = influence;
    KRCurvOnMesh& form = curve->inputMeshCache.approxCurveOnOutputMesh;
    for (const int v : vertices) {
        // Items and points are filled in step: entry n of both describes the same vertex.
        form.items.push_back(KRTopoItem{kKRTopoItemVertex, v});
        form.points.push_back(mesh.getPositions()[v]);
    }
    curve->inputMeshCache.approxCurveValid = true;
    return curve;
}

// The faces with an edge on the lower border y = 0.
bool onLowerBorder(const KRMesh& mesh, int t) {
    int low = 0;
    for (int j = 0; j < 3; ++j) {
        // The exact comparison with zero holds because row 0 is mapped from v = 0 / kCells. In a
        // bottom cell the lower-right triangle has two such vertices, the upper-left one has one
        // and is rejected.
        low += mesh.getPositions()[mesh.getCornerIndices()[3 * t + j]].y == 0.0f ? 1 : 0;
    }
    return low == 2;
}

}  // namespace

TEST(KRCurvatureDirAlgoImposed, BordersOverwriteCurvesAndIgnoredCurvesLeaveNoTrace) {
    // The curve is the same in both cases; with borders followed as well, the flags on the lower
    // row show which of the two was written last.
    struct Case {
        bool followBorders;
        unsigned char lowerRowFlags;
    } cases[] = {{false, KRCurvDataByRadius::kUserCurveFlags}, {true, KRCurvDataByRadius::kBorderFlags}};
    for (const Case& c : cases) {
        PartRun run(flatSquare(), 0.2f);
        const KRMesh& mesh = run.mesh();
        // A curve along the lower border, then a curve of kind 3 and a
        // disabled one across the middle.
        run.local().curves.push_back(vertexCurve(mesh, 1, 0.2f, {0, 1, 2, 3, 4, 5, 6}));
        run.local().curves.push_back(vertexCurve(mesh, 3, 0.2f, {vertexAt(0, 3), vertexAt(1, 3), vertexAt(2, 3)}));
        // Its kind and form would let it seed, so the enabled flag alone has to keep it out.
        KRCountedPtr<KRAutoRetopoCurv> disabled = vertexCurve(mesh, 1, 0.2f, {vertexAt(3, 3), vertexAt(4, 3)});
        disabled->curve.enabled = false;
        run.local().curves.push_back(disabled);
        ASSERT_EQ(run.runLocalField(false, c.followBorders), KRPartOutcome::kDone);
        const KRCurvatureDirAlgo& local = run.local();
        for (int t = 0; t < local.bestData.triFlags.size(); ++t) {
            const unsigned char imposed = local.bestData.triFlags[t] & KRCurvDataByRadius::kImposedFlags;
            if (onLowerBorder(mesh, t)) {
                // Adding kDirSet to both sides of the comparison keeps the check independent of
                // whether the imposed mask includes that bit.
                EXPECT_EQ(imposed | KRCurvDataByRadius::kDirSet, c.lowerRowFlags) << t;
                // The corner triangle also has an edge on the right border,
                // whose direction it takes when borders are followed.
                const bool corner = c.followBorders && centre(mesh, t).x > 1.0f - 1.0f / kCells;
                // In the last cell the triangle's centre is at x = 17/18, about 0.94, past the
                // limit of 5/6; in the cell before it is 14/18, about 0.78. The absolute value
                // accepts either sense along the line.
                EXPECT_NEAR(std::fabs(local.bestData.triDirs[t].x), corner ? 0.0f : 1.0f, 1e-6) << t;
            } else if (!c.followBorders) {
                // Not asserted with borders followed, since the other three sides then impose
                // directions of their own.
                EXPECT_EQ(imposed, 0) << t;
            }
        }
        // Only the curve of kind 1 seeds; the middle row is out of its reach
        // (twice 0.2 from the lower border).
        for (const int curveOfSeed : local.userCurveSeedCurve) {
            EXPECT_EQ(curveOfSeed, 0);
        }
        for (int i = 0; i <= kCells; ++i) {
            EXPECT_EQ(local.userCurveVtxDist[vertexAt(i, 0)], 0.0f);
            // FLT_MAX as distance, with -1 as seed, marks a vertex no curve reached.
            EXPECT_EQ(local.userCurveVtxDist[vertexAt(i, 3)], FLT_MAX);
            EXPECT_EQ(local.userCurveVtxSeed[vertexAt(i, 3)], -1);
        }
        for (int t = 0; t < local.userCurveTriDist.size(); ++t) {
            if (centre(mesh, t).y > 0.5f) {
                EXPECT_EQ(local.userCurveTriDist[t], FLT_MAX) << t;
            }
        }
    }
}

TEST(KRCurvatureDirAlgoImposed, AGuideCurveImposesItsTangentWithinHalfItsReach) {
    PartRun run(flatSquare(), 0.2f);
    const KRMesh& mesh = run.mesh();
    KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
    curve->curve.type = 0;
    curve->curve.influenceRadius = 0.3f;
    KRCurvOnMesh& form = curve->inputMeshCache.approxCurveOnOutputMesh;
    // Points at the cell centres' x on the line y = 0.45: row 2 of cells,
    // above each cell's diagonal, so the upper-left triangle of the cell.
    const float y = 0.45f;
    for (int i = 0; i < kCells; ++i) {
        form.points.push_back(KRVec3f((i + 0.5f) / kCells, y, 0.0f));
        // A cell's two triangles are consecutive, lower-right first, so cell i of row 2 gives face
        // 2 * (12 + i) + 1: 25 for the first, 35 for the last.
        form.pointFaces.push_back(2 * (2 * kCells + i) + 1);
    }
    curve->inputMeshCache.approxCurveValid = true;
    run.local().curves.push_back(curve);
    ASSERT_EQ(run.runLocalField(false, false), KRPartOutcome::kDone);
    const KRCurvatureDirAlgo& local = run.local();
    for (const int f : form.pointFaces) {
        EXPECT_EQ(local.userCurveTriDist[f], 0.0f) << f;
    }
    int imposed = 0;
    for (int t = 0; t < local.bestData.triFlags.size(); ++t) {
        // Distances are fractions of the influence radius, so 0.5 stands for 0.5 * 0.3 = 0.15 in
        // mesh units.
        const bool near = local.userCurveTriDist[t] <= 0.5f;
        EXPECT_EQ((local.bestData.triFlags[t] & KRCurvDataByRadius::kImposedByCurve) != 0, near) << t;
        if (!near) {
            continue;
        }
        ++imposed;
        // The sign is checked too: the points run towards +x, and so must the tangent.
        EXPECT_NEAR(local.bestData.triDirs[t].x, 1.0f, 1e-6) << t;
        EXPECT_NEAR(local.bestData.triDirs[t].y, 0.0f, 1e-6) << t;
        EXPECT_EQ(local.bestData.triWeights[t], KRCurvatureDirAlgo::kImposedWeight) << t;
        // Half the reach is 0.15 around the line; every imposed triangle
        // has a vertex within it.
        EXPECT_LT(std::fabs(centre(mesh, t).y - y), 0.15f + 1.0f / kCells) << t;
    }
    // The faces holding the curve's points have distance 0, so at least these six must be counted;
    // this also keeps the loop from passing with nothing imposed.
    EXPECT_GE(imposed, static_cast<int>(form.pointFaces.size()));
}

TEST(KRCurvatureDirAlgoImposed, TheSymmetrySpineImposesItsEdgesOnlyWhenThereIsAMirror) {
    // An even cell count puts vertices on the middle planes, which gives the mirror a line of
    // edges to follow. The cube is closed, so following borders adds nothing.
    PartRun run(cube(4), 0.25f);
    run.local().symmetryUse = 0;
    const KRMeshSymmetryCache* sym = run.mesh().getSymmetryCache(true);
    ASSERT_TRUE(sym->hasSymmetry());
    ASSERT_EQ(run.runLocalField(true, true), KRPartOutcome::kDone);
    const KRCurvatureDirAlgo& local = run.local();
    const KRArray<int>& mirror = sym->getSymVertices();
    const KRMeshTopoCache* topo = run.mesh().getTopoCache(true);
    int spineFaces = 0;
    for (int e = 0; e < topo->numEdges; ++e) {
        const int a = topo->edges[2 * e];
        const int b = topo->edges[2 * e + 1];
        // A vertex that is its own mirror lies on the mirror plane; an edge belongs to the spine
        // when both ends do.
        if (mirror[a] != a || mirror[b] != b) {
            continue;
        }
        for (long long k = topo->e2c.offsets[e]; k < topo->e2c.offsets[e + 1]; ++k) {
            // The edge's entries are triangle corners, three per triangle, so dividing by 3 gives
            // the face. A face with two spine edges is counted twice, which does no harm to the
            // check below.
            const int f = topo->e2c.items[k] / 3;
            ++spineFaces;
            EXPECT_EQ(local.bestData.triFlags[f] & KRCurvDataByRadius::kSymSpineFlags,
                      KRCurvDataByRadius::kSymSpineFlags)
                << f;
            EXPECT_EQ(local.bestData.triWeights[f], KRCurvatureDirAlgo::kImposedWeight) << f;
        }
    }
    EXPECT_GT(spineFaces, 0);

    // A mesh without a mirror: the spine writes nothing.
    PartRun plain(triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.2f, 0.7f, 0), KRVec3f(1.3f, 1.1f, 0.4f)},
                               {0, 1, 2, 2, 1, 3}),
                  1.0f);
    ASSERT_EQ(plain.runLocalField(false, false), KRPartOutcome::kDone);
    ASSERT_TRUE(plain.mesh().getSymmetryCache(true)->getSymVertices().empty());
    const KRArray<unsigned char> before = plain.local().bestData.triFlags;
    // Called directly after the finished run, when bestData is filled, so an unwanted write would
    // show against the saved flags.
    EXPECT_EQ(plain.local().insertSymSpineVF(), 0);
    EXPECT_EQ(plain.local().bestData.triFlags, before);
}

TEST(KRCurvatureDirAlgoImposed, CurveTangentsFollowTheSegments) {
    KRCurvOnMesh curve;
    KRArray<KRVec3f> tangents;
    curve.points.push_back(KRVec3f(1, 1, 1));
    buildCurvTan(tangents, curve);
    ASSERT_EQ(tangents.size(), 1);
    // A single point has no segment, so its tangent is zero rather than undefined.
    EXPECT_EQ(tangents[0], KRVec3f(0, 0, 0));
    curve.points.push_back(KRVec3f(3, 1, 1));
    curve.points.push_back(KRVec3f(3, 4, 1));
    // The same array is passed again: a size of 3, not 4, shows that the earlier result is
    // replaced.
    buildCurvTan(tangents, curve);
    ASSERT_EQ(tangents.size(), 3);
    EXPECT_EQ(tangents[0], KRVec3f(1, 0, 0));
    EXPECT_EQ(tangents[1], KRVec3f(0, 1, 0));
    // A point takes the unit direction of the segment leaving it; the last has none and repeats
    // the segment arriving, here (0, 3, 0) scaled to length 1.
    EXPECT_EQ(tangents[2], KRVec3f(0, 1, 0));
}
