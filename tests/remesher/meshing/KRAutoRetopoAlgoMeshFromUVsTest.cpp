#include "KRMeshingTestPart.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "remesher/core/KRAutoRetopoCurv.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using KRMeshingTestChecks::isQuadMesh;
using KRMeshingTestChecks::nearestVertex;
using KRMeshingTestChecks::windingFollowsReference;

// A flat square of 2k x 2k triangle pairs of side 0.5 whose UV at grid point
// (i, j) is (i / 2, j / 2): the result's vertices sit on every other part
// vertex, and an interpolating curve on the grid line u = 1 (part column 2)
// runs through part vertices between them.
class KRAutoRetopoAlgoMeshFromUVsTest : public ::testing::Test {
protected:
    static constexpr int kCells = 3;

    void buildHalfStepSquare() {
        test.addGrid(
            2 * kCells, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
            [](int i, int j) { return KRVec2f(0.5f * i, 0.5f * j); });
        test.build();
        test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
        test.part.baseTEL = 1.0f;
    }

    // An interpolating curve on the part vertices of column i of the grid.
    void addColumnCurve(int i, int featureFlags) {
        KRAutoRetopoCurv& curve = test.addInterpolatingCurve();
        curve.curve.flags = featureFlags;
        KRArray<KRTopoItem>& chain = curve.inputMeshCache.approxCurveOnOutputMesh.items;
        for (int j = 0; j <= 2 * kCells; ++j) {
            const KRVec3f p(0.5f * i, 0.5f * j, 0.0f);
            curve.curve.points.push_back(p);
            chain.push_back(KRTopoItem{kKRTopoItemVertex, test.vertexAt(p)});
        }
    }

    // The result edge between the result vertices nearest to a and b, -1.
    int resultEdge(const KRVec3f& a, const KRVec3f& b) {
        const KRMesh& result = test.result();
        const KRMeshTopoCache& topo = *result.getTopoCache(true);
        const int va = nearestVertex(result, a);
        const int vb = nearestVertex(result, b);
        if (result.getPositions()[va].distance(a) > 1e-4f || result.getPositions()[vb].distance(b) > 1e-4f) {
            return -1;
        }
        return KRMeshTopoCache::findEdgeFrom2Vertices(va, vb, topo.edges, topo.v2e);
    }

    // A closed interpolating curve around the middle cell of the result,
    // through the part vertices at every half step.
    void addMiddleCellLoop() {
        KRArray<KRTopoItem>& chain = test.addInterpolatingCurve().inputMeshCache.approxCurveOnOutputMesh.items;
        const int corners[5][2] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
        for (int side = 0; side < 4; ++side) {
            for (int k = 0; k < 2; ++k) {
                const int i = corners[side][0] + (corners[side + 1][0] - corners[side][0]) * k / 2;
                const int j = corners[side][1] + (corners[side + 1][1] - corners[side][1]) * k / 2;
                chain.push_back(KRTopoItem{kKRTopoItemVertex, test.vertexAt(KRVec3f(0.5f * i, 0.5f * j, 0.0f))});
            }
        }
        chain.push_back(chain[0]);
    }

    const KRArray<int>* resultPolygroups() {
        return test.result().getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    }

    KRMeshingTestPart test;
};

}  // namespace

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, AnIntegerGridBecomesAnAllQuadResult) {
    buildHalfStepSquare();
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    EXPECT_TRUE(isQuadMesh(test.result(), kCells * kCells, (kCells + 1) * (kCells + 1)));
    for (const KRVec3f& p : test.result().getPositions()) {
        EXPECT_NEAR(0.0f, p.z, 1e-5f);
        EXPECT_NEAR(std::round(p.x), p.x, 1e-4f);
        EXPECT_NEAR(std::round(p.y), p.y, 1e-4f);
    }
    EXPECT_EQ(nullptr, test.part.tracedPolygons);
    EXPECT_EQ(nullptr, test.part.triNodeChains);
}

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, WithoutFieldOrSeedThePartHasNoGridAndTheResultStays) {
    for (const bool dropJumps : {false, true}) {
        SCOPED_TRACE(dropJumps ? "no grad-U jumps" : "no seed");
        KRMeshingTestPart fresh;
        fresh.buildIndexGrid(2, 1.0f);
        if (dropJumps) {
            fresh.part.uvIntegerVertices = {0};
            fresh.part.edgeJumpsForGradU.clear();
        }
        KRArray<KRVec3f> marker = {KRVec3f(1, 2, 3)};
        fresh.result().swapVertices(marker);
        EXPECT_EQ(KRPartOutcome::kMissingInput, fresh.algo.computeMeshFromUVs(fresh.part));
        ASSERT_EQ(1, fresh.result().getNumVertices());
        EXPECT_EQ(KRVec3f(1, 2, 3), fresh.result().getPositions()[0]);
    }
}

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, AnAbortStopsThePipeline) {
    buildHalfStepSquare();
    // Inside a run already started, so that the request is not reset.
    test.bar.startNewLevel(1.0f);
    test.bar.askAbort();
    EXPECT_EQ(KRPartOutcome::kAborted, test.algo.computeMeshFromUVs(test.part));
    test.bar.endCurrentLevel();
    EXPECT_EQ(0, test.result().getNumFaces());
    EXPECT_EQ(nullptr, test.part.tracedPolygons);
}

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, AnInterpolatingCurveAcrossTheSquareBecomesAnEdgeChain) {
    buildHalfStepSquare();
    addColumnCurve(2, 0);
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    EXPECT_EQ(2 * kCells, test.part.refEdgOnInterpCurvesCount);
    ASSERT_EQ(1, test.part.interpChainVertices.getNumBlocs());
    const KRMeshTopoCache& topo = *test.result().getTopoCache(true);
    ASSERT_EQ(topo.numEdges, test.part.outEdgOnInterpCurves.size());
    for (int j = 0; j < kCells; ++j) {
        SCOPED_TRACE(j);
        const int e = resultEdge(KRVec3f(1.0f, float(j), 0), KRVec3f(1.0f, float(j + 1), 0));
        ASSERT_GE(e, 0);
        EXPECT_TRUE(test.part.outEdgOnInterpCurves.getBit(e));
    }
    // The curve runs along the grid line u = 1, so the result follows it
    // without a cut.
    EXPECT_TRUE(isQuadMesh(test.result(), kCells * kCells, (kCells + 1) * (kCells + 1)));
}

// A curve's feature flags: 0 a user curve, 4 a denoiser hard-edge curve,
// 1 an extracted hard-edge curve.
class KRAutoRetopoAlgoMeshFromUVsHardEdgeTest : public KRAutoRetopoAlgoMeshFromUVsTest,
                                                public ::testing::WithParamInterface<int> {};

TEST_P(KRAutoRetopoAlgoMeshFromUVsHardEdgeTest, OnlyHardEdgeCurvesGiveHardEdges) {
    const int flags = GetParam();
    buildHalfStepSquare();
    addColumnCurve(2, flags);
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    if (flags == 0) {
        EXPECT_FALSE(test.result().getMeshMaps().hasSomeHardEdges());
        return;
    }
    const KRBoolArray* hard = test.result().getMeshMaps().getHardEdges_AsEdge(false);
    ASSERT_NE(nullptr, hard);
    int count = 0;
    for (long long e = 0; e < hard->size(); ++e) {
        count += hard->getBit(e) ? 1 : 0;
    }
    EXPECT_EQ(kCells, count);
    const int e = resultEdge(KRVec3f(1.0f, 1.0f, 0), KRVec3f(1.0f, 2.0f, 0));
    ASSERT_GE(e, 0);
    EXPECT_TRUE(hard->getBit(e));
}

INSTANTIATE_TEST_SUITE_P(FeatureFlags, KRAutoRetopoAlgoMeshFromUVsHardEdgeTest, ::testing::Values(0, 4, 1));

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, PolygroupsFollowTheCurveThatSeparatesThem) {
    buildHalfStepSquare();
    test.setPolygroupsBySide(1.0f);
    addColumnCurve(2, 0);
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    const KRArray<int>* groups = resultPolygroups();
    ASSERT_NE(nullptr, groups);
    ASSERT_EQ(test.result().getNumFaces(), groups->size());
    const KRMesh& result = test.result();
    for (int f = 0; f < result.getNumFaces(); ++f) {
        float x = 0.0f;
        for (const int v : result.getFaceVertices(f)) {
            x += result.getPositions()[v].x / result.getFaceSize(f);
        }
        EXPECT_EQ(x < 1.0f ? 1 : 2, (*groups)[f]) << "face " << f << " centred at x " << x;
    }
}

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, AClosedCurveBecomesAClosedEdgeLoop) {
    buildHalfStepSquare();
    addMiddleCellLoop();
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    ASSERT_EQ(1, test.part.interpChainVertices.getNumBlocs());
    const KRStaticArray<const int> chain = test.part.interpChainVertices.getBloc(0);
    EXPECT_EQ(chain[0], chain[chain.size() - 1]);
    const KRVec3f loop[5] = {KRVec3f(1, 1, 0), KRVec3f(2, 1, 0), KRVec3f(2, 2, 0), KRVec3f(1, 2, 0), KRVec3f(1, 1, 0)};
    int flagged = 0;
    for (long long e = 0; e < test.part.outEdgOnInterpCurves.size(); ++e) {
        flagged += test.part.outEdgOnInterpCurves.getBit(e) ? 1 : 0;
    }
    EXPECT_EQ(4, flagged);
    for (int side = 0; side < 4; ++side) {
        const int e = resultEdge(loop[side], loop[side + 1]);
        ASSERT_GE(e, 0) << side;
        EXPECT_TRUE(test.part.outEdgOnInterpCurves.getBit(e)) << side;
    }
}

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, WithoutCurvesTheResultTakesThePolygroupOfFaceZero) {
    buildHalfStepSquare();
    test.setPolygroupsBySide(1.0f);
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    const KRArray<int>* groups = resultPolygroups();
    ASSERT_NE(nullptr, groups);
    EXPECT_EQ(KRArray<int>(test.result().getNumFaces(), 1), *groups);
}

TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, VertexColoursAreCarriedWhenAsked) {
    buildHalfStepSquare();
    KRArray<KRColor3ub> colors;
    for (const KRVec3f& p : test.mesh().getPositions()) {
        colors.push_back(KRColor3ub(static_cast<unsigned char>(p.x * 50), 100, 200));
    }
    test.mesh().getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors,
                                                              KRMeshMapBase::kTargetVertex, nullptr);
    test.algo.extractionOptions.keepVertexColors = true;
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    const KRArray<KRColor3ub>* out = test.result().getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(test.result().getNumVertices(), out->size());
    for (int v = 0; v < out->size(); ++v) {
        const KRVec3f& p = test.result().getPositions()[v];
        EXPECT_NEAR(p.x * 50, (*out)[v].r, 1.0f) << v;
        EXPECT_EQ(200, (*out)[v].b) << v;
    }
}

namespace {

// The faces of a result of the flat square z = 0 that turn against its +z
// normal.
int facesTurnedDown(const KRMesh& result) {
    int turned = 0;
    for (int f = 0; f < result.getNumFaces(); ++f) {
        KRVec3f n(0, 0, 0);
        const KRStaticArray<const int> vertices = result.getFaceVertices(f);
        const KRStaticArray<KRVec3f>& p = result.getPositions();
        for (long long k = 0; k < vertices.size(); ++k) {
            n += p[vertices[k]].cross(p[vertices[(k + 1) % vertices.size()]]);
        }
        turned += n.z < 0.0f ? 1 : 0;
    }
    return turned;
}

}  // namespace

// A flat square of 12 x 12 half-unit cells whose UV is the position but for
// one inner vertex, pushed past its neighbour: the triangles beyond it fold
// over in UV, and the grid points under the fold are found on three sheets.
TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, ALocalFoldOfTheUVsLeavesNoFaceTurnedOver) {
    const struct {
        int i, j;
        KRVec2f uv;
    } folds[] = {{6, 6, KRVec2f(3.8f, 3.1f)}, {7, 5, KRVec2f(4.4f, 2.2f)}, {5, 6, KRVec2f(2.6f, 3.9f)}};
    for (const auto& fold : folds) {
        SCOPED_TRACE(testing::Message() << "fold at " << fold.i << ", " << fold.j);
        KRMeshingTestPart folded;
        folded.addGrid(
            12, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
            [&](int i, int j) { return i == fold.i && j == fold.j ? fold.uv : KRVec2f(0.5f * i, 0.5f * j); });
        folded.build();
        folded.part.uvIntegerVertices = {folded.vertexAt(KRVec3f(0, 0, 0))};
        folded.part.baseTEL = 1.0f;
        ASSERT_EQ(KRPartOutcome::kDone, folded.algo.computeMeshFromUVs(folded.part));
        EXPECT_GE(folded.result().getNumFaces(), 30);
        EXPECT_EQ(0, KRNGonToQuadAlgo::countNonQuadFaces(folded.result()));
        EXPECT_EQ(0, facesTurnedDown(folded.result()));
    }
}

// The corner of a cube, three squares of 6 x 6 half-unit cells each with its
// own chart, the grid shifted by half a cell: the corner lies inside a result
// cell of three sides, which the conversion to quads cuts, adding vertices
// that a mean of the cell's corners would hold a quarter unit off the part.
TEST_F(KRAutoRetopoAlgoMeshFromUVsTest, TheVerticesTheConversionAddsStandOnThePartWithTheirColours) {
    constexpr int kSide = 6;
    constexpr float kTop = 0.5f * kSide;
    KRMeshingTestPart corner;
    corner.addGrid(
        kSide, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
        [](int i, int j) { return KRVec2f(0.5f * i + 0.5f, 0.5f * j + 0.5f); });
    corner.addGrid(
        kSide, [](int i, int j) { return KRVec3f(0.0f, 0.5f * j, kTop - 0.5f * i); },
        [](int i, int j) { return KRVec2f(0.5f * i - kTop + 0.5f, 0.5f * j + 0.5f); });
    corner.addGrid(
        kSide, [](int i, int j) { return KRVec3f(0.5f * i, 0.0f, kTop - 0.5f * j); },
        [](int i, int j) { return KRVec2f(0.5f * i + 0.5f, 0.5f * j - kTop + 0.5f); });
    corner.build();
    corner.part.uvIntegerVertices = {corner.vertexAt(KRVec3f(0.5f, 0.5f, 0.0f))};
    corner.part.baseTEL = 1.0f;
    const auto colourAt = [](const KRVec3f& p) { return KRVec3f(80.0f * p.x, 80.0f * p.y, 80.0f * p.z); };
    KRArray<KRColor3ub> colours;
    for (const KRVec3f& p : corner.mesh().getPositions()) {
        const KRVec3f c = colourAt(p);
        colours.push_back(KRColor3ub(static_cast<unsigned char>(std::lround(c.x)),
                                     static_cast<unsigned char>(std::lround(c.y)),
                                     static_cast<unsigned char>(std::lround(c.z))));
    }
    corner.mesh().getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colours,
                                                                KRMeshMapBase::kTargetVertex, nullptr);
    corner.algo.extractionOptions.keepVertexColors = true;
    // The relaxation would move the grid's vertices off the part vertices
    // whose colours they carry.
    corner.algo.extractionOptions.relaxPostProcess = false;

    ASSERT_EQ(KRPartOutcome::kDone, corner.algo.computeMeshFromUVs(corner.part));
    EXPECT_EQ(0, KRNGonToQuadAlgo::countNonQuadFaces(corner.result()));
    EXPECT_TRUE(windingFollowsReference(corner));
    const KRArray<KRColor3ub>* out =
        corner.result().getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(corner.result().getNumVertices(), out->size());
    const KRMeshTreeCache& tree = *corner.mesh().getTreeCache(true);
    for (int v = 0; v < corner.result().getNumVertices(); ++v) {
        const KRVec3f& p = corner.result().getPositions()[v];
        int face = -1;
        int triangle = -1;
        KRVec3f onPart;
        float distance = 0.0f;
        tree.projectPointOnMesh(face, triangle, onPart, distance, p, kTop);
        EXPECT_LT(distance, 1e-3f) << v;
        const KRVec3f c = colourAt(p);
        EXPECT_NEAR(c.x, (*out)[v].r, 1.5f) << v;
        EXPECT_NEAR(c.y, (*out)[v].g, 1.5f) << v;
        EXPECT_NEAR(c.z, (*out)[v].b, 1.5f) << v;
    }
}
