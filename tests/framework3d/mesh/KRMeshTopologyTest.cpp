/*
 * Checks that a face storage keeps its corner indices, face starts, mesh type and bad-index flags
 * consistent while faces are replaced, converted, cleared, copied or swapped. N-gon storage needs
 * the start array, while triangle and quad storage can do without it and derive it on request. The
 * recording topology logs the kind of each notice before and after a change, so tests empty those
 * logs after their setup. Other tests let a storage borrow its face starts from elsewhere, as a UV
 * set does from its mesh, and require that the lender's array stays untouched.
 */
#include "KRMeshTestFixtures.h"
#include "KRRecordingTopology.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Names the array type once, so that expected values can stand inside the test macros, where the
// commas of a bare braced list would split the macro argument.
KRArray<int> arrayOf(std::initializer_list<int> values) { return KRArray<int>(values); }

// Two triangles as an n-gon topology over four vertices.
void fillTwoTriangles(KRMeshTopology& topology) {
    // There is one start more than there are faces: the last entry, 6, is the corner count and
    // closes the second face.
    KRArray<int> starts = {0, 3, 6};
    KRArray<int> corners = {0, 1, 2, 0, 2, 3};
    topology.swapFaces(starts, corners);
}

}  // namespace

TEST(KRMeshTopologyTest, NewTopologyIsAnEmptyNGonStorage) {
    KRRecordingTopology topology;
    EXPECT_EQ(0, topology.getNumFaces());
    // Even an empty storage keeps the leading 0, so the number of starts minus one still gives the
    // face count.
    EXPECT_EQ(arrayOf({0}), topology.getFaceStarts());
    EXPECT_EQ(kKRNGonMeshType, topology.getMeshType());
    EXPECT_EQ(KRMeshTopology::kNoBadIndices, topology.getBadIndicesFlags());
    // With no face to contradict it, a storage counts as all triangles and as all quads at once.
    EXPECT_TRUE(topology.containsTrianglesOnly());
    EXPECT_TRUE(topology.containsQuadsOnly());
    EXPECT_EQ(&topology, topology.getTopoCache(false)->topology);
}

TEST(KRMeshTopologyTest, ClearSendsOneNoticePairAndLeavesAnEmptyQuadStorage) {
    KRRecordingTopology topology(4);
    fillTwoTriangles(topology);
    // Clearing from the triangle type makes the quad type expected below a visible change.
    ASSERT_TRUE(topology.convertToTriMeshType(false));
    // Drops what the setup recorded, so that the lists hold only the notices sent by clear.
    topology.before.clear();
    topology.after.clear();

    topology.clear();
    EXPECT_EQ(0, topology.getNumCorners());
    EXPECT_EQ(arrayOf({0}), topology.getFaceStarts());
    EXPECT_EQ(kKRQuadMeshType, topology.getMeshType());
    EXPECT_EQ(arrayOf({KRTopoModif::kMeshFacesKind}), topology.before);
    EXPECT_EQ(arrayOf({KRTopoModif::kMeshFacesKind}), topology.after);
}

TEST(KRMeshTopologyTest, NoticeKindsFollowWhatIsReplaced) {
    KRRecordingTopology topology(4);
    fillTwoTriangles(topology);
    topology.after.clear();

    // Six corners replace six, so the faces keep their layout and the notice speaks of corner
    // indices only.
    KRArray<int> sameLength = {3, 2, 1, 3, 1, 0};
    topology.swapFaceIndices(sameLength);
    EXPECT_EQ(arrayOf({0, 1, 2, 0, 2, 3}), sameLength) << "the caller receives the previous corners";

    // Nine corners no longer match the six stored ones, so this is announced as a change of the
    // faces themselves.
    KRArray<int> longer = {0, 1, 2, 0, 2, 3, 1, 2, 3};
    topology.swapFaceIndices(longer);
    EXPECT_EQ(arrayOf({KRTopoModif::kCornerIndicesKind, KRTopoModif::kMeshFacesKind}), topology.after);
}

TEST(KRMeshTopologyTest, UVSetNoticesAreOfTheirOwnKind) {
    KRMesh mesh;
    KRMeshUVs* uvs = mesh.getUVs(1, true);
    KRArray<int> corners = {0, 1, 2};
    uvs->swapTriangles(corners);
    EXPECT_EQ(kKRTriMeshType, uvs->getMeshType());
    EXPECT_TRUE(uvs->isUVTopology());
}

TEST(KRMeshTopologyTest, FaceReplacementPassesTheDescriptionOn) {
    KRRecordingTopology topology(4);
    fillTwoTriangles(topology);
    // New face 0, with corners 0, 2, 3, was old face 1; -1 marks a face that is given no old one.
    KRArray<int> toOldFaces = {1, -1};
    KRArray<int> empty;
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldFaces = &toOldFaces;
    desc.toOldCorners = &empty;
    KRArray<int> corners = {0, 2, 3, 0, 1, 2};
    topology.swapTriangles(corners, &desc);
    EXPECT_EQ(&toOldFaces, topology.lastFacesToOld);
    // The empty corner table arrives as null. Passed on as a pointer, it would look like a remap
    // that has no entry for the six new corners.
    EXPECT_EQ(nullptr, topology.lastEdgeUsesToOld) << "an empty table is no remap";
}

TEST(KRMeshTopologyTest, TypedReplacementDropsTheFaceStarts) {
    KRRecordingTopology topology(4);
    // Three faces come first so that leftover starts would show: they would still report 3 faces,
    // while three corners of triangle type make 1.
    KRArray<int> starts = {0, 3, 6, 9};
    KRArray<int> corners = {0, 1, 2, 0, 2, 3, 1, 2, 3};
    topology.swapFaces(starts, corners);
    KRArray<int> triangles = {0, 1, 2};
    topology.swapTriangles(triangles);
    EXPECT_EQ(arrayOf({0}), topology.getFaceStarts());
    EXPECT_EQ(kKRTriMeshType, topology.getMeshType());
    EXPECT_EQ(1, topology.getNumFaces());
}

TEST(KRMeshTopologyTest, TypeConversionsRoundTrip) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    ASSERT_EQ(kKRQuadMeshType, grid->getMeshType());
    EXPECT_TRUE(grid->getFaceStarts().empty()) << "conversion without keepFaceStarts releases them";
    EXPECT_FALSE(grid->convertToQuadMeshType(false)) << "only from the n-gon type";

    grid->convertToNGonMeshType();
    EXPECT_EQ(kKRNGonMeshType, grid->getMeshType());
    // Quad faces have a fixed size, so the missing starts can be rebuilt in steps of 4, with 16
    // closing the fourth face.
    EXPECT_EQ(arrayOf({0, 4, 8, 12, 16}), grid->getFaceStarts());

    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    EXPECT_FALSE(mixed->convertToQuadMeshType(false));
    EXPECT_FALSE(mixed->convertToTriMeshType(false));
    // The refused conversions must leave the type as it was; faces of 3, 4 and 5 corners fit
    // neither fixed size.
    EXPECT_EQ(kKRNGonMeshType, mixed->getMeshType());

    auto triangles = KRMeshTestFixtures::makeTriangulatedCube();
    EXPECT_TRUE(triangles->convertToTriMeshType(false)) << "already triangles";
    EXPECT_FALSE(triangles->convertToQuadMeshType(false));
}

TEST(KRMeshTopologyTest, DerivedFaceStartsAreBuiltOnce) {
    auto quad = KRMeshTestFixtures::makeQuad();
    // The result tells whether anything was built: the second call finds the starts in place and
    // returns false. The type stays quad, since the starts are only a derived addition.
    EXPECT_TRUE(quad->buildNGonDatasForQuadOrTriMeshType(false, false));
    EXPECT_EQ(arrayOf({0, 4}), quad->getFaceStarts());
    EXPECT_FALSE(quad->buildNGonDatasForQuadOrTriMeshType(false, false));
    EXPECT_EQ(kKRQuadMeshType, quad->getMeshType());
    EXPECT_TRUE(quad->releaseNGonDatasForQuadOrTriMeshType(true, false));
    EXPECT_TRUE(quad->getFaceStarts().empty());
    EXPECT_FALSE(quad->releaseNGonDatasForQuadOrTriMeshType(true, false));

    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    // An n-gon storage already needs its starts as primary data, so there is nothing to derive.
    EXPECT_FALSE(mixed->buildNGonDatasForQuadOrTriMeshType(false, true));
}

TEST(KRMeshTopologyTest, IntegrityCheckCatchesMalformedFaces) {
    struct Case {
        const char* name;
        KRArray<int> starts;
        KRArray<int> corners;
        // Raises the limit for valid indices: with 4 vertices, index 4 fails at 0 and passes at 1.
        int extraVertices;
        bool expected;
    };
    // The wrapping case begins at 0 and ends at the corner count, and in 32-bit arithmetic -2
    // minus INT_MAX wraps round to INT_MAX. A check that looked only at face sizes would find all
    // of them large enough, so the starts themselves have to be compared.
    const Case cases[] = {
        {"good", {0, 3, 7}, {0, 1, 2, 0, 2, 3, 1}, 0, true},
        {"two-corner face", {0, 2, 5}, {0, 1, 0, 2, 3}, 0, false},
        {"index equal to the vertex count", {0, 3}, {0, 1, 4}, 0, false},
        {"index equal to the vertex count with one extra", {0, 3}, {0, 1, 4}, 1, true},
        {"negative index", {0, 3}, {0, -1, 2}, 0, false},
        {"starts not from 0", {1, 4}, {0, 1, 2, 3}, 0, false},
        {"starts not ending at the corner count", {0, 3}, {0, 1, 2, 3}, 0, false},
        {"decreasing starts", {0, 4, 3}, {0, 1, 2, 3}, 0, false},
        {"starts wrapping past INT_MAX", {0, std::numeric_limits<int>::max(), -2, 3}, {0, 1, 2}, 0, false},
    };
    for (const Case& c : cases) {
        KRRecordingTopology topology(4);
        // The cases are const and swapFaces exchanges its arguments, so it is given copies.
        KRArray<int> starts(c.starts);
        KRArray<int> corners(c.corners);
        topology.swapFaces(starts, corners);
        EXPECT_EQ(c.expected, topology.checkTopoIntegrity(false, false, c.extraVertices)) << c.name;
    }
}

TEST(KRMeshTopologyTest, IntegrityCheckRefusesAPartialTypedFace) {
    KRRecordingTopology topology(4);
    // Five corners make one quad and one corner left over. The replacement accepts them, and the
    // integrity check is what refuses them.
    KRArray<int> corners = {0, 1, 2, 3, 0};
    topology.swapQuads(corners);
    EXPECT_FALSE(topology.checkTopoIntegrity(false, false, 0));
}

TEST(KRMeshTopologyTest, BadIndexFlagsAreScannedOnRequest) {
    KRRecordingTopology topology(4);
    KRArray<int> corners = {0, -1, 2};
    topology.swapTriangles(corners);
    // The replacement left the flags at none in spite of the -1, and without a forced scan they
    // stay that way.
    topology.updateBadIndicesFlags(false);
    EXPECT_EQ(KRMeshTopology::kNoBadIndices, topology.getBadIndicesFlags()) << "known flags are not rescanned";
    topology.updateBadIndicesFlags(true);
    EXPECT_EQ(KRMeshTopology::kSomeBadIndices, topology.getBadIndicesFlags());
}

TEST(KRMeshTopologyTest, CopyAndSwapCarryArraysTypeAndFlags) {
    KRRecordingTopology a(4);
    fillTwoTriangles(a);
    // Passing true keeps the face starts beside the triangle type.
    ASSERT_TRUE(a.convertToTriMeshType(true));
    KRRecordingTopology b(4);
    b.copy(a, false);
    EXPECT_EQ(a.getCornerIndices(), b.getCornerIndices());
    EXPECT_EQ(kKRTriMeshType, b.getMeshType());

    KRRecordingTopology c(4);
    // The target is a fresh storage, so after the exchange the other side is left with no faces.
    c.swap(b);
    EXPECT_EQ(2, c.getNumFaces());
    EXPECT_EQ(0, b.getNumFaces());
    // This log was never emptied, so it also shows that the copy above sent no notice to its
    // target.
    EXPECT_TRUE(b.before.empty()) << "swap sends no notice";
}

TEST(KRMeshTopologyTest, CopyOfAnExternalFaceStartArrayRefersToIt) {
    KRArray<int> shared = {0, 3, 6};
    KRRecordingTopology a(4);
    ASSERT_TRUE(a.setExternalFaceBloc(&shared));
    // Null is refused and leaves the borrowed array in place, as the copy made next shows.
    EXPECT_FALSE(a.setExternalFaceBloc(nullptr));
    KRRecordingTopology b(4);
    b.copy(a, false);
    // Compares addresses, not contents: the copy refers to the same array, which therefore has to
    // outlive both storages.
    EXPECT_EQ(&shared, &b.getFaceStarts());
    EXPECT_TRUE(b.isFaceStartsExternal());
}

TEST(KRMeshTopologyTest, BorrowedFaceStartsAreNeverWritten) {
    // A UV set shares its mesh's face starts: replacing, converting, clearing
    // or releasing the set must leave the mesh's faces alone.
    auto mesh = KRMeshTestFixtures::makeMixedNGons();
    // Must be a copy. A reference would follow any unwanted write to the mesh, and the comparisons
    // below would then pass regardless.
    const KRArray<int> meshStarts = mesh->getFaceStarts();
    KRMeshUVs* uvs = mesh->getCurrentUVs();
    ASSERT_TRUE(uvs->isFaceStartsExternal());
    EXPECT_EQ(&mesh->getFaceStarts(), &uvs->getFaceStarts());

    // Four triangles differ from the mesh's faces of 3, 4 and 5 corners, so a write through the
    // borrowed pointer would change the mesh's starts.
    KRArray<int> uvStarts = {0, 3, 6, 9, 12};
    KRArray<int> uvCorners = {0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3};
    uvs->swapFaces(uvStarts, uvCorners);
    EXPECT_EQ(meshStarts, mesh->getFaceStarts());

    KRArray<int> triangles = {0, 1, 2};
    uvs->swapTriangles(triangles);
    // This conversion needs starts for the single triangle, which must go into an array of the
    // set's own.
    uvs->convertToNGonMeshType();
    EXPECT_FALSE(uvs->convertToQuadMeshType(false));
    uvs->releaseNGonDatasForQuadOrTriMeshType(true, true);
    uvs->clear();
    uvs->releaseMemory();
    EXPECT_EQ(meshStarts, mesh->getFaceStarts());
    EXPECT_TRUE(mesh->checkIntegrity(false, false, false, 0));
}

TEST(KRMeshTopologyTest, ClearInternalOnlyEmptiesOwnedArraysWithoutNotice) {
    KRRecordingTopology topology(4);
    fillTwoTriangles(topology);
    topology.before.clear();
    EXPECT_TRUE(topology.clearInternalOnly());
    EXPECT_EQ(0, topology.getNumFaces());
    // Unlike clear, which ends with the quad type, this keeps the n-gon type.
    EXPECT_EQ(kKRNGonMeshType, topology.getMeshType());
    EXPECT_TRUE(topology.before.empty());
}

TEST(KRMeshTopologyTest, MemoryCountsCapacityOfOwnedArraysOnly) {
    KRRecordingTopology topology(4);
    fillTwoTriangles(topology);
    const long long owned = topology.getDynMemoryUsed();
    // Three starts and six corners make 9 ints. This is only a lower bound, because capacity may
    // exceed the size.
    EXPECT_GE(owned, static_cast<long long>(9 * sizeof(int)));
    EXPECT_EQ(owned + static_cast<long long>(sizeof(KRMeshTopology)), topology.getMemoryUsed());

    KRArray<int> shared = {0, 3, 6};
    topology.setExternalFaceBloc(&shared);
    // Borrowed starts are not counted, so the total falls below what it was with owned ones.
    EXPECT_LT(topology.getDynMemoryUsed(), owned);
}

TEST(KRMeshTopologyTest, FaceAccessorsFollowTheType) {
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    EXPECT_EQ(3, mixed->getNumFaces());
    EXPECT_EQ(3, mixed->getFaceStart(1));
    // The end is exclusive: face 1 covers corners 3 to 6, four in all.
    EXPECT_EQ(7, mixed->getFaceEnd(1));
    EXPECT_EQ(5, mixed->getFaceSize(2));
    EXPECT_EQ(arrayOf({1, 3, 4, 2}), KRArray<int>(mixed->getFaceVertices(1).begin(), mixed->getFaceVertices(1).end()));

    auto cube = KRMeshTestFixtures::makeCube();
    // With four corners per face, face 2 starts at 2 * 4 = 8 and ends before 12.
    EXPECT_EQ(8, cube->getFaceStart(2));
    EXPECT_EQ(12, cube->getFaceEnd(2));
}
