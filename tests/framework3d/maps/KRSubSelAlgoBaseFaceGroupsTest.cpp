/*
 * Checks how face tags become flags on the edges where differently tagged faces meet. Tags go in
 * either as a plain array or as an integer face map installed on the mesh, and a KRBoolArray
 * indexed by edge comes out, which the tests read back through edgeOf. The flag arrays accumulate:
 * a call adds bits to those already there, and that is how polygroup and material borders end up
 * in one union.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSubSelAlgoBase.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// Two quads 0-1-4-3 and 1-2-5-4 sharing the edge 1-4, in every mesh type
// that can hold them.
std::unique_ptr<KRMesh> makeTwoQuads(_KRMeshType type) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0), KRVec3f(2, 1, 0)},
        {0, 4, 8}, {0, 1, 4, 3, 1, 2, 5, 4}, type);
    return mesh;
}

// A failed ASSERT in here returns from this helper alone; the calling test carries on without the
// map.
void installFaceMap(KRMesh& mesh, const KRStringC& id, KRArray<int> values) {
    ASSERT_NE(nullptr, mesh.getMeshMapsForModif().easySwapMap<int>(id, values, 1, nullptr));
}

}  // namespace

TEST(KRSubSelAlgoBaseFaceGroupsTest, TheSharedEdgeOfTwoTagsAndTheBordersOnRequest) {
    for (_KRMeshType type : {kKRNGonMeshType, kKRQuadMeshType}) {
        auto mesh = makeTwoQuads(type);
        const KRArray<int> tags = {1, 2};
        KRBoolArray flags;
        KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(flags, tags, *mesh, false);
        // Two quads have 2 * 4 = 8 sides and share one, which leaves 7 edges: 1 inner and 6
        // borders. With borders requested, all 7 bits are set.
        ASSERT_EQ(7, flags.size());
        EXPECT_EQ(1, flags.getNumberOfBitSet());
        EXPECT_TRUE(flags.getBit(edgeOf(*mesh, 1, 4)));

        KRBoolArray withBorders;
        KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(withBorders, tags, *mesh, true);
        EXPECT_EQ(7, withBorders.getNumberOfBitSet());

        KRBoolArray sameTag;
        KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(sameTag, KRArray<int>{5, 5}, *mesh, false);
        EXPECT_EQ(0, sameTag.getNumberOfBitSet());
    }
}

TEST(KRSubSelAlgoBaseFaceGroupsTest, FlagsAreAddedToWhatTheArrayHolds) {
    auto mesh = makeTwoQuads(kKRQuadMeshType);
    KRBoolArray flags(7, false);
    // The border 0-1 would not be flagged by the call itself, since borders are off, so finding it
    // afterwards proves that the old bit was kept.
    flags.setBit(edgeOf(*mesh, 0, 1));
    KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(flags, KRArray<int>{1, 2}, *mesh, false);
    EXPECT_TRUE(flags.getBit(edgeOf(*mesh, 0, 1)));
    EXPECT_TRUE(flags.getBit(edgeOf(*mesh, 1, 4)));
    EXPECT_EQ(2, flags.getNumberOfBitSet());
}

TEST(KRSubSelAlgoBaseFaceGroupsTest, AFaceWithoutTagDiffersFromTaggedFacesOnly) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const int shared = edgeOf(*fan, 0, 1);
    struct Case {
        KRArray<int> tags;
        bool sharedSet;
    };
    // Three faces meet at the edge 0-1. With {1, 1} the third face has no tag and differs from the
    // other two; with {} no face has a tag, so nothing differs. The 9 in the last case belongs to
    // no face and is ignored.
    const Case cases[] = {{{1, 1, 2}, true}, {{1, 1, 1}, false}, {{1, 1}, true}, {{}, false}, {{4, 4, 4, 9}, false}};
    for (const Case& c : cases) {
        KRBoolArray flags;
        KRSubSelAlgoBase::buildIntegerFaceMapBoundaryEdgeFlags(flags, c.tags, *fan, false);
        EXPECT_EQ(c.sharedSet, flags.getBit(shared)) << c.tags.size();
        EXPECT_EQ(c.sharedSet ? 1 : 0, flags.getNumberOfBitSet());
    }
}

TEST(KRSubSelAlgoBaseFaceGroupsTest, PolygroupAndMaterialBordersMakeOneUnion) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray flags;
    KRSubSelAlgoBase::buildMaterialBoundaryEdgeFlags(flags, *grid, *grid, false);
    EXPECT_EQ(0, flags.size()) << "no material map: not even sized";
    KRSubSelAlgoBase::buildPolygroupBoundaryEdgeFlags(flags, *grid, *grid, false);
    EXPECT_EQ(0, flags.size());
    EXPECT_TRUE(grid->getTopoCache(false)->isValid()) << "the polygroup form validates the cache first";

    // Faces: 0 bottom left, 1 bottom right, 2 top left, 3 top right.
    installFaceMap(*grid, KRMeshMaps::s_polygroupMapId, {1, 2, 1, 2});
    // The left and right columns differ, which sets 1-4 and 4-7.
    KRSubSelAlgoBase::buildPolygroupBoundaryEdgeFlags(flags, *grid, *grid, false);
    KRSubSelAlgoBase::buildMaterialBoundaryEdgeFlags(flags, *grid, *grid, false);
    EXPECT_EQ(2, flags.getNumberOfBitSet()) << "without material ids the second call changes nothing";

    // Now the bottom and top rows differ, adding 3-4 and 4-5 to the two polygroup edges: 2 + 2 =
    // 4.
    installFaceMap(*grid, KRMeshMaps::s_materialIdsMapId, {0, 0, 3, 3});
    KRSubSelAlgoBase::buildMaterialBoundaryEdgeFlags(flags, *grid, *grid, false);
    EXPECT_EQ(4, flags.getNumberOfBitSet());
    for (auto pair : {std::pair<int, int>{1, 4}, {4, 7}, {3, 4}, {4, 5}}) {
        EXPECT_TRUE(flags.getBit(edgeOf(*grid, pair.first, pair.second)));
    }
    KRBoolArray withBorders;
    KRSubSelAlgoBase::buildMaterialBoundaryEdgeFlags(withBorders, *grid, *grid, true);
    // Of the 12 edges 8 are borders. This array never saw the polygroup call, so only the 2
    // material edges join them.
    EXPECT_EQ(2 + 8, withBorders.getNumberOfBitSet());
}
