/*
 * Tests how the part of a reference mesh covered by a remeshed patch is cut away and how the cut's
 * border is tied to the patch. DiscCut prepares a small case in which chains, point indices and
 * curve describe the same closed loop, and the tests alter one of them before calling run. The
 * results are read from the reference mesh itself: its faces and the maps written on its vertices
 * and faces. A last test covers DirTowardFace by itself.
 */
#include "algo/refmesh/KRRefMeshBuilderRemovePart.h"

#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

namespace {

using KRMeshGeneratedSurfaces::makeQuadGrid;
using KRMeshGeneratedSurfaces::makeTriangleGrid;

// The border of the square [1, 3] x [1, 3] of the 4 x 4 triangle grid, run
// counter-clockwise from (1, 1) and closed; and for each of its points the
// vertex of the 2 x 2 quad grid moved onto that square.
struct DiscCut {
    std::unique_ptr<KRMesh> reference = makeTriangleGrid(4, 4, 1.0f);
    std::unique_ptr<KRMesh> remeshed = makeQuadGrid(2, 2, 1.0f);
    KRArray<KRArray<int>> chains;
    KRArray<KRArray<int>> pointIndices;
    KRContiguousCurvOnMesh curve;

    DiscCut() {
        KRArray<KRVec3f> moved(remeshed->getPositions().begin(), remeshed->getPositions().end());
        for (KRVec3f& p : moved) {
            p += KRVec3f(1.0f, 1.0f, 0.0f);
        }
        // The swap exchanges the vertex storage, so the positions view is refreshed before the
        // mesh is read again.
        remeshed->getVerticesArrayForModif_internal().swap(moved);
        remeshed->refreshPositionsView();
        const int loop[][2] = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}};
        KRArray<int> chain;
        KRArray<int> indices;
        for (const auto& cr : loop) {
            indices.push_back(static_cast<int>(chain.size()));
            // A reference row has 5 vertices and a remeshed row 3. Point (3, 2) is therefore
            // reference vertex 2 x 5 + 3 = 13 and remeshed vertex 1 x 3 + 2 = 5.
            chain.push_back(cr[1] * 5 + cr[0]);
            curve.sourceIndices.push_back((cr[1] - 1) * 3 + (cr[0] - 1));
        }
        chains.push_back(chain);
        pointIndices.push_back(indices);
    }

    bool run() {
        // The three lists run in parallel: chain 0 and its point indices belong to curve 0.
        return RemoveRetopologizedMeshPartAndAssignGroups(*reference, chains, pointIndices, *remeshed, {&curve});
    }
};

template <typename T>
KRArray<T> mapValues(const KRMesh& mesh, const KRStringC& id) {
    // A map that is absent gives an empty array, which the size checks and comparisons then
    // report.
    const KRArray<T>* values = mesh.getMeshMaps().getMapArray<T>(id);
    return values != nullptr ? *values : KRArray<T>();
}

TEST(RemoveRetopologizedMeshPart, DiscCoveredByTheRemeshedMeshIsRemoved) {
    DiscCut cut;
    EXPECT_TRUE(cut.run());
    // The square covers four cells of two triangles. Vertex 12 at its centre loses its faces but
    // stays in the mesh, so the numbering of the 25 vertices holds.
    EXPECT_EQ(cut.reference->getNumFaces(), 32 - 8);
    EXPECT_EQ(cut.reference->getNumVertices(), 25);
    EXPECT_TRUE(validateConnectivity(*cut.reference));
    // The ring is the piece of face 0.
    EXPECT_EQ(mapValues<int>(*cut.reference, KRMeshMaps::s_polygroupMapId), KRArray<int>(24, 0));
    const KRArray<unsigned char> flags = mapValues<unsigned char>(*cut.reference, "FB_vtxFlags");
    const KRArray<int> remeshed = mapValues<int>(*cut.reference, "FB_vtx2RtpMshVtx");
    ASSERT_EQ(flags.size(), 25);
    ASSERT_EQ(remeshed.size(), 25);
    for (int v = 0; v < 25; ++v) {
        const int c = v % 5;
        const int r = v / 5;
        const bool onLoop = c >= 1 && c <= 3 && r >= 1 && r <= 3 && !(c == 2 && r == 2);
        EXPECT_EQ(flags[v], onLoop ? 1 : 0) << v;
        EXPECT_EQ(remeshed[v], onLoop ? (r - 1) * 3 + (c - 1) : -1) << v;
    }
}

TEST(RemoveRetopologizedMeshPart, PointsWithoutARemeshedVertexAreFlaggedApart) {
    DiscCut cut;
    // Point 1 of the loop is (2, 1), reference vertex 1 x 5 + 2 = 7. It gets flag 2 instead of 1,
    // while the cut still removes the same eight faces.
    cut.curve.sourceIndices[1] = -1;
    cut.run();
    const KRArray<unsigned char> flags = mapValues<unsigned char>(*cut.reference, "FB_vtxFlags");
    const KRArray<int> remeshed = mapValues<int>(*cut.reference, "FB_vtx2RtpMshVtx");
    EXPECT_EQ(flags[7], 2);
    EXPECT_EQ(remeshed[7], -1);
    EXPECT_EQ(cut.reference->getNumFaces(), 24);
}

TEST(RemoveRetopologizedMeshPart, WithoutCurvesNothingIsRemoved) {
    DiscCut cut;
    EXPECT_TRUE(RemoveRetopologizedMeshPartAndAssignGroups(*cut.reference, {}, {}, *cut.remeshed, {}));
    EXPECT_EQ(cut.reference->getNumFaces(), 32);
    // The maps are written even with nothing to cut: no vertex is flagged or linked, and the faces
    // form a single group 0.
    EXPECT_EQ(mapValues<unsigned char>(*cut.reference, "FB_vtxFlags"), KRArray<unsigned char>(25, 0));
    EXPECT_EQ(mapValues<int>(*cut.reference, "FB_vtx2RtpMshVtx"), KRArray<int>(25, -1));
    EXPECT_EQ(mapValues<int>(*cut.reference, KRMeshMaps::s_polygroupMapId), KRArray<int>(32, 0));
}

TEST(RemoveRetopologizedMeshPart, ChainEntriesOutOfRangeAreIgnored) {
    DiscCut cut;
    cut.chains[0].push_back(999);
    cut.pointIndices[0].push_back(999);
    // Replaces vertex 13 in the middle of the loop, so the border has a gap; the test asks for
    // success and valid connectivity, not for a face count.
    cut.chains[0][3] = -1;
    EXPECT_TRUE(cut.run());
    EXPECT_TRUE(validateConnectivity(*cut.reference));
}

TEST(DirTowardFace, PointsIntoTheFaceWithinItsPlane) {
    std::unique_ptr<KRMesh> quad = makeQuadGrid(1, 1, 2.0f);
    const KRVec3f dir = DirTowardFace(0, quad->getPositions(), quad->getCornerIndices(), *quad);
    const KRVec3f& a = quad->getPositions()[quad->getCornerIndices()[0]];
    const KRVec3f& b = quad->getPositions()[quad->getCornerIndices()[1]];
    // The direction is perpendicular to the edge that starts at corner 0, and a negative corner
    // gives the zero vector.
    EXPECT_NEAR(dir.dot(b - a), 0.0f, 1e-6f);
    EXPECT_NEAR(dir.z, 0.0f, 1e-6f);
    // The face's centre lies on the side the direction points to.
    const KRVec3f centre(1.0f, 1.0f, 0.0f);
    EXPECT_GT(dir.dot(centre - a), 0.0f);
    EXPECT_EQ(DirTowardFace(-1, quad->getPositions(), quad->getCornerIndices(), *quad), KRVec3f(0.0f, 0.0f, 0.0f));
}

}  // namespace
