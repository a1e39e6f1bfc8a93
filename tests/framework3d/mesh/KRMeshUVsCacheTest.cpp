/*
 * Checks the measures a UV set caches: per face the 3D area divided by the UV area, and per UV
 * edge its length. The getters compute a dropped measure again when asked, while the public arrays
 * show what is stored right now, so the tests choose between the two on purpose. The rest covers
 * which changes drop the measures, and how copying, swapping and releasing treat the arrays, the
 * valid bit and the link to the measured set.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMeshUVsCache.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

using KRMeshUVsTestFixtures::installUVs;

// The quad has 3D area 1, so doubling the UV square gives 1 / 4 = 0.25. A UV area of zero has no
// finite ratio and is reported as FLT_MAX; the collinear and the coinciding corners reach that
// case in two different ways.
TEST(KRMeshUVsCacheTest, DistortionIsThe3DAreaOverTheUVArea) {
    struct Case {
        const char* name;
        KRArray<KRVec2f> coords;
        float distortion;
    };
    const Case cases[] = {
        {"doubled square", {KRVec2f(0, 0), KRVec2f(2, 0), KRVec2f(2, 2), KRVec2f(0, 2)}, 0.25f},
        {"same square", {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(1, 1), KRVec2f(0, 1)}, 1.0f},
        {"collinear corners", {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(2, 0), KRVec2f(3, 0)}, FLT_MAX},
        {"coinciding corners", KRArray<KRVec2f>(4, KRVec2f(1, 1)), FLT_MAX},
    };
    for (const Case& c : cases) {
        auto quad = KRMeshTestFixtures::makeQuad();
        KRMeshUVs* uvs = installUVs(*quad, 0, {0, 1, 2, 3}, c.coords);
        const KRMeshUVsCache& cache = *uvs->getMeshUVsCache(true);
        EXPECT_EQ(KRArray<float>({c.distortion}), cache.getFacesAreaDisto()) << c.name;
        EXPECT_TRUE(cache.isFacesAreaDistoValid()) << c.name;
    }
}

TEST(KRMeshUVsCacheTest, DistortionFollowsEveryMeshType) {
    // Coordinates at the vertices' (x, y): the flat n-gons keep their areas,
    // the cube's top and bottom too, while its sides have no UV area.
    auto ngons = KRMeshTestFixtures::makeMixedNGons();
    KRMeshUVs* flat = KRMeshUVsTestFixtures::installVertexUVs(*ngons, 0);
    EXPECT_EQ(KRArray<float>({1.0f, 1.0f, 1.0f}), flat->getMeshUVsCache(true)->getFacesAreaDisto());

    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    KRMeshUVs* projected = KRMeshUVsTestFixtures::installVertexUVs(*cube, 0);
    const KRArray<float>& distortion = projected->getMeshUVsCache(true)->getFacesAreaDisto();
    ASSERT_EQ(12, distortion.size());
    int kept = 0;
    int degenerate = 0;
    // The twelve triangles split by side: two each on top and bottom keep the ratio 1 (2 * 2 = 4),
    // and two on each of the four sides collapse to a line in UV space (4 * 2 = 8).
    for (float d : distortion) {
        kept += d == 1.0f ? 1 : 0;
        degenerate += d == FLT_MAX ? 1 : 0;
    }
    EXPECT_EQ(4, kept);
    EXPECT_EQ(8, degenerate);
}

TEST(KRMeshUVsCacheTest, EdgeLengthsInTheSetsEdgeOrder) {
    auto quad = KRMeshTestFixtures::makeQuad();
    // The first edge runs from (0, 0) to (3, 4), so its length is the square root of 9 + 16, which
    // is 5; the second rises by 1. They are looked up by their UV end points because their
    // positions follow the set's own edge numbering.
    KRMeshUVs* uvs = installUVs(*quad, 0, {0, 1, 2, 3}, {KRVec2f(0, 0), KRVec2f(3, 4), KRVec2f(3, 5), KRVec2f(0, 1)});
    const KRArray<float>& lengths = uvs->getMeshUVsCache(true)->getEdgeLengths();
    ASSERT_EQ(4, lengths.size());
    EXPECT_EQ(5.0f, lengths[KRMeshTopologyFixtures::edgeOf(*uvs, 0, 1)]);
    EXPECT_EQ(1.0f, lengths[KRMeshTopologyFixtures::edgeOf(*uvs, 1, 2)]);
}

TEST(KRMeshUVsCacheTest, SetWithoutFacesHasNoMeasures) {
    auto ngons = KRMeshTestFixtures::makeMixedNGons();
    const KRMeshUVsCache& cache = *ngons->getCurrentUVs()->getMeshUVsCache(true);
    EXPECT_TRUE(cache.getEdgeLengths().empty());
    EXPECT_TRUE(cache.getFacesAreaDisto().empty()) << "an n-gon set without corners has no faces either";
    EXPECT_TRUE(cache.isEdgeLengthsValid());
    EXPECT_TRUE(cache.isFacesAreaDistoValid());

    KRMeshUVsCache alone;
    alone.facesAreaDisto = {2.0f};
    EXPECT_TRUE(alone.isFacesAreaDistoValid()) << "without a set the arrays stand as they are";
    EXPECT_EQ(KRArray<float>({2.0f}), alone.getFacesAreaDisto());
}

TEST(KRMeshUVsCacheTest, CoordinateMovesDropBothMeasures) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshUVs* uvs = KRMeshUVsTestFixtures::installVertexUVs(*quad, 0);
    // This reference is held across setUVCoords, so the later checks see the same cache object
    // measure again: area 1 / 4 = 0.25 and four edges of length 2.
    const KRMeshUVsCache& cache = *uvs->getMeshUVsCache(true);
    EXPECT_EQ(KRArray<float>({1.0f}), cache.getFacesAreaDisto());
    EXPECT_EQ(1.0f, cache.getEdgeLengths()[0]);
    KRArray<KRVec2f> doubled = {KRVec2f(0, 0), KRVec2f(2, 0), KRVec2f(2, 2), KRVec2f(0, 2)};
    KRSetUVCoordsData data;
    data.newCoords = &doubled;
    uvs->setUVCoords(data);
    EXPECT_EQ(KRArray<float>({0.25f}), cache.getFacesAreaDisto());
    EXPECT_EQ(KRArray<float>(4, 2.0f), cache.getEdgeLengths());
}

TEST(KRMeshUVsCacheTest, OnlyAWholeArrayVertexMoveClearsTheCache) {
    KRMeshUVsCache cache;
    // build() sets the valid bit although no set is attached, and the length is put in by hand so
    // that clearing has something visible to remove.
    cache.build();
    cache.edgeLengths = {1.0f};
    KRSetVerticesData move;
    move.someVerticesOnly = true;
    cache.onAfterPointsValueModif(move);
    EXPECT_TRUE(cache.isValid());
    move.someVerticesOnly = false;
    cache.onAfterPointsValueModif(move);
    EXPECT_FALSE(cache.isValid());
    EXPECT_TRUE(cache.edgeLengths.empty());
}

TEST(KRMeshUVsCacheTest, CopiesAndSwapsKeepTheMeasuredSet) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshUVs* uvs = KRMeshUVsTestFixtures::installVertexUVs(*quad, 0);
    KRMeshUVsCache& cache = *uvs->getMeshUVsCache(true);
    cache.getFacesAreaDisto();
    std::unique_ptr<KRMeshUVsCache> clone(dynamic_cast<KRMeshUVsCache*>(cache.copyClone()));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(nullptr, clone->meshUVs);
    EXPECT_EQ(cache.facesAreaDisto, clone->facesAreaDisto);
    EXPECT_TRUE(clone->isValid());

    KRMeshUVsCache other;
    // The link stays with each cache while the arrays and the valid bit change sides: cache
    // receives the invalid state of the fresh object but still belongs to uvs.
    other.swap(cache);
    EXPECT_EQ(uvs, cache.meshUVs);
    EXPECT_EQ(nullptr, other.meshUVs);
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(KRArray<float>({1.0f}), other.facesAreaDisto);

    other.releaseMemory();
    EXPECT_EQ(0, other.getDynMemoryUsed());
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshUVsCache)), other.getMemoryUsed());
    EXPECT_TRUE(other.isValid()) << "releasing memory leaves the valid bit";
    other.clearCache();
    EXPECT_FALSE(other.isValid());
}
