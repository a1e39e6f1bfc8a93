#include "KRDecimationTestSupport.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRRefMeshTestSupport.h"
#include "algo/refmesh/KRDenoiseAlgo.h"
#include "algo/refmesh/KRDenoiseWeightFilters.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KRRefMeshTestSupport::makeCube;
using KRRefMeshTestSupport::makeNoisySphere;
using KRRefMeshTestSupport::meanRadialNormalDeviation;

constexpr float kPi = 3.14159265f;

void denoise(KRMesh& mesh, int mode) {
    KRDenoiseAlgo algo;
    algo.setMesh(&mesh);
    algo.mode = mode;
    algo.denoiseMesh();
}

float largestMove(const KRArray<KRVec3f>& before, const KRMesh& mesh) {
    float largest = 0.0f;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        largest = std::max(largest, before[v].distance(mesh.getPositions()[v]));
    }
    return largest;
}

// The cube with every vertex inside a side pushed along the side's normal
// by up to +-amplitude of its own position; edge and corner vertices stay.
std::unique_ptr<KRMesh> makeNoisyCube(int n, float amplitude) {
    auto cube = makeCube(n, 2.0f, nullptr);
    KRArray<KRVec3f> positions = cube->getVerticesArray();
    unsigned int state = 99u;
    for (KRVec3f& p : positions) {
        int onFaces = 0;
        int axis = 0;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(std::fabs(p[k]) - 1.0f) < 1e-6f) {
                ++onFaces;
                axis = k;
            }
        }
        if (onFaces != 1) {
            continue;
        }
        state = state * 1664525u + 1013904223u;
        const float r = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        p[axis] *= 1.0f + amplitude * (2.0f * r - 1.0f);
    }
    cube->swapVertices(positions);
    return cube;
}

bool onCubeEdge(const KRVec3f& p) {
    int onFaces = 0;
    for (int k = 0; k < 3; ++k) {
        onFaces += std::fabs(std::fabs(p[k]) - 1.0f) < 1e-6f ? 1 : 0;
    }
    return onFaces >= 2;
}

}  // namespace

TEST(KRDenoiseWeightFiltersTest, FiltersReadOnlyTheirInputAndSkipVerticesWithoutEdges) {
    // The path 0 - 1 - 2 and the isolated vertex 3.
    const KRArray<int> edges = {0, 1, 1, 2};
    KRArrayByBlocs<int> vertexEdges;
    KRMeshTopoCache::build_v2e(vertexEdges, 4, edges);
    const KRArray<float> in = {1.0f, 4.0f, 7.0f, 5.0f};
    KRBoolArray onlyMiddle(4, false);
    onlyMiddle.setBit(1);
    KRArray<float> out;

    applyMin(out, in, edges, vertexEdges);
    EXPECT_EQ(KRArray<float>({1.0f, 1.0f, 4.0f, 5.0f}), out);
    applySmooth(out, in, 0.5f, edges, vertexEdges);
    EXPECT_EQ(KRArray<float>({2.5f, 4.0f, 5.5f, 5.0f}), out);
    applySmooth(out, in, 0.5f, edges, vertexEdges, onlyMiddle, false);
    EXPECT_EQ(KRArray<float>({2.5f, 4.0f, 5.5f, 5.0f}), out) << "vertex 1 is flagged, so it keeps its value";
    applySmooth(out, in, 0.5f, edges, vertexEdges, onlyMiddle, true);
    EXPECT_EQ(KRArray<float>({1.0f, 4.0f, 7.0f, 5.0f}), out) << "(1 - 0.5) 4 + 0.5 (1 + 7) / 2 is 4 again";
    applyMaxAndSmooth(out, in, 0.25f, 0.5f, edges, vertexEdges, onlyMiddle, false);
    EXPECT_FLOAT_EQ(0.25f * 1.0f + 0.25f * 4.0f + 0.5f * 4.0f, out[0]);
    EXPECT_FLOAT_EQ(4.0f, out[1]);
    EXPECT_FLOAT_EQ(5.0f, out[3]);
    applyMinAndSmooth(out, in, 0.25f, 0.5f, edges, vertexEdges, onlyMiddle, false);
    EXPECT_FLOAT_EQ(0.25f * 7.0f + 0.25f * 4.0f + 0.5f * 4.0f, out[2]);
}

TEST(KRDenoiseAlgoTest, DegenerateTrianglesAreThoseWithAlmostNoArea) {
    auto mesh = KRDecimationTestSupport::makeTriangles(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1e-9f, 0)}, {0, 1, 2, 0, 3, 1});
    const KRArray<float> areas = {1.0f, 1e-9f};
    KRBoolArray flags;
    extractDegeneratedNormalsFromDegeneratedTriangles(flags, *mesh, areas);
    ASSERT_EQ(2, flags.size());
    EXPECT_FALSE(flags.getBit(0));
    EXPECT_TRUE(flags.getBit(1));
}

TEST(KRDenoiseAlgoTest, NothingMovesWithoutAMeshAValidModeOrAPass) {
    KRDenoiseAlgo noMesh;
    noMesh.mode = KRDenoiseAlgo::kModeBeforeCurves;
    noMesh.denoiseMesh();

    for (const int mode : {-1, 1, 4}) {
        auto sphere = makeNoisySphere(12, 16, 0.05f);
        const KRArray<KRVec3f> before = sphere->getVerticesArray();
        denoise(*sphere, mode);
        EXPECT_EQ(0.0f, largestMove(before, *sphere)) << "mode " << mode;
    }
    auto sphere = makeNoisySphere(12, 16, 0.05f);
    const KRArray<KRVec3f> before = sphere->getVerticesArray();
    KRDenoiseAlgo algo;
    algo.setMesh(sphere.get());
    algo.mode = KRDenoiseAlgo::kModeWithCurves;
    algo.passCount = 0;
    algo.denoiseMesh();
    EXPECT_EQ(0.0f, largestMove(before, *sphere));
}

TEST(KRDenoiseAlgoTest, AStopEndsTheRunAtTheAskThatAnswersIt) {
    // The mode's first pass alone: what a run stopped before its second pass
    // must have left.
    auto reference = makeNoisySphere(12, 16, 0.05f);
    const KRArray<KRVec3f> before = reference->getVerticesArray();
    KRDenoiseAlgo onePass;
    onePass.setMesh(reference.get());
    onePass.mode = KRDenoiseAlgo::kModeBeforeCurves;
    onePass.passCount = 1;
    onePass.denoiseMesh();
    ASSERT_GT(largestMove(before, *reference), 0.0f);
    const auto untouched = makeNoisySphere(12, 16, 0.05f);

    struct Case {
        int answersBeforeStop;
        bool movedAsOnePass;
    };
    // Asked before the first pass, before its vertices move, then before
    // the second pass.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
        auto sphere = makeNoisySphere(12, 16, 0.05f);
        KRDenoiseAlgo algo;
        algo.setMesh(sphere.get());
        algo.mode = KRDenoiseAlgo::kModeBeforeCurves;
        int asked = 0;
        algo.stopAsked = [&asked, &c] { return asked++ >= c.answersBeforeStop; };
        algo.denoiseMesh();
        EXPECT_EQ(c.answersBeforeStop + 1, asked) << "stop at ask " << c.answersBeforeStop;
        const KRMesh& expected = c.movedAsOnePass ? *reference : *untouched;
        EXPECT_EQ(0.0f, largestMove(expected.getVerticesArray(), *sphere)) << "stop at ask " << c.answersBeforeStop;
    }
}

TEST(KRDenoiseAlgoTest, ASmoothMeshGetsNoWeight) {
    for (const int mode : {KRDenoiseAlgo::kModeBeforeCurves, KRDenoiseAlgo::kModeWithCurves}) {
        auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(6, 6, 1.0f);
        const KRArray<KRVec3f> flatBefore = grid->getVerticesArray();
        denoise(*grid, mode);
        EXPECT_EQ(0.0f, largestMove(flatBefore, *grid)) << "mode " << mode;

        auto sphere = KRDecimationTestSupport::makeSphere(30, 40);
        const KRArray<KRVec3f> sphereBefore = sphere->getVerticesArray();
        denoise(*sphere, mode);
        EXPECT_LT(largestMove(sphereBefore, *sphere), 1e-6f) << "mode " << mode;
    }
}

TEST(KRDenoiseAlgoTest, ANoisySphereLosesItsNormalDeviationMostlyInTheFinerMode) {
    // The coarse mode leaves alone every vertex of a mild (under 20 degrees)
    // mixed neighbourhood, so on fine noise it only helps a little.
    const struct {
        int mode;
        float ratio;
    } cases[] = {{KRDenoiseAlgo::kModeBeforeCurves, 0.95f}, {KRDenoiseAlgo::kModeWithCurves, 0.4f}};
    for (const auto& c : cases) {
        auto sphere = makeNoisySphere(24, 32, 0.03f);
        const float before = meanRadialNormalDeviation(*sphere);
        denoise(*sphere, c.mode);
        const float after = meanRadialNormalDeviation(*sphere);
        EXPECT_LT(after, c.ratio * before) << "mode " << c.mode << ": " << before << " -> " << after;
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(*sphere));
    }
}

TEST(KRDenoiseAlgoTest, ACubeKeepsItsProtectedSharpEdgesWhileItsSidesAreSmoothed) {
    for (const int mode : {KRDenoiseAlgo::kModeBeforeCurves, KRDenoiseAlgo::kModeWithCurves}) {
        auto cube = makeNoisyCube(8, 0.04f);
        const KRArray<KRVec3f> before = cube->getVerticesArray();
        // As the remesher does, the detected hard-edge curves are protected.
        KRArray<int> edgeVertices;
        float noise = 0.0f;
        for (int v = 0; v < before.size(); ++v) {
            const KRVec3f& p = before[v];
            if (onCubeEdge(p)) {
                edgeVertices.push_back(v);
            }
            noise += std::fabs(std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))) - 1.0f);
        }
        KRArrayByBlocs<int> curves;
        curves.addBloc(KRStaticArray<const int>(edgeVertices));
        KRDenoiseAlgo algo;
        algo.setMesh(cube.get());
        algo.mode = mode;
        algo.protectedCurves = &curves;
        algo.denoiseMesh();
        float left = 0.0f;
        for (int v = 0; v < cube->getNumVertices(); ++v) {
            const KRVec3f& p = cube->getPositions()[v];
            if (onCubeEdge(before[v])) {
                EXPECT_EQ(before[v], p) << "edge or corner vertex " << v << " moved, mode " << mode;
            }
            left += std::fabs(std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))) - 1.0f);
        }
        EXPECT_LT(left, (mode == KRDenoiseAlgo::kModeWithCurves ? 0.7f : 1.0f) * noise) << "mode " << mode;
        const KRArray<float>& angles = cube->getCentersCache(true)->getEdgeAngles();
        float sharpest = 0.0f;
        for (const float a : angles) {
            sharpest = std::max(sharpest, a);
        }
        EXPECT_NEAR(0.5f * kPi, sharpest, 0.25f) << "the cube edges keep their right angle, mode " << mode;
    }
}

TEST(KRDenoiseAlgoTest, ProtectedVerticesCurvesAndBordersNeverMove) {
    auto sphere = makeNoisySphere(16, 20, 0.05f);
    const KRArray<KRVec3f> before = sphere->getVerticesArray();
    const int n = sphere->getNumVertices();
    KRBoolArray protectedVertices(n, false);
    for (int v = 0; v < n; v += 3) {
        protectedVertices.setBit(v);
    }
    KRArrayByBlocs<int> curves;
    const KRArray<int> curve = {1, 2, 4, 5};
    curves.addBloc(KRStaticArray<const int>(curve));
    KRDenoiseAlgo algo;
    algo.setMesh(sphere.get());
    algo.mode = KRDenoiseAlgo::kModeWithCurves;
    algo.protectedVertices = &protectedVertices;
    algo.protectedCurves = &curves;
    algo.denoiseMesh();
    for (int v = 0; v < n; ++v) {
        if (v % 3 == 0 || curve.find(v) >= 0) {
            EXPECT_EQ(before[v], sphere->getPositions()[v]) << v;
        }
    }
    EXPECT_GT(largestMove(before, *sphere), 0.0f);

    // A noisy open grid: its border vertices keep their positions.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(8, 8, 1.0f);
    KRArray<KRVec3f> bumpy = grid->getVerticesArray();
    for (int v = 0; v < bumpy.size(); ++v) {
        bumpy[v].z = (v * 7 % 5 - 2) * 0.15f;
    }
    grid->swapVertices(bumpy);
    const KRArray<KRVec3f> gridBefore = grid->getVerticesArray();
    denoise(*grid, KRDenoiseAlgo::kModeWithCurves);
    for (int v = 0; v < grid->getNumVertices(); ++v) {
        const KRVec3f& p = gridBefore[v];
        if (p.x == 0.0f || p.y == 0.0f || p.x == 8.0f || p.y == 8.0f) {
            EXPECT_EQ(p, grid->getPositions()[v]) << "border vertex " << v;
        }
    }
    EXPECT_GT(largestMove(gridBefore, *grid), 0.0f);
}

TEST(KRDenoiseAlgoTest, UserWeightsOfZeroKeepTheirVerticesInModeFive) {
    auto sphere = makeNoisySphere(16, 20, 0.05f);
    const KRArray<KRVec3f> before = sphere->getVerticesArray();
    KRDenoiseAlgo algo;
    algo.setMesh(sphere.get());
    algo.mode = KRDenoiseAlgo::kModeWeighted;
    algo.vertexWeights.resize(sphere->getNumVertices(), 1.0f);
    for (int v = 0; v < sphere->getNumVertices(); v += 2) {
        algo.vertexWeights[v] = 0.0f;
    }
    algo.denoiseMesh();
    int moved = 0;
    for (int v = 0; v < sphere->getNumVertices(); ++v) {
        const bool still = before[v] == sphere->getPositions()[v];
        if (v % 2 == 0) {
            EXPECT_TRUE(still) << v;
        }
        moved += still ? 0 : 1;
    }
    EXPECT_GT(moved, 0);
}

// The remesher's reference-mesh denoising finds the cube's edges as hard-edge
// curves itself and keeps them where they are.
TEST(KRDenoiseRefMeshTest, TheDetectedCubeEdgesStayAndComeBackAsCurvesInModeThree) {
    for (const int mode : {KRDenoiseAlgo::kModeBeforeCurves, KRDenoiseAlgo::kModeWithCurves}) {
        auto cube = makeNoisyCube(8, 0.04f);
        const KRArray<KRVec3f> before = cube->getVerticesArray();
        KRAutoRetopoAlgo::DenoiseRefMeshDatas datas;
        datas.meshArea = cube->getMeshArea();
        datas.quadCount = 1000;
        KRAutoRetopoAlgo::denoiseRefMesh(*cube, mode, datas);
        int edgeVertices = 0;
        for (int v = 0; v < cube->getNumVertices(); ++v) {
            if (onCubeEdge(before[v])) {
                ++edgeVertices;
                EXPECT_EQ(before[v], cube->getPositions()[v]) << "edge or corner vertex " << v << ", mode " << mode;
            }
        }
        EXPECT_GT(largestMove(before, *cube), 0.0f) << "mode " << mode;
        if (mode != KRDenoiseAlgo::kModeWithCurves) {
            EXPECT_TRUE(datas.extractedCurves.empty());
            continue;
        }
        ASSERT_FALSE(datas.extractedCurves.empty());
        int curveVertices = 0;
        for (const KRRefMeshExtractedCurve& curve : datas.extractedCurves) {
            EXPECT_EQ(KRRefMeshExtractedCurve::kAlongHardEdgesFlag, curve.flags);
            for (const KRTopoItem& item : curve.items) {
                curveVertices += onCubeEdge(before[item.index]) ? 1 : 0;
            }
        }
        EXPECT_GE(curveVertices, edgeVertices);
    }
}
