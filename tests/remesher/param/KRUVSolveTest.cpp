#include "KRUVSolveTestSupport.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/KRConstrainedSolver.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRSparseMatrixAlgo.h"

#include <algorithm>

using namespace KRUVSolveTestSupport;
using KRCrossFieldTestSupport::cube;
using KRCrossFieldTestSupport::cylinder;
using KRCrossFieldTestSupport::ellipsoid;
using KRCrossFieldTestSupport::torus;
using KRUVCutTestSupport::solveField;

namespace {

// A flat square of side 1 in n x n cells, its field along +x, cut and
// parametrized at target length 1/k.
std::unique_ptr<PartRun> parametrizedSquare(int n, int k) {
    auto run =
        std::make_unique<PartRun>(KRAutoRetopoTestSupport::triangleGrid(n, n, 1.0f / n, KRVec3f(0, 0, 0)), 1.0f / k);
    useUVRoundingHandler(*run);
    setUniformPlanarField(*run);
    EXPECT_EQ(run->algo.computeUVCutting(*run->part), KRPartOutcome::kDone);
    return run;
}

}  // namespace

TEST(KRUVSolve, AFlatSquareWithAUniformFieldGetsKByKIntegerCells) {
    auto run = parametrizedSquare(4, 4);
    ASSERT_EQ(run->algo.computeUVs(*run->part), KRPartOutcome::kDone);
    const KRStaticArray<KRVec3f>& positions = run->mesh().getPositions();
    const KRArray<int>& corners = run->mesh().getCornerIndices();
    const KRVec2f origin = cornerUV(*run, 0);
    const KRVec3f p0 = positions[corners[0]];
    // The UVs are (kx, ky) turned by one rotation, up to a translation that
    // puts the grid points on integers.
    int rotation = -1;
    for (int r = 0; r < 4 && rotation < 0; ++r) {
        bool fits = true;
        for (int c = 0; c < corners.size(); ++c) {
            const KRVec3f d = positions[corners[c]] - p0;
            const KRVec2f expected = rotated(KRVec2f(4.0f * d.x, 4.0f * d.y), r);
            const KRVec2f got = cornerUV(*run, c) - origin;
            fits = fits && std::fabs(got.x - expected.x) < 1e-4 && std::fabs(got.y - expected.y) < 1e-4;
        }
        rotation = fits ? r : -1;
    }
    EXPECT_GE(rotation, 0);
    for (const KRVec2f& uv : uvCoords(*run)) {
        EXPECT_TRUE(nearInteger(uv.x, 1e-4) && nearInteger(uv.y, 1e-4)) << uv.x << " " << uv.y;
    }
    EXPECT_EQ(flippedTriangles(*run), 0);
}

TEST(KRUVSolve, SeamsAreGridMapsOnClosedAndOpenSurfaces) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        float baseTEL;
        bool flipsAllowed;
    };
    Case cases[] = {{"cylinder", cylinder(16, 6, 1.0f, 2.0f), 0.4f, false},
                    {"torus", torus(32, 12, 2.0f, 0.7f), 0.4f, false},
                    {"cube", cube(4), 0.25f, true}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartRun run(std::move(c.mesh), c.baseTEL);
        useUVRoundingHandler(run);
        solveField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
        int seamEdges = 0;
        EXPECT_EQ(seamMismatches(run, 1e-4, &seamEdges), 0);
        EXPECT_GT(seamEdges, 0);
        EXPECT_GT(run.part->integerUnknownCount, 0);
        if (!c.flipsAllowed) {
            EXPECT_EQ(flippedTriangles(run), 0);
        }
        KRArray<int> uvs;
        for (const int v : run.part->singularVertices) {
            run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
            for (const int uv : uvs) {
                const KRVec2f p = uvCoords(run)[uv];
                EXPECT_TRUE(nearInteger(p.x, 1e-4) && nearInteger(p.y, 1e-4)) << v;
            }
        }
    }
}

// A board of genus 8: the seam relations of its many singular corners and
// genus cuts chain into replace equations too long to substitute into every
// row, which the normal product expands once per equation instead.
TEST(KRUVSolve, LongSeamEquationsKeptAsColumnsStillGiveGridMaps) {
    PartRun run(KRUVCutTestSupport::holedBoard({"#########", "#.#.#.#.#", "#########", "#.#.#.#.#", "#########"}),
                1.0f);
    useUVRoundingHandler(run);
    run.algo.releasePhaseMemory = false;
    solveField(run);
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
    const ARA_SubMeshData& part = *run.part;
    ASSERT_GT(part.uvSystemColumnExpansions.nRows, 0);
    EXPECT_EQ(part.uvSquareRhs.size(), part.unknownToVar.size());
    EXPECT_EQ(part.uvSystemRows.nCols, part.unknownToVar.size() + part.uvSystemColumnExpansions.nRows);
    int seamEdges = 0;
    EXPECT_EQ(seamMismatches(run, 1e-4, &seamEdges), 0);
    EXPECT_GT(seamEdges, 0);
    KRArray<int> uvs;
    for (const int v : part.singularVertices) {
        run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
        for (const int uv : uvs) {
            const KRVec2f p = uvCoords(run)[uv];
            EXPECT_TRUE(nearInteger(p.x, 1e-4) && nearInteger(p.y, 1e-4)) << v;
        }
    }
}

namespace {

// Two needle cones base to base, around rings of vertices from apex to
// apex: each apex is a cone point of a few degrees, around which the field
// turns once.
std::unique_ptr<KRMesh> needleBicone(int around, int rings, float radius, float height) {
    KRArray<KRVec3f> positions;
    positions.push_back(KRVec3f(0.0f, 0.0f, height));
    for (int k = 1; k < 2 * rings; ++k) {
        const float r = radius * (1.0f - std::fabs(static_cast<float>(k - rings)) / rings);
        const float z = height * (1.0f - static_cast<float>(k) / rings);
        for (int i = 0; i < around; ++i) {
            const double a = 2 * M_PI * i / around;
            positions.push_back(KRVec3f(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z));
        }
    }
    positions.push_back(KRVec3f(0.0f, 0.0f, -height));
    const int bottom = static_cast<int>(positions.size()) - 1;
    const int last = 2 * rings - 1;
    const auto ring = [&](int k, int i) { return 1 + (k - 1) * around + i % around; };
    KRArray<int> corners;
    for (int i = 0; i < around; ++i) {
        for (const int c : {0, ring(1, i), ring(1, i + 1), bottom, ring(last, i + 1), ring(last, i)}) {
            corners.push_back(c);
        }
        for (int k = 1; k < last; ++k) {
            for (const int c :
                 {ring(k, i), ring(k + 1, i), ring(k + 1, i + 1), ring(k, i), ring(k + 1, i + 1), ring(k, i + 1)}) {
                corners.push_back(c);
            }
        }
    }
    return KRCrossFieldTestSupport::triangleMesh(positions, corners);
}

}  // namespace

// The seams the system leaves free are the one-edge seams of a pole's star
// (a singular vertex the field turns once around) and of a partial-pole
// cut; every other seam is a grid map, and the part keeps which is which for
// the quad extraction's check.
TEST(KRUVSolve, OnlyTheSeamsLeftOpenOnPurposeMissTheirGridMap) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        float baseTEL;
        bool poles;
    };
    Case cases[] = {{"needles", needleBicone(16, 8, 0.1f, 1.5f), 0.1f, true},
                    {"ellipsoid", ellipsoid(30, 60, 1.0f, 0.6f, 0.4f), 0.3f, false},
                    {"cube", cube(4), 0.25f, false}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartRun run(std::move(c.mesh), c.baseTEL);
        useUVRoundingHandler(run);
        solveField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
        const ARA_SubMeshData& part = *run.part;
        int seamEdges = 0;
        EXPECT_EQ(seamMismatches(run, 1e-4, &seamEdges, &part.openSeamEdges), 0);
        EXPECT_GT(seamEdges, 0);
        const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
        const auto isPole = [&](int v) {
            for (int s = 0; s < part.singularVertices.size(); ++s) {
                if (part.singularVertices[s] == v && (part.singularVertexFlags[s] & 1) != 0) {
                    return true;
                }
            }
            return false;
        };
        int open = 0;
        for (int e = 0; e < part.openSeamEdges.size(); ++e) {
            if (!part.openSeamEdges.getBit(e)) {
                continue;
            }
            ++open;
            EXPECT_TRUE(part.cutEdges.getBit(e)) << e;
            const bool extraCut = e < part.extraCutEdgeFlags.size() && part.extraCutEdgeFlags.getBit(e);
            EXPECT_TRUE(extraCut || isPole(topo.edges[2 * e]) || isPole(topo.edges[2 * e + 1])) << e;
        }
        EXPECT_EQ(c.poles, open > 0);
    }
}

TEST(KRUVSolve, TheCubeHasEightSingularCornersOnIntegerPoints) {
    PartRun run(cube(4), 0.25f);
    useUVRoundingHandler(run);
    solveField(run);
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
    EXPECT_EQ(run.part->singularVertices.size(), 8);
    // The working arrays are released; what the quad extraction reads stays.
    EXPECT_TRUE(run.part->replaceEquations.empty());
    EXPECT_TRUE(run.part->uvSquareMatrix.indices.empty());
    EXPECT_FALSE(run.part->edgeJumpsForGradU.empty());
}

// Every round of weights builds its normal system from the gradient
// equations, which go only once the last round has used them: with more
// rounds the cube still gets its singular corners on grid points.
TEST(KRUVSolve, EveryRoundOfWeightsStillHasTheGradientEquations) {
    for (const int rounds : {1, 2, 3}) {
        SCOPED_TRACE(rounds);
        PartRun run(cube(4), 0.25f);
        useUVRoundingHandler(run);
        run.algo.parametrizationOptions.uvStep1Rounds = rounds;
        solveField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
        ASSERT_EQ(run.part->singularVertices.size(), 8);
        KRArray<int> uvs;
        for (const int v : run.part->singularVertices) {
            run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
            for (const int uv : uvs) {
                const KRVec2f p = uvCoords(run)[uv];
                EXPECT_TRUE(nearInteger(p.x, 1e-4) && nearInteger(p.y, 1e-4)) << v;
            }
        }
    }
}

// An ellipsoid whose rounding folds UV triangles at its singular vertices
// comes out without a fold once they are untangled; the singular vertices
// stay on their grid points and the seams stay grid maps.
TEST(KRUVSolve, FoldsTheRoundingLeavesAreUntangled) {
    for (const bool untangle : {false, true}) {
        SCOPED_TRACE(untangle);
        PartRun run(ellipsoid(30, 60, 1.0f, 0.6f, 0.4f), 0.3f);
        useUVRoundingHandler(run);
        // The field of the rounding rounds, whose singular vertices the UV
        // rounding folds around here; the global solve's does not fold.
        run.algo.crossFieldOptions.smoothVFGlobalSolve = false;
        solveField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        run.algo.parametrizationOptions.uvUntangleFolds = untangle;
        ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
        if (!untangle) {
            EXPECT_GT(flippedTriangles(run), 0);
            continue;
        }
        EXPECT_EQ(flippedTriangles(run), 0);
        EXPECT_EQ(seamMismatches(run, 1e-4), 0);
        KRArray<int> uvs;
        for (const int v : run.part->singularVertices) {
            run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
            for (const int uv : uvs) {
                EXPECT_TRUE(nearInteger(uvCoords(run)[uv].x, 1e-4) && nearInteger(uvCoords(run)[uv].y, 1e-4)) << v;
            }
        }
    }
}

TEST(KRUVSolve, AGridThatMissesTheTargetIsSolvedAgainAndTheNearestSolveKept) {
    // The cube's size field gives 4 x 4 cells a side (96 in all); asked for
    // 150 quads, the field is scaled and the cube lands on 5 x 5 a side,
    // with ExactQuadCount or without. Asked for 100, a grid within 5 % of
    // the target stands without ExactQuadCount; with it the part is solved
    // again, lands on 5 x 5 (50 % off) and keeps its first grid.
    struct TargetCase {
        bool exact;
        int target;
        double cells;
    };
    for (const TargetCase& target : {TargetCase{false, 150, 150.0}, TargetCase{true, 150, 150.0},
                                     TargetCase{false, 100, 96.0}, TargetCase{true, 100, 96.0}}) {
        SCOPED_TRACE(::testing::Message() << target.exact << " " << target.target);
        PartRun run(cube(4), 0.25f);
        useUVRoundingHandler(run);
        solveField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        run.algo.sizeFieldOptions.exactQuadCount = target.exact;
        run.part->targetQuadCount = target.target;
        ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
        double cells = 0.0;
        for (int t = 0; t < run.mesh().getNumCorners() / 3; ++t) {
            cells += std::fabs(signedUVArea(run, t)) / 2.0;
        }
        EXPECT_NEAR(cells, target.cells, 0.5);
        EXPECT_EQ(run.part->singularVertices.size(), 8);
        EXPECT_EQ(flippedTriangles(run), 0);
    }
}

// Far off the target, a re-solve scales the field's lengths by a factor of
// four at most: the cube's 96 cells asked for 100,000 quads grow sixteen
// times a re-solve (two of them), never to the whole miss at once.
TEST(KRUVSolve, AReSolveFarOffTheTargetScalesTheFieldByABoundedStep) {
    PartRun run(cube(4), 0.25f);
    useUVRoundingHandler(run);
    solveField(run);
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    run.algo.sizeFieldOptions.exactQuadCount = true;
    run.part->targetQuadCount = 100000;
    ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
    double cells = 0.0;
    for (int t = 0; t < run.mesh().getNumCorners() / 3; ++t) {
        cells += std::fabs(signedUVArea(run, t)) / 2.0;
    }
    EXPECT_GT(cells, 96.0 * 16.0 * 4.0);
    EXPECT_LT(cells, 96.0 * 256.0 * 1.5);
    EXPECT_EQ(flippedTriangles(run), 0);
}

TEST(KRUVSolve, AThinTubeAskedForFewQuadsKeepsFivePointsAroundItsCircle) {
    // A tube of radius 0.1 and length 4 asked for 10 quads: scaled to the
    // target alone, its grid closes around the tube in three cells or
    // fewer; at two the quad extraction makes faces lying on each other.
    PartRun run(cylinder(24, 40, 0.1f, 4.0f), 0.5f);
    useUVRoundingHandler(run);
    solveField(run);
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    run.part->targetQuadCount = 10;
    ASSERT_EQ(run.algo.computeTEL(*run.part), KRPartOutcome::kDone);
    ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
    // The seam's translation is the number of cells around the tube.
    double around = 0.0;
    KRArray<int> uvs;
    for (int v = 0; v < run.mesh().getNumVertices(); ++v) {
        run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
        for (const int a : uvs) {
            for (const int b : uvs) {
                around = std::max(around, static_cast<double>((uvCoords(run)[a] - uvCoords(run)[b]).length()));
            }
        }
    }
    EXPECT_GE(around, 4.0 - 1e-3);
}

TEST(KRUVSolve, WithoutGradientDirectionsThePhaseReportsAMissingInput) {
    PartRun run(KRAutoRetopoTestSupport::triangleGrid(2, 2, 1.0f, KRVec3f(0, 0, 0)), 1.0f);
    const int levels = run.algo.progressBar->getNumLevels();
    EXPECT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kMissingInput);
    EXPECT_EQ(run.algo.progressBar->getNumLevels(), levels);
}

TEST(KRUVSolve, KeptWorkingMemoryHoldsTheSystemOfTheSolve) {
    auto run = parametrizedSquare(4, 2);
    run->algo.releasePhaseMemory = false;
    ASSERT_EQ(run->algo.computeUVs(*run->part), KRPartOutcome::kDone);
    const ARA_SubMeshData& part = *run->part;
    const int N = run->mesh().getCurrentUVs()->getNumUVCoords();
    EXPECT_EQ(part.varToUnknown.size(), 2 * N);
    EXPECT_EQ(part.gradientEquationCount, 4 * (run->mesh().getNumCorners() / 3));
    EXPECT_EQ(part.uvSquareRhs.size(), part.unknownToVar.size());
    // The anchor's two coordinates are the leading equations: exactly 0.
    ASSERT_GE(part.fixedZeroEquCount, 2);
    for (int k = 0; k < part.fixedZeroEquCount; ++k) {
        const int uv = part.replaceEquations[k].var / 2;
        EXPECT_EQ(uvCoords(*run)[uv].x, 0.0f);
        EXPECT_EQ(uvCoords(*run)[uv].y, 0.0f);
    }
}

TEST(KRUVSolve, GradientRowsScaleWithTheTargetEdgeLength) {
    auto run = parametrizedSquare(2, 1);
    ARA_SubMeshData& part = *run->part;
    const int T = run->mesh().getNumCorners() / 3;
    KRSparseMatrixDyn<double> rows;
    KRArray<double> rhs;
    KRArray<double> weights;
    run->algo.calcUVs_buildGradientEquations(part, rows, rhs, weights, 0);
    ASSERT_EQ(rows.nRows, 4 * T);
    const KRSparseMatrixDyn<double> base = rows;
    part.triTEL[0].clear();
    part.triTEL[0].resize(T, 2.0f);
    part.triTEL[1].clear();
    part.triTEL[1].resize(T, 1.0f);
    run->algo.calcUVs_buildGradientEquations(part, rows, rhs, weights, 0);
    for (int r = 0; r < rows.nRows; ++r) {
        const double scale = (r % 4) < 2 ? 2.0 : 1.0;
        ASSERT_EQ(rows.lines[r].cells.size(), base.lines[r].cells.size());
        for (int k = 0; k < rows.lines[r].cells.size(); ++k) {
            EXPECT_NEAR(rows.lines[r].cells[k].value, scale * base.lines[r].cells[k].value, 1e-9);
        }
        EXPECT_EQ(rhs[r], (r % 2) == 0 ? 1.0 : 0.0);
    }
    // The alignment rows weigh 1/0.55 times the scale rows.
    EXPECT_NEAR(weights[1] * run->algo.parametrizationOptions.gradEqWeightC, weights[0], 1e-9);
}

TEST(KRUVSolve, TheRepairRaisesOnlyWeakDiagonals) {
    KRSparseMatrixDyn<double> dyn;
    dyn.nRows = dyn.nCols = 3;
    dyn.lines.resize(3);
    dyn.lines[0].cells = {KRIndexAndValueCell<double>(0, 2.0), KRIndexAndValueCell<double>(1, 1.0)};
    dyn.lines[1].cells = {KRIndexAndValueCell<double>(0, 1.0)};
    dyn.lines[2].cells = {KRIndexAndValueCell<double>(2, -3.0)};
    KRSparseMatrix<double> m;
    KRSparseMatrixAlgo<double>::convertToOtherMajorMode(m, dyn);
    KRAutoRetopoAlgo::fixNotSymDefPosSystem(m);
    ASSERT_EQ(m.lineStarts.size(), 4);
    const std::vector<int> indices(m.indices.begin(), m.indices.end());
    const std::vector<double> values(m.values.begin(), m.values.end());
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_EQ(values, (std::vector<double>{2.0, 1.0, 1.0, 1e-5, 1e-5}));
}

TEST(KRUVSolve, SolutionTransferFollowsTheReplaceEquations) {
    auto run = parametrizedSquare(1, 1);
    ARA_SubMeshData& part = *run->part;
    // Four variables: 0 anchored at 0, 1 and 2 unknowns, 3 = 2 x1 - x2.
    part.varToUnknown = {-1, 0, 1, -1};
    part.replaceEquations.resize(2);
    part.replaceEquations[0].var = 0;
    part.replaceEquations[1].var = 3;
    part.replaceEquations[1].terms.cells = {KRIndexAndValueCell<double>(1, 2.0), KRIndexAndValueCell<double>(2, -1.0)};
    KRArray<float> vars;
    run->algo.transferSolutionToVars(part, vars, KRArray<double>{1.5, 0.25}, 0);
    ASSERT_EQ(vars.size(), 4);
    EXPECT_EQ(vars[0], 0.0f);
    EXPECT_EQ(vars[1], 1.5f);
    EXPECT_EQ(vars[3], 2.75f);
}

TEST(KRUVSolve, OnlyIntegerBorderUVsBecomeSeedsAndEachVertexOnce) {
    auto run = parametrizedSquare(1, 1);
    KRMeshUVs& uvs = *run->part->inputRefMesh->getCurrentUVs();
    KRArray<KRVec2f>& coords = uvs.getUVCoordsForModif_internal();
    ASSERT_EQ(coords.size(), 4);
    coords[0] = KRVec2f(2.0f, 3.5f);
    coords[1] = KRVec2f(2.0f, -1.0f);
    coords[2] = KRVec2f(0.25f, 0.0f);
    coords[3] = KRVec2f(1.0f, 1.0f);
    KRArray<int> seeds{run->part->inputRefMesh->getCurrentUVs()->getUVsToVerticesCache(true)[3]};
    EXPECT_EQ(KRAutoRetopoAlgo::pushUVBorderIntegerVertices(seeds, run->mesh()), 1);
    ASSERT_EQ(seeds.size(), 2);
    EXPECT_EQ(seeds[1], uvs.getUVsToVerticesCache(true)[1]);
}

TEST(KRUVSolve, AConversionOutputThatDoesNotFitTheSystemIsRejectedWhole) {
    auto run = parametrizedSquare(1, 1);
    ARA_SubMeshData& part = *run->part;
    part.varToReplaceEquIndex = KRArray<int>(8, -1);
    part.replaceEquations.clear();
    for (const int badVar : {-1, 9}) {
        KRArray<ReplaceVarEquation> created(2);
        created[0].var = 2;
        created[0].terms.cells = {KRIndexAndValueCell<double>(3, 1.0)};
        created[1].var = badVar;
        int firstNonUnit = -1;
        EXPECT_FALSE(run->algo.calcUVs_appendGaussEquations(part, created, firstNonUnit, 0));
        EXPECT_TRUE(part.replaceEquations.empty());
        EXPECT_EQ(part.varToReplaceEquIndex[2], -1);
    }
    KRArray<ReplaceVarEquation> created(1);
    created[0].var = 2;
    created[0].terms.cells = {KRIndexAndValueCell<double>(-1, 1.0)};
    int firstNonUnit = -1;
    EXPECT_FALSE(run->algo.calcUVs_appendGaussEquations(part, created, firstNonUnit, 0));
    created[0].terms.cells = {KRIndexAndValueCell<double>(3, 2.0)};
    EXPECT_TRUE(run->algo.calcUVs_appendGaussEquations(part, created, firstNonUnit, 0));
    EXPECT_EQ(part.varToReplaceEquIndex[2], 0);
    EXPECT_EQ(firstNonUnit, 0);
}

TEST(KRUVSolve, TheMirroredHalfOfASymmetricPartMirrorsTheSolvedHalf) {
    auto cut = KRUVCutTestSupport::cutSymmetricCube();
    PartRun& run = *cut;
    useUVRoundingHandler(run);
    ARA_SubMeshData& part = *run.part;
    ASSERT_GT(part.symmetrySkipTriCount, 0);
    ASSERT_EQ(run.algo.computeUVs(part), KRPartOutcome::kDone);
    const KRMeshSymmetryCache& sym = *run.mesh().getSymmetryCache(true);
    const KRArray<int>& corners = run.mesh().getCornerIndices();
    for (int t = 0; t < part.symmetrySkipTris.size(); ++t) {
        if (!part.symmetrySkipTris.getBit(t)) {
            continue;
        }
        int m[3];
        sym.getSymCornersOfTri(m[0], m[1], m[2], t, corners);
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(m[k], 0);
            EXPECT_EQ(cornerUV(run, 3 * t + k).x, -cornerUV(run, m[k]).x);
            EXPECT_EQ(cornerUV(run, 3 * t + k).y, cornerUV(run, m[k]).y);
        }
    }
    // The singular vertices come in mirror pairs (or sit on the plane).
    const KRArray<int>& mirror = sym.getSymVertices();
    for (const int v : part.singularVertices) {
        EXPECT_NE(std::find(part.singularVertices.begin(), part.singularVertices.end(), mirror[v]),
                  part.singularVertices.end());
    }
}

TEST(KRUVSolve, SymmetrizingKeepsTheComputedHalfAndAddsItsMirrors) {
    auto cut = KRUVCutTestSupport::cutSymmetricCube();
    ARA_SubMeshData& part = *cut->part;
    const KRArray<int>& mirror = cut->mesh().getSymmetryCache(true)->getSymVertices();
    const KRArray<int>& corners = cut->mesh().getCornerIndices();
    int computed = -1;
    int onPlane = -1;
    for (int c = 0; c < corners.size(); ++c) {
        const int v = corners[c];
        const bool skipped = part.symmetrySkipTris.getBit(c / 3);
        if (!skipped && computed < 0 && mirror[v] >= 0 && mirror[v] != v) {
            computed = v;
        }
        if (!skipped && onPlane < 0 && mirror[v] == v) {
            onPlane = v;
        }
    }
    ASSERT_GE(computed, 0);
    ASSERT_GE(onPlane, 0);
    const int mirroredOnly = mirror[computed];
    part.singularVertices = {mirroredOnly, computed, onPlane};
    part.singularVertexIndex = {3, 1, -1};
    part.singularVertexFlags = {0, 7, 2};
    part.uvIntegerVertices = {computed};
    cut->algo.symmetrizeSingularVertices(part);
    const std::vector<int> vertices(part.singularVertices.begin(), part.singularVertices.end());
    // The old entry of the mirrored-only vertex goes; the computed one comes
    // with its mirror, both with its index and flags; a vertex on the plane,
    // its own mirror, stays once.
    EXPECT_EQ(vertices, (std::vector<int>{computed, mirroredOnly, onPlane}));
    EXPECT_EQ(part.singularVertexIndex[1], 1);
    EXPECT_EQ(part.singularVertexFlags[1], 7);
    EXPECT_EQ(part.singularVertexIndex[2], -1);
    EXPECT_EQ(part.singularVertexFlags[2], 2);
    EXPECT_EQ(part.uvIntegerVertices.size(), 2);
}

namespace {

// A flat square solved with its working memory kept, and a solver holding
// the given integer unknowns, as during a UV solve.
struct RoundingFixture {
    RoundingFixture() : run(parametrizedSquare(4, 4)) {
        run->algo.releasePhaseMemory = false;
        EXPECT_EQ(run->algo.computeUVs(*run->part), KRPartOutcome::kDone);
        run->part->roundingContext.solver = &solver;
        event.userData = run->part;
        event.solution = &solution;
        // The solved UVs as the current solution.
        for (const int var : run->part->unknownToVar) {
            const KRVec2f uv = uvCoords(*run)[var / 2];
            solution.push_back(var % 2 == 0 ? uv.x : uv.y);
        }
    }
    std::unique_ptr<PartRun> run;
    KRConstrainedSolver<double> solver;
    KRChooseVarsToRoundEvent<double> event;
    KRArray<double> solution;
};

}  // namespace

TEST(KRUVSolve, TheRoundingHandlerStepsThroughItsStates) {
    RoundingFixture f;
    ARA_SubMeshData& part = *f.run->part;
    KRAutoRetopoAlgo& algo = f.run->algo;
    algo.parametrizationOptions.uvRoundingOn = false;
    algo.onChooseVarsToRound_CalcUVs(f.event);
    EXPECT_EQ(f.event.result, 3);

    algo.parametrizationOptions.uvRoundingOn = true;
    algo.parametrizationOptions.uvStep1Rounds = 0;
    part.calcUVs_roundingStep = 0;
    f.event.resetForRound();
    // Straight to the casting of the features; without a frozen-border map
    // the next state casts everything left.
    algo.onChooseVarsToRound_CalcUVs(f.event);
    EXPECT_EQ(f.event.result, 1);
    EXPECT_EQ(part.calcUVs_roundingStep, 3);

    // The last step casts every integer not yet rounded, halves away from
    // zero, and nothing once all are.
    f.solver.integerVars = {0, 1, 2};
    f.solver.roundedFlags.resize(3, false);
    f.solver.roundedFlags.setBit(1);
    f.solution[0] = -2.5;
    f.solution[2] = 0.49;
    part.calcUVs_roundingStep = 3;
    f.event.resetForRound();
    algo.onChooseVarsToRound_CalcUVs(f.event);
    EXPECT_EQ(f.event.result, 1);
    ASSERT_EQ(f.event.chosenVars.size(), 2);
    EXPECT_EQ(f.event.chosenVars[0], 0);
    EXPECT_EQ(f.event.chosenValues[0], -3.0);
    EXPECT_EQ(f.event.chosenVars[1], 2);
    EXPECT_EQ(f.event.chosenValues[1], 0.0);
    f.solver.roundedFlags.resize(3, true);
    f.solver.roundedFlags.setBit(0);
    f.solver.roundedFlags.setBit(2);
    f.event.resetForRound();
    algo.onChooseVarsToRound_CalcUVs(f.event);
    EXPECT_TRUE(f.event.chosenVars.empty());
    EXPECT_FALSE(f.event.systemChanged);
}

TEST(KRUVSolve, TheWeightUpdateRaisesReversedAndStretchedTriangles) {
    RoundingFixture f;
    ARA_SubMeshData& part = *f.run->part;
    KRAutoRetopoAlgo& algo = f.run->algo;
    // u mirrored and one u unit five target lengths long: every triangle is
    // reversed and stretched along grad U.
    for (int u = 0; u < part.unknownToVar.size(); ++u) {
        if (part.unknownToVar[u] % 2 == 0) {
            f.solution[u] *= -0.2;
        }
    }
    const KRArray<double> before = part.uvSystemWeights;
    part.calcUVs_roundingStep = 0;
    algo.onChooseVarsToRound_CalcUVs(f.event);
    EXPECT_EQ(f.event.result, 1);
    EXPECT_TRUE(f.event.systemChanged);
    EXPECT_FALSE(f.event.allowIterativeUpdate);
    EXPECT_TRUE(f.event.chosenVars.empty());
    EXPECT_EQ(part.calcUVs_roundingStep, 1);
    const double expected[4] = {9.0, 6.0, 6.0, 6.0};
    for (int r = 0; r < before.size(); ++r) {
        EXPECT_NEAR(part.uvSystemWeights[r], expected[r % 4] * before[r], 1e-9 * before[r]) << r;
    }
}

namespace {

// A flat square of 8 x 8 cells whose middle row of vertices zigzags a
// little, as a constrained curve of the given kind: without its constraint
// that row would not lie on an iso-line.
std::unique_ptr<PartRun> squareWithZigzagCurve(unsigned char kind, KRArray<int>& curveVertices) {
    const int n = 8;
    auto mesh = KRAutoRetopoTestSupport::triangleGrid(n, n, 1.0f / n, KRVec3f(0, 0, 0));
    KRArray<KRVec3f> positions = mesh->getVerticesArray();
    for (int c = 1; c <= n; c += 2) {
        positions[(n / 2) * (n + 1) + c].y += 0.03f;
    }
    mesh->setVertices(KRStaticArray<KRVec3f>(positions.begin(), positions.end()));
    auto run = std::make_unique<PartRun>(std::move(mesh), 1.0f / 3.0f);
    useUVRoundingHandler(*run);
    setUniformPlanarField(*run);
    EXPECT_EQ(run->algo.computeUVCutting(*run->part), KRPartOutcome::kDone);
    ARA_SubMeshData& part = *run->part;
    const KRMeshTopoCache& topo = *run->mesh().getTopoCache(true);
    part.constrainedEdges.clear();
    part.constrainedEdgeFlags.clear();
    part.constrainedEdgeFlags.resize(topo.numEdges, 0);
    curveVertices.clear();
    for (int c = 0; c <= n; ++c) {
        curveVertices.push_back((n / 2) * (n + 1) + c);
    }
    for (int c = 0; c < n; ++c) {
        const int e =
            KRMeshTopoCache::findEdgeFrom2Vertices(curveVertices[c], curveVertices[c + 1], topo.edges, topo.v2e);
        part.constrainedEdges.push_back(e);
        part.constrainedEdgeFlags[e] = kind;
    }
    // The edge uses follow the gradients as the cutting would have found
    // them with the curve collected.
    part.edgeUseFollowsGradU.releaseMemory();
    return run;
}

// The spread of each coordinate over the UVs of the vertices.
KRVec2f uvSpread(const PartRun& run, const KRArray<int>& vertices) {
    KRVec2f lo(1e9f, 1e9f);
    KRVec2f hi(-1e9f, -1e9f);
    KRArray<int> uvs;
    for (const int v : vertices) {
        run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
        for (const int uv : uvs) {
            const KRVec2f p = uvCoords(run)[uv];
            lo = KRVec2f(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = KRVec2f(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
    }
    return hi - lo;
}

}  // namespace

TEST(KRUVSolve, AnInterpolatingCurveBecomesAnIsoLine) {
    for (const unsigned char kind : {1, 2}) {
        SCOPED_TRACE(int(kind));
        KRArray<int> curve;
        auto run = squareWithZigzagCurve(kind, curve);
        ASSERT_EQ(run->algo.computeUVs(*run->part), KRPartOutcome::kDone);
        const KRVec2f spread = uvSpread(*run, curve);
        const bool constantV = spread.y < 1e-5f;
        EXPECT_TRUE(constantV || spread.x < 1e-5f) << spread.x << " " << spread.y;
        EXPECT_GT(std::max(spread.x, spread.y), 2.0f);
        EXPECT_EQ(flippedTriangles(*run), 0);
        const KRVec2f onCurve = uvCoords(*run)[run->mesh().getCurrentUVs()->getFirstUVFromVertexInd(curve[3])];
        if (kind == 2) {
            EXPECT_TRUE(nearInteger(constantV ? onCurve.y : onCurve.x, 1e-5)) << onCurve.x << " " << onCurve.y;
        }
    }
    // Without the constraint the zigzag row is no iso-line.
    KRArray<int> curve;
    auto free = squareWithZigzagCurve(0, curve);
    free->part->constrainedEdges.clear();
    ASSERT_EQ(free->algo.computeUVs(*free->part), KRPartOutcome::kDone);
    const KRVec2f spread = uvSpread(*free, curve);
    EXPECT_GT(std::min(spread.x, spread.y), 1e-3f);
}

TEST(KRUVSolve, FollowedBordersLeavingAnApexInOneGridDirectionDoNotCollapseTheWedge) {
    // Both followed border rays leave the wedge's apex along +U, and the
    // cutting gives the sector between them a partial-pole cut, the edge
    // from the apex at 20 degrees. With grad U at -30 degrees in the apex
    // triangle of that edge's first use, the edge follows grad V, and its
    // one-edge seam ties the V of the apex's two UVs: held to one iso-value
    // there, the two rays would lay every triangle of the wedge on one grid
    // line.
    PartRun run(KRUVCutTestSupport::sixtyDegreeWedge(), 0.5f);
    useUVRoundingHandler(run);
    KRUVCutTestSupport::setWedgeField(run);
    ARA_SubMeshData& part = *run.part;
    const KRVec3f d(std::cos(static_cast<float>(-M_PI / 6)), std::sin(static_cast<float>(-M_PI / 6)), 0);
    part.triFieldAngles[0] = KRUVCutTestSupport::fieldAngleAlong(part, 0, d);
    run.algo.followBorders = true;
    ASSERT_EQ(run.algo.computeUVCutting(part), KRPartOutcome::kDone);
    ASSERT_EQ(part.partialPoleVertices.size(), 1);
    ASSERT_EQ(run.algo.computeUVs(part), KRPartOutcome::kDone);
    EXPECT_EQ(flippedTriangles(run), 0);
}

TEST(KRUVSolve, OfTwoSameDirectionRaysAcrossACutTheOneFurtherFromTheGridEndsShortOfTheApex) {
    // The wedge's followed border rays leave the apex at 0 and 60 degrees,
    // both along +U, with a partial-pole cut between them. The ray further
    // from grad U ends short of the apex whichever side of the fan it is on.
    struct Case {
        float fieldDegrees;
        int keptEnd;
        int partedEnd;
    };
    for (const Case& c : {Case{25.0f, 1, 4}, Case{35.0f, 4, 1}}) {
        SCOPED_TRACE(c.fieldDegrees);
        PartRun run(KRUVCutTestSupport::sixtyDegreeWedge(), 0.5f);
        KRUVCutTestSupport::setWedgeField(run);
        ARA_SubMeshData& part = *run.part;
        const float a = static_cast<float>(c.fieldDegrees * M_PI / 180.0);
        for (int t = 0; t < part.triFieldAngles.size(); ++t) {
            part.triFieldAngles[t] = KRUVCutTestSupport::fieldAngleAlong(part, t, KRVec3f(std::cos(a), std::sin(a), 0));
        }
        run.algo.followBorders = true;
        ASSERT_EQ(run.algo.computeUVCutting(part), KRPartOutcome::kDone);
        ASSERT_EQ(part.partialPoleVertices.size(), 1);
        run.algo.setupIntegerVars_forInterpCurvEdges(part);
        const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
        const auto apexEdgeTo = [&](int v) {
            for (const int e : topo.v2e.getBloc(0)) {
                if (topo.edges[2 * e] == v || topo.edges[2 * e + 1] == v) {
                    return e;
                }
            }
            return -1;
        };
        const int kept = apexEdgeTo(c.keptEnd);
        const int parted = apexEdgeTo(c.partedEnd);
        ASSERT_GE(std::min(kept, parted), 0);
        EXPECT_FALSE(part.interpCurvExcludedEdges.getBit(kept));
        EXPECT_TRUE(part.interpCurvExcludedEdges.getBit(parted));
    }
}

TEST(KRUVSolve, FrozenBorderVerticesLandOnDistinctGridLines) {
    // Border vertices 0.2 apart at target length 0.25: the natural UVs are
    // 0.8 apart along the border, and plain rounding would put two
    // neighbours on one grid line.
    auto run = parametrizedSquare(5, 4);
    ARA_SubMeshData& part = *run->part;
    const KRMeshTopoCache& topo = *run->mesh().getTopoCache(true);
    KRBoolArray border;
    topo.buildBorderVerticesFlags(border);
    std::vector<unsigned char> flags(run->mesh().getNumVertices(), 0);
    for (int v = 0; v < border.size(); ++v) {
        flags[v] = border.getBit(v) ? 1 : 0;
    }
    part.fbVtxFlags = flags.data();
    run->algo.releasePhaseMemory = false;
    ASSERT_EQ(run->algo.computeUVs(part), KRPartOutcome::kDone);
    int frozenClass = 0;
    for (const char c : part.m_calcUVs_integerVarFlags) {
        frozenClass += c == KRAutoRetopoAlgo::INTVARFLAG_FOR_FREEZE_BORDER ? 1 : 0;
    }
    EXPECT_GT(frozenClass, 0);
    // Neighbouring border vertices keep distinct UVs: no border edge
    // collapses.
    topo.updateBorderAndNMFEdges();
    for (const int e : topo.borderEdges) {
        const int c = topo.e2c.getBloc(e)[0];
        const KRVec2f a = cornerUV(*run, c);
        const KRVec2f b = cornerUV(*run, 3 * (c / 3) + (c + 1) % 3);
        EXPECT_GT((a - b).length(), 0.1f) << e;
    }
    EXPECT_EQ(flippedTriangles(*run), 0);
    part.fbVtxFlags = nullptr;
}

TEST(KRUVSolve, AFrozenBorderTermWithoutUnknownIsReadAsTheMirrorLine) {
    RoundingFixture f;
    ARA_SubMeshData& part = *f.run->part;
    const KRMeshTopoCache& topo = *f.run->mesh().getTopoCache(true);
    KRBoolArray border;
    topo.buildBorderVerticesFlags(border);
    std::vector<unsigned char> flags(f.run->mesh().getNumVertices(), 0);
    for (int v = 0; v < border.size(); ++v) {
        flags[v] = border.getBit(v) ? 1 : 0;
    }
    part.fbVtxFlags = flags.data();
    // The u of a border UV replaced through a variable that has no unknown,
    // as a term of the mirrored half would be.
    const int uv = f.run->mesh().getCurrentUVs()->getFirstUVFromVertexInd(1);
    const int x = 2 * uv;
    const int y = 2 * uv + 1;
    ASSERT_GE(part.varToUnknown[x], 0);
    ReplaceVarEquation& equation = part.replaceEquations.push_new();
    equation.var = x;
    equation.terms.cells = {KRIndexAndValueCell<double>(y, 1.0)};
    part.varToReplaceEquIndex[x] = static_cast<int>(part.replaceEquations.size()) - 1;
    part.varToUnknown[x] = -1;
    part.varToUnknown[y] = -1;
    f.solver.integerVars.clear();
    for (int u = 0; u < part.unknownToVar.size(); ++u) {
        f.solver.integerVars.push_back(u);
    }
    f.run->algo.calcUVs_ChooseVarsToRound_Step3_CastFreezeBorderUVs(f.event);
    EXPECT_FALSE(f.event.chosenVars.empty());
    for (const double value : f.event.chosenValues) {
        EXPECT_TRUE(std::isfinite(value));
    }
    part.fbVtxFlags = nullptr;
}

TEST(KRUVSolve, ARejectedFirstFactorisationIsRetriedOnceAfterTheDiagonalRepair) {
    auto run = parametrizedSquare(1, 1);
    ARA_SubMeshData& part = *run->part;
    const auto squareSystem = [&](std::initializer_list<KRIndexAndValueCell<double>> line0,
                                  std::initializer_list<KRIndexAndValueCell<double>> line1) {
        KRSparseMatrixDyn<double> dyn;
        dyn.nRows = dyn.nCols = 2;
        dyn.symmetric = true;
        dyn.lines.resize(2);
        dyn.lines[0].cells = line0;
        dyn.lines[1].cells = line1;
        KRSparseMatrixAlgo<double>::convertToOtherMajorMode(part.uvSquareMatrix, dyn);
        part.uvSquareMatrix.rowMajor = true;
        part.uvSquareRhs = {1.0, 1.0};
    };
    // A zero diagonal: the repair makes it 1e-5 and the solve goes through.
    squareSystem({}, {KRIndexAndValueCell<double>(1, 1.0)});
    KRConstrainedSolver<double> solver;
    KRArray<double> solution;
    EXPECT_EQ(run->algo.calcUVs_solve(part, solver, solution), KRPartOutcome::kDone);
    ASSERT_EQ(solution.size(), 2);
    EXPECT_NEAR(solution[0], 1e5, 1.0);
    EXPECT_EQ(part.currentSolveKind, 0);
    // A singular matrix whose diagonal needs no repair stays singular: the
    // part fails, no solution is used.
    squareSystem({KRIndexAndValueCell<double>(0, 1.0), KRIndexAndValueCell<double>(1, 1.0)},
                 {KRIndexAndValueCell<double>(0, 1.0), KRIndexAndValueCell<double>(1, 1.0)});
    KRConstrainedSolver<double> second;
    EXPECT_EQ(run->algo.calcUVs_solve(part, second, solution), KRPartOutcome::kFailed);
    EXPECT_EQ(part.roundingContext.solver, nullptr);
}

TEST(KRUVSolve, DistancesBetweenSingularVerticesAreWeightedByTheirShape) {
    RoundingFixture f;
    ARA_SubMeshData& part = *f.run->part;
    part.interpCurvEdgeBlocs = KRArrayByBlocs<int>();
    // UVs (0.5 c, r) on the 5 x 5 grid vertices; singular vertices at
    // (c, r) = (1, 1) and (2, 4): 0.5 apart in u and 3 apart in v.
    const KRArray<int>& uvToVertex = f.run->mesh().getCurrentUVs()->getUVsToVerticesCache(true);
    KRArray<KRVec2f> uvs(uvToVertex.size());
    for (int uv = 0; uv < uvs.size(); ++uv) {
        const int v = uvToVertex[uv];
        uvs[uv] = KRVec2f(0.5f * (v % 5), float(v / 5));
    }
    part.singularVertices = {6, 22};
    part.singularVertexIndex = {1, 3};
    part.singularVertexFlags = {0, 0};
    part.uvStep2Matrix = KRSparseMatrixDyn<double>();
    part.uvStep2Weights.clear();
    part.uvStep2Rhs.clear();
    KRArray<KRSparseVectorDyn<double>> constraints;
    KRArray<double> rhs;
    f.run->algo.calcUVs_step2_addPairRows(part, uvs, constraints, rhs);
    EXPECT_TRUE(constraints.empty());
    ASSERT_EQ(part.uvStep2Weights.size(), 2);
    // In u (0.5 against 3 across): 0.01; in v (3 against 0.5): 10 - 9 x 0.2.
    EXPECT_NEAR(part.uvStep2Weights[0], 0.01, 1e-12);
    EXPECT_NEAR(part.uvStep2Rhs[0], 0.5, 1e-6);
    EXPECT_NEAR(part.uvStep2Weights[1], 8.2, 1e-9);
    EXPECT_NEAR(part.uvStep2Rhs[1], 3.0, 1e-6);
}

// A flat plate with a 3 x 3 array of small hexagonal holes (the triangle
// rings of nine vertices taken out), each about a grid cell wide, with its
// borders followed. The hole borders are runs close to each other:
// casting their distances as hard constraints (exactly one cell, a whole
// number of cells) before anything else folded the UVs around the holes.
TEST(KRUVSolve, ThePlateWithSmallHolesKeepsItsUVsUnfolded) {
    const int n = 24;
    auto grid = KRAutoRetopoTestSupport::triangleGrid(n, n, 1.0f / n, KRVec3f(0, 0, 0));
    KRArray<int> corners;
    const KRArray<int>& all = grid->getCornerIndices();
    for (long long c = 0; c + 2 < all.size(); c += 3) {
        bool inHole = false;
        for (int k = 0; k < 3; ++k) {
            const int column = all[c + k] % (n + 1);
            const int row = all[c + k] / (n + 1);
            inHole = inHole || (column % 6 == 0 && row % 6 == 0 && column > 0 && row > 0 && column < n && row < n);
        }
        if (!inHole) {
            corners.insert(corners.end(), all.begin() + c, all.begin() + c + 3);
        }
    }
    // The holes' centres are left out with their rings.
    const KRArray<KRVec3f> gridPositions = grid->getVerticesArray();
    KRArray<int> renumbered(gridPositions.size(), -1);
    KRArray<KRVec3f> positions;
    for (int& v : corners) {
        if (renumbered[v] < 0) {
            renumbered[v] = static_cast<int>(positions.size());
            positions.push_back(gridPositions[v]);
        }
        v = renumbered[v];
    }
    auto run = std::make_unique<PartRun>(KRAutoRetopoTestSupport::triangleMesh(positions, corners), 1.0f / 12.0f);
    useUVRoundingHandler(*run);
    setUniformPlanarField(*run);
    ASSERT_EQ(run->algo.computeUVCutting(*run->part), KRPartOutcome::kDone);
    ASSERT_EQ(run->algo.computeUVs(*run->part), KRPartOutcome::kDone);
    const int triangles = run->mesh().getNumCorners() / 3;
    // Hard constraints folded 117 of the 1,098 triangles, soft rows 9.
    EXPECT_LE(flippedTriangles(*run), triangles / 50) << triangles;
}

TEST(KRUVSolve, ALongUntwistedSeamWithASmallSidewaysShiftIsTiedAgainstSpiralling) {
    RoundingFixture f;
    ARA_SubMeshData& part = *f.run->part;
    KRArray<KRVec2f>& uvs = f.run->part->inputRefMesh->getCurrentUVs()->getUVCoordsForModif_internal();
    // Side A from UV 6 to UV 8, side B from UV 16: translation (0.4, 8),
    // side A 7 units long in u.
    uvs[6] = KRVec2f(0.0f, 0.0f);
    uvs[8] = KRVec2f(7.0f, 0.0f);
    uvs[16] = KRVec2f(0.4f, 8.0f);
    part.edgeBlocs = KRArrayByBlocs<int>();
    part.edgeBlocs.addBloc(KRArray<int>{0});
    part.edgeBlocSideAUVs = {KRArray<int>{6, 8}};
    part.edgeBlocSideBUVs = {KRArray<int>{16, 18}};
    part.edgeBlocRotations = {4.0f};
    part.genusCutEdgeFlags.clearArray();
    for (const float shift : {0.4f, 1.2f}) {
        uvs[16].x = shift;
        KRArray<KRSparseVectorDyn<double>> constraints;
        KRArray<double> rhs;
        f.run->algo.calcUVs_step2_AntiSpiral_addConstraintEquations(f.event, constraints, rhs);
        if (shift > 1.0f) {
            EXPECT_TRUE(constraints.empty());
            continue;
        }
        ASSERT_EQ(constraints.size(), 1);
        EXPECT_EQ(rhs[0], 0.0);
        // u(a0) - u(b0) = 0.
        const KRArray<KRIndexAndValueCell<double>>& cells = constraints[0].cells;
        ASSERT_EQ(cells.size(), 2);
        EXPECT_EQ(cells[0].index, 12);
        EXPECT_EQ(cells[0].value, 1.0);
        EXPECT_EQ(cells[1].index, 32);
        EXPECT_EQ(cells[1].value, -1.0);
    }
}

TEST(KRUVSolve, ATermOnTheMirroredHalfGetsNoColumn) {
    RoundingFixture f;
    ARA_SubMeshData& part = *f.run->part;
    const int T = f.run->mesh().getNumCorners() / 3;
    // The rows still name the UVs of triangle 0, now taken as mirrored: they
    // have no unknown and no column.
    part.symmetrySkipTris.clearArray();
    part.symmetrySkipTris.resize(T, false);
    part.symmetrySkipTris.setBit(0);
    f.run->algo.calcUVs_buildGradientEquations(part, part.uvSystemMatrix, part.uvSystemRhs, part.uvSystemWeights, 0);
    f.run->algo.calcUVs_numberUnknowns(part);
    const KRMeshTopoCache& uvTopo = *f.run->mesh().getCurrentUVs()->getTopoCache(true);
    int skipped = 0;
    for (int var = 0; var < part.varToUnknown.size(); ++var) {
        const int uv = var / 2;
        const bool mirrored = uvTopo.v2c.getBlocSize(uv) > 0 && uvTopo.v2c.getBloc(uv)[0] / 3 == 0;
        if (mirrored && part.varToReplaceEquIndex[var] == -1) {
            EXPECT_EQ(part.varToUnknown[var], -1);
            ++skipped;
        }
    }
    EXPECT_GT(skipped, 0);
    for (int r = 0; r < part.uvSystemMatrix.nRows; ++r) {
        for (const KRIndexAndValueCell<double>& c : part.uvSystemMatrix.lines[r].cells) {
            EXPECT_GE(c.index, 0);
            EXPECT_LT(c.index, part.uvSystemMatrix.nCols);
        }
    }
}

TEST(KRUVSolve, AnAbortRequestEndsThePhaseAndClosesItsLevels) {
    auto run = parametrizedSquare(2, 2);
    KRProgressBar& bar = *run->algo.progressBar;
    // Inside a running part level, as the pipeline calls the phase.
    bar.startNewLevel(1.0f);
    const int levels = bar.getNumLevels();
    bar.askAbort();
    EXPECT_EQ(run->algo.computeUVs(*run->part), KRPartOutcome::kAborted);
    EXPECT_EQ(bar.getNumLevels(), levels);
    EXPECT_EQ(run->part->currentSolveKind, 0);
    bar.endCurrentLevel();
    bar.reset(false);
}
