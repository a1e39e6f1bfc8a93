#include "KRAutoRetopoTestSupport.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

TEST(RemesherSymmetryMode, TheSymAxisStringSetsTheMode) {
    struct Case {
        const char* text;
        bool on, mirror, halfSpace;
        bool x, y, z;
        int symmetryUse;
    };
    const Case cases[] = {
        {"", false, false, false, false, false, false, 0}, {"X", true, true, false, true, false, false, 1},
        {"HX", false, false, true, true, false, false, 0}, {"H", false, false, true, false, false, false, 0},
        {"P", true, false, false, false, false, false, 0}, {"XZ", true, true, false, true, false, true, 1},
        {"x", true, true, false, false, false, false, 1},  {"HYZ", false, false, true, false, true, true, 0},
    };
    for (const Case& c : cases) {
        KRAutoRetopoAlgo algo;
        algo.setSymmetryMode(c.text);
        EXPECT_EQ(algo.symmetryOn, c.on) << c.text;
        EXPECT_EQ(algo.mirrorOutputAtEnd, c.mirror) << c.text;
        EXPECT_EQ(algo.halfSpaceSymmetry, c.halfSpace) << c.text;
        EXPECT_EQ(algo.symAxis[0], c.x) << c.text;
        EXPECT_EQ(algo.symAxis[1], c.y) << c.text;
        EXPECT_EQ(algo.symAxis[2], c.z) << c.text;
        EXPECT_EQ(algo.curvatureDirTemplate.symmetryUse, c.symmetryUse) << c.text;
        EXPECT_EQ(algo.symmetryModeStr, KRStringC(c.text));
        bool axes[3] = {true, true, true};
        bool halfSpace = !c.halfSpace;
        KRAutoRetopoAlgo::parseSymmetryModeStr(axes, halfSpace, c.text);
        EXPECT_EQ(halfSpace, c.halfSpace) << c.text;
        EXPECT_EQ(axes[0], c.x) << c.text;
        EXPECT_EQ(axes[2], c.z) << c.text;
    }
}

TEST(RemesherSymmetryMode, SegmentsOnTheHalfSpacePlanes) {
    KRAutoRetopoAlgo algo;
    algo.halfSpaceBox = KRBBox3f(KRVec3f(-1, -1, -1), KRVec3f(2, 3, 4));
    algo.setSymmetryMode("HX");
    EXPECT_EQ(algo.segmentIsOnHSymPlane(KRVec3f(2.000001f, 0, 0), KRVec3f(1.999999f, 1, 1), 1e-5f), 0);
    EXPECT_EQ(algo.segmentIsOnHSymPlane(KRVec3f(2, 0, 0), KRVec3f(2.1f, 1, 1), 1e-5f), -1);
    EXPECT_EQ(algo.segmentIsOnHSymPlane(KRVec3f(0, 3, 0), KRVec3f(1, 3, 1), 1e-5f), -1);
    algo.setSymmetryMode("H");
    EXPECT_EQ(algo.segmentIsOnHSymPlane(KRVec3f(0, 3, 0), KRVec3f(1, 3, 1), 1e-5f), 1);
    EXPECT_EQ(algo.segmentIsOnHSymPlane(KRVec3f(0, 0, 4), KRVec3f(1, 1, 4), 1e-5f), 2);
}

// A triangulated strip of four unit squares over x in [-2, 2], the
// diagonals mirrored about x = 0.
std::unique_ptr<KRMesh> mirroredStrip() {
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= 1; ++r) {
        for (int c = 0; c <= 4; ++c) {
            positions.push_back(KRVec3f(c - 2.0f, static_cast<float>(r), 0));
        }
    }
    KRArray<int> corners;
    for (int c = 0; c < 4; ++c) {
        const int v = c;
        const KRArray<int> square =
            c < 2 ? KRArray<int>{v, v + 1, v + 5, v + 5, v + 1, v + 6} : KRArray<int>{v, v + 1, v + 6, v, v + 6, v + 5};
        corners.push_back(square);
    }
    auto strip = triangleMesh(positions, corners);
    KRMeshSymmetryCache* cache = strip->getSymmetryCache(false);
    cache->setSymmetryEnabled(true);
    cache->setInputSymmetryPlaneAxis(0);
    return strip;
}

TEST(RemesherSymmetryByCharts, AMirroredPartIsItsOwnMirrorHalfOnEachSide) {
    auto strip = mirroredStrip();
    ASSERT_TRUE(strip->getSymmetryCache(true)->hasSymmetry());
    KRAutoRetopoAlgo algo;
    algo.setSymmetryMode("X");
    algo.refMesh.copy(*strip, false);
    algo.refMesh.getSymmetryCache(false)->copyInputs(*strip->getSymmetryCache(false), false);
    algo.refMesh.getSymmetryCache(true);
    ASSERT_TRUE(algo.splitRefMesh());
    ASSERT_EQ(algo.subMeshes.size(), 1);
    ARA_SubMeshData& part = algo.openPart(0);
    algo.updateSymmetryInfoByCharts(part);
    EXPECT_TRUE(part.symInfoValid);
    EXPECT_EQ(part.symMirrorChart, 0);
    EXPECT_EQ(part.symInfoFaceCount, 8);
    EXPECT_EQ(part.symInfoSide, 2);
}

TEST(RemesherSymmetryByCharts, WithoutSymmetryTheInformationStays) {
    KRAutoRetopoAlgo algo;
    algo.refMesh.copy(*triangleGrid(2, 1, 1.0f, KRVec3f(0, 0, 0)), false);
    ASSERT_TRUE(algo.splitRefMesh());
    ARA_SubMeshData& part = algo.openPart(0);
    algo.setSymmetryMode("X");
    algo.updateSymmetryInfoByCharts(part);
    EXPECT_FALSE(part.symInfoValid);
    EXPECT_EQ(part.symMirrorChart, -1);
}

// A closed loop of n border vertices: a fan of triangles around a centre
// vertex n, with the border vertices numbered from `first` around it.
std::unique_ptr<KRMesh> disc(int n, int first) {
    KRArray<KRVec3f> positions(n + 1);
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * k / n;
        positions[(first + k) % n] = KRVec3f(std::cos(a), std::sin(a), 0);
    }
    positions[n] = KRVec3f(0, 0, 0);
    KRArray<int> corners;
    for (int k = 0; k < n; ++k) {
        corners.push_back(n);
        corners.push_back((first + k) % n);
        corners.push_back((first + k + 1) % n);
    }
    return triangleMesh(positions, corners);
}

const KRArray<unsigned char>& flagsOf(const KRMesh& mesh) {
    const KRArray<unsigned char>* flags = mesh.getMeshMaps().getMapArray<unsigned char>("FB_vtxFlags");
    EXPECT_NE(flags, nullptr);
    static const KRArray<unsigned char> none;
    return flags != nullptr ? *flags : none;
}

TEST(RemesherFrozenBorders, TheVertexFlagsMapMarksBorderVerticesBySubdivision) {
    KRAutoRetopoAlgo algo;
    auto level0 = disc(6, 0);
    algo.freezeBorders_setVtxFlagsMap(*level0, 0, false);
    EXPECT_EQ(flagsOf(*level0), (KRArray<unsigned char>{1, 1, 1, 1, 1, 1, 0}));

    // 12 border vertices, level 2: every fourth one is frozen, counted from
    // the lowest index among the loop's first four.
    auto twelve = disc(12, 7);
    algo.freezeBorders_setVtxFlagsMap(*twelve, 2, false);
    const KRArray<unsigned char>& flags = flagsOf(*twelve);
    ASSERT_EQ(flags.size(), 13);
    int frozen = 0;
    for (int v = 0; v < 12; ++v) {
        frozen += flags[v] == 1 ? 1 : 0;
        EXPECT_TRUE(flags[v] == 1 || flags[v] == 2);
    }
    EXPECT_EQ(frozen, 3);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[4], 1);
    EXPECT_EQ(flags[8], 1);

    // Ten vertices are no multiple of four: the loop's own start is used.
    auto ten = disc(10, 3);
    algo.freezeBorders_setVtxFlagsMap(*ten, 2, false);
    int tenFrozen = 0;
    for (int v = 0; v < 10; ++v) {
        tenFrozen += flagsOf(*ten)[v] == 1 ? 1 : 0;
    }
    EXPECT_EQ(tenFrozen, 3);

    // An existing map is kept with keepExisting, updated without.
    KRArray<unsigned char> mine = {3, 0, 0, 0, 0, 0, 0};
    level0->getMeshMapsForModif().easySwapMap<unsigned char>("FB_vtxFlags", mine, 2, nullptr);
    algo.freezeBorders_setVtxFlagsMap(*level0, 0, true);
    EXPECT_EQ(flagsOf(*level0)[1], 0);
    algo.freezeBorders_setVtxFlagsMap(*level0, 0, false);
    EXPECT_EQ(flagsOf(*level0), (KRArray<unsigned char>{3, 1, 1, 1, 1, 1, 0}));
}

// The 2 x 1 grid of unit squares over x in [0, 2]: border edges along
// x = 2 join the vertices 2 and 5.
class RemesherFreezeBorderCache : public ::testing::Test {
protected:
    void SetUp() override {
        algo.refMesh.copy(*triangleGrid(2, 1, 1.0f, KRVec3f(0, 0, 0)), false);
        ASSERT_TRUE(algo.splitRefMesh());
        part = &algo.openPart(0);
    }
    void setFlags(KRArray<unsigned char> flags) {
        part->inputRefMesh->getMeshMapsForModif().easySwapMap<unsigned char>("FB_vtxFlags", flags, 2, nullptr);
    }
    int edge(int a, int b) {
        const KRMeshTopoCache& topo = *part->inputRefMesh->getTopoCache(true);
        topo.build_v2e(topo.v2e, part->inputRefMesh->getNumVertices(), topo.edges);
        return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
    }
    bool unfrozen(int a, int b) {
        const int e = edge(a, b);
        return e < part->unfrozenEdges.size() && part->unfrozenEdges.getBit(e);
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData* part = nullptr;
};

TEST_F(RemesherFreezeBorderCache, APartWithoutFlagsHasNoFrozenBorder) {
    algo.updateFreezeBorderCacheDatas(*part);
    EXPECT_TRUE(part->fbCacheBuilt);
    EXPECT_EQ(part->fbVtxFlags, nullptr);
    EXPECT_TRUE(part->unfrozenEdges.empty());
}

TEST_F(RemesherFreezeBorderCache, BorderEdgesTouchingUnfrozenVerticesAreUnfrozen) {
    setFlags({1, 1, 3, 1, 2, 1});
    algo.updateFreezeBorderCacheDatas(*part);
    ASSERT_NE(part->fbVtxFlags, nullptr);
    EXPECT_TRUE(part->hasUnfrozenEdges);
    EXPECT_TRUE(unfrozen(1, 2));
    EXPECT_TRUE(unfrozen(2, 5));
    EXPECT_FALSE(unfrozen(3, 4));
    EXPECT_FALSE(unfrozen(0, 1));
    // The cache is rebuilt only after a clear.
    setFlags({1, 1, 1, 1, 1, 1});
    algo.updateFreezeBorderCacheDatas(*part);
    EXPECT_TRUE(part->hasUnfrozenEdges);
    algo.clearFreezeBorderCacheDatas(*part);
    algo.updateFreezeBorderCacheDatas(*part);
    EXPECT_FALSE(part->hasUnfrozenEdges);
    EXPECT_TRUE(part->unfrozenEdges.empty());
}

TEST_F(RemesherFreezeBorderCache, InHalfSpaceModeTheCutPlaneIsNoBorder) {
    algo.setSymmetryMode("HX");
    algo.halfSpaceBox = part->inputRefMesh->getBBox();
    setFlags({1, 1, 1, 1, 1, 1});
    algo.updateFreezeBorderCacheDatas(*part);
    EXPECT_TRUE(unfrozen(2, 5));
    EXPECT_FALSE(unfrozen(0, 3));
    EXPECT_FALSE(unfrozen(0, 1));
    const KRMeshTopoCache& topo = *part->inputRefMesh->getTopoCache(true);
    EXPECT_EQ(algo.getVertexUnfrozenEdgesCount(*part, 2, topo.v2e), 1);
    int onPlane = 0;
    for (int t = 0; t < part->inputRefMesh->getNumFaces(); ++t) {
        onPlane += algo.triangleIsOnUnfrozenEdges(*part, t, topo.fae) ? 1 : 0;
    }
    EXPECT_EQ(onPlane, 1);
}

TEST(RemesherBoundaryLoops, WalksStopAtTheNextFrozenVertex) {
    const int loopArray[] = {10, 11, 12, 13, 14};
    const KRStaticArray<const int> loop(loopArray, 5);
    unsigned char flags[15] = {};
    flags[10] = 1;
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, flags, 0, 1), -1);
    flags[13] = 1;
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, flags, 0, 1), 3);
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, flags, 0, -1), 3);
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, flags, 3, -1), 0);

    const int edgeArray[] = {0, 1, 2, 3, 4};
    const KRStaticArray<const int> edges(edgeArray, 5);
    KRBoolArray edgeFlags(5, false);
    bool passed = true;
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, edges, edgeFlags, passed, flags, 0, 1), 3);
    EXPECT_FALSE(passed);
    edgeFlags.setBit(2);
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, edges, edgeFlags, passed, flags, 0, 1), 3);
    EXPECT_TRUE(passed);
    const KRArray<float> lengths = {1, 2, 4, 8, 16};
    float sum = -1;
    EXPECT_EQ(KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, edges, lengths, sum, flags, 0, 1), 3);
    EXPECT_EQ(sum, 7.0f);

    int size = 0;
    KRAutoRetopoAlgo::calcSubDivSize(size, 0);
    EXPECT_EQ(size, 1);
    KRAutoRetopoAlgo::calcSubDivSize(size, 3);
    EXPECT_EQ(size, 8);
    const int ring[] = {9, 4, 7, 5, 1, 2, 3, 8};
    int start = -1;
    KRAutoRetopoAlgo::calcBLoopStartLevel0(start, 4, 2, KRStaticArray<const int>(ring, 8));
    EXPECT_EQ(start, 1);
    KRAutoRetopoAlgo::calcBLoopStartLevel0(start, 4, 2, KRStaticArray<const int>(ring, 7));
    EXPECT_EQ(start, 0);
}

}  // namespace
