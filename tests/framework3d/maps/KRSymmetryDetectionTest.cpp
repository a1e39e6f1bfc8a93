/*
 * Exercises the search for a mesh's mirror plane in two forms: geometric, which pairs vertices by
 * position, and topological, which follows a spine of edges and faces along the plane and pairs
 * the faces on both sides of it. Inputs are set on the cache from getSymmetryCache(false); detect
 * then picks the form and asks for the built cache, so settings have to come before it. Results
 * are partner maps, where -1 means no partner and a vertex mapped to itself lies on the plane. The
 * last tests install a ready-made result instead of searching.
 */
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "framework/math/KRMatrix4f.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/maps/KRStartingFromEdgeSymmetryResult.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include "KRSelectionTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace KRMeshSymmetryFixtures;

using KRSelectionTestHelpers::edgeOf;

namespace {

constexpr float kPi = 3.14159265f;

// The form is chosen before the build, because getSymmetryCache(true) computes with the inputs it
// finds. The returned reference belongs to the mesh's cache, so the mesh has to outlive it.
const KRMeshSymmetryCache& detect(KRMesh& mesh, bool topological) {
    mesh.getSymmetryCache(false)->setInputTopologicalFlag(topological);
    return *mesh.getSymmetryCache(true);
}

// The matrix is read column by column, with the translation in elements 12 to 14. The fourth row
// is left out, which is enough for the rotations, mirrors and projections used here.
KRVec3f transformPoint(const KRMatrix4f& m, const KRVec3f& p) {
    const float* a = m.m;
    return KRVec3f(a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12], a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                   a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]);
}

// Every grid vertex (c, r) mirrors (4 - c, r).
void expectGridPartners(const KRMeshSymmetryCache& cache) {
    const KRArray<int>& map = cache.getSymVertices();
    // A map of the wrong size would make the indexing below run out of range, so the helper
    // returns here. The calling test still goes on.
    ASSERT_EQ(map.size(), 20);
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(map[gridVertex(2, c, r)], gridVertex(2, 4 - c, r)) << "column " << c << " row " << r;
        }
    }
}

// Every face f of a row mirrors the face at the same place from the other
// end of the row.
void expectGridFacePartners(const KRMeshSymmetryCache& cache) {
    const KRArray<int>& faces = cache.getSymFacesInd();
    ASSERT_EQ(faces.size(), 12);
    for (int f = 0; f < 12; ++f) {
        // The grid has 4 faces in a row. For f = 5 the row starts at 4 and the place is 1, so the
        // partner is 4 + 3 - 1 = 6; face 6 gives 5 in turn.
        EXPECT_EQ(faces[f], 4 * (f / 4) + 3 - f % 4) << "face " << f;
    }
}

// The up flags of mirrored vertices say on which side of the plane they lie.
void expectUpOnTheNormalSide(const KRMeshSymmetryCache& cache, const KRMesh& mesh) {
    const KRVec3f& n = cache.getSymmetryPlaneAxis();
    // The plane is the set of points p with n.dot(p) == c, so a larger product means the side the
    // normal points to.
    const float c = n.dot(cache.getSymmetryPlaneCenter());
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const int m = cache.getSymVertices()[v];
        // A vertex without partner or on the plane belongs to neither side, so its flag is not
        // checked.
        if (m < 0 || m == v) {
            continue;
        }
        EXPECT_EQ(cache.vertexInUpRegion(v), n.dot(mesh.getPositions()[v]) > c) << "vertex " << v;
    }
}

// The mirror matrix carries every vertex onto its partner.
void expectMirrorMatrixPairs(const KRMeshSymmetryCache& cache, const KRMesh& mesh, float tolerance) {
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const int m = cache.getSymVertices()[v];
        // Vertices that are their own partner are checked too: the matrix has to leave them where
        // they are, within the tolerance.
        if (m >= 0) {
            const KRVec3f image = transformPoint(cache.getSymMat(), mesh.getPositions()[v]);
            EXPECT_LT(image.distance(mesh.getPositions()[m]), tolerance) << "vertex " << v;
        }
    }
}

// The mesh has points but no faces, which is enough for the geometric search. The positions are
// written through the internal array, so the view has to be refreshed before they are read.
std::unique_ptr<KRMesh> pointsMesh(const KRArray<KRVec3f>& points) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal() = points;
    mesh->refreshPositionsView();
    return mesh;
}

// The 2 x 3 grid as an n-gon mesh with triangles over the right half of its
// top border, as many as ring (4 or 6), and two mirrored vertices that no
// face uses.
std::unique_ptr<KRMesh> gridWithTopTriangles(int ring) {
    auto grid = makeSymmetricGrid(2, 3);
    KRArray<KRVec3f> positions = grid->getVerticesArray();
    KRArray<int> starts = {0};
    KRArray<int> corners = grid->getCornerIndices();
    // The grid has only quads, so the corners of face f end at 4 * f: the 12 faces give the
    // offsets 0, 4, ... 48.
    for (int f = 1; f <= grid->getNumFaces(); ++f) {
        starts.push_back(4 * f);
    }
    // Appends a vertex and returns its index. The grid has 20 vertices, so a, b, top, left and
    // right become 20 to 24.
    const auto add = [&](float x, float y) {
        positions.push_back(KRVec3f(x, y, 0.3f * x * x + 0.2f * y));
        return static_cast<int>(positions.size() - 1);
    };
    const int a = add(0.5f, 3.5f);
    const int b = add(1.5f, 3.5f);
    const int top = add(1.0f, 4.0f);
    // These two are added whatever ring is, which keeps the vertex numbering the same in both
    // variants; only the six-triangle form has faces that use them.
    const int left = add(0.0f, 4.0f);
    const int right = add(2.0f, 4.0f);
    const int t0 = gridVertex(2, 2, 3);
    const int t1 = gridVertex(2, 3, 3);
    const int t2 = gridVertex(2, 4, 3);
    // Three triangles stand on the top border between columns 2 and 4, and a, b, top closes them
    // at the tip: 4 triangles, for 12 + 4 = 16 faces. The larger ring adds 2 more, for 18.
    KRArray<int> triangles = {t0, t1, a, t1, b, a, t1, t2, b, a, b, top};
    if (ring == 6) {
        triangles.push_back(a);
        triangles.push_back(top);
        triangles.push_back(left);
        triangles.push_back(b);
        triangles.push_back(right);
        triangles.push_back(top);
    }
    for (long long k = 0; k < triangles.size(); k += 3) {
        corners.push_back(triangles[k]);
        corners.push_back(triangles[k + 1]);
        corners.push_back(triangles[k + 2]);
        starts.push_back(static_cast<int>(corners.size()));
    }
    // The pair goes in last, so a test finds it at getNumVertices() - 2 and the index after that.
    // At x = -5 and x = 5 the two mirror each other about x = 0.
    positions.push_back(KRVec3f(-5.0f, 0.0f, 1.0f));
    positions.push_back(KRVec3f(5.0f, 0.0f, 1.0f));
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRNGonMeshType);
    return mesh;
}

}  // namespace

// ---- Geometric detection ----

TEST(KRGeometricSymmetry, ExactMirrorAboutX) {
    auto mesh = makeSymmetricGrid(2, 3);
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0);
    EXPECT_EQ(cache.getSymmetryPlaneAxis(), KRVec3f(1, 0, 0));
    // The ratio is the share of vertices that found a mirror. X comes first and reaches 1, so Y is
    // never tried and keeps its start value of -1.
    EXPECT_FLOAT_EQ(cache.getAxisSymRatios()[0], 1.0f);
    EXPECT_EQ(cache.getAxisSymRatios()[1], -1.0f) << "an axis above 0.95 ends the search";
    EXPECT_EQ(cache.getNumSymVertices(), -1) << "the geometric forms do not count";
    expectGridPartners(cache);
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        EXPECT_EQ(cache.vertexInUpRegion(v), mesh->getPositions()[v].x > 0.0f) << v;
    }
    EXPECT_GT(cache.getTolerance(), 0.0f) << "derived from the box";
    expectMirrorMatrixPairs(cache, *mesh, 1e-5f);
    EXPECT_TRUE(cache.checkCacheIntegrity(false));
    // The first edge of the bottom row, between columns 0 and 1, mirrors the last one, between
    // columns 3 and 4.
    EXPECT_EQ(cache.getSymEdgesInd()[edgeOf(*mesh, 0, 1)], edgeOf(*mesh, 3, 4));
}

TEST(KRGeometricSymmetry, NoiseBelowTheTolerance) {
    auto mesh = makeSymmetricGrid(2, 3, 1e-5f);
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0);
    expectGridPartners(cache);
}

TEST(KRGeometricSymmetry, RequestedAxis) {
    auto mesh = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& settings = *mesh->getSymmetryCache(false);
    settings.setInputSymmetryPlaneAxis(0);
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    ASSERT_TRUE(cache.hasSymmetry());
    expectGridPartners(cache);

    auto other = makeSymmetricGrid(2, 3);
    other->getSymmetryCache(false)->setInputSymmetryPlaneAxis(1);
    // The centre lies halfway up the rows, which run from y = 0 to y = 3, so x and y alone would
    // mirror; the height is what breaks the pairing.
    other->getSymmetryCache(false)->setInputSymmetryPlane_Center(KRVec3f(0, 1.5f, 0));
    const KRMeshSymmetryCache& none = detect(*other, false);
    EXPECT_FALSE(none.hasSymmetry()) << "the rows do not mirror: z grows with y";
    // A capacity of 0 asks for more than an empty map: the memory has to be given back as well.
    EXPECT_EQ(none.getSymVertices().capacity(), 0) << "the map is freed";
}

TEST(KRGeometricSymmetry, TiltedPlane) {
    auto mesh = makeSymmetricGrid(2, 3);
    // The rotation turns the X axis by 30 degrees and carries the origin to (0.5, -1, 2). The
    // origin lay on the old mirror plane, so that point serves as the centre of the new one below.
    KRMatrix4f rotation;
    rotation.setRotationFromTo(KRVec3f(1, 0, 0), KRVec3f(std::cos(kPi / 6), std::sin(kPi / 6), 0), KRVec3f::s_zero,
                               KRVec3f(0.5f, -1, 2));
    transformMesh(*mesh, rotation);
    KRMeshSymmetryCache& settings = *mesh->getSymmetryCache(false);
    // The normal is passed with length 2 on purpose of the unit-length check further down: the
    // cache has to normalise it.
    ASSERT_TRUE(settings.setInputSymmetryPlaneAxisVec(KRVec3f(2 * std::cos(kPi / 6), 2 * std::sin(kPi / 6), 0)));
    settings.setInputSymmetryPlane_Center(KRVec3f(0.5f, -1, 2));
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    ASSERT_TRUE(cache.hasSymmetry());
    // The index is -1 when the normal lies along none of the coordinate axes; the plane itself is
    // then the only description of the direction.
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), -1);
    EXPECT_NEAR(cache.getSymmetryPlane().m_normal.length(), 1.0f, 1e-6f);
    expectGridPartners(cache);
    expectMirrorMatrixPairs(cache, *mesh, 1e-4f);
    expectUpOnTheNormalSide(cache, *mesh);
    // Projected points have to satisfy the plane equation, so value() is close to 0 for them.
    for (const KRVec3f& p : mesh->getPositions()) {
        const KRVec3f onPlane = transformPoint(cache.getProjMat(), p);
        EXPECT_NEAR(cache.getSymmetryPlane().value(onPlane), 0.0f, 1e-4f);
    }
}

TEST(KRGeometricSymmetry, AnArbitraryNormalOnAnAxisIsThatAxis) {
    auto mesh = makeSubdividedBox();
    const KRStaticArray<const KRVec3f> points = mesh->getPositions();
    KRArray<int> byAxis;
    KRArray<int> byNormal;
    KRBoolArray upByAxis;
    KRBoolArray upByNormal;
    int countByAxis = 0;
    int countByNormal = 0;
    const KRVec3f center(1, 1, 1);
    ASSERT_TRUE(KRMeshSymmetryCache::computeCacheForOneAxis(byAxis, upByAxis, countByAxis, points, 2, center, 1e-3f));
    ASSERT_TRUE(KRMeshSymmetryCache::computeCacheForOneAxis_Vec(byNormal, upByNormal, countByNormal, points,
                                                                KRVec3f(0, 0, 1), center, 1e-3f));
    EXPECT_EQ(byAxis, byNormal);
    EXPECT_EQ(upByAxis, upByNormal);
    EXPECT_EQ(countByAxis, countByNormal);
    // A zero vector has no direction, so the call reports failure instead of pairing anything. An
    // empty point list fails the same way below.
    EXPECT_FALSE(KRMeshSymmetryCache::computeCacheForOneAxis_Vec(byNormal, upByNormal, countByNormal, points,
                                                                 KRVec3f::s_zero, center, 1e-3f));
    KRArray<KRVec3f> none;
    EXPECT_FALSE(KRMeshSymmetryCache::computeCacheForOneAxis(byAxis, upByAxis, countByAxis, none, 0, center, 1e-3f));
}

TEST(KRGeometricSymmetry, SweepPairing) {
    struct Case {
        const char* name;
        KRArray<KRVec3f> points;
        float tolerance;
        KRArray<int> map;
        int count;
    };
    // In the second case the mirror image of point 0 is (1, 0, 0). The candidates miss it by
    // (0.0625, 0.125) and (0.125, 0.0625), both at a squared distance of 0.01953125, which floats
    // hold exactly, so the tie is a real one. In the last case the miss is 0.5, more than the
    // tolerance of 0.1.
    const Case cases[] = {
        {"on the plane: its own mirror, counted once",
         {KRVec3f(-1, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 5, 0)},
         1e-3f,
         {1, 0, 2},
         3},
        // Both candidates lie at the same distance from the mirror image: the
        // one found first, higher in the sorted order, is taken.
        {"equal candidates",
         {KRVec3f(-1, 0, 0), KRVec3f(1.0625f, 0.125f, 0), KRVec3f(1.125f, 0.0625f, 0)},
         0.5f,
         {2, -1, 0},
         2},
        {"nothing within the tolerance", {KRVec3f(-1, 0, 0), KRVec3f(1.5f, 0, 0)}, 0.1f, {-1, -1}, 0},
    };
    for (const Case& c : cases) {
        KRArray<int> map;
        KRBoolArray up;
        int count = 0;
        ASSERT_TRUE(
            KRMeshSymmetryCache::computeCacheForOneAxis(map, up, count, c.points, 0, KRVec3f::s_zero, c.tolerance));
        EXPECT_EQ(map, c.map) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(KRGeometricSymmetry, BestPlaneStopsAtAClearWinner) {
    KRArray<KRVec3f> points;
    // The box runs from x = 0 to 1.7 with its middle at 0.85. There 0 and 1.7 swap places, but 0.3
    // would need a partner at 1.4, so 8 of the 12 points mirror.
    for (float x : {0.0f, 0.3f, 1.7f}) {
        for (float y : {-1.0f, 1.0f}) {
            for (float z : {-1.0f, 1.0f}) {
                points.push_back(KRVec3f(x, y, z));
            }
        }
    }
    auto mesh = pointsMesh(points);
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 1);
    EXPECT_NEAR(cache.getAxisSymRatios()[0], 8.0f / 12.0f, 1e-6f);
    EXPECT_FLOAT_EQ(cache.getAxisSymRatios()[1], 1.0f);
    // Z would mirror just as well as Y, but Y already reached 1 and the search ended before it.
    EXPECT_EQ(cache.getAxisSymRatios()[2], -1.0f);
}

TEST(KRGeometricSymmetry, NoPlaneOnAnAsymmetricMesh) {
    auto mesh = makeAsymmetricPatch();
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    EXPECT_FALSE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), -1);
    EXPECT_TRUE(cache.getSymVertices().empty());
    // A search without result still leaves a valid cache: valid means computed, not symmetric.
    EXPECT_TRUE(cache.isValid());

    KRMesh empty;
    EXPECT_FALSE(detect(empty, false).hasSymmetry());
    EXPECT_FALSE(detect(empty, true).hasSymmetry());
}

TEST(KRGeometricSymmetry, NaNPositionsFindNothingAndStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the last point has three finite coordinates. NaN compares false with everything, so it
    // can upset sorting and box computations; the maps and the plane normal have to come out
    // usable all the same.
    auto mesh = pointsMesh({KRVec3f(nan, 0, 0), KRVec3f(1, nan, 0), KRVec3f(nan, nan, nan), KRVec3f(-1, 0, 0)});
    const KRMeshSymmetryCache& cache = detect(*mesh, false);
    EXPECT_TRUE(cache.checkCacheIntegrity(false));
    const KRVec3f& n = cache.getSymmetryPlane().m_normal;
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
}

// ---- Topological detection ----

TEST(KRTopologicalSymmetry, ClosedBoxWithThePlaneAlongEdges) {
    auto mesh = makeSubdividedBox();
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 2) << "equal candidate lists are visited Z first";
    // Each of the 6 sides of the box is split into 4 quads, which makes 24 faces, all of them
    // paired.
    EXPECT_EQ(cache.getNumSymFaces(), 24);
    EXPECT_TRUE(cache.isFullTopoSym());
    EXPECT_EQ(cache.getSymPlaneEdges().size(), 8) << "the ring of edges around z = 1";
    EXPECT_EQ(cache.getSymmetryPlaneCenter(), KRVec3f(1, 1, 1));
    expectMirrorMatrixPairs(cache, *mesh, 1e-5f);
    expectUpOnTheNormalSide(cache, *mesh);
    EXPECT_TRUE(cache.checkCacheIntegrity(false));

    // A fresh mesh: the work flags of a build keep every edge it walked.
    auto fresh = makeSubdividedBox();
    KRArray<KRTopoItem> spine;
    KRBoolArray side;
    int switches = 0;
    // The start edge is an index taken from the first mesh. It fits the fresh one because the same
    // fixture builds both with the same numbering.
    fresh->getSymmetryCache(false)->computeCentralSpine_StartingFromEdge(cache.getSymPlaneEdges()[0], 2, spine, side,
                                                                         switches);
    // The spine stores two items for each step, so eight steps give 16.
    EXPECT_EQ(spine.size(), 16) << "a closed loop of eight edges";
    EXPECT_EQ(switches, -1);
    ASSERT_EQ(side.getNumberOfBitSet(), 8) << "the faces along the spine on one side";
    int above = 0;
    for (int f = 0; f < fresh->getNumFaces(); ++f) {
        float z = 0.0f;
        for (int v : fresh->getFaceVertices(f)) {
            z += fresh->getPositions()[v].z;
        }
        // The corner heights of a quad add up to more than 4 when it lies above z = 1: a side face
        // up there gives 1 + 1 + 2 + 2 = 6, one below gives 2. The flagged faces have to be all
        // above or all below.
        above += side.getBit(f) && z > 4.0f ? 1 : 0;
    }
    EXPECT_TRUE(above == 0 || above == 8);
}

TEST(KRTopologicalSymmetry, GridFacesEdgesAndVertices) {
    auto mesh = makeSymmetricGrid(2, 3);
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0);
    EXPECT_EQ(cache.getNumSymVertices(), 20);
    expectGridPartners(cache);
    expectGridFacePartners(cache);
    EXPECT_EQ(cache.getSymEdgesInd()[edgeOf(*mesh, 0, 1)], edgeOf(*mesh, 3, 4));
    // The edge 2-7 joins the two lowest vertices of the middle column, so it lies in the plane and
    // is its own mirror.
    EXPECT_EQ(cache.getSymEdgesInd()[edgeOf(*mesh, 2, 7)], edgeOf(*mesh, 2, 7));
    EXPECT_NEAR(cache.getSymmetryPlaneCenter().x, 0.0f, 1e-6f) << "the centre of the vertices on the plane";
    EXPECT_EQ(cache.getVertexRegion(gridVertex(2, 2, 1)), 2);
    expectUpOnTheNormalSide(cache, *mesh);
    for (int f = 0; f < 12; ++f) {
        // Columns 2 and 3 of the faces lie at x > 0, the side of the normal. Regions are 1 for up
        // and 0 for down; the value 2 above marks a vertex on the plane.
        EXPECT_EQ(cache.getFaceInUpRegion().getBit(f), f % 4 >= 2) << f;
        EXPECT_EQ(cache.getFaceRegion(f), f % 4 >= 2 ? 1 : 0) << f;
    }
    EXPECT_EQ(cache.getTolerance() > 0.0f, true);
}

TEST(KRTopologicalSymmetry, TheNoiseDoesNotMatter) {
    auto mesh = makeSymmetricGrid(2, 3, 1e-3f);
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0) << "snapped to the axis";
    expectGridFacePartners(cache);
}

TEST(KRTopologicalSymmetry, TrianglesCutByThePlane) {
    auto mesh = makeCutTriangles();
    KRMeshSymmetryCache& walker = *mesh->getSymmetryCache(false);
    KRArray<KRTopoItem> spine;
    KRBoolArray side;
    int switches = 0;
    // The walk starts on the edge 0-1, which lies in the plane. It then crosses triangle 1, leaves
    // it through the edge 2-3 and ends in triangle 3: three steps of two items each.
    walker.computeCentralSpine_StartingFromEdge(edgeOf(*mesh, 0, 1), 0, spine, side, switches);
    ASSERT_EQ(spine.size(), 6);
    EXPECT_EQ(spine[0].type, kKRTopoItemEdge);
    EXPECT_EQ(spine[2].type, kKRTopoItemFace);
    EXPECT_EQ(spine[2].index, 1);
    EXPECT_EQ(spine[3].type, kKRTopoItemEdge) << "a (face, edge) step";
    EXPECT_EQ(spine[3].index, edgeOf(*mesh, 2, 3));
    EXPECT_EQ(spine[4].index, 3);
    EXPECT_EQ(spine[5].index, 4) << "leaves the last triangle through its apex";

    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry());
    // Faces 0 and 2 lie on either side of the start edge and swap. Faces 1 and 3 are cut in half
    // by the plane, so each is its own mirror.
    EXPECT_EQ(cache.getSymFacesInd(), KRArray<int>({2, 1, 0, 3}));
    EXPECT_EQ(cache.getSymVertices(), KRArray<int>({0, 1, 3, 2, 4})) << "the apex lies on the plane";
    const int crossed = edgeOf(*mesh, 2, 3);
    // The ends of this edge, 2 and 3, swap places, so the edge maps to itself although it crosses
    // the plane instead of lying in it. Region 2 covers this case too.
    EXPECT_EQ(cache.getSymEdgesInd()[crossed], crossed);
    EXPECT_EQ(cache.getEdgeRegion(crossed), 2);
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0);
    expectUpOnTheNormalSide(cache, *mesh);
}

TEST(KRTopologicalSymmetry, BentStripMirrorsTopologicallyOnly) {
    auto mesh = makeBentStrip(0.05f);
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry());
    expectGridPartners(cache);
    expectGridFacePartners(cache);
    const KRVec3f& n = cache.getSymmetryPlaneAxis();
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    // The bend tilts the fitted normal a little away from X, and its sign is left open, hence the
    // absolute value and the loose bound.
    EXPECT_GT(std::fabs(n.x), 0.9f);

    auto geometric = makeBentStrip(0.05f);
    geometric->getSymmetryCache(false)->setInputSymmetryPlaneAxis(0);
    EXPECT_FALSE(detect(*geometric, false).hasSymmetry()) << "the positions do not mirror";
}

TEST(KRTopologicalSymmetry, TiltedPlaneFromAUserStartEdge) {
    struct Case {
        float degrees;
        int axis;
    };
    // A normal 1 degree off the X axis is snapped to it and reports axis 0; at 30 degrees it stays
    // free and reports -1.
    for (const Case& c : {Case{1.0f, 0}, Case{30.0f, -1}}) {
        auto mesh = makeSymmetricGrid(2, 3);
        const KRVec3f normal(std::cos(c.degrees * kPi / 180), std::sin(c.degrees * kPi / 180), 0);
        KRMatrix4f rotation;
        rotation.setRotationFromTo(KRVec3f(1, 0, 0), normal, KRVec3f::s_zero, KRVec3f::s_zero);
        transformMesh(*mesh, rotation);
        KRMeshSymmetryCache& settings = *mesh->getSymmetryCache(false);
        // The start edge lies in the middle column, between rows 1 and 2, so it is on the true
        // mirror plane.
        settings.setInputSymSourceEdges(KRArray<int>({edgeOf(*mesh, gridVertex(2, 2, 1), gridVertex(2, 2, 2))}));
        const KRMeshSymmetryCache& cache = detect(*mesh, true);
        ASSERT_TRUE(cache.hasSymmetry()) << c.degrees;
        EXPECT_EQ(cache.getSymPlaneAxisIndex(), c.axis) << c.degrees;
        expectGridPartners(cache);
        // A snapped plane is up to a degree off the real one, so its matrix would miss the
        // partners by more than 1e-4; the exact checks are for the free plane.
        if (c.axis < 0) {
            EXPECT_NEAR(std::fabs(cache.getSymmetryPlaneAxis().dot(normal)), 1.0f, 1e-5f);
            expectMirrorMatrixPairs(cache, *mesh, 1e-4f);
        }
        expectUpOnTheNormalSide(cache, *mesh);
    }
}

TEST(KRTopologicalSymmetry, UserStartEdgeMinusOneSearchesAutomatically) {
    auto mesh = makeSymmetricGrid(2, 3);
    // An entry of -1 names no edge, so the result is the same as without a start edge.
    mesh->getSymmetryCache(false)->setInputSymSourceEdges(KRArray<int>({-1}));
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    EXPECT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0);
}

TEST(KRTopologicalSymmetry, TheMirroredMeshModeSearchesItsOwnAxisOnly) {
    auto mesh = makeSubdividedBox();
    KRMeshSymmetryCache& settings = *mesh->getSymmetryCache(false);
    settings.setUserMode(KRMeshSymmetryCache::kMirroredMeshMode);
    // The box mirrors about all three axes and the automatic search settles on Z, so a result of 0
    // shows that the requested axis was honoured.
    settings.setInputSymmetryPlaneAxis(0);
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry());
    EXPECT_EQ(cache.getSymPlaneAxisIndex(), 0);
}

TEST(KRTopologicalSymmetry, GrowthOfSeventyPercentOrLessIsNoSymmetry) {
    auto mesh = gridWithTopTriangles(6);
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    // 12 / 18 is about 0.67, below the limit of 0.7. The four-triangle variant in the next test
    // gives 12 / 16 = 0.75 and is accepted.
    EXPECT_FALSE(cache.hasSymmetry()) << "12 of 18 faces";
    EXPECT_TRUE(cache.isValid());
}

TEST(KRTopologicalSymmetry, VerticesGrowthDidNotReachArePairedByPosition) {
    auto mesh = gridWithTopTriangles(4);
    const KRMeshSymmetryCache& cache = detect(*mesh, true);
    ASSERT_TRUE(cache.hasSymmetry()) << "12 of 16 faces";
    const int lone = mesh->getNumVertices() - 2;
    // No face touches these two vertices, so growing from face to face cannot reach them; their
    // positions pair them afterwards.
    EXPECT_EQ(cache.getSymVertices()[lone], lone + 1);
    EXPECT_EQ(cache.getSymVertices()[gridVertex(2, 0, 0)], gridVertex(2, 4, 0));
    EXPECT_EQ(cache.getSymVertices()[20], -1) << "an added vertex without mirror";
    EXPECT_TRUE(cache.checkCacheIntegrity(false));

    // With every face paired no completion runs: free vertices stay alone.
    auto grid = makeSymmetricGrid(2, 3);
    KRArray<KRVec3f>& positions = grid->getVerticesArrayForModif_internal();
    positions.push_back(KRVec3f(-5, 0, 1));
    positions.push_back(KRVec3f(5, 0, 1));
    grid->refreshPositionsView();
    // The vertex count has changed, so anything cached for the 20 old vertices has to go before
    // the next detection.
    grid->clearCaches(true);
    const KRMeshSymmetryCache& full = detect(*grid, true);
    ASSERT_TRUE(full.hasSymmetry());
    EXPECT_EQ(full.getSymVertices()[20], -1);
}

TEST(KRTopologicalSymmetry, NoPlaneOnAnAsymmetricMesh) {
    auto mesh = makeAsymmetricPatch();
    EXPECT_FALSE(detect(*mesh, true).hasSymmetry());
    auto mixed = KRMeshTestFixtures::makeMixedNGons();
    EXPECT_FALSE(detect(*mixed, true).hasSymmetry());
}

TEST(KRTopologicalSymmetry, ASpineBendingTooMuchIsDropped) {
    struct Case {
        float bend;
        bool kept;
    };
    for (const Case& c : {Case{0.3f, false}, Case{0.02f, true}}) {
        auto mesh = makeSymmetricGrid(2, 3);
        KRArray<KRVec3f>& positions = mesh->getVerticesArrayForModif_internal();
        for (KRVec3f& p : positions) {
            // The shift grows with the square of y: at the top row, y = 3, it is 0.3 * 9 = 2.7 or
            // 0.02 * 9 = 0.18. The faces stay connected as before, so only the shape of the spine
            // can decide.
            p.x += c.bend * p.y * p.y;
        }
        mesh->refreshPositionsView();
        mesh->clearCaches(true);
        KRArray<KRTopoItem> spine;
        KRBoolArray side;
        int switches = 0;
        mesh->getSymmetryCache(false)->computeCentralSpine_StartingFromEdge(
            edgeOf(*mesh, gridVertex(2, 2, 0), gridVertex(2, 2, 1)), 0, spine, side, switches);
        // A dropped spine comes back empty, which is how the caller learns that the start edge led
        // nowhere.
        EXPECT_EQ(!spine.empty(), c.kept) << c.bend;
    }
}

// ---- Installing a result ----

TEST(KRTopologicalSymmetry, ResultWithoutDirectionIsNoSymmetry) {
    auto mesh = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *mesh->getSymmetryCache(false);
    KRStartingFromEdgeSymmetryResult result;
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        // With each vertex as its own partner there is no pair whose two ends could give the plane
        // a normal.
        result.symVertices.push_back(v);
    }
    result.symFaces.resize(mesh->getNumFaces(), -1);
    result.faceUpFlags.assign(mesh->getNumFaces(), false);
    result.numSymFaces = 0;
    EXPECT_FALSE(cache.validateSymmetryFromEdgeResult(0, 0, result));
    EXPECT_FALSE(cache.hasSymmetry());
    const KRPlane& plane = cache.getSymmetryPlane();
    // The plane must not be left with a division by a zero length, and the mirror matrix falls
    // back to the identity.
    EXPECT_TRUE(std::isfinite(plane.m_normal.x) && std::isfinite(plane.m_d));
    EXPECT_TRUE(cache.getSymMat().equals(KRMatrix4f::s_identity));
}

TEST(KRTopologicalSymmetry, ResultWithoutVertexOnThePlaneTakesThePairMidPoints) {
    auto mesh = makeSymmetricGrid(2, 3);
    KRMeshSymmetryCache& cache = *mesh->getSymmetryCache(false);
    KRStartingFromEdgeSymmetryResult result;
    result.symVertices.resize(mesh->getNumVertices(), -1);
    for (int r = 0; r <= 3; ++r) {
        // Column 2, the one on the plane, is left at -1, so the centre has to come from the
        // midpoints of the pairs.
        for (int c : {0, 1, 3, 4}) {
            result.symVertices[gridVertex(2, c, r)] = gridVertex(2, 4 - c, r);
        }
    }
    result.symFaces.resize(mesh->getNumFaces(), -1);
    result.faceUpFlags.assign(mesh->getNumFaces(), false);
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        result.symFaces[f] = 4 * (f / 4) + 3 - f % 4;
        // The left half is marked as up, although the normal will point to +X. Installing the
        // result has to swap the sides, which the loop at the end checks.
        if (f % 4 < 2) {
            result.faceUpFlags.setBit(f);
        }
    }
    result.numSymFaces = mesh->getNumFaces();
    ASSERT_TRUE(cache.validateSymmetryFromEdgeResult(0, 0, result));
    EXPECT_EQ(cache.getSymmetryPlaneAxis(), KRVec3f(1, 0, 0));
    const KRVec3f& center = cache.getSymmetryPlaneCenter();
    EXPECT_NEAR(center.x, 0.0f, 1e-6f);
    // The rows at y = 0, 1, 2 and 3 hold the same number of pairs, so their midpoints average to
    // 1.5.
    EXPECT_NEAR(center.y, 1.5f, 1e-5f);
    EXPECT_TRUE(std::isfinite(center.z));
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(cache.getFaceInUpRegion().getBit(f), f % 4 >= 2) << "the sides follow the normal: face " << f;
    }
    expectUpOnTheNormalSide(cache, *mesh);
}
