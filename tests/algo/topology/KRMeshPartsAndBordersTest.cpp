/*
 * Checks that the count of a mesh's connected parts and border loops agrees with the numbers got
 * through the topology and charts caches, on closed, open, non-manifold and degenerate meshes.
 * Builder functions supply small meshes, a table pairs each with its expected numbers, and one
 * loop holds both counts against them. A second test checks that counting a mesh with simple
 * borders leaves those caches unbuilt.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshPartsAndBorders.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<KRMesh> makeTorus() {
    // The blank in the middle row is a hole through the slab, so the voxel surface is a closed
    // ring.
    const char* rows[] = {"###", "# #", "###"};
    return KRMeshGeneratedSurfaces::makeVoxelSlab(rows, 3);
}

// Two closed tetrahedra with vertex 0 in common: no border, two parts.
std::unique_ptr<KRMesh> makeTetrahedraSharingOneVertex() {
    auto mesh = std::make_unique<KRMesh>();
    // Faces 0 to 3 use vertices 0 to 3, faces 4 to 7 use 0, 4, 5 and 6. Within each group every
    // edge is run once each way and no edge is common to both, so vertex 0 alone must not join the
    // parts.
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1),
                                 KRVec3f(-1, 0, 0), KRVec3f(0, -1, 0), KRVec3f(0, 0, -1)},
                                {0, 3, 6, 9, 12, 15, 18, 21, 24},
                                {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 0, 4, 5, 0, 6, 4, 0, 5, 6, 4, 6, 5},
                                kKRTriMeshType);
    return mesh;
}

// A closed tetrahedron whose vertex 0 is a corner of an open triangle: the
// vertex has two border edges, both the triangle's.
std::unique_ptr<KRMesh> makeTetrahedronTouchingATriangle() {
    auto mesh = std::make_unique<KRMesh>();
    // Only the last face (0, 4, 5) has border edges: 0-4, 4-5 and 5-0 form one loop.
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1), KRVec3f(-1, 0, 0), KRVec3f(0, -1, 0)},
        {0, 3, 6, 9, 12, 15}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 0, 4, 5}, kKRTriMeshType);
    return mesh;
}

// Two triangles on the edge 1-2, both running it from 1 to 2.
std::unique_ptr<KRMesh> makeTwoTrianglesOneTurned() {
    auto mesh = std::make_unique<KRMesh>();
    // The border is 0-1, 1-3, 3-2 and 2-0. Both border edges at vertex 1 run into it and both at 2
    // run out, so following the corner direction alone cannot close the one expected loop.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)},
                                {0, 3, 6}, {0, 1, 2, 3, 1, 2}, kKRTriMeshType);
    return mesh;
}

// A quad whose corners run 0, 1, 1, 2: a corner pair without an edge.
std::unique_ptr<KRMesh> makeQuadRepeatingAVertex() {
    auto mesh = std::make_unique<KRMesh>();
    // The pair 1, 1 gives no edge, which leaves 0-1, 1-2 and 2-0 as one border loop.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 4}, {0, 1, 1, 2});
    return mesh;
}

std::unique_ptr<KRMesh> makeTorusBesideAGridWithHole() {
    auto mesh = makeTorus();
    // The temporary grid is gone after this statement, so the result must not refer to it. The
    // torus brings one part and no border, the grid one part and two borders.
    mesh->addMesh(*KRMeshTopologyFixtures::makeGridWithHole(), nullptr);
    return mesh;
}

struct PartsCase {
    const char* name;
    // Builds a new mesh at each call, so neither count sees caches that the other one filled.
    std::function<std::unique_ptr<KRMesh>()> make;
    int parts;
    int borders;
};

}  // namespace

// The one-pass count gives the numbers of the caches on every mesh, whether
// it counts itself or leaves the mesh to the caches.
TEST(KRMeshPartsAndBordersTest, CountsTheCachesPartsAndBorderLoops) {
    const PartsCase cases[] = {
        {"no face", [] { return std::make_unique<KRMesh>(); }, 0, 0},
        {"closed cube", [] { return KRMeshTestFixtures::makeCube(); }, 1, 0},
        {"closed triangulated cube", [] { return KRMeshTestFixtures::makeTriangulatedCube(); }, 1, 0},
        {"torus", makeTorus, 1, 0},
        {"open grid", [] { return KRMeshTestFixtures::makeGridWithBorder(); }, 1, 1},
        {"n-gons sharing edges", [] { return KRMeshTestFixtures::makeMixedNGons(); }, 1, 1},
        {"an unused vertex", [] { return KRMeshTestFixtures::makeWithUnusedVertex(); }, 1, 1},
        {"grid with a hole", [] { return KRMeshTopologyFixtures::makeGridWithHole(); }, 1, 2},
        {"a torus and a grid with a hole", makeTorusBesideAGridWithHole, 2, 2},
        {"closed pieces touching at a vertex", makeTetrahedraSharingOneVertex, 2, 0},
        {"a closed piece touching a border at a vertex", makeTetrahedronTouchingATriangle, 2, 1},
        {"open triangles touching at a vertex", [] { return KRMeshTopologyFixtures::makeTrianglesSharingOneVertex(); },
         2, 2},
        {"cones sharing their apex", [] { return KRMeshTopologyFixtures::makeConesSharingApex(3); }, 3, 3},
        {"a non-manifold fan", [] { return KRMeshTestFixtures::makeNonManifoldFan(); }, 1, 1},
        {"a cube with a fin on a non-manifold edge", KRMeshTopologyFixtures::makeCubeWithFin, 1, 1},
        {"a hole pinched against the border", [] { return KRMeshTopologyFixtures::makeGridWithPinchedHole(); }, 1, 2},
        {"nested pinches", [] { return KRMeshTopologyFixtures::makeGridWithNestedPinches(); }, 1, 3},
        {"interleaved pinches", [] { return KRMeshTopologyFixtures::makeInterleavedPinches(); }, 1, 2},
        {"an open box with a side turned", [] { return KRMeshTopologyFixtures::makeOpenBoxWithFlippedSide(); }, 1, 1},
        {"two triangles, one turned", makeTwoTrianglesOneTurned, 1, 1},
        {"a quad repeating a vertex", makeQuadRepeatingAVertex, 1, 1},
    };
    for (const PartsCase& c : cases) {
        const KRMeshPartsAndBorders::Counts throughCaches = KRMeshPartsAndBorders::countThroughCaches(*c.make());
        const KRMeshPartsAndBorders::Counts counted = KRMeshPartsAndBorders::count(*c.make());
        EXPECT_EQ(c.parts, throughCaches.parts) << c.name;
        EXPECT_EQ(c.borders, throughCaches.borders) << c.name;
        EXPECT_EQ(c.parts, counted.parts) << c.name;
        EXPECT_EQ(c.borders, counted.borders) << c.name;
    }
}

// A mesh whose borders are simple is counted without its caches, which the
// count would otherwise build for nothing on a large input.
TEST(KRMeshPartsAndBordersTest, ASimpleMeshIsCountedWithoutBuildingItsCaches) {
    auto mesh = makeTorusBesideAGridWithHole();
    // Building and joining the meshes may have filled the caches. Once they are cleared, a valid
    // cache can only come from the count.
    mesh->getTopoCache(false)->clearCache();
    mesh->getChartsCache(false)->clearCache();
    KRMeshPartsAndBorders::count(*mesh);
    // Asking with false takes the cache as it stands; asking with true would build it and spoil
    // the check.
    EXPECT_FALSE(mesh->getTopoCache(false)->isValid());
    EXPECT_FALSE(mesh->getChartsCache(false)->isValid());
}
