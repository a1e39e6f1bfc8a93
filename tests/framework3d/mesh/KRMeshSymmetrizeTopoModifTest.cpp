/*
 * Checks that topological edits flagged symmetrize are extended by their mirror image: removed
 * faces, new vertices and added faces bring their counterparts, while a vertex on the plane counts
 * once. The fixture is a row of four quads on two rows of five vertices, small enough to check
 * counts by hand. Edits go through applyTopoModif, apart from one direct call of
 * symmetrizeTopoModif, which returns false for an edit that has no mirror image.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshSymmetryFixtures.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshSymmetrizeTopoModif.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using KRMeshSymmetryFixtures::gridVertex;

// Four quads in a row over x in [-2, 2], symmetric about x = 0.
std::unique_ptr<KRMesh> makeSymmetricRow() {
    auto mesh = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 1);
    KRMeshSymmetryCache* cache = mesh->getSymmetryCache(false);
    cache->setSymmetryEnabled(true);
    // The switch and the axis (0 is x) are set before the build, so that the symmetry search uses
    // them.
    cache->setInputSymmetryPlaneAxis(0);
    // Called only to build the cache; afterwards hasSymmetry() can be read with false.
    mesh->getSymmetryCache(true);
    return mesh;
}

bool hasVertexNear(const KRMesh& mesh, const KRVec3f& p) {
    for (const KRVec3f& q : mesh.getPositions()) {
        // Mirrored positions are computed, so an exact comparison could miss them through
        // rounding.
        if ((q - p).length() < 1e-4f) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(KRMeshSymmetrizeTopoModifTest, TheFixtureIsSymmetric) {
    auto row = makeSymmetricRow();
    // The other tests rest on this: without a detected symmetry, their edits would apply to one
    // side only.
    ASSERT_TRUE(row->getSymmetryCache(false)->hasSymmetry());
    EXPECT_EQ(4, row->getNumFaces());
}

TEST(KRMeshSymmetrizeTopoModifTest, RemovingAFaceRemovesItsMirror) {
    auto row = makeSymmetricRow();
    KRMeshTopoModifData edit;
    edit.symmetrize = true;
    // Face 0 is at one end of the row and its mirror, face 3, at the other, so two of the four
    // faces remain.
    KRArray<int> removed = {0};
    edit.removeFaces(removed);
    row->applyTopoModif(edit);
    EXPECT_EQ(2, row->getNumFaces());
    EXPECT_TRUE(validateConnectivity(*row));
    // Vertices 0 and 4 are the two ends of the first row. They can still be read by their old
    // numbers because removing faces removes no vertices.
    for (const KRVec3f& p : {row->getPositions()[0], row->getPositions()[4]}) {
        EXPECT_EQ(2.0f, std::fabs(p.x)) << "the outer columns remain as unused vertices";
    }
}

TEST(KRMeshSymmetrizeTopoModifTest, NewVerticesGetMirrorsUnlessOnThePlane) {
    struct Case {
        const char* name;
        KRVec3f position;
        int expectedNewVertices;
    };
    const Case cases[] = {
        {"off the plane", KRVec3f(-1.5f, 0.5f, 0), 2},
        {"on the plane", KRVec3f(0, 0.5f, 0), 1},
    };
    for (const Case& c : cases) {
        auto row = makeSymmetricRow();
        const int before = row->getNumVertices();
        KRMeshTopoModifData edit;
        edit.symmetrize = true;
        KRArray<KRVec3f> added = {c.position};
        KRArrayByBlocs<int> noSources(1);
        edit.addNewVertices(added, &noSources, nullptr);
        row->applyTopoModif(edit);
        EXPECT_EQ(before + c.expectedNewVertices, row->getNumVertices()) << c.name;
        // For the point on the plane this is the point itself, so the check also holds when only
        // one vertex was added.
        const KRVec3f mirror(-c.position.x, c.position.y, c.position.z);
        EXPECT_TRUE(hasVertexNear(*row, mirror)) << c.name;
    }
}

TEST(KRMeshSymmetrizeTopoModifTest, AVertexSplittingAnEdgeInThePlaneIsItsOwnMirror) {
    auto row = makeSymmetricRow();
    const int before = row->getNumVertices();
    KRMeshTopoModifData edit;
    edit.symmetrize = true;
    const KRVec3f a = row->getPositions()[gridVertex(2, 2, 0)];
    const KRVec3f b = row->getPositions()[gridVertex(2, 2, 1)];
    KRArray<KRVec3f> added = {(a + b) * 0.5f};
    // Both source vertices are in column 2, on the plane, so the edge they span is its own mirror
    // and must not yield a second vertex at the same place.
    KRArray<int> sources = {gridVertex(2, 2, 0), gridVertex(2, 2, 1)};
    edit.addNewVertices(added, sources);
    row->applyTopoModif(edit);
    EXPECT_EQ(before + 1, row->getNumVertices());
}

TEST(KRMeshSymmetrizeTopoModifTest, AddedFacesComeWithTheirMirrors) {
    auto row = makeSymmetricRow();
    KRMesh added;
    // The added mesh borrows the row's vertices, so its corners are row vertex numbers and no
    // vertices need merging. The row has to outlive it.
    added.setExternalVertices(*row);
    // A triangle over the two right-hand columns: its mirror joins the left.
    KRArray<int> starts = {0, 3};
    KRArray<int> corners = {gridVertex(2, 3, 0), gridVertex(2, 4, 0), gridVertex(2, 4, 1)};
    added.swapFaces(starts, corners);
    KRMeshTopoModifData edit;
    edit.symmetrize = true;
    edit.addNewFaces(added);
    row->applyTopoModif(edit);
    EXPECT_EQ(6, row->getNumFaces());
    EXPECT_TRUE(validateConnectivity(*row));
    // The four old faces are followed by the added one, number 4, and then by its mirror, number
    // 5.
    const KRStaticArray<const int> mirror = row->getFaceVertices(5);
    ASSERT_EQ(3, mirror.size());
    // Column c maps to 4 - c, so (3, 0), (4, 0), (4, 1) become (1, 0), (0, 0), (0, 1). A
    // reflection turns the winding round, so the order is reversed to keep the face pointing to
    // the same side.
    EXPECT_EQ(gridVertex(2, 0, 1), mirror[0]) << "the mirror face runs the other way";
    EXPECT_EQ(gridVertex(2, 0, 0), mirror[1]);
    EXPECT_EQ(gridVertex(2, 1, 0), mirror[2]);
}

TEST(KRMeshSymmetrizeTopoModifTest, EditsThatCannotBeMirroredApplyAsTheyAre) {
    auto row = makeSymmetricRow();
    KRMeshTopoModifData replace;
    replace.symmetrize = true;
    // Replacing the whole corner list names no single faces or vertices to look up a mirror for,
    // so the function reports false.
    KRArray<int> corners(row->getCornerIndices());
    replace.swapFaceIndices(corners, true);
    KRMeshTopoModifData mirrored;
    KRMeshTopoModifData_Buffers buffers;
    EXPECT_FALSE(symmetrizeTopoModif(mirrored, buffers, replace, *row));

    row->getSymmetryCache(false)->setSymmetryEnabled(false);
    KRMeshTopoModifData edit;
    edit.symmetrize = true;
    KRArray<int> removed = {0};
    edit.removeFaces(removed);
    row->applyTopoModif(edit);
    EXPECT_EQ(3, row->getNumFaces()) << "symmetry switched off: only the listed face goes";

    auto asymmetric = KRMeshSymmetryFixtures::makeAsymmetricPatch();
    // Here symmetry is switched on but the patch has none to offer, and again just the listed face
    // goes.
    asymmetric->getSymmetryCache(false)->setSymmetryEnabled(true);
    const int faces = asymmetric->getNumFaces();
    KRMeshTopoModifData one;
    one.symmetrize = true;
    one.removeFaces(removed);
    asymmetric->applyTopoModif(one);
    EXPECT_EQ(faces - 1, asymmetric->getNumFaces());
}
