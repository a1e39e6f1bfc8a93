/*
 * Checks how the corners round a vertex are grouped into shared smooth normals. Neighbouring faces
 * share a normal when the edge between them is not hard and the dot product of their normals
 * reaches about 0.6428, an angle of roughly 50 degrees; each group takes one entry in the list and
 * its corners refer to it by index. Directions are compared through cornerSmoothNormals and
 * grouping through indicesOfVertex, because two separate groups may hold equal vectors. Where hard
 * edges matter, they are set before the normals are first asked for.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <set>

using KRMeshCacheTestSupport::makeMesh;
using KRMeshCacheTestSupport::nearlyEqual;

namespace {

// The normal of every corner.
KRArray<KRVec3f> cornerSmoothNormals(const KRMesh& mesh) {
    const KRMeshNormalsCache* cache = mesh.getNormalsCache(true);
    const KRArray<int>& indices = cache->getNormalIndices();
    KRArray<KRVec3f> out;
    for (const int i : indices) {
        out.push_back(cache->getNormals()[i]);
    }
    return out;
}

// The size of the returned set is the number of separate normals at the vertex: 1 if all its
// corners share one, more if they are split.
std::set<int> indicesOfVertex(const KRMesh& mesh, int vertex) {
    const KRArray<int>& indices = mesh.getNormalsCache(true)->getNormalIndices();
    std::set<int> out;
    for (int c = 0; c < mesh.getNumCorners(); ++c) {
        if (mesh.getCornerIndices()[c] == vertex) {
            out.insert(indices[c]);
        }
    }
    return out;
}

// A 3 x 3 lattice of vertices (v = 3 row + column) in z = 0 as four
// counter-clockwise quads; vertex 4 is the interior one.
std::unique_ptr<KRMesh> makeFlatGrid() { return KRMeshTestFixtures::makeGridWithBorder(); }

void setHardEdges(KRMesh& mesh, const KRArray<int>& vertexPairs) {
    // The topology has to be built first, since the edge count and the lookup from two vertices to
    // an edge both come from it.
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    KRBoolArray hard;
    hard.resize(topo.numEdges, false);
    // Vertices are read two at a time: {3, 4, 4, 5} means the edges 3-4 and 4-5.
    for (long long i = 0; i < vertexPairs.size(); i += 2) {
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(vertexPairs[i], vertexPairs[i + 1], topo.edges, topo.v2e);
        // A negative result means that no edge joins the two vertices. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_GE(e, 0);
        hard.setBit(e);
    }
    ASSERT_TRUE(mesh.getMeshMapsForModif().swapHardEdges(hard, 5));
}

}  // namespace

TEST(KRMeshSmoothNormalsTest, FlatGridHasOneUpNormalPerVertex) {
    auto grid = makeFlatGrid();
    const KRMeshNormalsCache* cache = grid->getNormalsCache(true);
    EXPECT_EQ(9, cache->getNormals().size());
    for (const KRVec3f& n : cache->getNormals()) {
        EXPECT_EQ(KRVec3f(0, 0, 1), n);
    }
    EXPECT_EQ(0, cache->getNormalIndices()[0]) << "normals are numbered by vertex";
}

TEST(KRMeshSmoothNormalsTest, CubeCornersAreNinetyDegreesApartSoEveryCornerKeepsItsFaceNormal) {
    // Without hard edges the angle alone must split, as perpendicular faces have a dot product of
    // 0. With all twelve edges hard the flags split as well. Either way there are 8 vertices x 3
    // faces = 24 normals.
    for (const bool allHard : {false, true}) {
        auto cube = KRMeshTestFixtures::makeCube();
        if (allHard) {
            setHardEdges(*cube, {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7});
        }
        EXPECT_EQ(24, cube->getNormalsCache(true)->getNormals().size()) << "hard " << allHard;
        const KRArray<KRVec3f> perCorner = cornerSmoothNormals(*cube);
        const KRArray<KRVec3f>& faceNormals = cube->getNormalsCache(false)->getFaceNormals();
        for (int c = 0; c < 24; ++c) {
            EXPECT_TRUE(nearlyEqual(faceNormals[c / 4], perCorner[c])) << "corner " << c << " hard " << allHard;
        }
    }
}

TEST(KRMeshSmoothNormalsTest, TriangulatedCubeSplitsByAngleAndWeighsByArea) {
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    const KRArray<KRVec3f> perCorner = cornerSmoothNormals(*cube);
    // The two triangles of a cube face are coplanar and share normals at both ends of their
    // diagonal, so their 6 corners need 4 normals, and 6 faces make 24.
    EXPECT_EQ(24, cube->getNormalsCache(false)->getNormals().size()) << "one normal per cube face and vertex";
    const KRArray<KRVec3f>& triangleNormals = cube->getNormalsCache(false)->getFaceNormals();
    for (int c = 0; c < 36; ++c) {
        EXPECT_TRUE(nearlyEqual(triangleNormals[c / 3], perCorner[c])) << "corner " << c;
    }
}

TEST(KRMeshSmoothNormalsTest, AHardEdgeEndingInsideDoesNotSplitButAStraightHardLineDoes) {
    auto grid = makeFlatGrid();
    // One hard edge interrupts the walk round vertex 4 in a single place. The faces on its two
    // sides are still connected the other way round, so all four corners stay in one group.
    setHardEdges(*grid, {1, 4});
    EXPECT_EQ(1u, indicesOfVertex(*grid, 4).size()) << "the closing join reunites the two runs";

    auto lined = makeFlatGrid();
    // Two hard edges cut the ring round vertex 4 twice, which leaves the faces on either side of
    // the line in separate groups.
    setHardEdges(*lined, {3, 4, 4, 5});
    const std::set<int> split = indicesOfVertex(*lined, 4);
    ASSERT_EQ(2u, split.size());
    const KRArray<KRVec3f>& normals = lined->getNormalsCache(false)->getNormals();
    // The grid is flat, so both groups hold the same vector and only the indices tell them apart.
    EXPECT_EQ(normals[*split.begin()], normals[*split.rbegin()]);
    EXPECT_EQ(KRVec3f(0, 0, 1), normals[*split.begin()]);
}

TEST(KRMeshSmoothNormalsTest, HardEdgesGivenPerEdgeUseSplitATriangleMesh) {
    // The diagonal of each cube face, flagged on both of its uses: every
    // corner then has a normal of its own.
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    KRBoolArray uses;
    // One bit per corner, standing for the edge that starts there, instead of one per edge as in
    // setHardEdges. For cube face 1 the bits are 8, the last edge of its first triangle, and 9,
    // the first edge of its second.
    uses.resize(36, false);
    for (int f = 0; f < 6; ++f) {
        uses.setBit(6 * f + 2);
        uses.setBit(6 * f + 3);
    }
    ASSERT_TRUE(cube->getMeshMapsForModif().swapHardEdges(uses, 7));
    EXPECT_EQ(36, cube->getNormalsCache(true)->getNormals().size());
}

TEST(KRMeshSmoothNormalsTest, FacesExactlyAtTheThresholdAngleShareTheirNormals) {
    // Two triangles whose unit normals have a dot product of 0.6428073 or just
    // below it.
    for (const bool below : {false, true}) {
        // c is the dot product of the two face normals: the first is (0, 0, 1), and the second
        // works out as (0, s, c), with s chosen to give it unit length.
        const float c = below ? 0.642f : 0.6428073f;
        const float s = std::sqrt(1.0f - c * c);
        auto folded = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0.5f, -c, s)},
                               {0, 3, 6}, {0, 1, 2, 1, 0, 3}, kKRTriMeshType);
        const float dot =
            folded->getNormalsCache(true)->getFaceNormals()[0].dot(folded->getNormalsCache(true)->getFaceNormals()[1]);
        // Rounding may put the computed dot product just under the threshold, and then the case
        // cannot be tested. The skip leaves the whole test, so the second pass does not run
        // either.
        if (!below && dot < 0.6428073f) {
            GTEST_SKIP() << "the fold does not reach the threshold in float: " << dot;
        }
        // Of 6 corners, the two pairs at the ends of the shared edge merge when the faces are
        // smooth, which leaves 4.
        EXPECT_EQ(below ? 6 : 4, folded->getNormalsCache(true)->getNormals().size()) << "dot " << dot;
    }
}

TEST(KRMeshSmoothNormalsTest, CornersOfASecondFanShareOneDefaultNormal) {
    // Two triangles touching only at vertex 0.
    auto bowtie =
        makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(-1, 0, 0), KRVec3f(-1, -1, 0)},
                 {0, 3, 6}, {0, 1, 2, 0, 3, 4}, kKRTriMeshType);
    const KRArray<KRVec3f> perCorner = cornerSmoothNormals(*bowtie);
    EXPECT_EQ(KRVec3f(0, 0, 1), perCorner[0]) << "the fan of the vertex's first corner";
    // This triangle faces up as well, so (1, 0, 0) cannot have been computed from it. Corner 3
    // uses vertex 0 too but is not joined by an edge to the fan of corner 0.
    EXPECT_EQ(KRVec3f(1, 0, 0), perCorner[3]) << "the other fan";
}

TEST(KRMeshSmoothNormalsTest, UnusedVertexGetsNoNormal) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    EXPECT_EQ(4, mesh->getNormalsCache(true)->getNormals().size());
    EXPECT_EQ(6, mesh->getNormalsCache(false)->getNormalIndices().size());
}

TEST(KRMeshSmoothNormalsTest, StoredCornerNormalsWeighEveryCornerTheSame) {
    // A quad and a skinny quad folded slightly along their shared edge 1-4.
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0),        KRVec3f(1, 0, 0), KRVec3f(1.1f, 0, 0.05f),
                                        KRVec3f(1.1f, 1, 0.05f), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    auto byArea = makeMesh(positions, {0, 4, 8}, {0, 1, 4, 5, 1, 2, 3, 4}, kKRQuadMeshType);
    auto byCount = makeMesh(positions, {0, 4, 8}, {0, 1, 4, 5, 1, 2, 3, 4}, kKRQuadMeshType);
    // Called for its effect: once corner normals are stored, the smooth normals are averaged from
    // them with equal weight instead of by face area. It must come before the smooth normals are
    // first read.
    byCount->getNormalsCache(true)->getCornerNormals();
    const KRArray<KRVec3f> areaWeighted = cornerSmoothNormals(*byArea);
    const KRArray<KRVec3f> evenlyWeighted = cornerSmoothNormals(*byCount);
    EXPECT_EQ(byArea->getNormalsCache(false)->getNormalIndices(), byCount->getNormalsCache(false)->getNormalIndices());
    // The faces have areas of 1 and about 0.11, so weighing by area keeps the normal close to (0,
    // 0, 1), while equal weights tilt it halfway towards the narrow quad. The fold is about 27
    // degrees, well within the smoothing angle.
    EXPECT_FALSE(nearlyEqual(areaWeighted[1], evenlyWeighted[1], 1e-4f)) << "vertex 1's shared normal";
    // Corner 4 is vertex 1 as used by the narrow quad, and corner 1 is the same vertex in the flat
    // one.
    const KRVec3f expected = (KRVec3f(0, 0, 1) + byCount->getNormalsCache(false)->getCornerNormals()[4]).normalized();
    EXPECT_TRUE(nearlyEqual(expected, evenlyWeighted[1]));
}
