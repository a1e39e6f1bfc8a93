#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/refmesh/KRRefMeshBuilderSmartMerge.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// A strip of columns x rows unit quads whose faces take the group of their
// column through groupOfColumn.
std::unique_ptr<KRMesh> stripWithGroups(int columns, int rows, const KRArray<int>& groupOfColumn) {
    std::unique_ptr<KRMesh> mesh = KRMeshGeneratedSurfaces::makeQuadGrid(columns, rows, 1.0f);
    KRArray<int> groups;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            groups.push_back(groupOfColumn[c]);
        }
    }
    mesh->getMeshMapsForModif().swapPolygroups(groups, false);
    return mesh;
}

KRArray<int> polygroups(const KRMesh& mesh) {
    const KRArray<int>* groups = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    return groups != nullptr ? *groups : KRArray<int>();
}

TEST(KRRefMeshBuilderSmartMerge, ShortSeamsAcrossAStripAreMerged) {
    // Seams of length 1 at x = 3, 6 and 9 of a 12 x 1 strip: each at most a
    // quarter of the borders it meets.
    std::unique_ptr<KRMesh> mesh = stripWithGroups(12, 1, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
    KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
    EXPECT_EQ(polygroups(*mesh), KRArray<int>(12, 0));
    EXPECT_EQ(mesh->getNumFaces(), 12);
}

TEST(KRRefMeshBuilderSmartMerge, SeamsLongerThanAQuarterOfTheirBordersStay) {
    // Seams of length 4 between columns of width 1: the borders they meet
    // sum to 4 in the middle, 14 at the ends (round the strip's end).
    std::unique_ptr<KRMesh> mesh = stripWithGroups(6, 4, {0, 1, 2, 3, 4, 5});
    const KRArray<int> before = polygroups(*mesh);
    KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
    EXPECT_EQ(polygroups(*mesh), before);
}

TEST(KRRefMeshBuilderSmartMerge, MergesSpreadFromPassToPass) {
    // Seams of length 2 between columns of width 1: only the two end seams
    // are short at first; each merge lengthens the borders the next seam
    // meets, until one group is left. Values are renumbered from 0.
    std::unique_ptr<KRMesh> mesh = stripWithGroups(6, 2, {7, 8, 9, 10, 11, 12});
    KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
    EXPECT_EQ(polygroups(*mesh), KRArray<int>(12, 0));
}

TEST(KRRefMeshBuilderSmartMerge, BoxSidesAreNotSeams) {
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeCube();
    KRArray<int> groups{0, 1, 2, 3, 4, 5};
    mesh->getMeshMapsForModif().swapPolygroups(groups, false);
    KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
    EXPECT_EQ(polygroups(*mesh), (KRArray<int>{0, 1, 2, 3, 4, 5}));
}

TEST(KRRefMeshBuilderSmartMerge, MeshWithoutGroupsIsLeftAlone) {
    std::unique_ptr<KRMesh> mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 1, 1.0f);
    KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
    EXPECT_TRUE(polygroups(*mesh).empty());
}

TEST(KRRefMeshBuilderSmartMerge, SeamTiltedBeyondTwentyDegreesStays) {
    // A 12 x 1 strip whose seam at x = 6 leans: its top end moved 0.6 along
    // x, about 31 degrees off the right angle.
    std::unique_ptr<KRMesh> mesh = stripWithGroups(12, 1, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
    KRArray<KRVec3f> positions(mesh->getPositions().begin(), mesh->getPositions().end());
    positions[13 + 6].x += 0.6f;
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
    const KRArray<int> after = polygroups(*mesh);
    EXPECT_NE(after[5], after[6]);
}

TEST(KRRefMeshBuilderSmartMerge, DeviationsAtOneNodeSumToThirtyDegreesAtMost) {
    // The seam leaning by theta deviates by theta from the right angle on
    // both sides of each of its nodes.
    for (const auto& [degrees, merged] : {std::pair<float, bool>{14.0f, true}, std::pair<float, bool>{16.0f, false}}) {
        SCOPED_TRACE(degrees);
        std::unique_ptr<KRMesh> mesh = stripWithGroups(12, 1, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
        KRArray<KRVec3f> positions(mesh->getPositions().begin(), mesh->getPositions().end());
        positions[13 + 6].x += std::tan(degrees * 3.14159265f / 180.0f);
        mesh->getVerticesArrayForModif_internal().swap(positions);
        mesh->refreshPositionsView();
        KRRefMeshBuilder::doSmartMergeCADFacesGroups(*mesh);
        const KRArray<int> after = polygroups(*mesh);
        EXPECT_EQ(after[5] == after[6], merged);
    }
}

TEST(KRRefMeshBuilderSmartMerge, ChainDirectionAtEitherEnd) {
    KRArray<KRVec3f> positions{{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 0.0f}};
    const KRArray<int> chain{0, 1, 2};
    const KRStaticArray<KRVec3f> view(positions);
    const KRStaticArray<const int> blocks(chain);
    EXPECT_EQ(getMetaEdgeDir_AtMeshVtx(0, blocks, view), KRVec3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(getMetaEdgeDir_AtMeshVtx(2, blocks, view), KRVec3f(0.0f, -1.0f, 0.0f));
}

}  // namespace
