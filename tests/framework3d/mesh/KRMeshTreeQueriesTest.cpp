/*
 * Checks the closest-point, reach, box, chart, snapping and grouping queries of a mesh's tree
 * cache against brute force and hand-computed cases. The brute-force helpers walk the triangles
 * with projectPointOnTriangle, so the tree's answers can be compared with ones that use no tree.
 * Three rules recur: a face is found when it is strictly closer than the radius, a miss reports
 * face -1, and a negative radius selects a default taken from the mesh's box. Sample points are
 * computed from the loop index, so runs repeat exactly, and the tests share no state.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using KRMeshCacheTestSupport::makeMesh;
using KRMeshCacheTestSupport::nearlyEqual;

namespace {

// Gathers the out parameters of a projection query. A miss reports face -1, so callers check face
// >= 0 before they use triangle or position; after a miss, distance holds the search radius rather
// than a distance to the mesh.
struct Projection {
    int face = -1;
    int triangle = -1;
    KRVec3f position;
    float distance = 0.0f;
};

// maxDistance is an exclusive radius, and a negative value lets the tree choose one: a fortieth of
// the box diagonal, as RadiusBoundsTheSearch pins down.
Projection project(const KRMesh& mesh, const KRVec3f& point, float maxDistance = -1.0f) {
    Projection out;
    mesh.getTreeCache(true)->projectPointOnMesh(out.face, out.triangle, out.position, out.distance, point, maxDistance);
    return out;
}

// One triangle (0, 0, 0) (1, 0, 0) (0, 1, 0).
std::unique_ptr<KRMesh> makeTriangle() {
    return makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2}, kKRTriMeshType);
}

// The brute-force closest distance over every triangle of a triangle mesh.
float closestDistance(const KRMesh& mesh, const KRVec3f& point) {
    // Three vertices and one normal are read per face, which works because face f and triangle f
    // coincide in a triangle mesh. Larger faces need closestDistanceOverTriangles.
    const KRArray<KRVec3f>& normals = mesh.getTrianglesCache(true)->triangleNormals;
    // The minimum starts at the largest float, which is also what projectPointOnTriangle reports
    // for a degenerate triangle, so such a triangle cannot win and a mesh without faces returns
    // that value.
    float best = std::numeric_limits<float>::max();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> v = mesh.getFaceVertices(f);
        KRVec3f position;
        float distance = 0.0f;
        projectPointOnTriangle(position, distance, point, mesh.getPositions()[v[0]], mesh.getPositions()[v[1]],
                               mesh.getPositions()[v[2]], normals[f]);
        best = std::min(best, distance);
    }
    return best;
}

// The closest distance over every triangle of every face, the faces split
// as the triangles cache splits them (faces of any size).
float closestDistanceOverTriangles(const KRMesh& mesh, const KRVec3f& point) {
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& vertices = mesh.getCornerIndices();
    float best = std::numeric_limits<float>::max();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        int first = 0;
        int count = 0;
        if (!triangles.getFaceTriangles(f, first, count)) {
            continue;
        }
        for (int t = first; t < first + count; ++t) {
            // c receives corner numbers, not vertex numbers, so a position takes two lookups:
            // corner to vertex through the corner indices, then vertex to position.
            int c[3];
            triangles.getTriangleCorners(t, c);
            KRVec3f position;
            float distance = 0.0f;
            projectPointOnTriangle(position, distance, point, p[vertices[c[0]]], p[vertices[c[1]]], p[vertices[c[2]]],
                                   triangles.triangleNormals[t]);
            best = std::min(best, distance);
        }
    }
    return best;
}

// A 16 x 16 grid of quads of side 0.15, waved in z, as quads or cut into
// triangles: hundreds of faces, so that the tree has many leaves.
std::unique_ptr<KRMesh> wavedGrid(bool triangles) {
    auto grid = triangles ? KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.15f)
                          : KRMeshGeneratedSurfaces::makeQuadGrid(16, 16, 0.15f);
    KRArray<KRVec3f> positions(grid->getPositions().begin(), grid->getPositions().end());
    for (KRVec3f& q : positions) {
        // The height stays within 0.15 of the plane.
        // ShortReachesFindTheClosestFaceWithinReachOrNone repeats this formula to place its points
        // near the surface, so the two must change together.
        q.z = 0.15f * std::sin(3.0f * q.x) * std::cos(2.0f * q.y);
    }
    grid->setVertices(positions);
    return grid;
}

}  // namespace

// Reaches shorter than a leaf's box: the faces of a leaf the reach only
// grazes are passed over, and the answer must still be the closest face
// within reach, or none when there is none; the question whether a face lies
// within reach answers the same.
TEST(KRMeshTreeQueriesTest, ShortReachesFindTheClosestFaceWithinReachOrNone) {
    for (const bool triangles : {true, false}) {
        auto grid = wavedGrid(triangles);
        const KRMeshTreeCache& tree = *grid->getTreeCache(true);
        for (const float reach : {0.004f, 0.02f, 0.06f, 0.3f}) {
            int found = 0;
            for (int i = 0; i < 120; ++i) {
                // Fractional parts of multiples of i spread the points without a random generator:
                // u is 0, 0.618 and 0.236 for i = 0, 1 and 2. The range of 2.6 is wider than the
                // grid's 16 * 0.15 = 2.4, so points can also fall past the border.
                const float u = static_cast<float>(i * 0.6180339887 - std::floor(i * 0.6180339887));
                const float v = static_cast<float>(i * 0.7548776662 - std::floor(i * 0.7548776662));
                const KRVec3f onGrid(2.6f * u - 0.1f, 2.6f * v - 0.1f, 0.0f);
                const KRVec3f point(onGrid.x, onGrid.y,
                                    0.15f * std::sin(3.0f * onGrid.x) * std::cos(2.0f * onGrid.y) +
                                        0.08f * std::sin(1.7f * static_cast<float>(i)));
                const float closest = closestDistanceOverTriangles(*grid, point);
                const Projection hit = project(*grid, point, reach);
                const std::string where = std::string(triangles ? "triangles" : "quads") + ", reach " +
                                          std::to_string(reach) + ", point " + std::to_string(i);
                EXPECT_EQ(closest < reach, hit.face >= 0) << where;
                EXPECT_EQ(closest < reach, tree.hasFaceWithin(point, reach)) << where;
                if (hit.face >= 0) {
                    EXPECT_FLOAT_EQ(closest, hit.distance) << where;
                    EXPECT_NEAR(closest, hit.position.distance(point), 1e-6f) << where;
                    ++found;
                }
            }
            // Without a hit the loop would have compared misses with misses, and the distance
            // checks above would not have run.
            EXPECT_GT(found, 0) << "reach " << reach;
        }
    }
}

// Exercises projectPointOnTriangle directly, without a tree. Beyond the corner, (-3, -4, 0)
// projects to the origin at distance sqrt(9 + 16) = 5.
TEST(KRMeshTreeQueriesTest, ClosestPointOfATriangle) {
    struct Case {
        const char* name;
        KRVec3f point;
        KRVec3f position;
        float distance;
    };
    const Case cases[] = {{"on the face", KRVec3f(0.25f, 0.25f, 0), KRVec3f(0.25f, 0.25f, 0), 0.0f},
                          {"above the face", KRVec3f(0.25f, 0.25f, 2), KRVec3f(0.25f, 0.25f, 0), 2.0f},
                          {"beyond an edge", KRVec3f(0.5f, -1, 0), KRVec3f(0.5f, 0, 0), 1.0f},
                          {"beyond a corner", KRVec3f(-3, -4, 0), KRVec3f(0, 0, 0), 5.0f}};
    const KRVec3f a(0, 0, 0);
    const KRVec3f b(1, 0, 0);
    const KRVec3f c(0, 1, 0);
    for (const Case& test : cases) {
        KRVec3f position;
        float distance = -1;
        projectPointOnTriangle(position, distance, test.point, a, b, c, KRVec3f(0, 0, 1));
        EXPECT_TRUE(nearlyEqual(test.position, position)) << test.name;
        EXPECT_FLOAT_EQ(test.distance, distance) << test.name;
    }
    KRVec3f untouched(7, 7, 7);
    float distance = 0;
    // The third vertex lies on the line through a and b, so the triangle has no area. The distance
    // becomes the largest float and the position stays unwritten, which lets callers keep a
    // running minimum without a special case.
    projectPointOnTriangle(untouched, distance, KRVec3f(), a, b, KRVec3f(2, 0, 0), KRVec3f(0, 0, 1));
    EXPECT_EQ(std::numeric_limits<float>::max(), distance) << "degenerate triangle";
    EXPECT_EQ(KRVec3f(7, 7, 7), untouched);
}

TEST(KRMeshTreeQueriesTest, RadiusBoundsTheSearch) {
    auto triangle = makeTriangle();
    // The point is 0.01 above the face, but a radius of 0 admits nothing because the comparison is
    // strict. The returned distance is the radius itself, not the gap to the face.
    const Projection none = project(*triangle, KRVec3f(0.25f, 0.25f, 0.01f), 0.0f);
    EXPECT_EQ(-1, none.face) << "nothing is strictly closer than 0";
    EXPECT_EQ(0.0f, none.distance);
    // No radius is passed, so the default applies: the triangle's box has diagonal sqrt(2), and
    // sqrt(2) / 40 is about 0.035. Height 1.0 lies beyond it, the height of 0.01 used next lies
    // within it.
    const Projection far = project(*triangle, KRVec3f(0.25f, 0.25f, 1.0f));
    EXPECT_EQ(-1, far.face) << "beyond a fortieth of the diagonal";
    EXPECT_FLOAT_EQ(std::sqrt(2.0f) / 40.0f, far.distance);
    const Projection near = project(*triangle, KRVec3f(0.25f, 0.25f, 0.01f));
    EXPECT_EQ(0, near.face);
    EXPECT_EQ(0, near.triangle);
    EXPECT_NEAR(0.01f, near.distance, 1e-7f);
}

TEST(KRMeshTreeQueriesTest, EqualDistancesKeepTheFirstFaceMetWithSecondChildrenFirst) {
    // Three triangles at each end of a 10-long row; the point lies halfway
    // between faces 2 and 3.
    auto row = makeMesh(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0),
         KRVec3f(2, 0, 0), KRVec3f(3, 0, 0), KRVec3f(3, 1, 0), KRVec3f(7, 0, 0), KRVec3f(8, 0, 0), KRVec3f(7, 1, 0),
         KRVec3f(8, 0, 0), KRVec3f(9, 0, 0), KRVec3f(8, 1, 0), KRVec3f(9, 0, 0), KRVec3f(10, 0, 0), KRVec3f(9, 1, 0)},
        {0, 3, 6, 9, 12, 15, 18}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, kKRTriMeshType);
    ASSERT_FALSE(row->getTreeCache(true)->treeNodes[0].isLeaf());
    // The nearest points are (3, 0.5, 0) on face 2 and (7, 0.5, 0) on face 3, both 2 away. A later
    // face must be strictly closer to replace the current best, so the answer 3 shows that the
    // subtree holding face 3 is visited first. Changing the visiting order changes this result.
    const Projection tie = project(*row, KRVec3f(5, 0.5f, 0), 5.0f);
    EXPECT_EQ(3, tie.face);
    EXPECT_FLOAT_EQ(2.0f, tie.distance);
}

// Face 0 is collapsed onto the x axis, 0.2 from the point, while face 1 lies 0.8 away at z = 1.
// The collapsed face yields the largest float as its distance, so the farther face wins.
TEST(KRMeshTreeQueriesTest, ZeroAreaTriangleIsNeverTheResult) {
    auto mesh = makeMesh(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 0, 1), KRVec3f(1, 0, 1), KRVec3f(0, 1, 1)},
        {0, 3, 6}, {0, 1, 2, 3, 4, 5}, kKRTriMeshType);
    const Projection hit = project(*mesh, KRVec3f(0.5f, 0, 0.2f), 5.0f);
    EXPECT_EQ(1, hit.face);
    EXPECT_FLOAT_EQ(0.8f, hit.distance);
}

TEST(KRMeshTreeQueriesTest, NGonAndQuadFacesAreSearchedThroughTheirTriangles) {
    for (const _KRMeshType type : {kKRNGonMeshType, kKRQuadMeshType}) {
        auto quad = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)}, {0, 4},
                             {0, 1, 2, 3}, type);
        // The square splits along 1-3: the point lies over its second triangle.
        const Projection hit = project(*quad, KRVec3f(0.9f, 0.9f, 0.01f));
        EXPECT_EQ(0, hit.face) << "type " << type;
        EXPECT_EQ(0, hit.triangle) << "the face's first triangle, type " << type;
        EXPECT_TRUE(nearlyEqual(KRVec3f(0.9f, 0.9f, 0), hit.position)) << "type " << type;
    }
    // Triangle numbers run over the whole mesh. The triangle and the quad before the pentagon take
    // up 1 + 2 = 3 triangles, so the pentagon's first one is number 3.
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    const Projection pentagon = project(*mixed, KRVec3f(3.2f, 0.6f, 0.05f));
    EXPECT_EQ(2, pentagon.face);
    EXPECT_EQ(3, pentagon.triangle);
}

TEST(KRMeshTreeQueriesTest, FoldedFaceGivesAPointOnTheTriangleItLiesOver) {
    // A four-corner n-gon folded along its diagonal 1-3: the second triangle
    // (1, 3, 0) is tilted, and the closest point lies on its own plane.
    auto folded = makeMesh({KRVec3f(0, 0, 0.5f), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)}, {0, 4},
                           {0, 1, 2, 3}, kKRNGonMeshType);
    const KRMeshTrianglesCache& triangles = *folded->getTrianglesCache(true);
    // The flat array holds three corners per triangle, so entry 3 is the first corner of triangle
    // 1. The assertion pins the split along 1-3, without which the tilted triangle used below
    // would not exist.
    ASSERT_EQ(1, triangles.triangles[3]);
    triangles.makeNormalsCurrent();
    const KRVec3f tilted = triangles.triangleNormals[1];
    const KRVec3f centroid = (KRVec3f(1, 0, 0) + KRVec3f(0, 1, 0) + KRVec3f(0, 0, 0.5f)) / 3.0f;
    // Half a unit along the triangle's own normal leads to about (0.54, 0.54, 0.57): 0.5 from the
    // tilted triangle, but 0.57 from the flat one at z = 0. The tilted triangle therefore wins,
    // and using the flat one's plane would give another position.
    const KRVec3f point = centroid + tilted * 0.5f;
    const Projection hit = project(*folded, point, 5.0f);
    EXPECT_TRUE(nearlyEqual(centroid, hit.position)) << "on the tilted triangle";
    EXPECT_NEAR(0.5f, hit.distance, 1e-6f);
    // The tilted triangle is number 1, yet the query names the first triangle of the face.
    EXPECT_EQ(0, hit.triangle);
}

TEST(KRMeshTreeQueriesTest, SphereProjectionsMatchBruteForceAndLieOnTheSurface) {
    KRMesh sphere;
    const int rings = 24;
    const int segments = 32;
    KRMeshSphereFixture::fillSphere(sphere, rings, segments, 1.0f);
    // The largest gap between the sphere and its chords: 1 - cos(half the
    // largest angle between neighbouring vertices).
    const double step = 3.141592653589793 / rings;
    const float chordError = static_cast<float>(1.0 - std::cos(step));
    for (int i = 0; i < 300; ++i) {
        const double theta = 0.1 + 2.9 * (i * 0.6180339887 - std::floor(i * 0.6180339887));
        const double phi = 0.7 * i;
        // i % 3 - 1 cycles through -1, 0 and 1, giving radii 0.98, 1 and 1.02, so points inside,
        // on and outside the unit sphere take turns.
        const float radius = 1.0f + 0.02f * static_cast<float>(i % 3 - 1);
        const KRVec3f point(static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
                            static_cast<float>(radius * std::sin(theta) * std::sin(phi)),
                            static_cast<float>(radius * std::cos(theta)));
        const Projection hit = project(sphere, point, 1.0f);
        ASSERT_GE(hit.face, 0) << "point " << i;
        EXPECT_FLOAT_EQ(closestDistance(sphere, point), hit.distance) << "point " << i;
        EXPECT_NEAR(hit.position.length(), 1.0f, chordError) << "point " << i;
        EXPECT_NEAR(std::fabs(radius - 1.0f), hit.distance, chordError + 1e-6f) << "point " << i;
    }
}

// The faces whose boxes meet a box, against every face's own box: the same
// faces, each once, for boxes inside the sphere, across it, around it all,
// touching it at one point and beside it; a mesh without a tree has none.
TEST(KRMeshTreeQueriesTest, FacesMeetingABoxAreTheFacesWhoseBoxesMeetIt) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 24, 32, 1.0f);
    const KRMeshTreeCache& tree = *sphere.getTreeCache(true);
    struct BoxCase {
        const char* what;
        KRBBox3f box;
    };
    const BoxCase cases[] = {
        {"a small box at the surface", KRBBox3f(KRVec3f(0.9f, -0.1f, -0.1f), KRVec3f(1.1f, 0.1f, 0.1f))},
        {"a slab across the sphere", KRBBox3f(KRVec3f(-2, -2, -0.05f), KRVec3f(2, 2, 0.05f))},
        {"a box around it all", KRBBox3f(KRVec3f(-2, -2, -2), KRVec3f(2, 2, 2))},
        {"a box touching its pole", KRBBox3f(KRVec3f(-0.01f, -0.01f, 1.0f), KRVec3f(0.01f, 0.01f, 1.5f))},
        {"a box inside, off the surface", KRBBox3f(KRVec3f(-0.3f, -0.3f, -0.3f), KRVec3f(0.3f, 0.3f, 0.3f))},
        {"a box beside it", KRBBox3f(KRVec3f(1.5f, 1.5f, 1.5f), KRVec3f(2, 2, 2))},
    };
    for (const BoxCase& c : cases) {
        KRArray<int> expected;
        for (int f = 0; f < sphere.getNumFaces(); ++f) {
            KRBBox3f faceBox;
            for (const int v : sphere.getFaceVertices(f)) {
                faceBox.add(sphere.getPositions()[v]);
            }
            if (faceBox.intersectBBox(c.box)) {
                expected.push_back(f);
            }
        }
        KRArray<int> found = tree.facesMeetingBox(c.box);
        // The tree lists faces in the order it meets them, while expected is ascending. Sorting
        // without removing duplicates means that a face reported twice still fails the comparison.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(expected, found) << c.what;
    }
    EXPECT_TRUE(KRMeshTreeCache().facesMeetingBox(KRBBox3f(KRVec3f(-2, -2, -2), KRVec3f(2, 2, 2))).empty());
}

TEST(KRMeshTreeQueriesTest, FaceWithinADistanceIsFoundExactlyWhenTheProjectionFindsOne) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 24, 32, 1.0f);
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    struct Case {
        const char* name;
        const KRMesh* mesh;
        float maxDistance;
    };
    // Distances within the points' offsets (0 to 0.3) so that both answers
    // occur; 0 finds nothing, negative takes the default radius.
    const Case cases[] = {{"sphere, 0", &sphere, 0.0f},         {"sphere, 0.01", &sphere, 0.01f},
                          {"sphere, 0.1", &sphere, 0.1f},       {"sphere, 0.25", &sphere, 0.25f},
                          {"sphere, default", &sphere, -1.0f},  {"n-gons, 0.05", mixed.get(), 0.05f},
                          {"n-gons, 0.15", mixed.get(), 0.15f}, {"n-gons, default", mixed.get(), -1.0f}};
    for (const Case& test : cases) {
        const KRMeshTreeCache& tree = *test.mesh->getTreeCache(true);
        const KRStaticArray<KRVec3f>& positions = test.mesh->getPositions();
        int found = 0;
        for (int i = 0; i < 200; ++i) {
            // Near a vertex, off it by up to 0.3 in a direction that turns
            // with i.
            const double phi = 0.7 * i;
            const double theta = 0.1 + 2.9 * (i * 0.6180339887 - std::floor(i * 0.6180339887));
            const KRVec3f direction(static_cast<float>(std::sin(theta) * std::cos(phi)),
                                    static_cast<float>(std::sin(theta) * std::sin(phi)),
                                    static_cast<float>(std::cos(theta)));
            // The offset grows with i from 0 to 0.2985, so point 0 sits exactly on a vertex and
            // later ones move away from the surface or into the mesh.
            const KRVec3f point = positions[(7 * i) % positions.size()] + direction * (0.0015f * static_cast<float>(i));
            const bool projected = project(*test.mesh, point, test.maxDistance).face >= 0;
            EXPECT_EQ(projected, tree.hasFaceWithin(point, test.maxDistance)) << test.name << ", point " << i;
            found += projected ? 1 : 0;
        }
        // Two queries stuck on the same constant answer would still agree, so both outcomes must
        // occur. Radius 0 is left out because nothing is strictly closer than 0, not even for
        // point 0 on its vertex.
        if (test.maxDistance != 0.0f) {
            EXPECT_GT(found, 0) << test.name;
            EXPECT_LT(found, 200) << test.name;
        }
    }
    KRMesh empty;
    EXPECT_FALSE(empty.getTreeCache(true)->hasFaceWithin(KRVec3f(), 1.0f));
}

TEST(KRMeshTreeQueriesTest, ChartProjectionSearchesOneChartOnly) {
    // Two separate triangles: face 0 at z = 0, the larger face 1 at z = 0.1.
    auto pair = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 0.1f),
                          KRVec3f(10, 0, 0.1f), KRVec3f(0, 10, 0.1f)},
                         {0, 3, 6}, {0, 1, 2, 3, 4, 5}, kKRTriMeshType);
    const KRMeshTreeCache& tree = *pair->getTreeCache(true);
    // The calls below reuse this hit, so a query must overwrite what the previous one left:
    // searching chart 7 has to turn face from 1 into -1.
    Projection hit;
    // The point is 0.01 from face 1 but 0.09 from face 0. Asking for chart 0 must return the
    // farther face, so the other chart has to be skipped, not just ranked lower.
    tree.projectPointOnMeshChart(hit.face, hit.triangle, hit.position, hit.distance, KRVec3f(0.2f, 0.2f, 0.09f), 0);
    EXPECT_EQ(0, hit.face);
    EXPECT_NEAR(0.09f, hit.distance, 1e-6f);
    tree.projectPointOnMeshChart(hit.face, hit.triangle, hit.position, hit.distance, KRVec3f(0.2f, 0.2f, 0.09f), 1);
    EXPECT_EQ(1, hit.face);
    EXPECT_NEAR(0.01f, hit.distance, 1e-6f);
    tree.projectPointOnMeshChart(hit.face, hit.triangle, hit.position, hit.distance, KRVec3f(0.2f, 0.2f, 0.09f), 7);
    EXPECT_EQ(-1, hit.face) << "no face carries chart 7";
    auto quads = KRMeshTestFixtures::makeCube();
    quads->getTreeCache(true)->projectPointOnMeshChart(hit.face, hit.triangle, hit.position, hit.distance,
                                                       KRVec3f(0.5f, 0.5f, 1.01f), 0);
    EXPECT_EQ(1, hit.face) << "quad meshes are searched too";
}

TEST(KRMeshTreeQueriesTest, ProjectionAsATopologyItemSnapsToCornerVertices) {
    auto triangle = makeTriangle();
    const KRMeshTreeCache& tree = *triangle->getTreeCache(true);
    // The snap distance is squared. From (0.01, 0.01, 0) corner 0 is 0.0002 away in squared terms
    // and corners 1 and 2 are 0.9802 away, so 0.01 reaches corner 0, 0.0001 reaches none and 4
    // reaches all three.
    struct Case {
        const char* name;
        float cornerScanAll;
        float vertexSnapDistSq;
        KRTopoItem expected;
    };
    const KRVec3f nearFirstCorner(0.01f, 0.01f, 0.0f);
    // With all three corners in reach, cornerScanAll decides: -1 stops at the first, corner 0,
    // while 0 scans on and lets a later corner replace an earlier one, ending at corner 2 although
    // corner 0 is nearest.
    const Case cases[] = {{"no snapping", -1, -1, {kKRTopoItemFace, 0}},
                          {"scan all, close to corner 0 only", 0, 0.01f, {kKRTopoItemVertex, 0}},
                          {"out of reach", 0, 0.0001f, {kKRTopoItemFace, 0}},
                          {"first within reach", -1, 4.0f, {kKRTopoItemVertex, 0}},
                          {"last within reach", 0, 4.0f, {kKRTopoItemVertex, 2}}};
    for (const Case& test : cases) {
        KRMeshTreeCache::SnapData snap;
        snap.cornerScanAll = test.cornerScanAll;
        snap.vertexSnapDistSq = test.vertexSnapDistSq;
        KRTopoItem item;
        KRVec3f position;
        float distance = 0;
        tree.projectPointOnMesh(item, position, distance, nearFirstCorner, snap);
        EXPECT_EQ(test.expected, item) << test.name;
    }
    KRMeshTreeCache::SnapData defaults;
    EXPECT_EQ(-1.0f, defaults.cornerScanAll);
    // The item starts as an edge, so the final check shows that a miss resets it to the default
    // item instead of leaving the caller's value.
    KRTopoItem item{kKRTopoItemEdge, 3};
    KRVec3f position;
    float distance = 0;
    tree.projectPointOnMesh(item, position, distance, KRVec3f(0, 0, 10), defaults);
    EXPECT_EQ(KRTopoItem(), item) << "nothing found";
}

TEST(KRMeshTreeQueriesTest, BoxesAndGroupsByDepth) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 12, 16, 1.0f);
    const KRMeshTreeCache& tree = *sphere.getTreeCache(true);
    const KRBBox3f atRoot = tree.getBBoxAtLevel(40, 0);
    EXPECT_EQ(tree.rootBox.m_min, atRoot.m_min);
    EXPECT_EQ(tree.rootBox.m_max, atRoot.m_max);
    // The leaf of face 40 holds its vertices; asked deeper than it, the box is
    // the leaf's own.
    const KRBBox3f leaf = tree.getBBoxAtLevel(40, 1000);
    for (const int v : sphere.getFaceVertices(40)) {
        EXPECT_TRUE(leaf.containsPoint(sphere.getPositions()[v]));
    }
    EXPECT_LT(leaf.getDiameter(), tree.getBBoxAtLevel(40, 1).getDiameter());

    KRArray<int> groups;
    int count = -1;
    // groups gets one entry per face, holding that face's group number. At level 0 the root is the
    // single group.
    tree.buildPolyGroupsAtLevel(groups, count, 0);
    EXPECT_EQ(1, count);
    EXPECT_EQ(sphere.getNumFaces(), groups.size());
    for (const int g : groups) {
        EXPECT_EQ(0, g);
    }
    tree.buildPolyGroupsAtLevel(groups, count, 1);
    EXPECT_EQ(2, count) << "the two subtrees below the root";
    long long leaves = 0;
    for (const KRMeshTreeNode& node : tree.treeNodes) {
        leaves += node.isLeaf() ? 1 : 0;
    }
    // Level 1000 is deeper than this tree, so the descent ends at the leaves and the group count
    // equals the number of leaf nodes counted above.
    tree.buildPolyGroupsAtLevel(groups, count, 1000);
    EXPECT_EQ(leaves, count) << "one group per leaf";
    for (const int g : groups) {
        EXPECT_TRUE(g >= 0 && g < count);
    }
}
