/*
 * Tests cutting a mesh at a plane across an axis and welding a mirrored copy to the half that is
 * kept. Two checks are shared: one finds vertices left at equal positions, the other follows the
 * declared mirror map and compares positions. The meshes are small enough for their vertices after
 * the edit to be known by number. An algorithm object takes the mesh and the plane settings first,
 * and doMirror then edits that mesh in place. The tests go from the whole round trip to the rules
 * for vertices near the plane, edges crossing it, hard edges, the preliminary cut and the choice
 * of side.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRMirrorAndWeldAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

::testing::AssertionResult noCoincidentVertices(const KRMesh& mesh) {
    KRArray<KRVec3f> sorted(mesh.getPositions().begin(), mesh.getPositions().end());
    // Sorting brings equal positions next to each other, so comparing neighbours finds them
    // without testing all pairs. Only exact duplicates count; vertices a rounding error apart
    // pass.
    std::sort(sorted.begin(), sorted.end());
    for (long long i = 1; i < sorted.size(); ++i) {
        if (sorted[i] == sorted[i - 1]) {
            return ::testing::AssertionFailure()
                   << "two vertices at (" << sorted[i].x << ", " << sorted[i].y << ", " << sorted[i].z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The declared mirror pairs mirror the positions across x = m.
::testing::AssertionResult pairsMirrorAcross(const KRMesh& mesh, float m) {
    // The cache is requested without a rebuild, so what is checked is the declaration doMirror
    // left behind.
    const KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(false);
    if (!symmetry.hasSymmetry() || !symmetry.isValid()) {
        return ::testing::AssertionFailure() << "no symmetry declared";
    }
    const KRArray<int>& mirror = symmetry.getSymVertices();
    // The map must have one entry per vertex before the loop below indexes it by vertex.
    if (mirror.size() != mesh.getNumVertices()) {
        return ::testing::AssertionFailure() << "mirror map of " << mirror.size() << " entries";
    }
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const int w = mirror[v];
        const KRVec3f& p = mesh.getPositions()[v];
        const KRVec3f& q = mesh.getPositions()[w];
        // The map has to lead back from w to v, and a vertex on the plane is its own mirror. The x
        // values must add up to 2m: for m = 1, x = 0.25 pairs with 1.75. They get a tolerance
        // because 2m - x may round, while y and z must be equal.
        if (w < 0 || mirror[w] != v || std::fabs(p.x + q.x - 2 * m) > 1e-5f || p.y != q.y || p.z != q.z) {
            return ::testing::AssertionFailure() << "vertex " << v << " and its mirror " << w;
        }
    }
    return ::testing::AssertionSuccess();
}

KRMirrorAndWeldAlgo mirrorAt(KRMesh& mesh, float m) {
    KRMirrorAndWeldAlgo mirror;
    mirror.setMesh(&mesh);
    // Both flags are needed: with the box centre rule on, doMirror would overwrite the given
    // offset. The object works on the mesh through the pointer, so the mesh must outlive it.
    mirror.planeAtBBoxCentre = false;
    mirror.useGivenPlaneOffset = true;
    mirror.planeOffset = m;
    return mirror;
}

// Keeps the side x <= m of the mesh only.
void cutAt(KRMesh& mesh, float m) {
    KRMirrorAndWeldAlgo cut = mirrorAt(mesh, m);
    cut.cutOnly = true;
    // A failed assertion returns from this helper only, not from the test that called it.
    ASSERT_TRUE(cut.doMirror());
}

// One triangle (0, 1, 2) left of x = 0 with its edge 1-2 crossing the plane
// and vertex 2 on the far side at x = far.
std::unique_ptr<KRMesh> makeCrossingTriangle(float far) {
    auto mesh = std::make_unique<KRMesh>();
    // The list {0, 3} gives the first corner of the face and the end of the corner list; {0, 1, 2}
    // are the corner vertices.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(-2, 0, 0), KRVec3f(-1, 1, 0), KRVec3f(far, 1, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    return mesh;
}

}  // namespace

TEST(KRMirrorAndWeldAlgoTest, HalfASymmetricMeshComesBackClosedAndWelded) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        float plane;
    };
    auto sphere = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*sphere, 8, 12, 1.0f);
    // The box is mirrored at x = 1, away from the origin, so code that merely negates x instead of
    // computing 2m - x fails there even if the sphere passes.
    Case cases[] = {{"box", KRMeshSymmetryFixtures::makeSubdividedBox(), 1.0f}, {"sphere", std::move(sphere), 0.0f}};
    for (Case& c : cases) {
        KRMesh& mesh = *c.mesh;
        // The counts are taken before the cut. Mirroring the half restores them only if vertices
        // on the plane are shared by both sides instead of being copied.
        const int vertexCount = mesh.getNumVertices();
        const int faceCount = mesh.getNumFaces();
        cutAt(mesh, c.plane);
        EXPECT_TRUE(validateConnectivity(mesh)) << c.name;
        // The cut leaves an open border along the plane, which the mirror step has to close again.
        EXPECT_FALSE(KRMeshGeneratedSurfaces::isClosedManifold(mesh)) << c.name;
        EXPECT_FALSE(mesh.getSymmetryCache(false)->isValid()) << "cut only declares nothing";

        KRMirrorAndWeldAlgo mirror = mirrorAt(mesh, c.plane);
        ASSERT_TRUE(mirror.doMirror()) << c.name;
        EXPECT_TRUE(validateConnectivity(mesh)) << c.name;
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(mesh)) << c.name;
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(mesh)) << c.name;
        EXPECT_TRUE(noCoincidentVertices(mesh)) << c.name;
        EXPECT_EQ(vertexCount, mesh.getNumVertices()) << c.name;
        EXPECT_EQ(faceCount, mesh.getNumFaces()) << c.name;
        EXPECT_TRUE(pairsMirrorAcross(mesh, c.plane)) << c.name;
        const KRMeshSymmetryCache& symmetry = *mesh.getSymmetryCache(false);
        EXPECT_EQ(KRMeshSymmetryCache::kMirroredMeshMode, symmetry.getUserMode());
        EXPECT_EQ(c.plane, symmetry.getSymmetryPlaneCenter().x);
        // The kept faces come first and their copies follow in the same order, so the mirror of
        // face 0 is the first face of the second half.
        const int h = mesh.getNumFaces() / 2;
        EXPECT_EQ(h, symmetry.getSymFacesInd_()[0]);
    }
}

TEST(KRMirrorAndWeldAlgoTest, AMeshInTheSourceHalfIsDoubledAndItsPlaneFacesDropped) {
    // Quad 0 lies left of x = 0 with its edge 1-2 on the plane; quad 1 lies
    // in the plane.
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(-1, 0, 0), KRVec3f(0, 0, 0), KRVec3f(0, 1, 0), KRVec3f(-1, 1, 0), KRVec3f(0, 0, 1), KRVec3f(0, 1, 1)},
        {0, 4, 8}, {0, 1, 2, 3, 1, 4, 5, 2}, kKRQuadMeshType);
    // The tags have one value per face and the weights one per vertex, so the test sees both kinds
    // of map follow the edit.
    KRArray<int> tags = {7, 8};
    mesh->getMeshMapsForModif().easySwapMap<int>("tag", tags, 1, nullptr);
    KRArray<int> weights = {10, 11, 12, 13, 14, 15};
    mesh->getMeshMapsForModif().easySwapMap<int>("w", weights, 2, nullptr);
    KRMirrorAndWeldAlgo mirror = mirrorAt(*mesh, 0.0f);
    ASSERT_TRUE(mirror.doMirror());
    EXPECT_TRUE(validateConnectivity(*mesh));
    ASSERT_EQ(2, mesh->getNumFaces());
    // Vertices 0 and 3 at x = -1 are the two copied. Vertices 4 and 5 were used only by the
    // dropped quad, yet they stay, which is why the count starts from 6.
    EXPECT_EQ(6 + 2, mesh->getNumVertices()) << "the two off-plane vertices are copied";
    const KRStaticArray<const int> source = mesh->getFaceVertices(0);
    const KRStaticArray<const int> copy = mesh->getFaceVertices(1);
    for (int q = 0; q < 4; ++q) {
        const KRVec3f& p = mesh->getPositions()[source[q]];
        // A reflection turns a face over, so the copy lists its corners backwards to keep the
        // orientation consistent: corner 0 of the source corresponds to corner 3 of the copy.
        const KRVec3f& mirrored = mesh->getPositions()[copy[3 - q]];
        EXPECT_EQ(KRVec3f(-p.x, p.y, p.z), mirrored) << "reversed corner order";
    }
    // Both faces carry tag 7, because the copy inherits it from quad 0 and tag 8 went away with
    // quad 1.
    EXPECT_EQ((KRArray<int>{7, 7}), *mesh->getMeshMaps().getMapArray<int>("tag"));
    const KRArray<int>& w = *mesh->getMeshMaps().getMapArray<int>("w");
    EXPECT_EQ(w[source[0]], w[copy[3]]);
    EXPECT_EQ(10, w[source[0]]);

    // A quad whose only off-plane vertex is cut away keeps its three plane
    // corners in a cut, and disappears in a full mirror.
    for (const bool cutOnly : {true, false}) {
        auto wall = std::make_unique<KRMesh>();
        // Vertex 1 at x = 1 is the only one off the plane. Without it the face lies wholly in the
        // plane, where a mirrored copy would coincide with it.
        KRMeshTestFixtures::setMesh(*wall, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 1), KRVec3f(0, 1, 0)},
                                    {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
        KRMirrorAndWeldAlgo cut = mirrorAt(*wall, 0.0f);
        cut.cutOnly = cutOnly;
        ASSERT_TRUE(cut.doMirror());
        EXPECT_EQ(cutOnly ? 1 : 0, wall->getNumFaces()) << cutOnly;
        if (cutOnly) {
            EXPECT_EQ(3, wall->getFaceSize(0));
            EXPECT_EQ(kKRNGonMeshType, wall->getMeshType()) << "a quad-type mesh does not hold a triangle";
        }
        EXPECT_TRUE(validateConnectivity(*wall));
    }
}

TEST(KRMirrorAndWeldAlgoTest, NothingOnTheSourceSideLeavesAnEmptyMesh) {
    auto mesh = makeCrossingTriangle(3.0f);
    // The three vertices now have x between 1 and 3, so none is on the kept side x <= 0. doMirror
    // still reports success and empties the mesh.
    KRArray<KRVec3f> moved = {KRVec3f(1, 0, 0), KRVec3f(2, 1, 0), KRVec3f(3, 1, 0)};
    mesh->swapVertices(moved);
    KRMirrorAndWeldAlgo mirror = mirrorAt(*mesh, 0.0f);
    ASSERT_TRUE(mirror.doMirror());
    EXPECT_EQ(0, mesh->getNumVertices());
    EXPECT_EQ(0, mesh->getNumFaces());
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRMirrorAndWeldAlgoTest, SnapThresholdAndPlaneAtTheBoxCentre) {
    auto box = KRMeshSymmetryFixtures::makeSubdividedBox();
    KRMirrorAndWeldAlgo mirror;
    mirror.setMesh(box.get());
    ASSERT_TRUE(mirror.doMirror());
    // The threshold is a millionth of the box diagonal. The box measures 2 along each axis, so the
    // diagonal is sqrt(4 + 4 + 4), about 3.46, and the threshold about 3.46e-6.
    EXPECT_FLOAT_EQ(static_cast<float>(1e-6 * std::sqrt(12.0)), mirror.planeSnapThreshold);
    EXPECT_EQ(1.0f, mirror.planeOffset) << "the centre rule writes the offset back";
    const float threshold = mirror.planeSnapThreshold;
    // The second call finds a threshold already set and must not derive it again from the mirrored
    // mesh.
    ASSERT_TRUE(mirror.doMirror());
    EXPECT_EQ(threshold, mirror.planeSnapThreshold) << "kept for a second call";
    EXPECT_TRUE(validateConnectivity(*box));

    // A centre closer to 0 than 1e-7 of the diameter is 0.
    auto grid = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    KRArray<KRVec3f> shifted(grid->getPositions().begin(), grid->getPositions().end());
    for (KRVec3f& p : shifted) {
        p.x += 1e-8f;
    }
    grid->swapVertices(shifted);
    KRMirrorAndWeldAlgo centred;
    centred.setMesh(grid.get());
    ASSERT_TRUE(centred.doMirror());
    EXPECT_EQ(0.0f, centred.planeOffset);
    EXPECT_TRUE(validateConnectivity(*grid));
}

TEST(KRMirrorAndWeldAlgoTest, VerticesAtTheSnapBoundsStayShared) {
    auto grid = KRMeshSymmetryFixtures::makeSymmetricGrid(1, 1);
    // Columns at x = -1, 0, 1; the middle column sits exactly at the bound.
    const float t = 0.01f;
    KRArray<KRVec3f> p(grid->getPositions().begin(), grid->getPositions().end());
    // Vertices 1 and 4 are the middle column, placed at exactly -t and t. Both bounds must count
    // as on the plane, or one of the two would be copied or cut away.
    p[1].x = -t;
    p[4].x = t;
    grid->swapVertices(p);
    KRMirrorAndWeldAlgo mirror = mirrorAt(*grid, 0.0f);
    mirror.setPlaneSnapThreshold(t);
    ASSERT_TRUE(mirror.doMirror());
    // Two vertices at x = -1, the two shared ones and the two copies make six.
    EXPECT_EQ(6, grid->getNumVertices());
    EXPECT_EQ(2, grid->getNumFaces());
    EXPECT_TRUE(noCoincidentVertices(*grid));
    // This also proves that the middle vertices were moved: a self-mirrored vertex left at -0.01
    // would give a sum of -0.02, far beyond the tolerance.
    EXPECT_TRUE(pairsMirrorAcross(*grid, 0.0f));
    EXPECT_TRUE(validateConnectivity(*grid));
}

TEST(KRMirrorAndWeldAlgoTest, WhichEndOfACrossingEdgeMovesOntoThePlane) {
    // The quad [-1, far] x [0, 1]: with far = 9 the plane cuts its bottom and
    // top edges within 10 percent of their extent from the left ends, which
    // move onto it (and the quad collapses); with far = 1 the right ends move
    // and join the source half.
    for (const float far : {9.0f, 1.0f}) {
        // With far = 9 the plane is 1 unit along an edge of length 10, a fraction of 0.1. With far
        // = 1 it is 1 unit of 2, a fraction of 0.5, so the left ends stay where they are.
        auto quad = std::make_unique<KRMesh>();
        KRMeshTestFixtures::setMesh(*quad,
                                    {KRVec3f(-1, 0, 0), KRVec3f(far, 0, 0), KRVec3f(far, 1, 0), KRVec3f(-1, 1, 0)},
                                    {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
        KRMirrorAndWeldAlgo mirror = mirrorAt(*quad, 0.0f);
        mirror.cutOnly = true;
        ASSERT_TRUE(mirror.doMirror());
        if (far == 9.0f) {
            // The right vertices are cut away and the left ones now lie on the plane, so two
            // vertices remain and no face can be built from them.
            ASSERT_EQ(2, quad->getNumVertices());
            EXPECT_EQ(0, quad->getNumFaces());
            EXPECT_EQ(0.0f, quad->getPositions()[0].x);
            EXPECT_EQ(0.0f, quad->getPositions()[1].x);
            continue;
        }
        ASSERT_EQ(1, quad->getNumFaces());
        ASSERT_EQ(4, quad->getNumVertices());
        // Moved vertices are numbered after the source half.
        EXPECT_EQ(KRVec3f(-1, 0, 0), quad->getPositions()[0]);
        // Old vertex 3 becomes 1 because it is the second one kept. Old vertices 1 and 2, which
        // moved from x = 1 to the plane, become 2 and 3.
        EXPECT_EQ(KRVec3f(-1, 1, 0), quad->getPositions()[1]);
        EXPECT_EQ(KRVec3f(0, 0, 0), quad->getPositions()[2]);
        EXPECT_EQ(KRVec3f(0, 1, 0), quad->getPositions()[3]);
        EXPECT_TRUE(validateConnectivity(*quad));
    }
}

TEST(KRMirrorAndWeldAlgoTest, FarVerticesSlideAlongEdgesAndHardEdgesFirst) {
    // The plane crosses the edge 1-2 near vertex 2 (x = 0.4), which slides
    // along the edge reaching farthest across the plane, 2-1.
    const auto makeTriangle = [] {
        auto mesh = std::make_unique<KRMesh>();
        // From vertex 2, the edge to vertex 1 spans 0.4 + 2 = 2.4 in x and the edge to vertex 0
        // only 1.4. The first is chosen, and since it is level at y = 1, the vertex keeps its
        // height.
        KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(-1, 0, 0), KRVec3f(-2, 1, 0), KRVec3f(0.4f, 1, 0)}, {0, 3},
                                    {0, 1, 2}, kKRTriMeshType);
        return mesh;
    };
    auto mesh = makeTriangle();
    KRMirrorAndWeldAlgo mirror = mirrorAt(*mesh, 0.0f);
    mirror.cutOnly = true;
    ASSERT_TRUE(mirror.doMirror());
    ASSERT_EQ(3, mesh->getNumVertices());
    EXPECT_EQ(0.0f, mesh->getPositions()[2].x);
    EXPECT_NEAR(1.0f, mesh->getPositions()[2].y, 1e-6f);
    EXPECT_TRUE(validateConnectivity(*mesh));

    // With the edge use 2 -> 0 hard, vertex 2 slides along it instead.
    auto hard = makeTriangle();
    KRBoolArray hardUses(3, false);
    // The hard flags are stored per corner: bit 2 is the edge use that starts at corner 2 and
    // closes the triangle at corner 0.
    hardUses.setBit(2);
    hard->getMeshMapsForModif().swapHardEdges(hardUses, 7);
    KRMirrorAndWeldAlgo alongHard = mirrorAt(*hard, 0.0f);
    alongHard.cutOnly = true;
    ASSERT_TRUE(alongHard.doMirror());
    EXPECT_EQ(0.0f, hard->getPositions()[2].x);
    // The edge runs from (0.4, 1) to (-1, 0) and meets x = 0 after 0.4 / 1.4 of its length, so y =
    // 1 - 0.4 / 1.4 = 1 / 1.4, about 0.714. Sliding along the other edge would give 1.
    EXPECT_NEAR(1.0f / 1.4f, hard->getPositions()[2].y, 1e-5f);
    const KRBoolArray* kept = hard->getMeshMaps().getHardEdges_AsEdgeUse(true);
    ASSERT_NE(nullptr, kept);
    EXPECT_TRUE(kept->getBit(2)) << "the hard edge use follows the edit";
}

TEST(KRMirrorAndWeldAlgoTest, PreCutSplitsCrossingEdgesAtThePlane) {
    // A quad grid over x in [-1.5, 1.5]: the plane x = 0 crosses its middle
    // column of quads.
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(3, 2, 1.0f);
    KRArray<KRVec3f> p(grid->getPositions().begin(), grid->getPositions().end());
    for (KRVec3f& q : p) {
        // The four columns move from 0, 1, 2, 3 to -1.5, -0.5, 0.5, 1.5, so no vertex starts on
        // the plane and the ones found there later come from the cut.
        q.x -= 1.5f;
    }
    grid->swapVertices(p);
    KRMirrorAndWeldAlgo mirror;
    mirror.setMesh(grid.get());
    mirror.preCut = true;
    mirror.planeAtBBoxCentre = false;
    ASSERT_TRUE(mirror.doMirror());
    // No offset is given here; usedPlaneOffset tells which plane doMirror really worked with.
    EXPECT_EQ(0.0f, mirror.usedPlaneOffset);
    EXPECT_TRUE(validateConnectivity(*grid));
    EXPECT_TRUE(noCoincidentVertices(*grid));
    EXPECT_TRUE(pairsMirrorAcross(*grid, 0.0f));
    int onPlane = 0;
    for (const KRVec3f& q : grid->getPositions()) {
        // The test for zero is exact, so cut points must be put on the plane itself and not at a
        // rounded position beside it. Two rows of quads have three rows of crossing edges, and
        // welding keeps one vertex for each.
        onPlane += q.x == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(3, onPlane) << "one cut point per crossing edge row";
    EXPECT_EQ(kKRNGonMeshType, grid->getMeshType()) << "the cut quads are pentagons or fewer";
}

TEST(KRMirrorAndWeldAlgoTest, SourceSideChoices) {
    KRMirrorAndWeldAlgo algo;
    algo.setMirrorSourceSide(2, nullptr);
    EXPECT_TRUE(algo.keepPositiveSide);
    // The calls share one object, so each starts from the state left by the one before:
    // keepPositiveSide is still true from mode 2.
    algo.setMirrorSourceSide(0, nullptr);
    EXPECT_EQ(0, algo.sourceSideMode);
    EXPECT_TRUE(algo.keepPositiveSide) << "mode 0 without a view changes nothing else";
    algo.setMirrorSourceSide(3, nullptr);
    EXPECT_FALSE(algo.keepPositiveSide);
    const KRMirrorAndWeldAlgo::ViewAxes front{KRVec3f(0, 0, -1), KRVec3f(0, 1, 0)};
    // The axis is set to another value first, so that the 0 expected below has to come from the
    // view.
    algo.mirrorAxis = 2;
    // The cross product of the two view vectors, (0, 0, -1) and (0, 1, 0), is (1, 0, 0), which
    // agrees with the x axis expected here. With this view, mode 0 keeps the positive side and
    // mode 1 the negative one.
    algo.setMirrorSourceSide(0, &front);
    EXPECT_EQ(0, algo.mirrorAxis);
    EXPECT_TRUE(algo.keepPositiveSide);
    algo.setMirrorSourceSide(1, &front);
    EXPECT_FALSE(algo.keepPositiveSide);

    auto mesh = makeCrossingTriangle(3.0f);
    algo.setMesh(mesh.get());
    algo.planeAtBBoxCentre = false;
    // The side with more vertices is kept. The axis is still x from the view calls above, and the
    // triangle has vertices at -2, -1 and 3.
    algo.autoChoosePositiveOrNegativeAxisSide();
    EXPECT_FALSE(algo.keepPositiveSide) << "two vertices below, one above";
    // An axis outside 0 to 2 gives an empty string.
    EXPECT_EQ(KRStringC(""), _mirrorAxisStr(3));
    EXPECT_EQ(KRStringC("Y"), _mirrorAxisStr(1));
}

TEST(KRMirrorAndWeldAlgoTest, AHardEdgeParallelToThePlaneMovesItsVertexStraightOntoIt) {
    // Vertex 1 moves; its hard edge use runs to vertex 2 at the same x, so
    // the line along it never meets the plane.
    auto quad = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*quad, {KRVec3f(-2, 0, 0), KRVec3f(0.4f, 0, 0), KRVec3f(0.4f, 1, 0), KRVec3f(-2, 1, 0)},
                                {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
    KRBoolArray hardUses(4, false);
    // Bit 1 is the edge use from vertex 1 to vertex 2, both at x = 0.4. The x difference along it
    // is 0, so dividing by it to find the crossing point would give infinity or NaN.
    hardUses.setBit(1);
    quad->getMeshMapsForModif().swapHardEdges(hardUses, 7);
    KRMirrorAndWeldAlgo mirror = mirrorAt(*quad, 0.0f);
    mirror.cutOnly = true;
    ASSERT_TRUE(mirror.doMirror());
    ASSERT_EQ(4, quad->getNumVertices());
    for (const KRVec3f& p : quad->getPositions()) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // Both right vertices go from x = 0.4 to 0 with y and z unchanged, and they are numbered after
    // the kept vertices 0 and 3.
    EXPECT_EQ(KRVec3f(0, 0, 0), quad->getPositions()[2]);
    EXPECT_EQ(KRVec3f(0, 1, 0), quad->getPositions()[3]);
    EXPECT_TRUE(quad->checkIntegrity(true, false, false, 0));
    EXPECT_TRUE(validateConnectivity(*quad));
}
