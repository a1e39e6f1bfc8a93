/*
 * Checks the UV tools on small meshes whose charts, seams and coordinate counts can be worked out
 * by hand. The helpers reset the mesh's selection, collect the selected islands and build flag
 * arrays for the comparisons. Most cases start from a grid of four quads cut along its middle,
 * which gives two charts and 12 coordinates for 9 vertices. The generator tests write a UV set
 * from seam edges and then read the seams back from it, so that the two directions check each
 * other. The last test turns the layout into a flat mesh.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "algo/editing/KRMeshUVTopoAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using KRMeshTopologyFixtures::edgeOf;

namespace {

// The current selection of the mesh, made when missing, emptied, with its
// main channel set.
KRSelection& freshSelection(KRMesh& mesh, KRTopoItemType mainChannel) {
    KRMeshSelections& selections = mesh.getMeshSelectionsForModif();
    selections.createSelectionIfNone();
    KRSelection& selection = *selections.getCurrentSelectionForModif();
    // createSelectionIfNone keeps a selection that already exists, so the three channels are
    // emptied here. Otherwise items selected in an earlier step of a test would count in the next
    // one.
    for (const KRTopoItemType type : {kKRTopoItemVertex, kKRTopoItemEdge, kKRTopoItemFace}) {
        selection.selectItems(type, KRBoolArray(), 0, false);
    }
    selection.setMainChannel(mainChannel, false);
    return selection;
}

KRArray<int> islands(const KRMesh& mesh, bool allVisibleWhenNone) {
    // The array starts with a value that is no chart of these meshes, so a function that appends
    // to its output instead of replacing it fails the comparisons.
    KRArray<int> charts = {99};
    EXPECT_TRUE(KRMeshUVTopoAlgo::getSelectedUVIslands(charts, mesh, allVisibleWhenNone));
    return charts;
}

KRBoolArray flagsOf(int count, std::initializer_list<int> set) {
    KRBoolArray flags(count, false);
    for (const int i : set) {
        flags.setBit(i);
    }
    return flags;
}

bool allZero(const KRArray<KRVec2f>& coords) {
    // The comparison accepts -0.0f as zero and rejects NaN, which equals nothing.
    return std::all_of(coords.begin(), coords.end(), [](const KRVec2f& uv) { return uv.x == 0.0f && uv.y == 0.0f; });
}

}  // namespace

TEST(KRMeshUVTopoAlgoToolboxTest, SeamsFromASeamChainOfAClosedMesh) {
    const int segments = 8;
    auto tube = KRMeshFeatureFixtures::makeCappedCylinder(segments, 3, 1.0f, 3.0f);
    // The vertices 0, 8, 16 and 24 lie one above the other, one ring of 8 apart. The faces around
    // an end of the chain stay joined past the single seam edge, so only 8 and 16 get a second
    // coordinate.
    const KRArray<int> chain = {edgeOf(*tube, 0, 8), edgeOf(*tube, 8, 16), edgeOf(*tube, 16, 24)};
    KRMeshUVTopoAlgo::generateUVsFromSeams(*tube, chain, nullptr, 1);
    const KRMeshUVs& uvs = *tube->getCurrentUVs();
    EXPECT_EQ(tube->getNumVertices() + 2, uvs.getNumUVCoords()) << "the chain's two inner vertices split";
    EXPECT_TRUE(allZero(uvs.getUVCoords()));
    EXPECT_TRUE(validateConnectivity(uvs));

    KRArray<int> seams;
    KRBoolArray flags;
    KRMeshUVTopoAlgo::computeSeamEdgesFromMeshUVs(flags, &seams, *tube);
    KRArray<int> expected(chain);
    // The seams come back in ascending edge order, whatever the order in which they were given.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, seams);

    KRBoolArray borders;
    KRMeshUVTopoAlgo::computeUVBordersAs3DEdges(borders, *tube);
    EXPECT_EQ(flags, borders) << "a closed mesh's UV borders are its seams";
}

TEST(KRMeshUVTopoAlgoToolboxTest, UVBordersIncludeTheMeshBorder) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRBoolArray borders;
    KRMeshUVTopoAlgo::computeUVBordersAs3DEdges(borders, *grid);
    EXPECT_EQ(12, borders.size());
    // The 2 x 2 grid has 12 edges: 8 on the border and 4 inside. Two of the inner ones are seams,
    // so two edges stay unset.
    EXPECT_EQ(10, borders.getNumberOfBitSet()) << "eight border edges and the two seams";

    // Three set bits match neither mesh's edge count, so a call that resized or cleared the output
    // before finding nothing to report would be noticed.
    KRBoolArray untouched(3, true);
    auto cube = KRMeshTestFixtures::makeCube();
    KRMeshUVsTestFixtures::installVertexUVs(*cube, 0);
    KRMeshUVTopoAlgo::computeUVBordersAs3DEdges(untouched, *cube);
    EXPECT_EQ(KRBoolArray(3, true), untouched) << "no UV border edge";
    grid->getCurrentUVs()->clear();
    KRMeshUVTopoAlgo::computeUVBordersAs3DEdges(untouched, *grid);
    EXPECT_EQ(KRBoolArray(3, true), untouched) << "no coordinates";
}

TEST(KRMeshUVTopoAlgoToolboxTest, ChartsAndTheirState) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& uvs = *grid->getCurrentUVs();
    KRArrayByBlocs<int> charts;
    KRArray<int> chartOfFace;
    KRMeshUVTopoAlgo::computeChartsFromMeshUVs(charts, chartOfFace, uvs);
    EXPECT_EQ(KRArray<KRArray<int>>({{0, 2}, {1, 3}}), KRMeshTopologyFixtures::blocsOf(charts));
    // This is the inverse of the chart lists: faces 0 and 2 map to chart 0, faces 1 and 3 to chart
    // 1.
    EXPECT_EQ(KRArray<int>({0, 1, 0, 1}), chartOfFace);

    EXPECT_FALSE(KRMeshUVTopoAlgo::uvChartHasNoUVs(uvs, 1));
    // One selected face is enough: chart 1 holds faces 1 and 3, and only 3 is set.
    EXPECT_TRUE(KRMeshUVTopoAlgo::uvChartIsSelected(uvs, 1, flagsOf(4, {3})));
    // Chart 0 holds faces 0 and 2. The two flags cover faces 0 and 1, so face 2 must be tested
    // against the size before its bit is read.
    EXPECT_FALSE(KRMeshUVTopoAlgo::uvChartIsSelected(uvs, 0, flagsOf(2, {1}))) << "faces beyond the flags are not set";

    KRBoolArray faces;
    // The flags start empty, so the function has to size them to the four faces before it sets
    // bits.
    KRMeshUVTopoAlgo::selectUvChartFaces(faces, uvs, 0);
    EXPECT_EQ(flagsOf(4, {0, 2}), faces);
    KRMeshUVTopoAlgo::selectUvChartFaces(faces, uvs, 1);
    EXPECT_EQ(KRBoolArray(4, true), faces) << "the second chart is added";

    EXPECT_TRUE(KRMeshUVTopoAlgo::uvChartIsVisible(uvs, 1)) << "no visibility map";
    EXPECT_TRUE(KRMeshUVTopoAlgo::uvChartIsVisible(uvs, 1, nullptr));
    KRBoolArray leftOnly = flagsOf(4, {0, 2});
    EXPECT_FALSE(KRMeshUVTopoAlgo::uvChartIsVisible(uvs, 1, &leftOnly));
}

TEST(KRMeshUVTopoAlgoToolboxTest, ChartWithoutUVs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KRArray<KRVec2f> coords = {KRVec2f(0.0f, -0.0f), KRVec2f(nan, 0.0f), KRVec2f(0.0f, 1.0f)};
    // A negative zero still counts as no UV, and so does a chart without any coordinate. One NaN
    // or one nonzero component is enough for the chart to have UVs.
    EXPECT_TRUE(KRMeshUVTopoAlgo::uvChartHasNoUVs(coords, {0}));
    EXPECT_TRUE(KRMeshUVTopoAlgo::uvChartHasNoUVs(coords, {}));
    EXPECT_FALSE(KRMeshUVTopoAlgo::uvChartHasNoUVs(coords, {0, 1}));
    EXPECT_FALSE(KRMeshUVTopoAlgo::uvChartHasNoUVs(coords, {2}));
}

TEST(KRMeshUVTopoAlgoToolboxTest, IslandsOfTheCurrentSelection) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    EXPECT_TRUE(islands(*grid, false).empty()) << "no selection";
    EXPECT_EQ(KRArray<int>({0, 1}), islands(*grid, true));

    KRSelection& byFace = freshSelection(*grid, kKRTopoItemFace);
    ASSERT_TRUE(byFace.selectItem(KRTopoItem{kKRTopoItemFace, 3}, false));
    // Edge 0-1 belongs to face 0 in chart 0, while face 3 is in chart 1. Were the edge channel
    // read too, the result would be both charts.
    ASSERT_TRUE(byFace.selectItem(KRTopoItem{kKRTopoItemEdge, edgeOf(*grid, 0, 1)}, false));
    EXPECT_EQ(KRArray<int>({1}), islands(*grid, true)) << "the face channel decides";

    KRSelection& byEdge = freshSelection(*grid, kKRTopoItemEdge);
    ASSERT_TRUE(byEdge.selectItem(KRTopoItem{kKRTopoItemEdge, edgeOf(*grid, 0, 1)}, false));
    EXPECT_EQ(KRArray<int>({0}), islands(*grid, false));

    KRSelection& byVertex = freshSelection(*grid, kKRTopoItemVertex);
    // Vertex 2 is a corner of the grid used by face 1 only, so it gives one chart; a vertex on the
    // seam touches both.
    ASSERT_TRUE(byVertex.selectItem(KRTopoItem{kKRTopoItemVertex, 2}, false));
    EXPECT_EQ(KRArray<int>({1}), islands(*grid, false));

    freshSelection(*grid, kKRTopoItemVertex);
    // The visible faces 0 and 2 are the whole of chart 0, so chart 1 has no visible face and is
    // left out.
    KRBoolArray visible = flagsOf(4, {0, 2});
    ASSERT_NE(nullptr, grid->getMeshMapsForModif().easySwapBoolMap("vis", visible, 1, nullptr));
    EXPECT_EQ(KRArray<int>({0}), islands(*grid, true)) << "an empty selection: the visible charts";
}

TEST(KRMeshUVTopoAlgoToolboxTest, GeneratorModes) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRArray<int> seam = KRMeshUVsTestFixtures::gridMiddleSeams(*grid);
    KRMeshUVs& uvs = *grid->getCurrentUVs();
    // Copies are needed because uvs refers to the live set that the generators rewrite.
    const KRArray<KRVec2f> coords(uvs.getUVCoords());
    const KRArray<int> uvCorners(uvs.getCornerIndices());
    KRMeshUVTopoAlgo::generateUVsFromSeams(*grid, seam, nullptr, 0);
    EXPECT_EQ(coords, uvs.getUVCoords()) << "mode 0 changes nothing";
    EXPECT_EQ(uvCorners, uvs.getCornerIndices());

    // A vertex UV set as source: cut along the same seam, its 9 coordinates
    // copied and the 3 split vertices at (0, 0).
    KRMeshUVs& source = *KRMeshUVsTestFixtures::installVertexUVs(*grid, 1);
    KRMeshUVTopoAlgo::generateUVsFromExistingUVsAndSeams(uvs, source, seam, nullptr, 2);
    ASSERT_EQ(12, uvs.getNumUVCoords());
    for (int u = 0; u < 12; ++u) {
        // The split vertices are appended after the source's own coordinates, so the indices 0 to
        // 8 match the source and 9 to 11 are the new ones.
        EXPECT_EQ(u < 9 ? source.getUVCoords()[u] : KRVec2f(0.0f, 0.0f), uvs.getUVCoords()[u]) << u;
    }
    KRBoolArray flags;
    KRArray<int> seams;
    // The seams are read from the mesh's current set, the one just written, so this shows that the
    // cut reached its connectivity and not only its coordinates.
    KRMeshUVTopoAlgo::computeSeamEdgesFromMeshUVs(flags, &seams, *grid);
    EXPECT_EQ(seam, seams);

    KRMeshUVTopoAlgo::generateUVsFromSeams(*grid, seam, nullptr, 1);
    EXPECT_EQ(grid->getNumCorners(), uvs.getNumCorners()) << "a quad mesh keeps its UV faces";
    EXPECT_EQ(12, uvs.getNumUVCoords());
    EXPECT_TRUE(allZero(uvs.getUVCoords()));
    EXPECT_TRUE(validateConnectivity(uvs));
}

TEST(KRMeshUVTopoAlgoToolboxTest, FlatMeshOfTheUVLayout) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& uvs = *grid->getCurrentUVs();
    // The coordinates are saved first because the call rewrites the mesh that owns this UV set.
    const KRArray<KRVec2f> coords(uvs.getUVCoords());
    KRMeshUVTopoAlgo::mesh3D_from_meshUVs(*grid, uvs);
    ASSERT_EQ(12, grid->getNumVertices());
    for (int v = 0; v < 12; ++v) {
        EXPECT_EQ(KRVec3f(coords[v].x, coords[v].y, 0.0f), grid->getVerticesArray()[v]);
    }
    EXPECT_EQ(4, grid->getNumFaces());
    // Each UV coordinate became a vertex, so the faces on the two sides of the cut no longer share
    // any and the mesh falls into two charts.
    EXPECT_EQ(2, grid->getChartsCache(true)->getNumCharts());
    EXPECT_TRUE(validateConnectivity(*grid));

    auto cube = KRMeshTestFixtures::makeCube();
    const KRArray<KRVec3f> before(cube->getVerticesArray());
    KRMeshUVTopoAlgo::mesh3D_from_meshUVs(*cube, *cube->getCurrentUVs());
    EXPECT_EQ(before, cube->getVerticesArray()) << "a set without UVs leaves the mesh alone";
    EXPECT_TRUE(validateConnectivity(*cube));
}
