/*
 * Checks which boundary loops are filled, what the filling does to the mesh, and what smoothing
 * and map copying add to it. Small builders make meshes with loops of 3, 4 or 12 edges, and the
 * tests run the hole closing with chosen limits and compare the returned count with the faces
 * added. A filled loop becomes one polygon appended after the old faces, which lets the tests find
 * it by its index. Border edges are read from the topology cache after it has been asked to update
 * them.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRLaplacianSmoothingBase.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sets the perimeter and edge limits and leaves the area limit at zero, so that the area admits no
// loop. Smoothing and map copying start switched off; a test that needs one of them changes the
// returned options before the call.
KRMeshTopoAlgo::CloseSmallHolesOptions perimeterBelow(float perimeter, int maxEdges) {
    KRMeshTopoAlgo::CloseSmallHolesOptions options;
    options.maxPerimeter = perimeter;
    options.maxArea = 0.0f;
    options.maxHoleEdgeCount = maxEdges;
    options.smoothIterations = 0;
    options.smoothFactor = 0.5f;
    options.copyFaceMaps = false;
    return options;
}

// A tetrahedron without its face on z = 0: a hole of three edges.
std::unique_ptr<KRMesh> makeOpenTetrahedron() {
    auto mesh = std::make_unique<KRMesh>();
    // The faces leave the edges 0-1, 1-2 and 2-0 with one use each, and the filling has to run
    // them the other way round to match its neighbours.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)},
                                {0, 3, 6, 9}, {0, 1, 3, 1, 2, 3, 0, 3, 2}, kKRTriMeshType);
    return mesh;
}

// The unit cube without its bottom quad: a hole of four edges (type 1).
std::unique_ptr<KRMesh> makeOpenBox() {
    auto mesh = KRMeshTestFixtures::makeCube();
    KRBoolArray bottom(mesh->getNumFaces(), false);
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        float z = 0.0f;
        for (const int v : mesh->getFaceVertices(f)) {
            z += mesh->getPositions()[v].z;
        }
        // A sum of zero picks out the bottom only because the cube stands on z = 0 and no height
        // is negative. In a cube centred on the origin the side faces would sum to zero too.
        if (z == 0.0f) {
            bottom.setBit(f);
        }
    }
    mesh->removeFaces(bottom, true, true);
    return mesh;
}

// A sphere of 12 meridians without its north cap: a hole of twelve edges,
// not flat once the ring is displaced (the north pole is left unused).
std::unique_ptr<KRMesh> makeSphereWithoutCap() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 5, 12, 1.0f);
    KRArray<int> cap;
    // The first twelve faces are the triangles around the north pole, one for each meridian.
    for (int f = 0; f < 12; ++f) {
        cap.push_back(f);
    }
    mesh->removeFaces(cap, true, true);
    KRArray<KRVec3f>& positions = mesh->getVerticesArrayForModif_internal();
    for (int s = 0; s < 12; s += 2) {
        // Raising every second vertex of the ring makes the hole a zigzag, which gives the
        // smoothing something to move. The index formula still fits because removing the cap
        // leaves the vertices numbered as before.
        positions[KRMeshSphereFixture::sphereVertex(1, s, 12)].z += 0.2f;
    }
    // The positions were written through the internal array, so the view on them is refreshed
    // before the mesh is handed out.
    mesh->refreshPositionsView();
    return mesh;
}

// One row of the closing test: a builder instead of a mesh, so that each run gets a fresh one, the
// edge limit to use and the number of loops that must be filled.
struct HoleCase {
    const char* name;
    std::function<std::unique_ptr<KRMesh>()> make;
    int maxEdges;
    int closed;
};

}  // namespace

TEST(KRMeshTopoAlgoHolesTest, ClosedHolesLeaveAClosedConsistentlyOrientedManifold) {
    const HoleCase cases[] = {
        {"3 edges", makeOpenTetrahedron, 3, 1},
        {"4 edges", makeOpenBox, 4, 1},
        {"12 edges", makeSphereWithoutCap, 12, 1},
        {"4 and 12 edges", [] { return KRMeshTopologyFixtures::makeGridWithHole(); }, 12, 2},
    };
    for (const HoleCase& c : cases) {
        auto mesh = c.make();
        const int faces = mesh->getNumFaces();
        // A perimeter of 100 is far above that of these loops, which leaves the decision to the
        // edge limit.
        KRMeshTopoAlgo::CloseSmallHolesOptions options = perimeterBelow(100.0f, c.maxEdges);
        EXPECT_EQ(c.closed, KRMeshTopoAlgo::closeSmallHoles(*mesh, options)) << c.name;
        // Each closed loop adds exactly one face, so the grid with a hole, where both the hole and
        // the outline are filled, gains two.
        EXPECT_EQ(faces + c.closed, mesh->getNumFaces()) << c.name;
        EXPECT_TRUE(validateConnectivity(*mesh)) << c.name;
        const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
        cache.updateBorderAndNMFEdges();
        EXPECT_TRUE(cache.borderEdges.empty()) << c.name;
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(*mesh)) << c.name;
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(*mesh)) << c.name;
    }
}

TEST(KRMeshTopoAlgoHolesTest, TheLimitsDecideWhichLoopsAreClosed) {
    struct LimitCase {
        float maxPerimeter;
        float maxArea;
        int maxEdges;
        int closed;
    };
    // The hole is a unit square (perimeter 4, area measure 1); the outer loop
    // has 12 edges (perimeter 12, area measure 9 plus the corner terms).
    const LimitCase cases[] = {
        {0.0f, 1.01f, 4, 1}, {0.0f, 1.0f, 4, 0},    {4.01f, 0.0f, 4, 1},  {4.0f, 0.0f, 4, 0},
        {0.0f, 0.0f, 12, 0}, {-1.0f, -1.0f, 12, 0}, {100.0f, 0.0f, 3, 0}, {12.5f, 0.0f, 12, 2},
    };
    for (const LimitCase& c : cases) {
        auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
        KRMeshTopoAlgo::CloseSmallHolesOptions options = perimeterBelow(c.maxPerimeter, c.maxEdges);
        options.maxArea = c.maxArea;
        EXPECT_EQ(c.closed, KRMeshTopoAlgo::closeSmallHoles(*mesh, options))
            << c.maxPerimeter << " " << c.maxArea << " " << c.maxEdges;
    }
}

TEST(KRMeshTopoAlgoHolesTest, AHoleStaysOpenAboveTheEdgeLimit) {
    auto mesh = makeSphereWithoutCap();
    const int faces = mesh->getNumFaces();
    // The edge limit is inclusive, unlike the perimeter and area limits: 11 leaves the twelve-edge
    // hole open and 12 closes it, on the same mesh.
    KRMeshTopoAlgo::CloseSmallHolesOptions options = perimeterBelow(100.0f, 11);
    EXPECT_EQ(0, KRMeshTopoAlgo::closeSmallHoles(*mesh, options));
    EXPECT_EQ(faces, mesh->getNumFaces());
    options.maxHoleEdgeCount = 12;
    EXPECT_EQ(1, KRMeshTopoAlgo::closeSmallHoles(*mesh, options));
}

// A piece whose one loop is its whole outline is a sheet, not a surface with
// a hole: filling it would make a flat two-sided pillow that the clean-up
// folds away, and the piece would be lost. A hole in a surface of another
// piece of the same mesh is still closed.
TEST(KRMeshTopoAlgoHolesTest, TheOutlineOfASmallSheetIsNoHole) {
    struct SheetCase {
        const char* name;
        KRArray<KRVec3f> positions;
        KRArray<int> starts;
        KRArray<int> corners;
        int outlineEdges;
    };
    // The outlines have 3 to 5 edges. The bent fan has an inner vertex raised to 0.2, so being a
    // sheet does not depend on being flat.
    const SheetCase sheets[] = {
        {"triangle", {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2}, 3},
        {"quad of two triangles",
         {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)},
         {0, 3, 6},
         {0, 1, 2, 0, 2, 3},
         4},
        {"pentagon",
         {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 0.5f, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0, 1, 0)},
         {0, 5},
         {0, 1, 2, 3, 4},
         5},
        {"bent fan of four triangles",
         {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(0.5f, 0.5f, 0.2f)},
         {0, 3, 6, 9, 12},
         {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4},
         4},
    };
    for (const SheetCase& c : sheets) {
        auto mesh = makeOpenBox();
        const int boxVertices = mesh->getNumVertices();
        const int boxFaces = mesh->getNumFaces();
        auto sheet = std::make_unique<KRMesh>();
        KRArray<KRVec3f> positions = c.positions;
        for (KRVec3f& p : positions) {
            // The shift by 5 moves the sheet clear of the unit box, so the two stay separate
            // pieces of one mesh.
            p.x += 5.0f;
        }
        KRMeshTestFixtures::setMesh(*sheet, positions, c.starts, c.corners);
        mesh->addMesh(*sheet, nullptr);
        ASSERT_EQ(boxVertices + positions.size(), mesh->getNumVertices()) << c.name;
        // Five edges and a perimeter of 100 admit each outline as well as the hole of the box, so
        // the limits cannot be what keeps the sheets open.
        KRMeshTopoAlgo::CloseSmallHolesOptions options = perimeterBelow(100.0f, 5);
        EXPECT_EQ(1, KRMeshTopoAlgo::closeSmallHoles(*mesh, options)) << c.name;
        // One face is added for the box, and the border edges left over must be exactly those of
        // the sheet.
        EXPECT_EQ(boxFaces + sheet->getNumFaces() + 1, mesh->getNumFaces()) << c.name;
        const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
        cache.updateBorderAndNMFEdges();
        EXPECT_EQ(c.outlineEdges, cache.borderEdges.size()) << c.name;
    }
}

TEST(KRMeshTopoAlgoHolesTest, SmoothingMovesOnlyTheHoleVertices) {
    auto reference = makeSphereWithoutCap();
    KRMeshTopoAlgo::CloseSmallHolesOptions options = perimeterBelow(100.0f, 12);
    ASSERT_EQ(1, KRMeshTopoAlgo::closeSmallHoles(*reference, options));
    // This copy is taken before any smoothing and serves later as the base for telling which
    // vertices moved.
    const KRArray<KRVec3f> unsmoothed(reference->getVerticesArray());
    KRArray<int> ring;
    // The filling polygon is the last face, so its vertices are the ring of the hole.
    for (const int v : reference->getFaceVertices(reference->getNumFaces() - 1)) {
        ring.push_back(v);
    }
    KRLaplacianSmoothingBase smoothing;
    smoothing.setMesh(reference.get());
    smoothing.smoothFactor = 0.5f;
    smoothing.iterationCount = 2;
    KRArray<KRVec3f> expected;
    // The expected positions come from running the smoother directly on the ring, with the same
    // factor of 0.5 and two iterations that the closing is given below.
    smoothing.smoothGeometry_Mesh_Uniform(expected, KRArray<float>(), &ring, false);

    auto mesh = makeSphereWithoutCap();
    options.smoothIterations = 2;
    ASSERT_EQ(1, KRMeshTopoAlgo::closeSmallHoles(*mesh, options));
    EXPECT_EQ(expected, mesh->getVerticesArray());
    int moved = 0;
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        if (unsmoothed[v] != mesh->getPositions()[v]) {
            ++moved;
            EXPECT_GE(ring.find(v), 0) << "vertex " << v << " is not on the hole";
        }
    }
    // Without this the loop above would also pass if smoothing did nothing.
    EXPECT_GT(moved, 0);
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRMeshTopoAlgoHolesTest, NewFacesCopyTheMaterialOfTheFaceAtTheirFirstVertex) {
    auto mesh = KRMeshTopologyFixtures::makeGridWithHole();
    KRArray<int> materials;
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        // The eight quads get the distinct values 10 to 17, so a copied value names the face it
        // came from.
        materials.push_back(10 + f);
    }
    mesh->getMeshMapsForModif().swapMaterialIds(materials, false);
    // A perimeter below 5 and at most 4 edges admit the inner hole and shut out the outline of 12
    // edges, so the new face is number 8.
    KRMeshTopoAlgo::CloseSmallHolesOptions options = perimeterBelow(5.0f, 4);
    options.copyFaceMaps = true;
    ASSERT_EQ(1, KRMeshTopoAlgo::closeSmallHoles(*mesh, options));
    const KRArray<int>* values = mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    ASSERT_NE(nullptr, values);
    ASSERT_EQ(9, values->size());
    const int first = mesh->getFaceVertices(8)[0];
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const int firstCorner = cache.v2c.getBloc(first)[0];
    int faceOfFirstCorner = 0;
    // Walks forward to the face whose corner range holds the corner. With quads, corner 13 passes
    // the ends 4, 8 and 12 and stops at face 3, whose material would be 13.
    while (mesh->getFaceEnd(faceOfFirstCorner) <= firstCorner) {
        ++faceOfFirstCorner;
    }
    EXPECT_EQ(10 + faceOfFirstCorner, (*values)[8]);
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(10 + f, (*values)[f]);
    }
}
