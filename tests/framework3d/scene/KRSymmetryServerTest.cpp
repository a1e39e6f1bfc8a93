/*
 * Checks the helpers that carry selections and polygroup edits across a mesh's mirror plane. The
 * fixture builds a symmetric grid, switches symmetry on and offers lookups that find faces and
 * edges by side. Tests feed these into the union, region and polygroup functions and compare the
 * result with the mirror table of the symmetry cache. Several tests switch symmetry off at the end
 * to see what each function returns then.
 */
#include "framework3d/scene/KRSymmetryServer.h"

#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

// A grid mirrored across x = 0, symmetry on.
class KRSymmetryServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
        mesh->getSymmetryCache(false)->setSymmetryEnabled(true);
        symmetry = mesh->getSymmetryCache(true);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a grid
        // without symmetry.
        ASSERT_TRUE(symmetry->hasSymmetry());
    }
    // The first face whose mirror is another face, on the up side or not.
    int faceOnSide(bool upSide) const {
        const KRArray<int>& mirrors = symmetry->getSymFacesInd();
        for (int f = 0; f < mirrors.size(); ++f) {
            if (mirrors[f] >= 0 && mirrors[f] != f && symmetry->getFaceInUpRegion().getBit(f) == upSide) {
                return f;
            }
        }
        return -1;
    }
    // Edges of the given region, as many as asked.
    KRArray<int> edgesOfRegion(int region, int count) const {
        KRArray<int> found;
        // The edge array is taken as two entries per edge, so half its size is the number of
        // edges.
        const int numEdges = static_cast<int>(mesh->getTopoCache(true)->edges.size() / 2);
        for (int e = 0; e < numEdges && found.size() < count; ++e) {
            if (symmetry->getEdgeRegion(e) == region) {
                found.push_back(e);
            }
        }
        return found;
    }

    std::unique_ptr<KRMesh> mesh;
    // Points into the mesh's own cache, so it is good only while the mesh lives.
    const KRMeshSymmetryCache* symmetry = nullptr;
};

TEST_F(KRSymmetryServerTest, UnionAddsMirrorFacesInPlace) {
    const int f = faceOnSide(true);
    ASSERT_GE(f, 0);
    const int mirror = symmetry->getSymFacesInd()[f];
    KRFlaggedIndexArray<int> selection;
    selection.addIndex(f);
    KRSymmetryServer::SymUnionOptions options;
    EXPECT_TRUE(
        KRSymmetryServer::computeSymUnionSelection(selection, selection, kKRTopoItemFace, false, *mesh, options));
    const KRBoolArray& bits = selection.getBoolArray();
    EXPECT_TRUE(bits.getBit(f));
    EXPECT_TRUE(bits.getBit(mirror));
    EXPECT_EQ(bits.size(), mesh->getNumFaces());
    // Everything mirrored already: nothing added, the output equals the input.
    KRFlaggedIndexArray<int> again;
    EXPECT_FALSE(KRSymmetryServer::computeSymUnionSelection(again, selection, kKRTopoItemFace, false, *mesh, options));
    // The indices come out in ascending order whichever of the two faces was picked first, hence
    // min and max.
    EXPECT_EQ(again.getIndexArray(), (KRArray<int>{std::min(f, mirror), std::max(f, mirror)}));
}

TEST_F(KRSymmetryServerTest, UnionRefusesVerticesUVEdgesAndDisabledSymmetry) {
    KRFlaggedIndexArray<int> in;
    in.addIndex(0);
    KRFlaggedIndexArray<int> out;
    // The output starts with an unrelated index. Finding just 3 at the end shows that a refused
    // call leaves it untouched.
    out.addIndex(3);
    KRSymmetryServer::SymUnionOptions options;
    EXPECT_FALSE(KRSymmetryServer::computeSymUnionSelection(out, in, kKRTopoItemVertex, false, *mesh, options));
    EXPECT_FALSE(KRSymmetryServer::computeSymUnionSelection(out, in, kKRTopoItemEdge, true, *mesh, options));
    mesh->getSymmetryCache(false)->setSymmetryEnabled(false);
    EXPECT_FALSE(KRSymmetryServer::computeSymUnionSelection(out, in, kKRTopoItemFace, false, *mesh, options));
    EXPECT_EQ(out.getIndexArray(), (KRArray<int>{3}));
}

TEST_F(KRSymmetryServerTest, RegionRuleOnCounts) {
    struct Case {
        int counts[4];
        int region;
    };
    // The cases fit slot n standing for region n - 1. The larger of slots 1 and 2 wins whatever
    // the last slot holds: 1 against 2 gives region 1 despite the 9. On a tie the last slot
    // decides: 6 over 3 and 3 gives region 2, while 2 gives -1.
    const Case cases[] = {{{0, 3, 3, 0}, -1}, {{0, 3, 3, 2}, -1}, {{0, 3, 3, 6}, 2}, {{5, 2, 1, 0}, 0},
                          {{0, 1, 2, 9}, 1},  {{0, 0, 0, 0}, -1}, {{0, 0, 0, 1}, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(KRSymmetryServer::getBestRegion(c.counts), c.region)
            << c.counts[0] << c.counts[1] << c.counts[2] << c.counts[3];
    }
}

TEST_F(KRSymmetryServerTest, EdgeSelectionRegionFollowsTheSelectedEdges) {
    const int numEdges = static_cast<int>(mesh->getTopoCache(true)->edges.size() / 2);
    const KRArray<int> up = edgesOfRegion(1, 2);
    ASSERT_EQ(up.size(), 2);
    KRBoolArray edges(numEdges, false);
    // An empty selection gives no preference, which is -1.
    EXPECT_EQ(KRSymmetryServer::chooseRegionFromEdgeSelection(edges, *mesh), -1);
    for (int e : up) {
        edges.setBit(e);
    }
    EXPECT_EQ(KRSymmetryServer::chooseRegionFromEdgeSelection(edges, *mesh), 1);
    mesh->getSymmetryCache(false)->setSymmetryEnabled(false);
    // The same edges are still selected, but with symmetry off the answer is 0, which differs from
    // the -1 of an empty selection.
    EXPECT_EQ(KRSymmetryServer::chooseRegionFromEdgeSelection(edges, *mesh), 0);
}

TEST_F(KRSymmetryServerTest, PolygroupChangesFlowFromTheSourceSide) {
    const int up = faceOnSide(true);
    const int other = faceOnSide(false);
    ASSERT_GE(up, 0);
    ASSERT_GE(other, 0);
    const KRArray<int>& mirrors = symmetry->getSymFacesInd();
    const int numFaces = mesh->getNumFaces();

    // Without an old map, side 0 copies from the faces not on the up side.
    KRArray<int> groups(numFaces, 0);
    groups[other] = 7;
    EXPECT_TRUE(KRSymmetryServer::symmetryzePolygroupModif(groups, *mesh, 0));
    EXPECT_EQ(groups[mirrors[other]], 7);

    // With an old map and side -1, a tie copies from the up side.
    KRArray<int> old(numFaces, 0);
    // Places an all-zero map in the mesh, so that the new groups can be compared with it to see
    // which faces changed.
    mesh->getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, old, 1, nullptr);
    // Reset because the first call wrote mirrored values into the array.
    groups = KRArray<int>(numFaces, 0);
    groups[up] = 5;
    groups[other] = 6;
    EXPECT_TRUE(KRSymmetryServer::symmetryzePolygroupModif(groups, *mesh, -1));
    EXPECT_EQ(groups[mirrors[up]], 5);
    // One face changed on each side, which is the tie. If the two faces mirror each other, the 6
    // is overwritten by 5; otherwise it stays, as the unchanged 0 of its mirror must not flow over
    // it.
    EXPECT_EQ(groups[other], mirrors[up] == other ? 5 : 6);

    mesh->getSymmetryCache(false)->setSymmetryEnabled(false);
    EXPECT_FALSE(KRSymmetryServer::symmetryzePolygroupModif(groups, *mesh, 1));
}

// Needs no fixture, since the point is a selection that belongs to no mesh. There is no symmetry
// to look up, so both functions return false.
TEST(KRSymmetryServerShapeTest, SelectionsNeedAMesh) {
    KRSelection in;
    KRSelection out;
    KRSymmetryServer::SymUnionOptions options;
    EXPECT_FALSE(KRSymmetryServer::computeSymUnionSelection(out, in, options));
    EXPECT_FALSE(KRSymmetryServer::computeOneSideOnlySelection(out, in, options));
}

}  // namespace
