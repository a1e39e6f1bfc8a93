#include "KRMeshConnectivityValidator.h"
#include "KRMeshEquality.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

KRMeshTopoAlgo::SplitMeshOptions defaultOptions() {
    KRMeshTopoAlgo::SplitMeshOptions options;
    options.keepSourceIfSingleChart = false;
    options.keepVertexOrder = false;
    options.unusedFlag1 = false;
    options.withSymmetry = false;
    options.withFaceMaps = false;
    options.withVertexMaps = false;
    options.unusedFlag2 = false;
    options.unusedFlag3 = false;
    options.unusedFlag4 = false;
    options.outFlaggedVertexMap = nullptr;
    options.outUnflaggedVertexMap = nullptr;
    options.outFaceIndexInPart = nullptr;
    options.progressBar = nullptr;
    return options;
}

// Owns the parts of a split (but not the source when it is a part).
struct Parts {
    explicit Parts(const KRMesh* splitMesh) : source(splitMesh) {}
    ~Parts() {
        for (KRMesh* part : meshes) {
            if (part != source) {
                delete part;
            }
        }
    }
    const KRMesh* source;
    KRArray<KRMesh*> meshes;
};

// Two squares of two triangles each, interleaved: faces 0 and 2 over
// vertices 0-3, faces 1 and 3 over vertices 4-7, with the material of face f
// 100 + f and the vertex map value 10 v.
std::unique_ptr<KRMesh> makeInterleavedSquares() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
                                 KRVec3f(5, 0, 0), KRVec3f(6, 0, 0), KRVec3f(6, 1, 0), KRVec3f(5, 1, 0)},
                                {0, 3, 6, 9, 12}, {0, 1, 2, 4, 5, 6, 0, 2, 3, 4, 6, 7}, kKRTriMeshType);
    KRArray<int> materials = {100, 101, 102, 103};
    mesh->getMeshMapsForModif().swapMaterialIds(materials, false);
    KRArray<int> values;
    for (int v = 0; v < 8; ++v) {
        values.push_back(10 * v);
    }
    mesh->getMeshMapsForModif().easySwapMap<int>("ids", values, 2, nullptr);
    return mesh;
}

// A symmetry definition given by its mirror pairs, as a host gives it.
void giveMirrorPairs(KRMesh& mesh, KRArray<int> mirror, KRBoolArray up, int count, const KRVec3f& centre) {
    KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(false);
    symmetry.setUserMode(KRMeshSymmetryCache::kGivenVerticesMode);
    symmetry.setUserSymPointsDef(mirror, up, count);
    symmetry.setUserPlaneDef(centre, 0);
    symmetry.flags |= KR3DShapeCache::kValidFlag;
}

const KRArray<int>& intMap(const KRMesh& mesh, const KRStringC& id) {
    const KRArray<int>* values = mesh.getMeshMaps().getMapArray<int>(id);
    static const KRArray<int> none;
    return values != nullptr ? *values : none;
}

}  // namespace

TEST(KRMeshTopoAlgoSplitMeshTest, OneChartIsTheSourceItselfOrACopyOfItsUsedPart) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    options.keepSourceIfSingleChart = true;
    Parts same(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(same.meshes, *mesh, options));
    ASSERT_EQ(1, same.meshes.size());
    EXPECT_EQ(mesh.get(), same.meshes[0]);

    options.keepSourceIfSingleChart = false;
    Parts copy(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(copy.meshes, *mesh, options));
    ASSERT_EQ(1, copy.meshes.size());
    ASSERT_NE(mesh.get(), copy.meshes[0]);
    EXPECT_EQ(4, copy.meshes[0]->getNumVertices()) << "the unused vertex is left out";
    EXPECT_EQ(mesh->getCornerIndices(), copy.meshes[0]->getCornerIndices());
    EXPECT_EQ(kKRTriMeshType, copy.meshes[0]->getMeshType());
}

TEST(KRMeshTopoAlgoSplitMeshTest, ChartsCarryTheirFacesMapsAndFaceIndices) {
    auto mesh = makeInterleavedSquares();
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    options.withFaceMaps = true;
    options.withVertexMaps = true;
    KRArray<int> indexInPart;
    options.outFaceIndexInPart = &indexInPart;
    Parts parts(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(parts.meshes, *mesh, options));
    ASSERT_EQ(2, parts.meshes.size());
    EXPECT_EQ(KRArray<int>({0, 0, 1, 1}), indexInPart);
    const KRMesh& second = *parts.meshes[1];
    EXPECT_EQ(KRArray<int>({0, 1, 2, 0, 2, 3}), second.getCornerIndices());
    EXPECT_EQ(KRVec3f(5, 0, 0), second.getPositions()[0]);
    EXPECT_EQ(KRArray<int>({101, 103}), intMap(second, KRMeshMaps::s_materialIdsMapId));
    EXPECT_EQ(KRArray<int>({40, 50, 60, 70}), intMap(second, "ids"));
    EXPECT_EQ(KRArray<int>({100, 102}), intMap(*parts.meshes[0], KRMeshMaps::s_materialIdsMapId));
    for (KRMesh* part : parts.meshes) {
        EXPECT_TRUE(validateConnectivity(*part));
    }

    // With chartOfFace left out it is derived from the blocks.
    Parts derived(mesh.get());
    KRArrayByBlocs<int> blocks;
    blocks.addBloc(KRArray<int>({0, 2}));
    blocks.addBloc(KRArray<int>({1, 3}));
    const KRArray<int> chartOfVertex = {0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(derived.meshes, *mesh, blocks, nullptr, &chartOfVertex, false,
                                                       options));
    EXPECT_EQ(KRArray<int>({101, 103}), intMap(*derived.meshes[1], KRMeshMaps::s_materialIdsMapId));
}

TEST(KRMeshTopoAlgoSplitMeshTest, SharedVerticesOrAMissingVertexChartAreRefused) {
    auto mesh = KRMeshTopologyFixtures::makeTrianglesSharingOneVertex();
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    Parts parts(mesh.get());
    EXPECT_EQ(RC_FAILED, KRMeshTopoAlgo::splitMeshByCharts(parts.meshes, *mesh, options));
    EXPECT_TRUE(parts.meshes.empty());
    KRArrayByBlocs<int> blocks;
    blocks.addBloc(KRArray<int>({0, 1}));
    EXPECT_EQ(RC_BAD_INPUT,
              KRMeshTopoAlgo::splitMeshByCharts(parts.meshes, *mesh, blocks, nullptr, nullptr, false, options));
    EXPECT_TRUE(parts.meshes.empty());
}

TEST(KRMeshTopoAlgoSplitMeshTest, AStopAskedOnTheBarLeavesNothingMade) {
    auto mesh = makeInterleavedSquares();
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    KRProgressBar bar;
    options.progressBar = &bar;
    Parts running(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(running.meshes, *mesh, options));
    EXPECT_EQ(2, running.meshes.size());

    bar.askAbort();
    Parts stopped(mesh.get());
    EXPECT_EQ(RC_ABORTED, KRMeshTopoAlgo::splitMeshByCharts(stopped.meshes, *mesh, options));
    EXPECT_TRUE(stopped.meshes.empty());
}

TEST(KRMeshTopoAlgoSplitMeshTest, QuadsGiveNGonPartsByChartsAndQuadPartsByFlags) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    Parts byCharts(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(byCharts.meshes, *mesh, options));
    ASSERT_EQ(1, byCharts.meshes.size());
    const KRMesh& ngons = *byCharts.meshes[0];
    EXPECT_EQ(kKRNGonMeshType, ngons.getMeshType());
    for (int f = 0; f < ngons.getNumFaces(); ++f) {
        EXPECT_EQ(4, ngons.getFaceSize(f));
    }
    Parts byFlags(mesh.get());
    KRBoolArray flags(2, true);
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByFlags(byFlags.meshes, *mesh, flags, options));
    ASSERT_EQ(2, byFlags.meshes.size());
    EXPECT_EQ(kKRQuadMeshType, byFlags.meshes[0]->getMeshType());
    EXPECT_EQ(2, byFlags.meshes[0]->getNumFaces());
    EXPECT_EQ(6, byFlags.meshes[1]->getNumFaces()) << "faces beyond the flags go to the second part";
    for (KRMesh* part : byFlags.meshes) {
        EXPECT_TRUE(validateConnectivity(*part));
    }
}

TEST(KRMeshTopoAlgoSplitMeshTest, FlagSplitsNumberVerticesByUseOrByOrder) {
    struct Case {
        bool keepVertexOrder;
        KRArray<int> flaggedMap;
        KRArray<int> otherMap;
    };
    // Faces of the mixed n-gons: triangle (1, 2, 0) flagged, quad
    // (1, 3, 4, 2) and pentagon (3, 5, 6, 7, 4) not.
    const Case cases[] = {
        {false, {2, 0, 1, -1, -1, -1, -1, -1}, {-1, 0, 3, 1, 2, 4, 5, 6}},
        {true, {0, 1, 2, -1, -1, -1, -1, -1}, {-1, 0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        // A fresh mesh: no table of its topology cache is built yet.
        auto mesh = KRMeshTestFixtures::makeMixedNGons();
        KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
        options.keepVertexOrder = c.keepVertexOrder;
        KRArray<int> flaggedMap;
        KRArray<int> otherMap = {99};
        options.outFlaggedVertexMap = &flaggedMap;
        options.outUnflaggedVertexMap = &otherMap;
        KRBoolArray flags(3, false);
        flags.setBit(0);
        Parts parts(mesh.get());
        ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByFlags(parts.meshes, *mesh, flags, options));
        EXPECT_EQ(c.flaggedMap, flaggedMap) << c.keepVertexOrder;
        EXPECT_EQ(c.otherMap, otherMap) << c.keepVertexOrder;
        EXPECT_EQ(3, parts.meshes[0]->getNumVertices());
        EXPECT_EQ(7, parts.meshes[1]->getNumVertices()) << "vertices 1 and 2 are in both parts";
        EXPECT_EQ(kKRNGonMeshType, parts.meshes[1]->getMeshType());
        for (KRMesh* part : parts.meshes) {
            EXPECT_TRUE(validateConnectivity(*part));
        }
    }
}

TEST(KRMeshTopoAlgoSplitMeshTest, NoFlaggedFaceGivesAnEmptyFirstPart) {
    auto mesh = makeInterleavedSquares();
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    options.withFaceMaps = true;
    options.withVertexMaps = true;
    Parts parts(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByFlags(parts.meshes, *mesh, KRBoolArray(), options));
    ASSERT_EQ(2, parts.meshes.size());
    EXPECT_EQ(0, parts.meshes[0]->getNumFaces());
    EXPECT_EQ(0, parts.meshes[0]->getNumVertices());
    EXPECT_EQ(4, parts.meshes[1]->getNumFaces());
    EXPECT_EQ(KRArray<int>({100, 101, 102, 103}), intMap(*parts.meshes[1], KRMeshMaps::s_materialIdsMapId));
    EXPECT_EQ(KRArray<int>({0, 10, 20, 40, 50, 60, 30, 70}), intMap(*parts.meshes[1], "ids"))
        << "vertices in order of first use";
}

TEST(KRMeshTopoAlgoSplitMeshTest, PartsKeepTheMirrorPairsTheyHoldWhole) {
    // Mirror components: the second square mirrors the first about x = 3.
    auto mesh = makeInterleavedSquares();
    KRBoolArray up(8, false);
    up.set(4, 4);
    giveMirrorPairs(*mesh, {5, 4, 7, 6, 1, 0, 3, 2}, up, 8, KRVec3f(3, 0, 0));
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    options.withSymmetry = true;
    Parts parts(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(parts.meshes, *mesh, options));
    ASSERT_EQ(2, parts.meshes.size());
    for (int p = 0; p < 2; ++p) {
        const KRMeshSymmetryCache& part = *parts.meshes[p]->getSymmetryCache(false);
        EXPECT_EQ(KRArray<int>(4, -1), part.getSymVertices()) << p;
        EXPECT_EQ(0, part.getNumSymVertices()) << p;
        EXPECT_EQ(KRMeshSymmetryCache::kGivenVerticesMode, part.getUserMode());
        EXPECT_EQ(KRVec3f(3, 0, 0), part.getSymmetryPlaneCenter());
    }
    EXPECT_TRUE(parts.meshes[1]->getSymmetryCache(false)->getVertexUpFlags().getBit(0));

    auto grid = KRMeshSymmetryFixtures::makeSymmetricGrid(1, 1);
    const KRMeshSymmetryCache& whole = *grid->getSymmetryCache(true);
    ASSERT_TRUE(whole.hasSymmetry());
    Parts single(grid.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(single.meshes, *grid, options));
    const KRMeshSymmetryCache& kept = *single.meshes[0]->getSymmetryCache(false);
    EXPECT_EQ(whole.getSymVertices(), kept.getSymVertices());
    EXPECT_EQ(grid->getNumVertices(), kept.getNumSymVertices()) << "each pair counted from both sides";
    EXPECT_TRUE(kept.hasSymmetry());
}

namespace {

void expectSameSymmetry(const KRMesh& made, const KRMesh& split, int chart) {
    const KRMeshSymmetryCache& a = *made.getSymmetryCache(false);
    const KRMeshSymmetryCache& b = *split.getSymmetryCache(false);
    EXPECT_EQ(a.isValid(), b.isValid()) << chart;
    EXPECT_EQ(a.getSymVertices(), b.getSymVertices()) << chart;
    EXPECT_EQ(a.getNumSymVertices(), b.getNumSymVertices()) << chart;
    EXPECT_EQ(a.getUserMode(), b.getUserMode()) << chart;
    EXPECT_EQ(a.getSymmetryPlaneCenter(), b.getSymmetryPlaneCenter()) << chart;
    const KRBoolArray& upA = a.getVertexUpFlags();
    const KRBoolArray& upB = b.getVertexUpFlags();
    ASSERT_EQ(upA.size(), upB.size()) << chart;
    for (int v = 0; v < upA.size(); ++v) {
        EXPECT_EQ(upA.getBit(v), upB.getBit(v)) << chart << " vertex " << v;
    }
}

}  // namespace

// A run makes each part's mesh alone when the part starts: it must be the
// very mesh the split by charts gives that chart, maps (of values and of
// flags, on vertices and on faces) and mirror pairs included.
TEST(KRMeshTopoAlgoSplitMeshTest, AChartMeshMadeAloneIsTheSplitsPart) {
    auto mesh = makeInterleavedSquares();
    KRBoolArray picked(4, false);
    picked.setBit(1);
    picked.setBit(2);
    mesh->getMeshMapsForModif().easySwapBoolMap("picked", picked, KRMeshMapBase::kTargetFace, nullptr);
    // Pairs inside each square; two vertices without a mirror.
    KRBoolArray up(8, false);
    up.setBit(1);
    up.setBit(6);
    giveMirrorPairs(*mesh, {1, 0, 3, 2, 5, 4, -1, -1}, up, 6, KRVec3f(0.5f, 0, 0));
    KRMeshTopoAlgo::SplitMeshOptions options = defaultOptions();
    options.withSymmetry = true;
    options.withFaceMaps = true;
    options.withVertexMaps = true;
    Parts parts(mesh.get());
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::splitMeshByCharts(parts.meshes, *mesh, options));
    const KRArrayByBlocs<int>& charts = mesh->getChartsCache(true)->chartsFaceBlocs;
    ASSERT_EQ(charts.getNumBlocs(), parts.meshes.size());
    for (int chart = 0; chart < charts.getNumBlocs(); ++chart) {
        const KRMesh& split = *parts.meshes[chart];
        KRMesh made;
        KRMeshTopoAlgo::makeChartMesh(made, *mesh, charts.getBloc(chart), options);
        KRMeshEquality::expectSameMesh(split, made, KRMeshEquality::Parts(), "chart " + std::to_string(chart));
        expectSameSymmetry(made, split, chart);
    }
}
