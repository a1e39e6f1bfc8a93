#include "KRUVCutTestSupport.h"

#include "LoftanTestEnv.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "remesher/core/KRCurvDataByRadius.h"
#include "remesher/core/KRDensityColorServer.h"
#include "remesher/param/KRAutoRetopoTELFilters.h"
#include "remesher/param/KRBorderSizing.h"
#include "remesher/param/KRVariableTELFileInfo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRCrossFieldTestSupport;
using namespace KRUVCutTestSupport;

namespace {

// A central triangle (0) with one neighbour across each of its edges, in
// the order of the central triangle's corners.
std::unique_ptr<KRMesh> starOfFour() {
    return triangleMesh(KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0.5f, -1, 0),
                                         KRVec3f(1, 1, 0), KRVec3f(-1, 0.5f, 0)},
                        KRArray<int>{0, 1, 2, 1, 0, 3, 2, 1, 4, 0, 2, 5});
}

void setPair(ARA_SubMeshData& part, std::initializer_list<std::pair<float, float>> values) {
    part.triTEL[0].clear();
    part.triTEL[1].clear();
    for (const auto& v : values) {
        part.triTEL[0].push_back(v.first);
        part.triTEL[1].push_back(v.second);
    }
}

// A part over a flat grid whose field has grad U along x and whose cut and
// jumps are those of the UV cutting, borders followed.
std::unique_ptr<PartRun> gridPart(int n, float step, float baseTEL) {
    auto run = std::make_unique<PartRun>(KRAutoRetopoTestSupport::triangleGrid(n, n, step, KRVec3f(0, 0, 0)), baseTEL);
    setFlatField(*run);
    ARA_SubMeshData& part = *run->part;
    for (int t = 0; t < part.triFieldAngles.size(); ++t) {
        part.triFieldAngles[t] = std::atan2(part.triRefDirsOrtho[t].x, part.triRefDirs[t].x);
    }
    run->algo.followBorders = true;
    EXPECT_EQ(run->algo.computeUVCutting(part), KRPartOutcome::kDone);
    part.baseTELU = baseTEL;
    part.baseTELV = baseTEL;
    return run;
}

// The chosen curvature data of the part: |major| = major(t), minor 0.
void setCurvatures(PartRun& run, const std::function<float(int)>& major, float weight) {
    KRCurvDataByRadius& data = run.part->curvatureDirAlgo->bestData;
    const int T = run.mesh().getNumCorners() / 3;
    data.majorCurvatures.clear();
    data.minorCurvatures.clear();
    data.triWeights.clear();
    data.triFlags.clear();
    for (int t = 0; t < T; ++t) {
        data.majorCurvatures.push_back(major(t));
        data.minorCurvatures.push_back(0.0f);
        data.triWeights.push_back(weight);
        data.triFlags.push_back(major(t) != 0.0f ? KRCurvDataByRadius::kCurvaturesSet : 0);
    }
}

// Every other border vertex of an n x n unit grid frozen: a spacing of 2.
KRArray<unsigned char> everyOtherBorderVertex(int n) {
    KRArray<unsigned char> flags((n + 1) * (n + 1), 0);
    for (int v = 0; v < flags.size(); ++v) {
        const int x = v % (n + 1);
        const int y = v / (n + 1);
        const bool border = x == 0 || y == 0 || x == n || y == n;
        flags[v] = border && (x + y) % 2 == 0 ? 1 : 0;
    }
    return flags;
}

KRVec3f triangleCentre(const KRMesh& mesh, int t) { return centre(mesh, t); }

}  // namespace

TEST(KRTELFilters, NeighbourMinimumAndMeanAcrossEvenAndOddJumpsAndConstrainedEdges) {
    PartRun run(starOfFour(), 1.0f);
    ARA_SubMeshData& part = *run.part;
    const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
    part.edgeJumpsForGradU.resize(topo.numEdges, 0);
    part.constrainedEdgeFlags.resize(topo.numEdges, 0);

    setPair(part, {{5, 7}, {3, 9}, {6, 2}, {4, 4}});
    applyMinFilter(part, 1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(part.triTEL[0][0], 3);
    EXPECT_FLOAT_EQ(part.triTEL[1][0], 2);
    setPair(part, {{5, 7}, {3, 9}, {6, 2}, {4, 4}});
    smoothTEL(part, 1, 1.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(part.triTEL[0][0], 4.5f);
    EXPECT_FLOAT_EQ(part.triTEL[1][0], 5.5f);
    // An isolated border triangle of the star keeps what its single
    // neighbour does not lower.
    setPair(part, {{5, 7}, {3, 9}, {6, 2}, {4, 4}});
    applyMaxFilter(part, 1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(part.triTEL[0][1], 5);
    EXPECT_FLOAT_EQ(part.triTEL[1][1], 9);

    // Across an odd jump the neighbour's V meets the triangle's U.
    const int toSecond = topo.fae[1];
    part.edgeJumpsForGradU[toSecond] = 1;
    setPair(part, {{5, 7}, {9, 9}, {1, 8}, {9, 9}});
    applyMinFilter(part, 1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(part.triTEL[0][0], 5);
    EXPECT_FLOAT_EQ(part.triTEL[1][0], 1);
    part.edgeJumpsForGradU[toSecond] = 0;

    // A constrained edge whose use follows grad U passes only U.
    const int toFirst = topo.fae[0];
    part.constrainedEdgeFlags[toFirst] = 2;
    part.edgeUseFollowsGradU.resize(run.mesh().getNumCorners(), false);
    part.edgeUseFollowsGradU.setBit(0);
    setPair(part, {{5, 7}, {3, 1}, {9, 9}, {9, 9}});
    applyMinFilter(part, 1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(part.triTEL[0][0], 3);
    EXPECT_FLOAT_EQ(part.triTEL[1][0], 7);
}

TEST(KRTELFilters, ClampKeepsTheMinimumAndTheRatioOutsideTheMirroredHalf) {
    PartRun run(starOfFour(), 1.0f);
    ARA_SubMeshData& part = *run.part;
    setPair(part, {{1, 10}, {10, 1}, {3, 3}, {1, 10}});
    part.symmetrySkipTris.resize(4, false);
    part.symmetrySkipTris.setBit(3);
    run.algo.applyMinMaxTELAndQuadRatio(part, 2.0f, 0.0f, 4.0f);
    const float expected[4][2] = {{2, 8}, {8, 2}, {3, 3}, {1, 10}};
    for (int t = 0; t < 4; ++t) {
        EXPECT_FLOAT_EQ(part.triTEL[0][t], expected[t][0]) << t;
        EXPECT_FLOAT_EQ(part.triTEL[1][t], expected[t][1]) << t;
    }
}

TEST(KRTELFilters, QuadCountEstimateOfUniformAndMixedPairs) {
    PartRun run(KRAutoRetopoTestSupport::triangleGrid(10, 10, 1.0f, KRVec3f(0, 0, 0)), 1.0f);
    KRArray<float> ones(200, 1.0f);
    KRArray<float> mixed(200, 1.0f);
    for (int t = 0; t < 100; ++t) {
        mixed[t] = 4.0f;
    }
    EXPECT_EQ(run.algo.evalFinalNumQuadWithCurrentTEL(*run.part, ones, ones), 100);
    EXPECT_EQ(run.algo.evalFinalNumQuadWithCurrentTEL(*run.part, ones, mixed), 51);
    EXPECT_EQ(run.algo.evalFinalNumQuadWithCurrentTEL_1(*run.part, ones, mixed), 40);
    EXPECT_EQ(run.algo.evalFinalNumQuadWithCurrentTEL_2(*run.part, ones, mixed), 62);
}

TEST(KRTargetEdgeLength, UniformWithoutAdaptivity) {
    for (const bool adaptive : {true, false}) {
        auto mesh = std::make_unique<KRMesh>();
        KRMeshSphereFixture::fillSphere(*mesh, 8, 16, 1.0f);
        PartRun run(std::move(mesh), 0.3f);
        setFlatField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        run.algo.sizeFieldOptions.useAutoLocalTEL = adaptive;
        if (adaptive) {
            run.algo.sizeFieldOptions.varDensityRatio = 1.0f;
        }
        setCurvatures(
            run, [](int) { return 3.0f; }, 1.0f);
        EXPECT_EQ(run.algo.calcAutoLocalTargetEdgeLength(*run.part), KRPartOutcome::kDone);
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(run.part->triTEL[k].size(), run.mesh().getNumCorners() / 3);
            for (const float tel : run.part->triTEL[k]) {
                EXPECT_FLOAT_EQ(tel, 0.3f);
            }
        }
    }
}

TEST(KRTargetEdgeLength, CurvatureSizingOfOneDirection) {
    auto run = gridPart(4, 1.0f, 1.0f);
    run->algo.sizeFieldOptions.telSmoothMode = 0;
    setCurvatures(
        *run, [](int) { return 2.0f; }, 1.0f);
    ASSERT_EQ(run->algo.calcAutoLocalTargetEdgeLength(*run->part), KRPartOutcome::kDone);
    EXPECT_FLOAT_EQ(run->part->minTEL, 0.25f);
    EXPECT_FLOAT_EQ(run->part->maxTEL, 1.0f);
    for (int t = 0; t < run->part->triTEL[0].size(); ++t) {
        // Grad U chosen with an even number of quarter turns: the major
        // curvature sizes V; 0.19508 is raised to 0.9 x minTEL.
        const bool odd = (run->part->triGradUChoice[t] & 1) != 0;
        EXPECT_NEAR(run->part->triTEL[odd ? 0 : 1][t], 0.225f, 1e-6) << t;
        EXPECT_FLOAT_EQ(run->part->triTEL[odd ? 1 : 0][t], 1.0f) << t;
    }
}

TEST(KRTargetEdgeLength, GrowthTowardsTheQuadTargetStopsAtFivePointsPerCircle) {
    // Curvature 2 along the major direction: five points per circle allow
    // 1.17554 / 2 there; the minor direction is flat and grows freely. A
    // slot already longer than the bound before the growth keeps its length.
    struct GrowthCase {
        float before;
        float grown;
        float major;
    };
    for (const GrowthCase& c :
         {GrowthCase{0.2f, 5.0f, 0.58777f}, GrowthCase{0.2f, 0.4f, 0.4f}, GrowthCase{1.0f, 3.0f, 1.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.before << " -> " << c.grown);
        auto run = gridPart(4, 1.0f, 1.0f);
        setCurvatures(
            *run, [](int) { return 2.0f; }, 1.0f);
        ARA_SubMeshData& part = *run->part;
        const int T = run->mesh().getNumCorners() / 3;
        const KRArray<float> before[2] = {KRArray<float>(T, c.before), KRArray<float>(T, c.before)};
        part.triTEL[0] = KRArray<float>(T, c.grown);
        part.triTEL[1] = KRArray<float>(T, c.grown);
        run->algo.boundTELGrowthByCurvature(part, before);
        for (int t = 0; t < T; ++t) {
            const bool odd = (part.triGradUChoice[t] & 1) != 0;
            EXPECT_NEAR(part.triTEL[odd ? 0 : 1][t], c.major, 1e-4) << t;
            EXPECT_FLOAT_EQ(part.triTEL[odd ? 1 : 0][t], c.grown) << t;
        }
    }
}

TEST(KRTargetEdgeLength, HighCurvatureBandGetsShorterBoundedLengths) {
    auto run = gridPart(16, 1.0f, 1.0f);
    const KRMesh& mesh = run->mesh();
    const auto inBand = [&](int t) { return std::fabs(triangleCentre(mesh, t).x - 8.0f) < 1.0f; };
    setCurvatures(
        *run, [&](int t) { return inBand(t) ? 8.0f : 0.0f; }, 1.0f);
    ASSERT_EQ(run->algo.calcAutoLocalTargetEdgeLength(*run->part), KRPartOutcome::kDone);
    const ARA_SubMeshData& part = *run->part;
    float bandMax = 0.0f;
    float farMin = 1.0f;
    for (int t = 0; t < part.triTEL[0].size(); ++t) {
        const float u = part.triTEL[0][t];
        const float v = part.triTEL[1][t];
        const float lo = std::min(u, v);
        const float hi = std::max(u, v);
        EXPECT_GE(lo, 0.9f * 0.225f) << t;
        EXPECT_LE(hi, 1.0f + 1e-3f) << t;
        EXPECT_LE(hi / lo, 4.0f + 0.2f) << t;
        if (inBand(t)) {
            EXPECT_LT(lo, 0.5f) << t;
            bandMax = std::max(bandMax, lo);
        }
        if (std::fabs(triangleCentre(mesh, t).x - 8.0f) > 6.0f) {
            farMin = std::min(farMin, lo);
        }
    }
    // The smoothing spreads the refinement, shorter towards the band.
    EXPECT_GT(farMin, bandMax + 0.2f);
}

// Two unit holes one cell apart in a flat sheet, lengths of 1 asked,
// unfiltered: sized to its strips (a finer grid after lost loops), the
// strip between the holes gets lengths that fit it across and the sheet
// away from them keeps its own; otherwise the strip keeps them too.
TEST(KRTargetEdgeLength, ANarrowStripBetweenTwoHolesGetsShorterLengthsWhenAsked) {
    for (const bool strips : {true, false}) {
        PartRun run(holedSheet({"###########", "###########", "###########", "###.#.#####", "###########",
                                "###########", "###########"}),
                    1.0f);
        setFlatField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        run.algo.sizeFieldOptions.telSmoothMode = 0;
        run.part->sizeToBorderStrips = strips;
        ASSERT_EQ(run.algo.calcAutoLocalTargetEdgeLength(*run.part), KRPartOutcome::kDone);
        const ARA_SubMeshData& part = *run.part;
        float stripMax = 0.0f;
        float farMin = 1.0f;
        for (int t = 0; t < part.triTEL[0].size(); ++t) {
            const KRVec3f centre = triangleCentre(run.mesh(), t);
            const float longest = std::max(part.triTEL[0][t], part.triTEL[1][t]);
            if (std::fabs(centre.x - 4.5f) < 0.5f && std::fabs(centre.y - 3.5f) < 0.5f) {
                stripMax = std::max(stripMax, longest);
            }
            if (centre.x > 9.0f || centre.y < 1.0f || centre.y > 6.0f) {
                farMin = std::min(farMin, std::min(part.triTEL[0][t], part.triTEL[1][t]));
            }
        }
        EXPECT_FLOAT_EQ(stripMax, strips ? 1.0f / KRBorderSizing::kEdgesAcrossStrip : 1.0f);
        EXPECT_FLOAT_EQ(farMin, 1.0f);
    }
}

TEST(KRTargetEdgeLength, ExactQuadCountRescalesTowardsTheTarget) {
    auto run = gridPart(12, 1.0f, 1.0f);
    ARA_SubMeshData& part = *run->part;
    run->algo.sizeFieldOptions.exactQuadCount = true;
    part.targetQuadCount = 300;
    part.baseTEL = std::sqrt(144.0f / 300.0f);
    setCurvatures(
        *run, [](int) { return 0.0f; }, 1.0f);
    ASSERT_EQ(run->algo.calcAutoLocalTargetEdgeLength(part), KRPartOutcome::kDone);
    EXPECT_FLOAT_EQ(part.maxTEL, 2.0f * part.baseTEL);
    const int estimate = run->algo.evalFinalNumQuadWithCurrentTEL(part, part.triTEL[0], part.triTEL[1]);
    EXPECT_GE(estimate, 0.97 * 300);
    EXPECT_LE(estimate, 1.05 * 300);
}

TEST(KRTargetEdgeLength, PaintedDensityScalesTheLengths) {
    struct Case {
        KRColor3ub corners[3];
        float scale;
    } cases[] = {{{{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}, 1.0f},
                 {{{255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, 0.25f},
                 {{{0, 255, 255}, {0, 255, 255}, {0, 255, 255}}, 4.0f},
                 {{{255, 0, 0}, {255, 255, 255}, {255, 255, 255}}, 0.5f}};
    for (const Case& c : cases) {
        PartRun run(
            triangleMesh(KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, KRArray<int>{0, 1, 2}),
            1.0f);
        KRArray<KRColor3ub> colors{c.corners[0], c.corners[1], c.corners[2]};
        run.part->inputRefMesh->getMeshMapsForModif().easySwapMap_internal<KRColor3ub>(KRMeshMaps::s_polypaintMapId,
                                                                                       colors, 2, nullptr);
        setPair(*run.part, {{2.0f, 3.0f}});
        EXPECT_EQ(run.algo.calcLocalTargetEdgeLengthFromPolyPainting(*run.part), 1);
        EXPECT_FLOAT_EQ(run.part->triTEL[0][0], 2.0f * c.scale);
        EXPECT_FLOAT_EQ(run.part->triTEL[1][0], 3.0f * c.scale);
    }
    // A vertex added after the painting: the colours no longer match.
    PartRun run(starOfFour(), 1.0f);
    KRMesh& mesh = *run.part->inputRefMesh;
    KRArray<KRColor3ub> colors(mesh.getNumVertices(), KRColor3ub(255, 0, 0));
    mesh.getMeshMapsForModif().easySwapMap_internal<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    mesh.getVerticesArrayForModif_internal().push_back(KRVec3f(5, 5, 0));
    mesh.refreshPositionsView();
    setPair(*run.part, {{2, 2}, {2, 2}, {2, 2}, {2, 2}});
    EXPECT_EQ(run.algo.calcLocalTargetEdgeLengthFromPolyPainting(*run.part), 2);
    EXPECT_FLOAT_EQ(run.part->triTEL[0][0], 2.0f);
}

TEST(KRTargetEdgeLength, DensityColourConversions) {
    float d = 0.0f;
    KRAutoRetopoAlgo::getDensityCoefFromColor(d, KRColor3ub(255, 128, 128), 0.25f, 4.0f);
    EXPECT_NEAR(d, 2.494f, 1e-3);
    KRColor3ub c;
    KRAutoRetopoAlgo::getColorFromDensityCoef(c, d, 0.25f, 4.0f);
    EXPECT_EQ(c.g, 129);
    KRAutoRetopoAlgo::getDensityCoefFromColor(d, KRColor3ub(0, 0, 0), 0.25f, 4.0f);
    EXPECT_FLOAT_EQ(d, 1.0f);
    const std::pair<float, KRColor3ub> ends[] = {{1.0f, KRColor3ub(255, 255, 255)},
                                                 {4.0f, KRColor3ub(255, 0, 0)},
                                                 {9.0f, KRColor3ub(255, 0, 0)},
                                                 {0.25f, KRColor3ub(0, 255, 255)},
                                                 {0.1f, KRColor3ub(0, 255, 255)}};
    for (const auto& e : ends) {
        KRAutoRetopoAlgo::getColorFromDensityCoef(c, e.first, 0.25f, 4.0f);
        EXPECT_TRUE(c.r == e.second.r && c.g == e.second.g && c.b == e.second.b) << e.first;
    }
    unsigned char rgb[3] = {0, 255, 255};
    TS_colorToDensity(d, rgb, 0.25f, 4.0f);
    EXPECT_FLOAT_EQ(d, 0.25f);
    TS_densityToColor(rgb, 4.0f, 0.25f, 4.0f);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
}

TEST(KRTargetEdgeLength, FrozenBorderSpacingIsWrittenAndSpreadInwards) {
    auto run = gridPart(16, 1.0f, 1.0f);
    ARA_SubMeshData& part = *run->part;
    const KRMesh& mesh = run->mesh();
    KRArray<unsigned char> flags = everyOtherBorderVertex(16);
    part.fbVtxFlags = flags.data();
    const int T = mesh.getNumCorners() / 3;
    part.triTEL[0].resize(T, 1.0f);
    part.triTEL[1].resize(T, 1.0f);
    run->algo.freezeBorders_insertBorderTEL_inVarTELMap(part);
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    for (const int e : topo.borderEdges) {
        const int c = topo.e2c.getBloc(e)[0];
        EXPECT_FLOAT_EQ(part.triTEL[part.edgeUseFollowsGradU.getBit(c) ? 0 : 1][c / 3], 2.0f) << e;
    }
    for (int t = 0; t < T; ++t) {
        const float d = part.borderDistTri[t];
        const float hi = std::max(part.triTEL[0][t], part.triTEL[1][t]);
        if (d >= 6.0f) {
            EXPECT_FLOAT_EQ(hi, 1.0f) << t;
        } else if (d < 2.0f) {
            EXPECT_FLOAT_EQ(hi, 2.0f) << t;
        } else {
            EXPECT_NEAR(hi, 2.0f - (d - 2.0f) / 4.0f, 1e-5) << t;
        }
    }
}

class KRVariableTELFile : public LoftanTempEnvTest {};

TEST_F(KRVariableTELFile, WritesThreeBlocsAndReadsThemBack) {
    PartRun run(
        triangleMesh(KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, KRArray<int>{0, 1, 2}),
        1.0f);
    setPair(*run.part, {{1.0f, 3.0f}});
    run.part->targetQuadCount = 12;
    run.algo.sizeFieldOptions.variableTELFilePath = tempPath("tel.bin").c_str();
    ASSERT_TRUE(run.algo.saveVariableTEL(*run.part));
    EXPECT_EQ(readFileBytes(tempPath("tel.bin")).size(), 77u);
    KRArray<float> values;
    KRVariableTELFileInfo info;
    ASSERT_TRUE(KRAutoRetopoAlgo::readVariableTELFromFile(tempPath("tel.bin").c_str(), values, info));
    ASSERT_EQ(values.size(), 3);
    EXPECT_FLOAT_EQ(values[0], 2.0f);
    EXPECT_EQ(info.targetQuadCount, 12);
    EXPECT_FLOAT_EQ(info.meshArea, 0.5f);
    EXPECT_FLOAT_EQ(info.colorMapMaxDensity, 4.0f);

    run.algo.sizeFieldOptions.variableTELFilePath = tempPath("missing/tel.bin").c_str();
    EXPECT_FALSE(run.algo.saveVariableTEL(*run.part));
    EXPECT_FALSE(KRAutoRetopoAlgo::readVariableTELFromFile(tempPath("missing/tel.bin").c_str(), values, info));
}

TEST_F(KRVariableTELFile, TruncatedAndOversizedFilesAreRejected) {
    PartRun run(
        triangleMesh(KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, KRArray<int>{0, 1, 2}),
        1.0f);
    setPair(*run.part, {{1.0f, 1.0f}});
    run.algo.sizeFieldOptions.variableTELFilePath = tempPath("tel.bin").c_str();
    ASSERT_TRUE(run.algo.saveVariableTEL(*run.part));
    const std::string bytes = readFileBytes(tempPath("tel.bin"));
    KRArray<float> values;
    KRVariableTELFileInfo info;
    for (const size_t length : {size_t(0), size_t(10), size_t(30), size_t(60), bytes.size() - 1}) {
        const std::string path = writeTempFile("cut.bin", bytes.substr(0, length));
        EXPECT_FALSE(KRAutoRetopoAlgo::readVariableTELFromFile(path.c_str(), values, info)) << length;
    }
    // A count of values far beyond the bytes left.
    std::string huge = bytes;
    huge[49 + 8 + 4] = static_cast<char>(0x7f);
    const std::string path = writeTempFile("huge.bin", huge);
    EXPECT_FALSE(KRAutoRetopoAlgo::readVariableTELFromFile(path.c_str(), values, info));
    // Another bloc where the lengths should stand.
    std::string wrongId = bytes;
    wrongId[49] = 5;
    EXPECT_FALSE(KRAutoRetopoAlgo::readVariableTELFromFile(writeTempFile("id.bin", wrongId).c_str(), values, info));
}

TEST(KRTargetEdgeLength, FrozenBordersSwitchTheExactCountOffAndFixTheirLengths) {
    auto run = gridPart(8, 1.0f, 1.0f);
    ARA_SubMeshData& part = *run->part;
    const KRMesh& mesh = run->mesh();
    KRArray<unsigned char> flags = everyOtherBorderVertex(8);
    part.fbVtxFlags = flags.data();
    part.targetQuadCount = 64;
    run->algo.sizeFieldOptions.exactQuadCount = true;
    setCurvatures(
        *run, [](int) { return 0.0f; }, 1.0f);
    ASSERT_EQ(run->algo.calcAutoLocalTargetEdgeLength(part), KRPartOutcome::kDone);
    EXPECT_FALSE(run->algo.sizeFieldOptions.exactQuadCount);
    // The border triangles' lengths along their border edge are no
    // unknowns of the smoothing: they keep the frozen spacing.
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    for (const int e : topo.borderEdges) {
        const int c = topo.e2c.getBloc(e)[0];
        EXPECT_FLOAT_EQ(part.triTEL[part.edgeUseFollowsGradU.getBit(c) ? 0 : 1][c / 3], 2.0f) << e;
    }
}

TEST(KRTargetEdgeLength, SweepModeShortensTheLengthsAcrossTheBorders) {
    auto run = gridPart(12, 1.0f, 1.0f);
    ARA_SubMeshData& part = *run->part;
    const int T = run->mesh().getNumCorners() / 3;
    part.triTEL[0].resize(T, 1.0f);
    part.triTEL[1].resize(T, 1.0f);
    run->algo.sizeFieldOptions.sweepDistance = 3.0f;
    run->algo.sizeFieldOptions.sweepFactor = 0.5f;
    run->algo.calcUVs_sweepCase_updateTEL(part);
    for (int t = 0; t < T; ++t) {
        for (int k = 0; k < 2; ++k) {
            const float d = part.borderDistDirTri[k][t];
            const float expected = d <= 3.0f ? 1.0f / (d / 3.0f * 0.5f + 0.5f) : 1.0f;
            EXPECT_FLOAT_EQ(part.triTEL[k][t], expected) << t;
        }
        const KRVec3f c = triangleCentre(run->mesh(), t);
        if (c.y < 1.0f && c.x > 3.0f && c.x < 9.0f) {
            // Near the bottom border, which runs along U: V is refined.
            EXPECT_GT(part.triTEL[1][t], 1.4f) << t;
            EXPECT_FLOAT_EQ(part.triTEL[0][t], 1.0f) << t;
        }
    }
}

TEST(KRTargetEdgeLength, TheMirroredHalfCopiesItsMirrorsLengths) {
    auto cut = cutSymmetricCube();
    PartRun& run = *cut;
    ARA_SubMeshData& part = *run.part;
    ASSERT_GT(part.symmetrySkipTriCount, 0);
    ASSERT_EQ(run.algo.calcAutoLocalTargetEdgeLength(part), KRPartOutcome::kDone);
    const KRArray<int>& mirror = run.mesh().getSymmetryCache(true)->getSymFacesInd();
    for (int t = 0; t < part.triTEL[0].size(); ++t) {
        if (part.symmetrySkipTris.getBit(t)) {
            EXPECT_FLOAT_EQ(part.triTEL[0][t], part.triTEL[0][mirror[t]]) << t;
            EXPECT_FLOAT_EQ(part.triTEL[1][t], part.triTEL[1][mirror[t]]) << t;
        }
    }
}

TEST_F(KRVariableTELFile, ThePhaseWritesTheFileOnlyWhenAPathIsSet) {
    auto run = gridPart(4, 1.0f, 1.0f);
    setCurvatures(
        *run, [](int) { return 0.0f; }, 1.0f);
    EXPECT_EQ(run->algo.calcUVs_calcVariableTEL(*run->part), KRPartOutcome::kDone);
    EXPECT_TRUE(readFileBytes(tempPath("tel.bin")).empty());
    run->algo.sizeFieldOptions.variableTELFilePath = tempPath("tel.bin").c_str();
    EXPECT_EQ(run->algo.calcUVs_calcVariableTEL(*run->part), KRPartOutcome::kDone);
    KRArray<float> values;
    KRVariableTELFileInfo info;
    ASSERT_TRUE(KRAutoRetopoAlgo::readVariableTELFromFile(tempPath("tel.bin").c_str(), values, info));
    EXPECT_EQ(values.size(), run->mesh().getNumVertices());
    // Lengths back to colours: the base length is white, half of it the
    // colour of density 2.
    KRArray<KRColor3ub> colors;
    KRAutoRetopoAlgo::convertTELToColors(colors, KRArray<float>{1.0f, 0.5f}, 1.0f, 0.25f, 4.0f);
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[0].g, 255);
    EXPECT_EQ(colors[1].g, 255 - static_cast<int>(255.0f / 3.0f));
}
