/*
 * Checks the removal of vertices that no face uses and of faces that repeat another one. Each test
 * builds a small mesh, runs one removal, and compares the returned count with the corner indices
 * and the data attached to vertices or faces. Removal renumbers what is left, so the tests also
 * follow maps, UV points and positions to their new indices. The unused-vertex options carry
 * results back as well as settings in, so a test keeps them in a variable and reads them after the
 * call.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

namespace {

// The result only points to filter and oldToNew, so both must live until the removal has run.
// Either may be null: without a filter the unused vertices all qualify, and without a map none is
// reported.
KRMeshTopoAlgoBase::RemoveUnusedVerticesOptions unusedOptions(const KRBoolArray* filter, KRArray<int>* oldToNew) {
    return KRMeshTopoAlgoBase::RemoveUnusedVerticesOptions{filter, 7, 0, oldToNew};
}

int removeDuplicates(KRMesh& mesh, bool includeReversed) {
    KRMeshTopoAlgoBase::RemoveDuplicatedFacesOptions options{includeReversed};
    return KRMeshTopoAlgoBase::removeDuplicatedFaces(mesh, options);
}

// starts needs one entry more than there are faces: face f owns corners starts[f] up to, not
// including, starts[f + 1]. The n-gon type lets triangles and quads share a mesh.
std::unique_ptr<KRMesh> makeNGons(const KRArray<KRVec3f>& positions, const KRArray<int>& starts,
                                  const KRArray<int>& corners) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRNGonMeshType);
    return mesh;
}

// copies copies of the triangle 0 1 2, each started at the next corner.
std::unique_ptr<KRMesh> makeStackedCopies(const KRArray<KRVec3f>& positions, int copies) {
    KRArray<int> starts;
    KRArray<int> corners;
    for (int f = 0; f < copies; ++f) {
        starts.push_back(3 * f);
        for (int k = 0; k < 3; ++k) {
            // Face 0 is 0 1 2, face 1 is 1 2 0, face 2 is 2 0 1, and face 3 is 0 1 2 again.
            corners.push_back((f + k) % 3);
        }
    }
    // The closing offset that ends the last face.
    starts.push_back(3 * copies);
    return makeNGons(positions, starts, corners);
}

const KRArray<KRVec3f> kFivePoints = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
                                      KRVec3f(2, 0, 0)};

}  // namespace

TEST(KRMeshTopoAlgoBaseCleanUpTest, UnusedVertexIsRemovedAndVertexDataFollows) {
    // Vertex 1 unused among five: the faces use 0, 2, 3, 4.
    auto mesh = makeNGons(kFivePoints, {0, 3, 6}, {0, 2, 3, 0, 4, 2});
    KRArray<int> ids = {10, 11, 12, 13, 14};
    mesh->getMeshMapsForModif().easySwapMap<int>("ids", ids, KRMeshMapBase::kTargetVertex, nullptr);
    KRArray<int> oldToNew;
    // A named variable is needed because status and vertexCountBefore are read from it after the
    // call.
    auto options = unusedOptions(nullptr, &oldToNew);
    EXPECT_EQ(1, KRMeshTopoAlgoBase::removeUnusedVertices(*mesh, options));
    EXPECT_EQ(0, options.status);
    EXPECT_EQ(5, options.vertexCountBefore);
    // Indexed by old vertex: 1 is gone and gets -1, and those above it move down by one. The
    // second face, 0 4 2, thus becomes 0 3 1 in the corners below.
    EXPECT_EQ(KRArray<int>({0, -1, 1, 2, 3}), oldToNew);
    EXPECT_EQ(KRArray<int>({0, 1, 2, 0, 3, 1}), mesh->getCornerIndices());
    EXPECT_EQ(4, mesh->getNumVertices());
    // This is the point of old vertex 2, so positions moved along with the indices.
    EXPECT_EQ(KRVec3f(1, 1, 0), mesh->getPositions()[1]);
    EXPECT_EQ(KRArray<int>({10, 12, 13, 14}), *mesh->getMeshMaps().getMapArray<int>("ids"));
    EXPECT_TRUE(validateConnectivity(*mesh));

    auto fixture = KRMeshTestFixtures::makeWithUnusedVertex();
    auto all = unusedOptions(nullptr, nullptr);
    EXPECT_EQ(1, KRMeshTopoAlgoBase::removeUnusedVertices(*fixture, all));
    EXPECT_EQ(4, fixture->getNumVertices());
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*fixture));
}

TEST(KRMeshTopoAlgoBaseCleanUpTest, FilterAndNothingToRemove) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    // Four flags for five vertices. The unused vertex 4 has no flag, which counts as not selected
    // even though every flag present is set.
    KRBoolArray shortFilter(4, true);
    KRArray<int> oldToNew = {99};
    auto filtered = unusedOptions(&shortFilter, &oldToNew);
    EXPECT_EQ(0, KRMeshTopoAlgoBase::removeUnusedVertices(*mesh, filtered)) << "vertex 4 lies beyond the filter";
    // The map is not written when nothing is removed, so a caller must look at the returned count
    // before using it.
    EXPECT_EQ(KRArray<int>({99}), oldToNew) << "left as given";
    EXPECT_EQ(5, filtered.vertexCountBefore);
    EXPECT_EQ(0, filtered.status);
    EXPECT_EQ(5, mesh->getNumVertices());
}

TEST(KRMeshTopoAlgoBaseCleanUpTest, OutsidePositionsAreNeverWritten) {
    auto source = KRMeshTestFixtures::makeWithUnusedVertex();
    const KRArray<KRVec3f> outside = source->getVerticesArray();
    KRMesh mesh;
    // The mesh reads its positions from an array it does not own. Removal has to give the mesh an
    // array of its own before dropping a point.
    mesh.setExternalVerticesConstPtr(&outside);
    KRArray<int> corners(source->getCornerIndices());
    KRArray<int> starts = {0, 3, 6};
    mesh.swapFaces(starts, corners);
    auto options = unusedOptions(nullptr, nullptr);
    EXPECT_EQ(1, KRMeshTopoAlgoBase::removeUnusedVertices(mesh, options));
    // The outside array keeps its five points while the mesh goes down to four.
    EXPECT_EQ(5, outside.size());
    EXPECT_EQ(4, mesh.getNumVertices());
    EXPECT_EQ(source->getPositions()[3], mesh.getPositions()[3]);
}

TEST(KRMeshTopoAlgoBaseCleanUpTest, UVSetAndBareTopology) {
    // UV points 0..4, the faces use 0, 1, 3, 4.
    auto mesh = makeNGons(kFivePoints, {0, 3, 6}, {0, 2, 3, 0, 4, 2});
    KRMeshUVs* uvs = mesh->getCurrentUVs();
    for (int i = 0; i < 5; ++i) {
        // The first coordinate equals the point's index, so the points left over show which one
        // was dropped.
        uvs->getUVCoordsForModif_internal().push_back(KRVec2f(static_cast<float>(i), 0));
    }
    // Point 2 is not used. After the removal 3 becomes 2 and 4 becomes 3, which turns these
    // corners into 0 1 2 0 3 1.
    KRArray<int> uvCorners = {0, 1, 3, 0, 4, 1};
    uvs->swapFaceIndices(uvCorners);
    auto options = unusedOptions(nullptr, nullptr);
    EXPECT_EQ(1, KRMeshTopoAlgoBase::removeUnusedVertices(uvs, options));
    EXPECT_EQ(KRArray<int>({0, 1, 2, 0, 3, 1}), uvs->getCornerIndices());
    EXPECT_EQ(KRArray<KRVec2f>({KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(3, 0), KRVec2f(4, 0)}), uvs->getUVCoords());
    EXPECT_EQ(5, mesh->getNumVertices()) << "the mesh is another topology";

    // A topology with four vertices and a single triangle on 0, 2 and 3, leaving vertex 1 unused.
    KRMeshTestTopology bare(4, {0, 3}, {0, 2, 3});
    KRArray<int> oldToNew;
    auto bareOptions = unusedOptions(nullptr, &oldToNew);
    EXPECT_EQ(1, KRMeshTopoAlgoBase::removeUnusedVertices(&bare, bareOptions));
    EXPECT_EQ(KRArray<int>({0, -1, 1, 2}), oldToNew);
    // For such a topology the call only reports the count and the map. The corners keep the old
    // indices, and applying the map is left to the caller.
    EXPECT_EQ(KRArray<int>({0, 2, 3}), bare.getCornerIndices()) << "not changed";
}

TEST(KRMeshTopoAlgoBaseCleanUpTest, DuplicatedFacesKeepTheLowestCopy) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        bool includeReversed;
        int removed;
        // The corners expected after the removal, with the remaining faces closed up in their old
        // order.
        KRArray<int> corners;
    };
    // Two faces match when one's corner cycle is a rotation of the other's, so 2 0 1 repeats 0 1
    // 2. The lowest face stays with its own first corner. Sharing vertices is not enough: the quad
    // 0 1 2 3 and the triangle 0 1 2 both remain.
    Case cases[] = {
        {"copy started at another corner", KRMeshDefectFixtures::makeDuplicatedFace(), false, 1, {0, 1, 2, 0, 2, 3}},
        {"reversed copy, not asked",
         KRMeshDefectFixtures::makeFaceRepeatedReversed(),
         false,
         0,
         {0, 1, 2, 0, 2, 1, 0, 2, 3}},
        {"reversed copy, asked", KRMeshDefectFixtures::makeFaceRepeatedReversed(), true, 1, {0, 1, 2, 0, 2, 3}},
        {"three copies", makeNGons(kFivePoints, {0, 3, 6, 9}, {0, 1, 2, 2, 0, 1, 1, 2, 0}), false, 2, {0, 1, 2}},
        // A host's mesh of one face stacked many times: each copy is tested
        // once, not against every other.
        {"twenty thousand copies", makeStackedCopies(kFivePoints, 20000), false, 19999, {0, 1, 2}},
        {"quad and triangle on three shared vertices",
         makeNGons(kFivePoints, {0, 4, 7}, {0, 1, 2, 3, 0, 1, 2}),
         true,
         0,
         {0, 1, 2, 3, 0, 1, 2}},
        // The quad (v, a, v, b) read backwards from its second v is itself.
        {"quad passing twice through a vertex",
         makeNGons(kFivePoints, {0, 3, 7}, {0, 1, 4, 2, 3, 2, 1}),
         true,
         1,
         {0, 1, 4}},
    };
    // By reference, since each case owns its mesh through a unique_ptr and cannot be copied.
    for (Case& c : cases) {
        // Must be read before the removal changes the face count.
        const int faces = c.mesh->getNumFaces();
        EXPECT_EQ(c.removed, removeDuplicates(*c.mesh, c.includeReversed)) << c.name;
        EXPECT_EQ(faces - c.removed, c.mesh->getNumFaces()) << c.name;
        EXPECT_EQ(c.corners, c.mesh->getCornerIndices()) << c.name;
        EXPECT_TRUE(validateConnectivity(*c.mesh)) << c.name;
    }
}

TEST(KRMeshTopoAlgoBaseCleanUpTest, DuplicateRemovalRepairsAndFaceMapsFollow) {
    auto mesh = KRMeshDefectFixtures::makeFaceRepeatedReversed();
    KRArray<int> groups = {5, 6, 7};
    mesh->getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, KRMeshMapBase::kTargetFace,
                                                 nullptr);
    EXPECT_EQ(1, removeDuplicates(*mesh, true));
    // Face 1 is the reversed copy. Its value 6 goes with it, and face 2 moves to index 1 with its
    // value 7.
    EXPECT_EQ(KRArray<int>({5, 7}), *mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*mesh));
    // The two triangles left, 0 1 2 and 0 2 3, cover an area of 1. A remaining copy would add to
    // it.
    EXPECT_NEAR(1.0f, KRMeshDefectFixtures::areaOf(*mesh), 1e-6f);
}
