/*
 * Checks how per-face group tags split a mesh: which edges and vertices lie between groups, which
 * groups are in use or touched by a selection, and which faces share a tag. Many cases use a strip
 * of three quads with ten edges, two of them inner, so counts can be done by hand. Tags go in
 * either directly as an array or through the polygroup map, which has to be installed first; some
 * calls are made before that to pin the result on a mesh without groups.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRDenseTagIds.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

using KRMeshTopologyFixtures::blocsOf;
using KRMeshTopologyFixtures::edgeOf;

// A strip of three unit quads along x: faces 0-1-5-4, 1-2-6-5, 2-3-7-6.
std::unique_ptr<KRMesh> makeStrip(_KRMeshType type) {
    // The third argument holds corner offsets with the total at the end: face 1 owns corners 4 to
    // 7, which are vertices 1, 2, 6 and 5.
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(3, 0, 0),
                                 KRVec3f(0, 1, 0), KRVec3f(1, 1, 0), KRVec3f(2, 1, 0), KRVec3f(3, 1, 0)},
                                {0, 4, 8, 12}, {0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6}, type);
    return mesh;
}

// The values are taken by copy, so the caller keeps its own array. A failed ASSERT leaves only
// this helper, and the test that called it runs on.
void installPolygroups(KRMesh& mesh, KRArray<int> values) {
    ASSERT_NE(nullptr, mesh.getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, values, 1, nullptr));
}

// Replaces the face selection. A selection has to exist before the current one is dereferenced,
// and replacing instead of adding lets one mesh take several selections in turn.
void selectFaces(KRMesh& mesh, const KRArray<int>& faces) {
    KRMeshSelections& selections = mesh.getMeshSelectionsForModif();
    selections.createSelectionIfNone();
    KRSelection& selection = *selections.getCurrentSelectionForModif();
    selection.setMainChannel(kKRTopoItemFace, false);
    selection.selectItems(kKRTopoItemFace, KRStaticArray<const int>(faces.begin(), faces.end()), KRSelection::kReplace,
                          false);
}

}  // namespace

TEST(KRSubSelAlgoFaceTagsTest, GroupBoundaryOnEveryMeshType) {
    for (_KRMeshType type : {kKRNGonMeshType, kKRQuadMeshType}) {
        auto strip = makeStrip(type);
        KRBoolArray inner;
        EXPECT_TRUE(KRSubSelAlgo::selectFaceGroupsBoundary<int>(inner, {1, 1, 2}, *strip, false));
        ASSERT_EQ(10, inner.size());
        EXPECT_EQ(1, inner.getNumberOfBitSet());
        EXPECT_TRUE(inner.getBit(edgeOf(*strip, 2, 6)));
        KRBoolArray withBorders;
        KRSubSelAlgo::selectFaceGroupsBoundary<int>(withBorders, {1, 1, 2}, *strip, true);
        // Faces 1 and 2 differ in tag, which gives edge 2-6; the other eight are the mesh border,
        // six along the long sides and two at the ends.
        EXPECT_EQ(1 + 8, withBorders.getNumberOfBitSet());
    }
    auto triangles = KRMeshGeneratedSurfaces::makeTriangleGrid(1, 1, 1.0f);
    KRBoolArray diagonal;
    KRSubSelAlgo::selectFaceGroupsBoundary<int>(diagonal, {0, 1}, *triangles, false);
    EXPECT_EQ(1, diagonal.getNumberOfBitSet());
}

TEST(KRSubSelAlgoFaceTagsTest, OneGroupOutlineIncludesItsMeshBorders) {
    auto strip = makeStrip(kKRQuadMeshType);
    KRBoolArray flags;
    KRSubSelAlgo::buildOnePolygroupBoundaryEdgeFlags(flags, *strip, *strip, 1);
    EXPECT_EQ(0, flags.size()) << "no polygroup map";
    installPolygroups(*strip, {1, 1, 2});
    KRSubSelAlgo::buildOnePolygroupBoundaryEdgeFlags(flags, *strip, *strip, 1);
    EXPECT_FALSE(flags.getBit(edgeOf(*strip, 1, 5))) << "between two faces of the group";
    EXPECT_TRUE(flags.getBit(edgeOf(*strip, 2, 6))) << "towards the other group";
    for (auto pair : {std::pair<int, int>{0, 1}, {1, 2}, {0, 4}, {4, 5}, {5, 6}}) {
        EXPECT_TRUE(flags.getBit(edgeOf(*strip, pair.first, pair.second)));
    }
    // Faces 0 and 1 have eight sides between them; without the two that meet in 1-5, six edges
    // remain.
    EXPECT_EQ(6, flags.getNumberOfBitSet());
}

TEST(KRSubSelAlgoFaceTagsTest, UsedGroupsGrowForLargeTags) {
    KRBoolArray used;
    KRSubSelAlgo::buildPGisUsedBoolArray(used, KRArray<int>{3}, nullptr);
    EXPECT_EQ(65536, used.size());
    // A low highest tag still gives 65536 flags, and a tag beyond that lengthens the array to tag
    // + 1. The -1 gets no flag, so three are set.
    KRSubSelAlgo::buildPGisUsedBoolArray(used, KRArray<int>{3, 70000, 5, -1}, nullptr);
    ASSERT_EQ(70001, used.size());
    EXPECT_EQ(3, used.getNumberOfBitSet());
    EXPECT_TRUE(used.getBit(3) && used.getBit(5) && used.getBit(70000));

    // A given count below a tag grows the array instead of writing past it.
    const int count = 4;
    KRSubSelAlgo::buildPGisUsedBoolArray(used, KRArray<int>{1, 10, 2}, &count);
    ASSERT_EQ(11, used.size());
    EXPECT_TRUE(used.getBit(1) && used.getBit(2) && used.getBit(10));
    EXPECT_EQ(7, __getMaxValue(KRArray<int>{9, 3, 7, 1}, 1, 4, 2));
}

TEST(KRSubSelAlgoFaceTagsTest, FacesGroupedByTagInOrderOfFirstOccurrence) {
    // Blocks hold face numbers and follow the first face of each tag: in 7, 3, 7, 3, 9 tag 7 is
    // met first and gives {0, 2}, although 3 is smaller.
    struct Case {
        KRArray<int> tags;
        KRArray<KRArray<int>> blocks;
    };
    const Case cases[] = {
        {{7, 3, 7, 3, 9}, {{0, 2}, {1, 3}, {4}}},
        {{}, {}},
        // Host ids beyond the 16-bit range and negative ones are groups too.
        {{-5, 2000000000, -5, 70000, INT_MAX, INT_MIN}, {{0, 2}, {1}, {3}, {4}, {5}}},
    };
    for (const Case& c : cases) {
        KRArrayByBlocs<int> blocks;
        EXPECT_TRUE(KRSubSelAlgo::getFaceGroupsByTagsAsFaceBlocs(blocks, c.tags));
        EXPECT_EQ(c.blocks, blocsOf(blocks)) << c.tags.size();
    }
}

TEST(KRSubSelAlgoFaceTagsTest, DenseIdsMapBackToTags) {
    // Only the round trip from face to id to tag is checked, so the numbering of the ids is left
    // open. The answer -1 stands both for a tag that no face has and for face 4, which is past the
    // end of the four tags.
    const KRDenseTagIds ids(KRArray<int>{70000, -3, 70000, 12});
    ASSERT_EQ(3, ids.count());
    EXPECT_EQ(-3, ids.tagOfId(ids.idOfFace(1)));
    EXPECT_EQ(ids.idOfFace(0), ids.idOfFace(2));
    EXPECT_EQ(70000, ids.tagOfId(ids.idOfFace(0)));
    EXPECT_EQ(-1, ids.idOfTag(5));
    EXPECT_EQ(-1, ids.idOfFace(4));
}

TEST(KRSubSelAlgoFaceTagsTest, PolygroupSelectionOfOneFace) {
    auto strip = makeStrip(kKRQuadMeshType);
    KRBoolArray flags;
    KRArray<int> list = {42};
    EXPECT_FALSE(KRSubSelAlgo::getPolygroupSel(flags, 0, *strip));
    installPolygroups(*strip, {4, 9, 4});
    EXPECT_TRUE(KRSubSelAlgo::getPolygroupSel(flags, 2, *strip));
    EXPECT_EQ(3, flags.size());
    EXPECT_TRUE(flags.getBit(0) && !flags.getBit(1) && flags.getBit(2));
    EXPECT_TRUE(KRSubSelAlgo::getPolygroupSel(list, 0, *strip));
    EXPECT_EQ((KRArray<int>{42, 0, 2}), list) << "appended, not emptied";

    // Indexed by tag and not by face, so ten bits are needed to reach tag 9, which only face 1
    // carries.
    KRBoolArray groups(10, false);
    groups.setBit(9);
    KRBoolArray faces;
    KRSubSelAlgo::buildFaceSelFromPGSelected(faces, groups, *strip);
    ASSERT_EQ(3, faces.size());
    EXPECT_EQ(1, faces.getNumberOfBitSet());
    EXPECT_TRUE(faces.getBit(1));
}

TEST(KRSubSelAlgoFaceTagsTest, GroupsTouchedByTheCurrentSelection) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray groups;
    // The start value -7 shows that both bounds are written even when there are no groups.
    int minGroup = -7;
    int maxGroup = -7;
    KRSubSelAlgo::buildPGSelectedBoolArray(groups, minGroup, maxGroup, *grid);
    EXPECT_EQ(0, groups.size());
    EXPECT_EQ(INT_MAX, minGroup);
    EXPECT_EQ(0, maxGroup);

    installPolygroups(*grid, {0, 4, 2, 4});
    selectFaces(*grid, {});
    KRSubSelAlgo::buildPGSelectedBoolArray(groups, *grid);
    EXPECT_EQ(0, groups.size()) << "empty selection";

    // Faces 0 and 3 carry tags 0 and 4. The array ends at the highest touched tag, hence five
    // flags, and tag 2 of the unselected face 2 stays clear.
    selectFaces(*grid, {0, 3});
    KRSubSelAlgo::buildPGSelectedBoolArray(groups, minGroup, maxGroup, *grid);
    ASSERT_EQ(5, groups.size());
    EXPECT_EQ(2, groups.getNumberOfBitSet());
    EXPECT_TRUE(groups.getBit(0) && groups.getBit(4));
    EXPECT_EQ(0, minGroup);
    EXPECT_EQ(4, maxGroup);
}

TEST(KRSubSelAlgoFaceTagsTest, BorderTestsOfSingleItems) {
    auto strip = makeStrip(kKRNGonMeshType);
    const KRMeshTopoCache& cache = *strip->getTopoCache(true);
    const KRArray<int> tags = {1, 1, 2};
    EXPECT_FALSE(KRSubSelAlgo::vertexIsOnPolygroupBorder(1, tags, cache.v2c, cache));
    EXPECT_TRUE(KRSubSelAlgo::vertexIsOnPolygroupBorder(2, tags, cache.v2c, cache));
    EXPECT_TRUE(KRSubSelAlgo::edgeIsOnPolygroupBorder(edgeOf(*strip, 2, 6), tags, cache.e2c, cache, false));
    EXPECT_FALSE(KRSubSelAlgo::edgeIsOnPolygroupBorder(edgeOf(*strip, 1, 5), tags, cache.e2c, cache, true));
    // Edge 0-1 has a face on one side only, so the last argument alone decides whether it counts;
    // for the inner edge 1-5 above, true makes no border of it.
    EXPECT_TRUE(KRSubSelAlgo::edgeIsOnPolygroupBorder(edgeOf(*strip, 0, 1), tags, cache.e2c, cache, true));
    EXPECT_FALSE(KRSubSelAlgo::edgeIsOnPolygroupBorder(edgeOf(*strip, 0, 1), tags, cache.e2c, cache, false));

    auto triangles = KRMeshGeneratedSurfaces::makeTriangleGrid(1, 1, 1.0f);
    const KRMeshTopoCache& triCache = *triangles->getTopoCache(true);
    const KRArray<int> triTags = {3, 5};
    // The square may be split along either diagonal. Taking the larger number relies on edgeOf
    // giving the pair that is no edge a lower value than the real one.
    const int diagonal = std::max(edgeOf(*triangles, 0, 3), edgeOf(*triangles, 1, 2));
    EXPECT_TRUE(KRSubSelAlgo::edgeIsOnPolygroupBorder_TriMesh(diagonal, triTags, triCache.e2c, false));
    const int a = triCache.edges[2 * diagonal];
    EXPECT_TRUE(KRSubSelAlgo::vertexIsOnPolygroupBorder_TriMesh(a, triTags, triCache.v2c));
    EXPECT_FALSE(KRSubSelAlgo::vertexIsOnCreasedEdges(a, KRBoolArray(), triCache.v2e));
}
