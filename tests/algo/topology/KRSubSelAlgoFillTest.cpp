/*
 * Checks flooding an area of faces and splitting polygroups along cut edges, on a grid of five by
 * five quads. The helpers turn column and row into face and vertex numbers and build closed
 * outlines of face blocks, which serve as barriers for the fill and as cuts for the split.
 * Splitting reads the groups from the mesh, so a test that needs them installs the map before the
 * call.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

constexpr int kColumns = 5;

// Rows hold five faces but six vertices, so the two numberings differ: face(1, 2) is 11 and
// vertex(1, 2) is 13.
int face(int c, int r) { return r * kColumns + c; }
int vertex(int c, int r) { return r * (kColumns + 1) + c; }

std::unique_ptr<KRMesh> makeGrid() { return KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f); }

// The outline of the block of faces from (c0, r0) to (c1, r1), included.
KRBoolArray blockOutline(const KRMesh& grid, int c0, int r0, int c1, int r1) {
    // The last column and row are included, hence the + 1 on the far sides. A block from (1, 1) to
    // (3, 3) spans vertices 1 to 4 each way and gets twelve edges.
    KRBoolArray edges(grid.getTopoCache(true)->numEdges, false);
    for (int c = c0; c <= c1; ++c) {
        edges.setBit(edgeOf(grid, vertex(c, r0), vertex(c + 1, r0)));
        edges.setBit(edgeOf(grid, vertex(c, r1 + 1), vertex(c + 1, r1 + 1)));
    }
    for (int r = r0; r <= r1; ++r) {
        edges.setBit(edgeOf(grid, vertex(c0, r), vertex(c0, r + 1)));
        edges.setBit(edgeOf(grid, vertex(c1 + 1, r), vertex(c1 + 1, r + 1)));
    }
    return edges;
}

void installPolygroups(KRMesh& mesh, KRArray<int> values) {
    ASSERT_NE(nullptr, mesh.getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, values, 1, nullptr));
}

}  // namespace

TEST(KRSubSelAlgoFillTest, FillStaysInsideBarriersBlockedFacesAndTags) {
    auto grid = makeGrid();
    const KRBoolArray ring = blockOutline(*grid, 1, 1, 3, 3);
    KRBoolArray area;
    ASSERT_TRUE(KRSubSelAlgo::fillFaceArea(area, face(2, 2), nullptr, &ring, *grid, nullptr));
    ASSERT_EQ(25, area.size());
    EXPECT_EQ(9, area.getNumberOfBitSet());
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            EXPECT_TRUE(area.getBit(face(c, r)));
        }
    }

    // These are the only two faces that share an edge with the corner face. The fill must not slip
    // diagonally to face (1, 1).
    KRBoolArray blocked(25, false);
    blocked.setBit(face(1, 0));
    blocked.setBit(face(0, 1));
    KRSubSelAlgo::fillFaceArea(area, face(0, 0), &blocked, nullptr, *grid, nullptr);
    EXPECT_EQ(1, area.getNumberOfBitSet()) << "the corner face is walled in";

    KRArray<int> tags(25, 1);
    for (int r = 0; r < kColumns; ++r) {
        tags[face(4, r)] = 2;
    }
    KRSubSelAlgo::fillFaceArea(area, face(0, 0), nullptr, nullptr, *grid, &tags);
    EXPECT_EQ(20, area.getNumberOfBitSet());
    EXPECT_FALSE(area.getBit(face(4, 0)));

    KRMesh empty;
    EXPECT_FALSE(KRSubSelAlgo::fillFaceArea(area, 0, nullptr, nullptr, empty, nullptr));
}

TEST(KRSubSelAlgoFillTest, ACutGroupKeepsItsTagOnTheLargerPiece) {
    auto grid = makeGrid();
    KRArray<int> tags(25, 5);
    for (int r = 0; r < kColumns; ++r) {
        tags[face(4, r)] = 1;
    }
    // The helper gets a copy, which leaves tags intact for the comparison at the end.
    installPolygroups(*grid, tags);
    // A closed cut around face (1, 1), and a cut edge on the border between
    // the groups, which splits nothing.
    KRBoolArray cuts = blockOutline(*grid, 1, 1, 1, 1);
    cuts.setBit(edgeOf(*grid, vertex(4, 2), vertex(4, 3)));
    KRArray<int> newTags;
    KRSubSelAlgo::SplitGroupsWithEdgesOptions options;
    // Group 5 falls into pieces of 19 faces and 1 face. The larger keeps 5, and the single face
    // gets 2, as 1 already belongs to the last column.
    KRSubSelAlgo::splitGroupsWithEdges(newTags, cuts, *grid, options);
    ASSERT_EQ(25, newTags.size());
    for (int f = 0; f < 25; ++f) {
        const int expected = f == face(1, 1) ? 2 : tags[f];
        EXPECT_EQ(expected, newTags[f]) << f;
    }
    // This edge was not among the cuts passed in, so the array is output as well as input.
    EXPECT_TRUE(cuts.getBit(edgeOf(*grid, vertex(4, 0), vertex(4, 1)))) << "group borders come back in the cuts";
}

TEST(KRSubSelAlgoFillTest, HostTagsAnywhereInTheIntRangeSplitToo) {
    auto grid = makeGrid();
    KRArray<int> tags(25, 2000000000);
    tags[face(4, 4)] = -7;
    tags[face(3, 4)] = 1;
    installPolygroups(*grid, tags);
    KRBoolArray cuts = blockOutline(*grid, 0, 0, 1, 0);
    KRArray<int> newTags;
    KRSubSelAlgo::SplitGroupsWithEdgesOptions options;
    // The cut takes two faces out of the 23 tagged 2000000000; the 21 others are the larger piece
    // and keep the tag.
    KRSubSelAlgo::splitGroupsWithEdges(newTags, cuts, *grid, options);
    EXPECT_EQ(2, newTags[face(0, 0)]) << "1 is taken: the lowest free tag above 0";
    EXPECT_EQ(2, newTags[face(1, 0)]);
    EXPECT_EQ(2000000000, newTags[face(2, 2)]);
    EXPECT_EQ(-7, newTags[face(4, 4)]);
}

TEST(KRSubSelAlgoFillTest, WithoutPolygroupsTheComponentsAreNumbered) {
    auto grid = makeGrid();
    KRBoolArray cuts = blockOutline(*grid, 2, 2, 2, 2);
    KRArray<int> newTags;
    KRSubSelAlgo::SplitGroupsWithEdgesOptions options;
    // With no groups to keep, the 24 faces around the cut become component 0 and the enclosed face
    // becomes 1.
    KRSubSelAlgo::splitGroupsWithEdges(newTags, cuts, *grid, options);
    ASSERT_EQ(25, newTags.size());
    for (int f = 0; f < 25; ++f) {
        EXPECT_EQ(f == face(2, 2) ? 1 : 0, newTags[f]) << f;
    }
}
