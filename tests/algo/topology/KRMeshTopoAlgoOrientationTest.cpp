/*
 * Checks how faces are tested for a consistent orientation, which ones are listed for reversal,
 * and how a mesh is reoriented together with its UV set and hard edges. Two neighbours agree when
 * they run their shared edge in opposite directions. The orientability test settles each chart by
 * its lowest face, while reorientation of closed pieces follows the majority, or the outward side
 * on a tie, so the two can turn different faces. Many tests fill the output list with a marker
 * first, to tell whether a call replaces, empties, appends to or leaves it.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// Gives the mesh's current UV set one UV point per corner, numbered like the
// corners, at (corner, 0).
void giveCornerUVs(KRMesh& mesh) {
    KRMeshUVs* uvs = mesh.getCurrentUVs();
    KRArray<KRVec2f>& coords = uvs->getUVCoordsForModif_internal();
    KRArray<int> corners;
    for (int c = 0; c < mesh.getNumCorners(); ++c) {
        // The current UV set is expected to be empty, since points are appended and the identity
        // numbering below starts at 0. After a reversal, the UV indices then spell out where each
        // corner went.
        coords.push_back(KRVec2f(static_cast<float>(c), 0));
        corners.push_back(c);
    }
    uvs->swapFaceIndices(corners);
}

// Three triangles on the edge 0-1, the third one (0, 1, 4) followed by
// (1, 4, 5), which runs 1-4 the same way: that pair is reached from the rest
// only across the non-manifold edge.
std::unique_ptr<KRMesh> makeInconsistentPartBehindNonManifoldEdge() {
    auto mesh = std::make_unique<KRMesh>();
    // Faces 0 and 1 run the edge 0-1 in opposite directions and face 2 runs it like face 0. Faces
    // 2 and 3 both run 1 to 4, so one of them has to be turned.
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0.5f, -1, 0),
                                 KRVec3f(0.5f, 0, 1), KRVec3f(1.5f, 0, 1)},
                                {0, 3, 6, 9, 12}, {0, 1, 2, 1, 0, 3, 0, 1, 4, 1, 4, 5}, kKRTriMeshType);
    return mesh;
}

}  // namespace

TEST(KRMeshTopoAlgoOrientationTest, FacesToReverseKeepTheLowestFaceOfEachChart) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        KRArray<int> expected;
    };
    auto cubeWithFirstFaceReversed = KRMeshTestFixtures::makeCube();
    KRArray<int> corners(cubeWithFirstFaceReversed->getCornerIndices());
    // Swapping the second and fourth corner of a quad reverses it while keeping its first corner:
    // (a, b, c, d) becomes (a, d, c, b).
    std::swap(corners[1], corners[3]);
    cubeWithFirstFaceReversed->swapFaceIndices(corners);
    Case cases[] = {
        {"consistent closed cube", KRMeshTestFixtures::makeCube(), {}},
        {"pair with the second reversed", KRMeshDefectFixtures::makeOppositeOrientationPair(), {1}},
        {"open box with a flipped side", KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide(), {1}},
        {"first face reversed against the others", std::move(cubeWithFirstFaceReversed), {1, 2, 3, 4, 5}},
        {"two charts, each kept by its lowest face", KRMeshTopologyFixtures::makeTrianglesSharingOneVertex(), {}},
    };
    for (Case& c : cases) {
        // The stale 42 must disappear, which shows that a successful call replaces the list.
        KRArray<int> reversed = {42};
        EXPECT_TRUE(KRMeshTopoAlgo::isOrientable(*c.mesh, &reversed, false)) << c.name;
        EXPECT_EQ(c.expected, reversed) << c.name;
    }
}

TEST(KRMeshTopoAlgoOrientationTest, ReorientationRepairsTheDefectFixtures) {
    std::unique_ptr<KRMesh> meshes[] = {KRMeshDefectFixtures::makeOppositeOrientationPair(),
                                        KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide()};
    for (auto& mesh : meshes) {
        const float area = KRMeshDefectFixtures::areaOf(*mesh);
        EXPECT_FALSE(KRMeshTopoAlgo::isOrientedMesh(*mesh));
        EXPECT_TRUE(KRMeshTopoAlgo::reorientMesh(*mesh, false));
        EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*mesh));
        EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*mesh), 1e-6f);
    }
    auto pair = KRMeshDefectFixtures::makeOppositeOrientationPair();
    KRMeshTopoAlgo::reorientMesh(*pair, false);
    // The second triangle (1, 2, 3) becomes (3, 2, 1). Keeping its first corner and swapping the
    // others would give (1, 3, 2), the same orientation but another corner order, which the UV
    // indices depend on.
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3, 2, 1}), pair->getCornerIndices()) << "the whole corner range reversed";
}

TEST(KRMeshTopoAlgoOrientationTest, MoebiusStripCannotBeOrientedAndStaysAsItWas) {
    auto strip = KRMeshDefectFixtures::makeMoebiusStrip();
    ASSERT_TRUE(validateConnectivity(*strip));
    KRArray<int> reversed = {42};
    // Going once around the band comes back to the first face with the opposite demand, so no
    // choice of reversals fits, even with non-manifold edges ignored.
    EXPECT_FALSE(KRMeshTopoAlgo::isOrientable(*strip, &reversed, true));
    EXPECT_TRUE(reversed.empty()) << "emptied on failure";
    const KRArray<int> corners = strip->getCornerIndices();
    EXPECT_FALSE(KRMeshTopoAlgo::reorientMesh(*strip, true));
    EXPECT_EQ(corners, strip->getCornerIndices());
}

TEST(KRMeshTopoAlgoOrientationTest, APieceThatCannotBeOrientedLeavesTheOthersToBeOriented) {
    // A Moebius band beside a pair whose second face runs their edge the
    // same way: the band keeps its faces, the pair is still made consistent.
    auto mesh = KRMeshDefectFixtures::makeMoebiusStrip();
    const int bandFaces = mesh->getNumFaces();
    ASSERT_TRUE(mesh->addMesh(*KRMeshDefectFixtures::makeOppositeOrientationPair(), nullptr));
    ASSERT_EQ(bandFaces + 2, mesh->getNumFaces());
    KRArray<int> reversed = {42};
    // The returned number counts the pieces that admit no orientation, here just the band. The
    // list still holds the pair's second face, numbered after the faces of the band.
    EXPECT_EQ(1, KRMeshTopoAlgo::listFacesToOrientPieces(*mesh, reversed));
    EXPECT_EQ(KRArray<int>({bandFaces + 1}), reversed);

    // Pieces that all admit an orientation list what isOrientable lists.
    auto box = KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide();
    KRArray<int> whole;
    ASSERT_TRUE(KRMeshTopoAlgo::isOrientable(*box, &whole, true));
    // The list still carries the result of the call above, so equality with the other list also
    // shows that it is replaced.
    EXPECT_EQ(0, KRMeshTopoAlgo::listFacesToOrientPieces(*box, reversed));
    EXPECT_EQ(whole, reversed);
}

TEST(KRMeshTopoAlgoOrientationTest, NonManifoldEdgeFailsOrIsIgnored) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    KRArray<int> reversed = {42};
    // Failing on a non-manifold edge leaves the list untouched, unlike the failure on the Moebius
    // strip, which empties it.
    EXPECT_FALSE(KRMeshTopoAlgo::isOrientable(*fan, &reversed, false));
    EXPECT_EQ(KRArray<int>({42}), reversed) << "left as it was";
    EXPECT_TRUE(KRMeshTopoAlgo::isOrientable(*fan, &reversed, true));
    EXPECT_TRUE(reversed.empty()) << "the faces meet only across the ignored edge";

    // A pair reached only across the ignored edge is oriented on its own.
    auto mesh = makeInconsistentPartBehindNonManifoldEdge();
    EXPECT_TRUE(KRMeshTopoAlgo::isOrientable(*mesh, &reversed, true));
    // With the edge 0-1 ignored, faces 2 and 3 form a chart of their own. Face 2 is its lowest and
    // stays, so face 3 is listed.
    EXPECT_EQ(KRArray<int>({3}), reversed);
    EXPECT_TRUE(KRMeshTopoAlgo::reorientMesh(*mesh, true));
    KRArray<int> bad;
    // The edge 0-1 has three uses and two possible directions, so two uses always agree, whatever
    // is turned.
    KRMeshTopoAlgo::getBadOrientMeshEdges(bad, *mesh, false);
    EXPECT_EQ(KRArray<int>({edgeOf(*mesh, 0, 1)}), bad) << "only the non-manifold edge is left";
}

TEST(KRMeshTopoAlgoOrientationTest, FaceRunningAnEdgeTwiceTheSameWayCannotBeOriented) {
    // The hexagon (0, 1, 2, 0, 1, 3) runs 0 to 1 twice.
    KRMeshTestTopology topology(4, {0, 6}, {0, 1, 2, 0, 1, 3});
    EXPECT_FALSE(KRMeshTopoAlgo::isOrientable(topology, nullptr, false));
}

TEST(KRMeshTopoAlgoOrientationTest, NothingToReverseTouchesNothing) {
    auto cube = KRMeshTestFixtures::makeCube();
    giveCornerUVs(*cube);
    const KRArray<int> corners = cube->getCornerIndices();
    EXPECT_TRUE(KRMeshTopoAlgo::reorientMesh(*cube, false));
    EXPECT_EQ(corners, cube->getCornerIndices());
    // Six quads have 24 corners, and each keeps its own UV point because a call with nothing to
    // turn leaves the set in place.
    EXPECT_EQ(24, cube->getCurrentUVs()->getNumUVCoords()) << "the UV set is kept";
    EXPECT_EQ(24, cube->getCurrentUVs()->getNumCorners());
}

TEST(KRMeshTopoAlgoOrientationTest, UVSetsAndEdgeUseDataFollowTheReversedCorners) {
    auto pair = KRMeshDefectFixtures::makeOppositeOrientationPair();
    giveCornerUVs(*pair);
    KRBoolArray hard(pair->getTopoCache(true)->numEdges, false);
    // The edge 2-3 belongs to the second triangle, the one that is going to be reversed.
    hard.setBit(edgeOf(*pair, 2, 3));
    ASSERT_TRUE(pair->getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge));

    EXPECT_TRUE(KRMeshTopoAlgo::reorientMesh(*pair, false));
    KRMeshUVs* uvs = pair->getCurrentUVs();
    // The UV set is given the type of the mesh before its own connectivity is validated below.
    uvs->setMeshType_internal(pair->getMeshType());
    // The first triangle keeps 0, 1, 2 and the second goes from 3, 4, 5 to 5, 4, 3, in step with
    // its mesh corners. The points themselves stay where they are.
    EXPECT_EQ(KRArray<int>({0, 1, 2, 5, 4, 3}), uvs->getCornerIndices());
    EXPECT_EQ(6, uvs->getNumUVCoords());
    EXPECT_TRUE(validateConnectivity(*uvs));
    const KRBoolArray* hardAfter = pair->getMeshMaps().getHardEdges_AsEdge(true);
    ASSERT_NE(nullptr, hardAfter);
    EXPECT_EQ(1, hardAfter->getNumberOfBitSet());
    // The edge is looked up again by its two vertices, so the check does not rely on edge numbers
    // surviving the reversal.
    EXPECT_TRUE(hardAfter->getBit(edgeOf(*pair, 2, 3)));
}

TEST(KRMeshTopoAlgoOrientationTest, OrientedTestAndBadEdges) {
    KRMeshTestTopology empty;
    // With no faces there is no edge to disagree on, so an empty topology counts as oriented.
    EXPECT_TRUE(KRMeshTopoAlgo::isOrientedMesh(empty));
    EXPECT_TRUE(KRMeshTopoAlgo::isOrientedMesh(*KRMeshTestFixtures::makeGridWithBorder()));
    EXPECT_FALSE(KRMeshTopoAlgo::isOrientedMesh(*KRMeshTestFixtures::makeNonManifoldFan()));

    auto pair = KRMeshDefectFixtures::makeOppositeOrientationPair();
    // The marker 99 must survive, because this function adds to the list it is given and callers
    // clear it between calls.
    KRArray<int> bad = {99};
    KRMeshTopoAlgo::getBadOrientMeshEdges(bad, *pair, true);
    EXPECT_EQ(KRArray<int>({99, edgeOf(*pair, 1, 2)}), bad) << "appended";

    // Uses of 0-1: (0, 1, 2) at 0, (1, 0, 3) at 1, (0, 1, 4) at 0: the
    // first and the last stand at the same vertex.
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const int shared = edgeOf(*fan, 0, 1);
    bad.clear();
    KRMeshTopoAlgo::getBadOrientMeshEdges(bad, *fan, true);
    // The flag decides about repeats: with true the shared edge appears twice here, with false
    // once.
    EXPECT_EQ(KRArray<int>({shared, shared}), bad);
    bad.clear();
    KRMeshTopoAlgo::getBadOrientMeshEdges(bad, *fan, false);
    EXPECT_EQ(KRArray<int>({shared}), bad);
}

namespace {

// Six times the signed volume of a closed mesh: positive when its faces face
// outward.
double signedVolume6(const KRMesh& mesh) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    double volume = 0.0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const int s = mesh.getFaceStart(f);
        for (int c = s + 1; c + 1 < mesh.getFaceEnd(f); ++c) {
            const KRVec3f& a = mesh.getPositions()[corners[s]];
            volume += a.dot(mesh.getPositions()[corners[c]].cross(mesh.getPositions()[corners[c + 1]]));
        }
    }
    return volume;
}

// The mesh with the corner ranges of the listed faces reversed.
void turnFaces(KRMesh& mesh, const KRArray<int>& faces) {
    KRArray<int> corners(mesh.getCornerIndices());
    KRArray<int> starts;
    for (int f = 0; f <= mesh.getNumFaces(); ++f) {
        // The extra last entry is the total corner count, so that starts[f + 1] also exists for
        // the last face.
        starts.push_back(f < mesh.getNumFaces() ? mesh.getFaceStart(f) : mesh.getNumCorners());
    }
    for (const int f : faces) {
        std::reverse(corners.begin() + starts[f], corners.begin() + starts[f + 1]);
    }
    // Corners, starts and positions are copied first because the call below overwrites the mesh
    // they come from.
    const KRArray<KRVec3f> positions(mesh.getPositions().begin(), mesh.getPositions().end());
    KRMeshTestFixtures::setMesh(mesh, positions, starts, corners, mesh.getMeshType());
}

}  // namespace

// A piece keeps the orientation of most of its faces, whichever its lowest
// face has; a closed piece split evenly faces outward.
TEST(KRMeshTopoAlgoOrientationTest, AClosedPieceKeepsItsMajorityOrFacesOutward) {
    // One row: which cube to use, the faces to turn before the call, and whether the reoriented
    // mesh must face outward.
    struct Case {
        const char* name;
        bool triangles;
        KRArray<int> turned;
        bool outward;
    };
    const Case cases[] = {
        {"the lowest face turned", false, {0}, true},
        {"two of six turned", false, {0, 1}, true},
        {"an even split, the lowest face turned", false, {0, 1, 2}, true},
        {"an even split, the lowest face kept", false, {1, 2, 3}, true},
        {"most faces turned", false, {0, 1, 2, 3}, false},
        {"five of twelve triangles turned", true, {0, 3, 4, 7, 10}, true},
    };
    for (const Case& c : cases) {
        auto mesh = c.triangles ? KRMeshTestFixtures::makeTriangulatedCube() : KRMeshTestFixtures::makeCube();
        // The rows assume a cube that faces outward to begin with; otherwise turned and kept faces
        // would swap roles.
        ASSERT_GT(signedVolume6(*mesh), 0.0) << c.name;
        turnFaces(*mesh, c.turned);
        EXPECT_FALSE(KRMeshTopoAlgo::isOrientedMesh(*mesh)) << c.name;
        EXPECT_TRUE(KRMeshTopoAlgo::reorientMesh(*mesh, false)) << c.name;
        EXPECT_TRUE(KRMeshTopoAlgo::isOrientedMesh(*mesh)) << c.name;
        EXPECT_EQ(signedVolume6(*mesh) > 0.0, c.outward) << c.name;
    }
}
