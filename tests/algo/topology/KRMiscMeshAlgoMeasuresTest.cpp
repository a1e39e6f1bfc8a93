/*
 * Checks geometric and topological measures of meshes against values known in closed form. Small
 * factories supply shapes such as a unit right triangle, cubes, spheres and slabs with holes. The
 * tests feed them to area, normal, angle and edge functions, then to Euler characteristic, genus
 * and border loop counts. Several measures read adjacency from the topology cache, so tests that
 * pass a cache themselves request it with getTopoCache(true) first. Degenerate and non-manifold
 * input is covered too, and there the expected answer is mostly a zero vector or zero area.
 */
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.141592653589793;

// The legs have length 1, so the area is 0.5, and the corner order 0, 1, 2 makes the normal point
// along +z. The starts array {0, 3} holds one entry more than there are faces.
std::unique_ptr<KRMesh> makeRightTriangle() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeSphere() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 6, 8, 1.0f);
    return mesh;
}

// Each '#' is a filled cell and the blank in the middle is a hole through the slab, so the closed
// surface has genus 1.
std::unique_ptr<KRMesh> makeTorus() {
    const char* rows[] = {"###", "# #", "###"};
    return KRMeshGeneratedSurfaces::makeVoxelSlab(rows, 3);
}

// Two separate blanks in the middle row make two holes, hence genus 2.
std::unique_ptr<KRMesh> makeTwoHoleTorus() {
    const char* rows[] = {"#####", "# # #", "#####"};
    return KRMeshGeneratedSurfaces::makeVoxelSlab(rows, 3);
}

std::unique_ptr<KRMesh> makeVoxelCube() {
    const char* rows[] = {"#"};
    return KRMeshGeneratedSurfaces::makeVoxelSlab(rows, 1);
}

KRArray<int> allFaces(const KRMesh& mesh) {
    KRArray<int> faces;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        faces.push_back(f);
    }
    return faces;
}

}  // namespace

TEST(KRMiscMeshAlgoMeasuresTest, AreasOfAUnitRightTriangleAgreeOverEveryMethod) {
    auto mesh = makeRightTriangle();
    const KRArray<int> faces = {0};
    EXPECT_FLOAT_EQ(0.5f, KRMiscMeshAlgo::calcMeshArea(*mesh));
    EXPECT_FLOAT_EQ(0.5f, KRMiscMeshAlgo::calcFaceArea(*mesh, 0));
    // The three methods must agree here, so a caller may switch between them without changing the
    // result for a plain triangle.
    for (int method = 0; method <= 2; ++method) {
        EXPECT_DOUBLE_EQ(0.5, KRMiscMeshAlgo::calcFacesArea(*mesh, faces, method)) << "method " << method;
    }
    EXPECT_EQ(0.0, KRMiscMeshAlgo::calcFacesArea(*mesh, KRArray<int>(), 2));
    KRVec3f n;
    const int triangle[3] = {0, 1, 2};
    KRMiscMeshAlgo::calcTriangleNormal(n, mesh->getPositions(), triangle);
    EXPECT_EQ(KRVec3f(0, 0, 1), n);
}

TEST(KRMiscMeshAlgoMeasuresTest, AreaOfACubeFromQuadsTrianglesAndVoxels) {
    auto quads = KRMeshTestFixtures::makeCube();
    // A quad mesh gives 0 with no error, so a caller that may hold quads has to use calcFacesArea
    // with a face list, as the next check does.
    EXPECT_EQ(0.0f, KRMiscMeshAlgo::calcMeshArea(*quads)) << "only triangle meshes are summed directly";
    EXPECT_NEAR(6.0, KRMiscMeshAlgo::calcFacesArea(*quads, allFaces(*quads), 0), 1e-6);
    EXPECT_FLOAT_EQ(1.0f, KRMiscMeshAlgo::calcFaceArea(*quads, 3));
    auto triangles = KRMeshTestFixtures::makeTriangulatedCube();
    EXPECT_FLOAT_EQ(6.0f, KRMiscMeshAlgo::calcMeshArea(*triangles));
    EXPECT_NEAR(6.0, KRMiscMeshAlgo::calcFacesArea(*triangles, allFaces(*triangles), 1), 1e-6);
    auto voxel = makeVoxelCube();
    EXPECT_NEAR(6.0, KRMiscMeshAlgo::calcFacesArea(*voxel, allFaces(*voxel), 0), 1e-6);
}

TEST(KRMiscMeshAlgoMeasuresTest, UVAreaNeedsATriangleMeshWithUVs) {
    auto quad = KRMeshTestFixtures::makeQuad();
    EXPECT_EQ(0.0f, KRMiscMeshAlgo::calcFaceAreaUV(*quad, 0));
    auto triangle = makeRightTriangle();
    // A missing UV layout is reported as area 0, the same value a quad mesh gives, so 0 does not
    // tell the two cases apart.
    EXPECT_EQ(0.0f, KRMiscMeshAlgo::calcFaceAreaUV(*triangle, 0)) << "its UV set holds no corner";
    KRMeshUVs& uvs = *triangle->getCurrentUVs();
    *uvs.getCornerIndicesForModif_internal() = {0, 1, 2};
    // The UV triangle has legs of 2 and so an area of 2 * 2 / 2 = 2. This differs from the 0.5 of
    // the 3D triangle, which proves that the UVs are the ones measured.
    uvs.getUVCoordsForModif_internal() = {KRVec2f(0, 0), KRVec2f(2, 0), KRVec2f(0, 2)};
    EXPECT_FLOAT_EQ(2.0f, KRMiscMeshAlgo::calcFaceAreaUV(*triangle, 0));
}

TEST(KRMiscMeshAlgoMeasuresTest, NewellNormalOfAPointList) {
    const KRArray<KRVec3f> square = {KRVec3f(0, 0, 0), KRVec3f(3, 0, 0), KRVec3f(3, 3, 0), KRVec3f(0, 3, 0)};
    KRVec3f n;
    // The cross products of successive points are summed: 0 + 9 + 9 + 0 = 18 along z for a square
    // of side 3, whose area is 9.
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(n, square);
    EXPECT_EQ(KRVec3f(0, 0, 18), n) << "twice the area";
    KRMiscMeshAlgo::calcFaceNormal(n, square);
    EXPECT_EQ(KRVec3f(0, 0, 1), n);
    const KRArray<KRVec3f> point = {KRVec3f(1, 1, 1), KRVec3f(1, 1, 1), KRVec3f(1, 1, 1)};
    // Coinciding points have no direction. Normalising must then yield the zero vector and not
    // divide by a zero length.
    KRMiscMeshAlgo::calcFaceNormal(n, point);
    EXPECT_EQ(KRVec3f(0, 0, 0), n);
}

TEST(KRMiscMeshAlgoMeasuresTest, VertexNormalOfACubeCornerPointsAlongTheDiagonal) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRVec3f n;
    // The three faces at the corner have perpendicular unit normals. Their sum is (1, 1, 1), which
    // normalises to 1 / sqrt(3), about 0.577, on each axis.
    KRMiscMeshAlgo::evalVertexNormal(n, *cube, 6);
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(third, n.x, 1e-6f);
    EXPECT_NEAR(third, n.y, 1e-6f);
    EXPECT_NEAR(third, n.z, 1e-6f);
}

TEST(KRMiscMeshAlgoMeasuresTest, EdgeNormals) {
    auto cube = KRMeshTestFixtures::makeTriangulatedCube();
    const KRMeshTopoCache& cache = *cube->getTopoCache(true);
    KRArray<KRVec3f> faceNormals;
    for (int f = 0; f < cube->getNumFaces(); ++f) {
        KRVec3f n;
        // Triangle f owns corners 3f to 3f + 2, so the pointer offset works for pure triangle
        // meshes only. The normals are pushed in face order because the edge functions look them
        // up by face index.
        KRMiscMeshAlgo::calcTriangleNormal(n, cube->getPositions(), cube->getCornerIndices().data() + 3 * f);
        faceNormals.push_back(n);
    }
    const int e = KRMeshTopologyFixtures::edgeOf(*cube, 6, 7);
    // A negative index means that no such edge was found, and it must not reach the normal
    // functions.
    ASSERT_GE(e, 0);
    const KRVec3f tri = KRMiscMeshAlgo::calcEdgeNormal_Tri(cache.e2c, faceNormals, e);
    EXPECT_EQ(tri, KRMiscMeshAlgo::calcEdgeNormal_MM(cache, faceNormals, e));
    EXPECT_NEAR(1.0f, tri.length(), 1e-6f);

    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const KRMeshTopoCache& fanCache = *fan->getTopoCache(true);
    // All three normals agree, so an average would be +z. The zero expected below therefore comes
    // from the edge being shared by three faces, not from normals cancelling out.
    const KRArray<KRVec3f> up(3, KRVec3f(0, 0, 1));
    const int shared = KRMeshTopologyFixtures::edgeOf(*fan, 0, 1);
    EXPECT_EQ(KRVec3f(0, 0, 0), KRMiscMeshAlgo::calcEdgeNormal_Tri(fanCache.e2c, up, shared));
    EXPECT_EQ(KRVec3f(0, 0, 0), KRMiscMeshAlgo::calcEdgeNormal_MM(fanCache, up, shared));
    fan->convertToNGonMeshType();
    // The cache is requested again after the conversion, while the edge index found before it is
    // still used, so this check relies on the edge keeping its number.
    const KRMeshTopoCache& ngonCache = *fan->getTopoCache(true);
    EXPECT_EQ(KRVec3f(0, 0, 0), KRMiscMeshAlgo::calcEdgeNormal_NGon(ngonCache, up, shared));
}

TEST(KRMiscMeshAlgoMeasuresTest, AngleDefectsOfAPlanarGrid) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // The defect is 2 pi minus the sum of the corner angles at the vertex, with no special case
    // for borders. Four right angles give 0 at vertex 4, two give pi at vertex 1 and one gives 1.5
    // pi at vertex 0. The last argument selects degrees.
    EXPECT_NEAR(0.0f, KRMiscMeshAlgo::calcVertexAngleDefect(4, *grid, false), 1e-6f) << "interior vertex";
    EXPECT_NEAR(0.0f, KRMiscMeshAlgo::calcVertexAngleDefect(4, *grid, true), 1e-4f);
    EXPECT_NEAR(kPi, KRMiscMeshAlgo::calcVertexAngleDefect(1, *grid, false), 1e-6) << "straight border";
    EXPECT_NEAR(180.0f, KRMiscMeshAlgo::calcVertexAngleDefect(1, *grid, true), 1e-4f);
    EXPECT_NEAR(1.5 * kPi, KRMiscMeshAlgo::calcVertexAngleDefect(0, *grid, false), 1e-6) << "grid corner";

    // The trial position replaces that of vertex 4 for this call alone. With neighbours one unit
    // away, each of the four angles shrinks to acos(0.2), about 78.5 degrees, which leaves a
    // defect near 46 degrees or 0.8 radians.
    const float raised = KRMiscMeshAlgo::calcVertexAngleDefect_OtherPos(KRVec3f(1, 1, 0.5f), 4, *grid, false);
    EXPECT_GT(raised, 0.1f) << "a raised centre makes a cone";
    EXPECT_NEAR(0.0f, KRMiscMeshAlgo::calcVertexAngleDefect(4, *grid, false), 1e-6f) << "the mesh did not move";

    KRArray<float> degrees;
    KRMiscMeshAlgo::calcCornersAngles(degrees, *grid, true);
    ASSERT_EQ(grid->getNumCorners(), degrees.size());
    EXPECT_NEAR(90.0f, degrees[0], 1e-4f);
    KRArray<float> defects;
    // This overload sums angles computed beforehand, so its degrees flag must match the unit of
    // that array. Vertex 1 gets 360 - 2 * 90 = 180.
    KRMiscMeshAlgo::calcVertexAngleDefect(defects, *grid, degrees, true);
    ASSERT_EQ(9, defects.size());
    EXPECT_NEAR(0.0f, defects[4], 1e-3f);
    EXPECT_NEAR(180.0f, defects[1], 1e-3f);
    KRArray<float> dihedral;
    KRMiscMeshAlgo::calcEdgesAngles(dihedral, *grid, false);
    // Flat neighbours give 0, so the angle is the deviation from a plane, not the 180 degrees
    // between the faces.
    for (const float angle : dihedral) {
        EXPECT_NEAR(0.0f, angle, 1e-6f);
    }
}

TEST(KRMiscMeshAlgoMeasuresTest, TurningAngleBetweenChainedEdges) {
    const KRArray<KRVec3f> points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 1, 0)};
    // Edges 0: (0, 1), 1: (1, 2), 2: (1, 3).
    const KRArray<int> edges = {0, 1, 1, 2, 1, 3};
    // The arguments after the points are two edge indices and the vertex where the edges meet,
    // which is 1 in all three calls. The angle is the change of direction when passing through
    // that vertex, so going back along the same edge gives pi.
    EXPECT_FLOAT_EQ(0.0f, KRMiscMeshAlgo::calcEdgesDirAngle(edges, points, 1, 0, 1)) << "straight on";
    EXPECT_FLOAT_EQ(static_cast<float>(kPi), KRMiscMeshAlgo::calcEdgesDirAngle(edges, points, 0, 0, 1))
        << "folding back";
    EXPECT_FLOAT_EQ(static_cast<float>(kPi / 2), KRMiscMeshAlgo::calcEdgesDirAngle(edges, points, 2, 0, 1));
}

TEST(KRMiscMeshAlgoMeasuresTest, FaceEdgeLengthsAndPointsOnEdges) {
    auto quad = KRMeshTestFixtures::makeQuad();
    EXPECT_FLOAT_EQ(1.0f, KRMiscMeshAlgo::getFaceMeanEdgeLength(*quad, 0));
    EXPECT_FLOAT_EQ(1.0f, KRMiscMeshAlgo::getFaceMaxEdgeLength(*quad, 0));
    const int e = KRMeshTopologyFixtures::edgeOf(*quad, 1, 2);
    // The parameter runs from vertex 1 at (1, 0, 0) towards vertex 2, so 0.25 gives y = 0.25.
    EXPECT_EQ(KRVec3f(1, 0.25f, 0), KRMiscMeshAlgo::getPointOnEdge(e, 0.25f, *quad));
    EXPECT_FLOAT_EQ(1.0f, KRMiscMeshAlgo::calcEdgeLength2(*quad, quad->getTopoCache(true)->edges, e));
    // Starting at -1 shows that the function writes t. The point of the edge closest to vertex 0
    // is the end at vertex 1, hence t = 0 and distance 1.
    float t = -1.0f;
    const float d = KRMiscMeshAlgo::distanceVertexEdge(0, e, KRArray<int>(), quad->getTopoCache(true)->edges,
                                                       quad->getPositions(), t);
    EXPECT_FLOAT_EQ(1.0f, d);
    EXPECT_FLOAT_EQ(0.0f, t);
}

// Holds a factory and not a mesh, so each mesh is built inside the loop and freed before the next
// one.
struct TopologyCase {
    const char* name;
    std::function<std::unique_ptr<KRMesh>()> make;
    int euler;
    float genus;
};

TEST(KRMiscMeshAlgoMeasuresTest, EulerCharacteristicAndGenusOfClosedAndOpenSurfaces) {
    // The characteristic is V - E + F, for example 8 - 12 + 6 = 2 for the cube. With b border
    // loops the genus is (2 - euler - b) / 2, so the grid with a hole gives (2 - 0 - 2) / 2 = 0.
    // In the last case only the four used vertices count: 4 - 5 + 2 = 1.
    const TopologyCase cases[] = {
        {"cube", [] { return KRMeshTestFixtures::makeCube(); }, 2, 0.0f},
        {"sphere", makeSphere, 2, 0.0f},
        {"torus", makeTorus, 0, 1.0f},
        {"two-hole torus", makeTwoHoleTorus, -2, 2.0f},
        {"open square", [] { return KRMeshTestFixtures::makeQuad(); }, 1, 0.0f},
        {"grid with a hole", [] { return KRMeshTopologyFixtures::makeGridWithHole(); }, 0, 0.0f},
        {"two triangles and an unused vertex", [] { return KRMeshTestFixtures::makeWithUnusedVertex(); }, 1, 0.0f},
    };
    for (const TopologyCase& c : cases) {
        auto mesh = c.make();
        EXPECT_EQ(c.euler, KRMiscMeshAlgo::calcEulerCharacteristic(*mesh)) << c.name;
        EXPECT_EQ(c.genus, KRMiscMeshAlgo::calcGenus(*mesh)) << c.name;
    }
}

TEST(KRMiscMeshAlgoMeasuresTest, PiecesKeepTheirGenusAndBorderLoopsAlsoBesideANonManifoldEdge) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KRMesh>()> make;
        int borderLoops;
        // Faces, border loops and genus of each piece.
        KRArray<int> pieces;
    };
    const Case cases[] = {
        {"torus", makeTorus, 0, {0, 1}},
        {"grid with a hole", [] { return KRMeshTopologyFixtures::makeGridWithHole(); }, 2, {2, 0}},
        {"cube with a fin on an edge", KRMeshTopologyFixtures::makeCubeWithFin, 1, {1, 0}},
    };
    // In the pieces array, index 0 is the expected number of border loops and index 1 the expected
    // genus. The face count is compared with the whole mesh, which is right because each case
    // forms a single piece, even the fin joined along a non-manifold edge.
    for (const Case& c : cases) {
        auto mesh = c.make();
        KRArray<int> perChart;
        EXPECT_EQ(c.borderLoops, KRMiscMeshAlgo::countBorderLoops(*mesh, &perChart)) << c.name;
        const KRArray<KRMiscMeshAlgo::PieceTopology> pieces = KRMiscMeshAlgo::calcPiecesTopology(*mesh);
        ASSERT_EQ(1, pieces.size()) << c.name;
        ASSERT_EQ(1, perChart.size()) << c.name;
        EXPECT_EQ(mesh->getNumFaces(), pieces[0].faces) << c.name;
        EXPECT_EQ(c.pieces[0], pieces[0].borderLoops) << c.name;
        EXPECT_EQ(c.pieces[0], perChart[0]) << c.name;
        EXPECT_EQ(c.pieces[1], pieces[0].genus()) << c.name;
    }

    // Two pieces, each with its own figures.
    auto two = makeTorus();
    ASSERT_TRUE(two->addMesh(*KRMeshTopologyFixtures::makeGridWithHole(), nullptr));
    const KRArray<KRMiscMeshAlgo::PieceTopology> pieces = KRMiscMeshAlgo::calcPiecesTopology(*two);
    // The added grid shares no face with the torus, so it stays a separate piece, and the pieces
    // come in the order in which the faces were added.
    ASSERT_EQ(2, pieces.size());
    EXPECT_EQ(1, pieces[0].genus());
    EXPECT_EQ(0, pieces[0].borderLoops);
    EXPECT_EQ(0, pieces[1].genus());
    EXPECT_EQ(2, pieces[1].borderLoops);
}

TEST(KRMiscMeshAlgoMeasuresTest, TopologyAnalysisOnlyBuildsCaches) {
    auto torus = makeTorus();
    const int corners = torus->getNumCorners();
    KRMiscMeshAlgo::analyseAndLogTopology(torus.get(), false);
    EXPECT_EQ(corners, torus->getNumCorners());
    // Passing false reads the cache without building it, so a valid cache here must come from the
    // analysis.
    EXPECT_TRUE(torus->getTopoCache(false)->isValid());
    EXPECT_TRUE(torus->getChartsCache(false)->isValid());
    KRMiscMeshAlgo::analyseAndLogTopology(torus.get(), true);
    // A null mesh must be accepted, and returning normally is the whole check.
    KRMiscMeshAlgo::analyseAndLogTopology(nullptr, false);
}
