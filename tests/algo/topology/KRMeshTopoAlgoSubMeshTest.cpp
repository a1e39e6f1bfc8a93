/*
 * Exercises the extraction of faces from a mesh into new meshes, on small grids and a sphere whose
 * results can be worked out by hand. Helpers build the options, copy out the corners of a face and
 * install integer maps on the source. The tests select faces by list, flags, index set or blocks,
 * then compare the output's faces, vertices, maps and UVs with the source. They pin down numbering
 * as well as content, so a change in copy order shows up as a failure.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRRetCode.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The options are filled by position, so reordering the boolean fields of the struct would still
// compile and silently change their meaning. The result stores the raw vertexMap pointer, so that
// array must outlive the options.
KRMeshTopoAlgo::ExtractSubMeshOptions allOptions(bool share, KRArray<int>* vertexMap = nullptr) {
    return {share, true, true, true, true, true, vertexMap};
}

KRArray<int> faceCorners(const KRMesh& mesh, int f) {
    const KRStaticArray<const int> v = mesh.getFaceVertices(f);
    return KRArray<int>(v.begin(), v.end());
}

// ASSERT_NE returns from this helper only, so the calling test carries on after a failure here.
// The callers pair target 1 with four values, one per grid face, and target 2 with nine, one per
// grid vertex.
void installIntMap(KRMesh& mesh, const char* id, KRArray<int> values, int target) {
    ASSERT_NE(nullptr, mesh.getMeshMapsForModif().easySwapMap<int>(id, values, target, nullptr));
}

}  // namespace

TEST(KRMeshTopoAlgoSubMeshTest, CompactedFacesComeInListOrderOrFlagOrder) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    installIntMap(*grid, "tag", {10, 11, 12, 13}, 1);
    installIntMap(*grid, "w", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 2);

    KRMesh byList;
    // The stale 99 must be gone afterwards, which shows that the map is rebuilt and not appended
    // to.
    KRArray<int> vertexMap = {99};
    auto options = allOptions(false, &vertexMap);
    KRArray<int> list = {3, 1};
    const KRStaticArray<int> view(list);
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(byList, *grid, nullptr, &view, options));
    EXPECT_TRUE(validateConnectivity(byList));
    EXPECT_EQ(kKRQuadMeshType, byList.getMeshType());
    ASSERT_EQ(6, byList.getNumVertices());
    // Vertices are numbered as the copied faces first meet them. Source face 3 comes first, so its
    // corners 4, 5, 8, 7 become 0, 1, 2, 3. Face 1 has corners 1, 2, 5, 4: 1 and 2 are new and get
    // 4 and 5, while 5 and 4 reuse 1 and 0.
    EXPECT_EQ((KRArray<int>{0, 1, 2, 3}), faceCorners(byList, 0));
    EXPECT_EQ((KRArray<int>{4, 5, 1, 0}), faceCorners(byList, 1));
    EXPECT_EQ(grid->getPositions()[4], byList.getPositions()[0]);
    // Indexed by source vertex and giving the new index, or -1 for a vertex that no copied face
    // uses.
    EXPECT_EQ((KRArray<int>{-1, 4, 5, -1, 0, 1, -1, 3, 2}), vertexMap);
    EXPECT_EQ((KRArray<int>{13, 11}), *byList.getMeshMaps().getMapArray<int>("tag"));
    EXPECT_EQ((KRArray<int>{4, 5, 8, 7, 1, 2}), *byList.getMeshMaps().getMapArray<int>("w"));

    KRMesh byFlags;
    KRBoolArray flags(4, false);
    flags.setBit(1);
    flags.setBit(3);
    // Flags have no order of their own, so faces are copied by ascending index: face 1, then face
    // 3, the reverse of the list above.
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(byFlags, *grid, &flags, nullptr, options));
    EXPECT_EQ((KRArray<int>{0, 1, 2, 3}), faceCorners(byFlags, 0));
    EXPECT_EQ(grid->getPositions()[1], byFlags.getPositions()[0]);
    EXPECT_EQ((KRArray<int>{11, 13}), *byFlags.getMeshMaps().getMapArray<int>("tag"));
}

TEST(KRMeshTopoAlgoSubMeshTest, WhenFlagsAndAListDisagreeMapsFollowTheCopiedFaces) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    installIntMap(*grid, "tag", {10, 11, 12, 13}, 1);
    KRBoolArray flags(4, false);
    flags.setBit(0);
    KRArray<int> list = {2, 3};
    const KRStaticArray<int> view(list);
    KRMesh dst;
    auto options = allOptions(false);
    // With both selections given, the flags win: face 0 is copied and the list {2, 3} is ignored.
    // The tag 10 shows that the maps use the same choice.
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(dst, *grid, &flags, &view, options));
    EXPECT_EQ(1, dst.getNumFaces());
    EXPECT_EQ((KRArray<int>{10}), *dst.getMeshMaps().getMapArray<int>("tag"));
}

TEST(KRMeshTopoAlgoSubMeshTest, SharedVerticesKeepEverySourceVertex) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 12, 16, 1.0f);
    KRMesh dst;
    KRArray<int> vertexMap = {1, 2, 3};
    auto options = allOptions(true, &vertexMap);
    KRArray<int> list = {40};
    const KRStaticArray<int> view(list);
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(dst, sphere, nullptr, &view, options));
    EXPECT_EQ(sphere.getNumVertices(), dst.getNumVertices());
    EXPECT_EQ(1, dst.getNumFaces());
    EXPECT_EQ(faceCorners(sphere, 40), faceCorners(dst, 0));
    // With shared vertices the numbering does not change, so no map is needed and the old content
    // is cleared.
    EXPECT_TRUE(vertexMap.empty());
    EXPECT_TRUE(validateConnectivity(dst));
}

TEST(KRMeshTopoAlgoSubMeshTest, UVsAreCarriedWhenTheSourceHasThem) {
    auto grid = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRArray<int> list = {1, 3};
    const KRStaticArray<int> view(list);
    KRMesh dst;
    auto options = allOptions(false);
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(dst, *grid, nullptr, &view, options));
    const KRMeshUVs& uvs = *dst.getCurrentUVs();
    ASSERT_EQ(6, uvs.getNumUVCoords()) << "the right faces use six coordinates";
    ASSERT_EQ(dst.getNumCorners(), uvs.getNumCorners());
    const KRMeshUVs& source = *grid->getCurrentUVs();
    for (int k = 0; k < 4; ++k) {
        // Coordinates are compared through the corner indices of both sides, because extraction
        // may renumber the UV coordinates.
        EXPECT_EQ(source.getUVCoords()[source.getCornerIndices()[grid->getFaceStart(1) + k]],
                  uvs.getUVCoords()[uvs.getCornerIndices()[k]]);
    }

    auto plain = KRMeshTestFixtures::makeGridWithBorder();
    KRMesh noUVs;
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(noUVs, *plain, nullptr, &view, options));
    EXPECT_EQ(0, noUVs.getCurrentUVs()->getNumUVCoords());
}

TEST(KRMeshTopoAlgoSubMeshTest, EmptyAndMissingSelections) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> vertexMap = {7};
    auto options = allOptions(false, &vertexMap);
    KRMesh dst;
    // Having no selection at all is an error that leaves vertexMap and the destination untouched,
    // whereas an empty list below is valid and yields an empty mesh.
    EXPECT_EQ(RC_BAD_INPUT, KRMeshTopoAlgo::extractSubMesh(dst, *grid, nullptr, nullptr, options));
    EXPECT_EQ((KRArray<int>{7}), vertexMap);
    EXPECT_EQ(0, dst.getNumVertices());

    const KRStaticArray<int> none;
    EXPECT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(dst, *grid, nullptr, &none, options));
    EXPECT_EQ(0, dst.getNumFaces());
    EXPECT_EQ(0, dst.getNumVertices());

    KRFlaggedIndexArray<int> selected;
    selected.addIndex(2);
    KRMesh fromSet;
    EXPECT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMesh(fromSet, *grid, selected, options));
    EXPECT_EQ(1, fromSet.getNumFaces());
    EXPECT_EQ(4, fromSet.getNumVertices());
}

TEST(KRMeshTopoAlgoSubMeshTest, OverlappingBlocksMakeMeshesSharingFaces) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArrayByBlocs<int> blocks;
    blocks.clear();
    blocks.addBloc(KRArray<int>{0, 1});
    blocks.addBloc(KRArray<int>{1, 3});
    KRArray<KRMesh*> parts = {nullptr};
    auto options = allOptions(false);
    ASSERT_EQ(RC_OK, KRMeshTopoAlgo::extractSubMeshes(parts, *grid, blocks, options));
    ASSERT_EQ(2, parts.size());
    // The caller owns the returned meshes, so they are wrapped before any check can leave the
    // test.
    std::unique_ptr<KRMesh> first(parts[0]);
    std::unique_ptr<KRMesh> second(parts[1]);
    EXPECT_EQ(2, first->getNumFaces());
    EXPECT_EQ(2, second->getNumFaces());
    EXPECT_EQ(first->getPositions()[first->getFaceVertices(1)[0]],
              second->getPositions()[second->getFaceVertices(0)[0]])
        << "face 1 of the source in both";
    EXPECT_TRUE(validateConnectivity(*first));
    EXPECT_TRUE(validateConnectivity(*second));
}
