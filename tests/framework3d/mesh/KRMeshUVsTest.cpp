/*
 * Checks the links between a mesh and its UV sets: a set has its own coordinates and corner
 * indices but borrows the mesh's face starts, so both describe the same faces. From the corners it
 * derives a map from coordinates to vertices, the matching of edges, and the seams; the stored map
 * and seams are dropped when the faces change. Copying, swapping, converting and clearing must
 * leave the borrowed starts, the name and the mesh link in place. Most tests use the cut grid,
 * where vertices 1, 4 and 7 have second coordinates 9, 10 and 11 for the right side.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshItemSetsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMeshUVsCache.h"

#include <gtest/gtest.h>

#include <memory>

using KRMeshTopologyFixtures::edgeOf;
using KRMeshUVsTestFixtures::installUVs;

TEST(KRMeshUVsTest, DetachedOrEmptySetsAnswerNothing) {
    KRMeshUVs detached;
    // The set holds coordinates but no mesh, so the empty answers come from the missing mesh and
    // not from missing coordinates.
    detached.getUVCoordsForModif_internal().resize(2);
    EXPECT_EQ(-1, detached.getUVSetIndex());
    EXPECT_EQ(-1, detached.getFirstUVFromVertexInd(0));
    EXPECT_EQ(-1, detached.getFirstEdgeUVFromEdgeInd(0));
    EXPECT_FALSE(detached.buildUVSeamsAs3DEdges());
    EXPECT_TRUE(detached.getUVSeamsAs3DEdges(true).empty());
    EXPECT_FALSE(detached.areUVSeamsValid());
    EXPECT_TRUE(detached.getUVsToVerticesCache(true).empty());
    EXPECT_FALSE(detached.isUVsToVerticesBuilt());
    EXPECT_EQ(nullptr, detached.getVisibilityMap());

    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRMeshUVs* empty = grid->getCurrentUVs();
    EXPECT_EQ(0, empty->getUVSetIndex());
    EXPECT_EQ(-1, empty->getFirstUVFromVertexInd(4));
    // The stale entry shows that this vertex query empties its output even when it finds nothing;
    // getEdgesUVFromEdgeInd adds to its output instead.
    KRArray<int> uvs = {7};
    empty->getUVsFromVertexInd(uvs, 4);
    EXPECT_TRUE(uvs.empty());
    EXPECT_FALSE(empty->edge3DIsUVSeam(0));
}

TEST(KRMeshUVsTest, VertexQueriesFollowTheSeam) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& uvs = *grid->getCurrentUVs();
    KRArray<int> ofVertex4;
    uvs.getUVsFromVertexInd(ofVertex4, 4);
    EXPECT_EQ(KRArray<int>({4, 10}), ofVertex4) << "one UV coordinate per side of the seam, in corner order";
    // The unique form tells a split vertex from a whole one: vertex 4 has two coordinates and
    // gives -1, while vertex 8 has one and gives 8.
    EXPECT_EQ(-1, uvs.getUVFromVertexIndIfUnique(4));
    EXPECT_EQ(4, uvs.getFirstUVFromVertexInd(4));
    EXPECT_EQ(8, uvs.getUVFromVertexIndIfUnique(8));
    for (int bad : {-1, 9}) {
        EXPECT_EQ(-1, uvs.getFirstUVFromVertexInd(bad)) << bad;
        EXPECT_EQ(-1, uvs.getUVFromVertexIndIfUnique(bad)) << bad;
    }
}

TEST(KRMeshUVsTest, UVsToVerticesMapIsAllOrNothing) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& cut = *grid->getCurrentUVs();
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 4, 7}), cut.getUVsToVerticesCache(true));
    EXPECT_TRUE(cut.isUVsToVerticesBuilt());
    EXPECT_TRUE(cut.isUVsToVerticesConsistent());

    // Coordinate 4 also lies on corner 0 (vertex 0), coordinate 5 on no
    // corner; a negative UV index is skipped.
    KRMeshUVs* shared = installUVs(*grid, 1, {4, 1, 4, 3, -1, 2, 6, 4, 3, 4, 7, 6, 4, 6, 8, 7}, KRArray<KRVec2f>(9));
    // Coordinate 4 would need both vertex 0 and vertex 4, and one entry cannot hold both, so the
    // map is empty. It still counts as built, with the inconsistency kept as its result.
    EXPECT_TRUE(shared->getUVsToVerticesCache(true).empty());
    EXPECT_TRUE(shared->isUVsToVerticesBuilt());
    EXPECT_FALSE(shared->isUVsToVerticesConsistent());

    // Corner 4 has no UV coordinate and coordinate 9 no corner.
    KRArray<int> corners = grid->getCornerIndices();
    // Vertex 1 keeps its entry because corner 1, in the neighbouring face, still uses coordinate
    // 1. Gaps do not make the build fail; an unused coordinate gets -1.
    corners[4] = -1;
    KRMeshUVs* sparse = installUVs(*grid, 2, corners, KRArray<KRVec2f>(10));
    KRArray<int> map;
    EXPECT_TRUE(sparse->buildUVsToVertices(map));
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, -1}), map);
    KRArray<int> tooShort = {0, 1};
    EXPECT_FALSE(sparse->setUVsToVertices(tooShort, true)) << "one entry per coordinate";
    EXPECT_EQ(KRArray<int>({0, 1}), tooShort);
    EXPECT_TRUE(sparse->setUVsToVertices(map, false));
    EXPECT_TRUE(sparse->isUVsToVerticesBuilt());
    EXPECT_FALSE(sparse->isUVsToVerticesConsistent());
    EXPECT_EQ(-1, sparse->getUVsToVerticesCache(false)[9]);
}

TEST(KRMeshUVsTest, EdgeCorrespondencesGatherWithoutRepeats) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& uvs = *grid->getCurrentUVs();
    const int seam = edgeOf(*grid, 1, 4);
    const int border = edgeOf(*grid, 0, 1);
    const int inner = edgeOf(*grid, 3, 4);
    KRArray<int> gathered;
    uvs.getEdgesUVFromEdgeInd(gathered, seam);
    uvs.getEdgesUVFromEdgeInd(gathered, border);
    // Asking for the seam again adds nothing: the array is extended across calls, and an edge
    // already in it is left out.
    uvs.getEdgesUVFromEdgeInd(gathered, seam);
    EXPECT_EQ(KRArray<int>({edgeOf(uvs, 1, 4), edgeOf(uvs, 9, 10), edgeOf(uvs, 0, 1)}), gathered);

    EXPECT_TRUE(uvs.edge3DIsUVSeam(seam));
    EXPECT_FALSE(uvs.edge3DIsUVSeam(border)) << "an edge of one use is never a seam";
    EXPECT_FALSE(uvs.edge3DIsUVSeam(inner));
    EXPECT_EQ(edgeOf(uvs, 3, 4), uvs.getFirstEdgeUVFromEdgeInd(inner));
    // Both sides of the cut lead back to the same mesh edge; this asks from the right-hand copy.
    EXPECT_EQ(seam, uvs.getFirstEdge3DFromEdgeUVInd(edgeOf(uvs, 9, 10)));
    KRArray<int> meshEdges;
    uvs.getEdges3DFromEdgeUVInd(meshEdges, edgeOf(uvs, 3, 4));
    EXPECT_EQ(KRArray<int>({inner}), meshEdges);
    for (int bad : {-1, 1000}) {
        EXPECT_EQ(-1, uvs.getFirstEdgeUVFromEdgeInd(bad));
        EXPECT_EQ(-1, uvs.getFirstEdge3DFromEdgeUVInd(bad));
    }
}

TEST(KRMeshUVsTest, SeamsAreComputedOnRequestAndKeptUntilTheFacesChange) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVs& uvs = *grid->getCurrentUVs();
    // Passing false returns what is stored, so before the first build the list is empty and not
    // valid.
    EXPECT_TRUE(uvs.getUVSeamsAs3DEdges(false).empty());
    EXPECT_FALSE(uvs.areUVSeamsValid());

    const KRArray<int> expected = KRMeshUVsTestFixtures::gridMiddleSeams(*grid);
    EXPECT_EQ(expected, uvs.getUVSeamsAs3DEdges(true));
    EXPECT_TRUE(uvs.areUVSeamsValid());
    EXPECT_EQ(expected, KRMeshItemSetsTestSupport::setIndices(uvs.getUVSeamsAs3DEdgeFlags(false)));
    EXPECT_EQ(grid->getTopoCache(true)->numEdges, uvs.getUVSeamsAs3DEdgeFlags(false).size());

    // A set that is not current has seams of its own.
    KRMeshUVs* plain = KRMeshUVsTestFixtures::installVertexUVs(*grid, 1);
    EXPECT_TRUE(plain->getUVSeamsAs3DEdges(true).empty());
    EXPECT_EQ(expected, uvs.getUVSeamsAs3DEdges(false));

    uvs.clearCaches();
    EXPECT_FALSE(uvs.areUVSeamsValid());
    EXPECT_FALSE(uvs.isUVsToVerticesBuilt());
    EXPECT_TRUE(uvs.buildUVSeamsAs3DEdges());
    EXPECT_FALSE(uvs.areUVSeamsValid()) << "the unconditional build leaves the valid flag as it was";
    EXPECT_EQ(expected, uvs.getUVSeamsAs3DEdges(false));
}

TEST(KRMeshUVsTest, VisibleEdgesOnlyWhenSomeFaceIsHidden) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& uvs = *grid->getCurrentUVs();
    // Null stands for no restriction, both without a visibility map and with one that hides
    // nothing, so the pointer must be tested before use.
    EXPECT_EQ(nullptr, uvs.getVisibilityEdgeFlags());
    KRBoolArray all(4, true);
    grid->getMeshMapsForModif().swapVisibility(all);
    EXPECT_NE(nullptr, uvs.getVisibilityMap());
    EXPECT_EQ(nullptr, uvs.getVisibilityEdgeFlags()) << "every face visible";

    KRBoolArray leftOnly(4, false);
    // Just face 0 stays visible. It uses coordinates 1 and 4 along the cut, while 9 and 10 belong
    // to the hidden face next to it, so the two UV edges of one mesh edge differ in visibility.
    leftOnly.setBit(0);
    grid->getMeshMapsForModif().swapVisibility(leftOnly);
    const KRBoolArray* visible = uvs.getVisibilityEdgeFlags();
    ASSERT_NE(nullptr, visible);
    EXPECT_TRUE(visible->getBit(edgeOf(uvs, 1, 4)));
    EXPECT_FALSE(visible->getBit(edgeOf(uvs, 9, 10))) << "the right side of the seam lies on hidden faces";
}

TEST(KRMeshUVsTest, CloneAndCopyTakeContentNotIdentity) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVs& uvs = *grid->getCurrentUVs();
    uvs.setUVSetName(L"main");
    std::unique_ptr<KRMeshUVs> clone(dynamic_cast<KRMeshUVs*>(uvs.copyClone()));
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(clone->getUVSetName().empty());
    EXPECT_EQ(nullptr, clone->getMesh3D());
    EXPECT_FALSE(clone->isFaceStartsExternal());
    EXPECT_EQ(uvs.getCornerIndices(), clone->getCornerIndices());
    EXPECT_EQ(uvs.getUVCoords(), clone->getUVCoords());
    EXPECT_EQ(KRMeshUVs::getClassTypeStatic(), clone->getClassType());

    // The copy's measures belong to the copy.
    const float seamLength = uvs.getMeshUVsCache(true)->getEdgeLengths()[edgeOf(uvs, 9, 10)];
    KRMeshUVs* copy = grid->getUVsForModif(1, true);
    copy->copy(uvs, true);
    EXPECT_EQ(copy, copy->getMeshUVsCache(false)->meshUVs);
    KRArray<int> corners;
    KRArray<KRVec2f> coords;
    // Committing empty arrays empties the source. If the copied cache still measured the source,
    // the length of edge 9-10 could no longer be found there.
    uvs.commitUVs_swap(corners, coords);
    EXPECT_EQ(seamLength, copy->getMeshUVsCache(true)->getEdgeLengths()[edgeOf(*copy, 9, 10)]);
    EXPECT_EQ(&grid->getFaceStarts(), &copy->getFaceStarts());
    EXPECT_TRUE(validateConnectivity(*copy));
}

TEST(KRMeshUVsTest, SwapExchangesContentAndKeepsNamesAndLinks) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVs& uvs = *grid->getCurrentUVs();
    uvs.setUVSetName(L"cut");
    uvs.getUVSeamsAs3DEdges(true);
    const KRArray<int> corners = uvs.getCornerIndices();
    KRMeshUVs detached;
    detached.setUVSetName(L"kept");
    // Corners and the seam state change sides, while each set keeps its name and mesh link. The
    // attached set goes on borrowing its mesh's starts, and the detached one has to hold its own.
    uvs.swap(detached);
    EXPECT_EQ(0, uvs.getNumCorners());
    EXPECT_FALSE(uvs.areUVSeamsValid());
    EXPECT_EQ(grid.get(), uvs.getMesh3D());
    EXPECT_EQ(&grid->getFaceStarts(), &uvs.getFaceStarts());
    EXPECT_EQ(L"cut", uvs.getUVSetName());
    EXPECT_EQ(corners, detached.getCornerIndices());
    EXPECT_TRUE(detached.areUVSeamsValid());
    EXPECT_FALSE(detached.isFaceStartsExternal()) << "a detached set never points at a mesh's faces";
    EXPECT_EQ(L"kept", detached.getUVSetName());

    // Swapping back proves that nothing was lost on the way, since the corners have to match the
    // copy taken at the start.
    uvs.swap(detached);
    EXPECT_EQ(corners, uvs.getCornerIndices());
    EXPECT_EQ(kKRQuadMeshType, uvs.getMeshType());
    EXPECT_TRUE(validateConnectivity(uvs));
}

TEST(KRMeshUVsTest, SetsNeverWriteTheMeshFaceStartsTheyShare) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    grid->convertToNGonMeshType();
    KRMeshUVs* uvs = KRMeshUVsTestFixtures::installVertexUVs(*grid, 0);
    // The values are copied to notice a later write, and the next line compares addresses to make
    // sure that the set really borrows the array. Without borrowing, the rest of the test would
    // prove nothing.
    const KRArray<int> starts = grid->getFaceStarts();
    ASSERT_EQ(&grid->getFaceStarts(), &uvs->getFaceStarts());

    EXPECT_TRUE(uvs->convertToQuadMeshType(false)) << "every face has four corners";
    EXPECT_EQ(starts, grid->getFaceStarts()) << "the conversion keeps the borrowed starts";
    uvs->releaseNGonDatasForQuadOrTriMeshType(true, true);
    uvs->convertToNGonMeshType();
    EXPECT_EQ(kKRNGonMeshType, uvs->getMeshType());
    uvs->releaseMemory();
    EXPECT_EQ(kKRNGonMeshType, uvs->getMeshType()) << "an emptied set still follows its mesh";
    EXPECT_EQ(starts, grid->getFaceStarts());
    std::unique_ptr<KRMeshUVs> clone(dynamic_cast<KRMeshUVs*>(uvs->copyClone()));
    // Destroying the clone must leave the mesh's starts alone, which holds because a clone does
    // not borrow them.
    clone.reset();
    EXPECT_EQ(starts, grid->getFaceStarts());
    EXPECT_TRUE(grid->checkIntegrity(false, false, false, 0));
    EXPECT_TRUE(validateConnectivity(*grid));

    auto quad = KRMeshTestFixtures::makeQuad();
    KRMeshUVs* quadUVs = KRMeshUVsTestFixtures::installVertexUVs(*quad, 0);
    // A quad mesh stores no face starts, as the last checks show. Deriving offsets for the set
    // would mean writing them into the mesh's empty array, so the build answers false and the set
    // stays a quad set.
    EXPECT_FALSE(quadUVs->buildNGonDatasForQuadOrTriMeshType(false, false));
    quadUVs->convertToNGonMeshType();
    EXPECT_EQ(kKRQuadMeshType, quadUVs->getMeshType()) << "borrowed starts cannot take the derived offsets";
    quadUVs->releaseMemory();
    EXPECT_TRUE(quad->getFaceStarts().empty());
    EXPECT_TRUE(validateConnectivity(*quad));
}

TEST(KRMeshUVsTest, ClearingKeepsTheAttachment) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVs& uvs = *grid->getCurrentUVs();
    uvs.getUVsToVerticesCache(true);
    EXPECT_TRUE(uvs.clearInternalOnly());
    EXPECT_EQ(0, uvs.getNumCorners());
    EXPECT_EQ(0, uvs.getNumUVCoords());
    EXPECT_FALSE(uvs.isUVsToVerticesBuilt());
    EXPECT_EQ(&grid->getFaceStarts(), &uvs.getFaceStarts());

    // The set is filled again so that clear() has content to drop as well.
    KRMeshUVsTestFixtures::installVertexUVs(*grid, 0);
    uvs.clear();
    EXPECT_EQ(0, uvs.getNumCorners());
    EXPECT_TRUE(uvs.isFaceStartsExternal());
    EXPECT_TRUE(validateConnectivity(*grid));
}

TEST(KRMeshUVsTest, MemoryCountsFacesAndCoordinatesOnly) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    const KRMeshUVs& uvs = *grid->getCurrentUVs();
    // The topology cache is built first, so that the seam search cannot build it between the two
    // readings and blur the comparison.
    uvs.getTopoCache(true);
    const long long before = uvs.getDynMemoryUsed();
    uvs.getUVSeamsAs3DEdges(true);
    uvs.getUVsToVerticesCache(true);
    uvs.getMeshUVsCache(true)->getEdgeLengths();
    EXPECT_EQ(before, uvs.getDynMemoryUsed()) << "seams, map and measures are not counted";
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshUVs)), uvs.getMemoryUsed() - uvs.getDynMemoryUsed());
}

TEST(KRMeshUVsTest, MeshFaceRemovalKeepsEverySetParallel) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVs& cut = *grid->getCurrentUVs();
    KRMeshUVs& plain = *KRMeshUVsTestFixtures::installVertexUVs(*grid, 1);
    // Seams and map are built here so that the removal has something to drop.
    cut.getUVSeamsAs3DEdges(true);
    cut.getUVsToVerticesCache(true);
    KRMeshTopoModifData edit;
    KRArray<int> removed = {1};
    edit.removeFaces(removed);
    grid->applyTopoModif(edit);

    EXPECT_TRUE(validateConnectivity(*grid));
    for (const KRMeshUVs* uvs : {&cut, &plain}) {
        EXPECT_TRUE(validateConnectivity(*uvs));
        EXPECT_EQ(grid->getNumCorners(), uvs->getNumCorners());
        EXPECT_EQ(grid->getMeshType(), uvs->getMeshType());
    }
    // Coordinates are not compacted: in the cut set, 2 and 9 were used by the removed face alone,
    // yet the count stays at 12. Of the cut, mesh edge 4-7 still lies between two faces with
    // different coordinates, 4-7 and 10-11, and so remains a seam.
    EXPECT_EQ(12, cut.getNumUVCoords());
    EXPECT_EQ(9, plain.getNumUVCoords());
    EXPECT_FALSE(cut.areUVSeamsValid());
    EXPECT_FALSE(cut.isUVsToVerticesBuilt());
    EXPECT_EQ(KRArray<int>({edgeOf(*grid, 4, 7)}), cut.getUVSeamsAs3DEdges(true))
        << "1-4 became a mesh border, which is never a seam";
}
