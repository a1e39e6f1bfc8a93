#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRGridMesh.h"
#include "remesher/meshing/KRGridMeshAlgo.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using Flags = KRNGonToQuadAlgo::_CornerAngleFlags;
constexpr float kPi = 3.14159265358979f;

float degrees(float d) { return d * kPi / 180.0f; }

// A closed planar polygon turning left by turns[i] (degrees) at vertex i + 1:
// edges 0 to n - 3 have length 1, the last two are solved so that it closes.
KRArray<KRVec3f> polygonFromTurns(const std::vector<float>& turns) {
    const int n = static_cast<int>(turns.size());
    std::vector<KRVec3f> directions(n);
    float heading = 0.0f;
    for (int i = 0; i < n; ++i) {
        directions[i] = KRVec3f(std::cos(heading), std::sin(heading), 0.0f);
        heading += degrees(turns[i]);
    }
    KRVec3f sum(0, 0, 0);
    for (int i = 0; i < n - 2; ++i) {
        sum += directions[i];
    }
    // l1 d[n-2] + l2 d[n-1] = -sum.
    const KRVec3f a = directions[n - 2];
    const KRVec3f b = directions[n - 1];
    const float det = a.x * b.y - a.y * b.x;
    const float l1 = (-sum.x * b.y + sum.y * b.x) / det;
    const float l2 = (a.x * -sum.y - a.y * -sum.x) / det;
    KRArray<KRVec3f> points;
    KRVec3f p(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        points.push_back(p);
        const float length = i < n - 2 ? 1.0f : (i == n - 2 ? l1 : l2);
        p += directions[i] * length;
    }
    return points;
}

KRArray<KRVec3f> regularPolygon(int n) {
    KRArray<KRVec3f> points;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * i / n;
        points.push_back(KRVec3f(std::cos(a), std::sin(a), 0.0f));
    }
    return points;
}

// The outline of a w x h rectangle cut into the given numbers of segments per
// side (bottom, right, top, left), counter-clockwise from the origin.
KRArray<KRVec3f> subdividedRectangle(float w, float h, const int segments[4]) {
    const KRVec3f corners[4] = {KRVec3f(0, 0, 0), KRVec3f(w, 0, 0), KRVec3f(w, h, 0), KRVec3f(0, h, 0)};
    KRArray<KRVec3f> points;
    for (int side = 0; side < 4; ++side) {
        const KRVec3f& a = corners[side];
        const KRVec3f& b = corners[(side + 1) % 4];
        for (int k = 0; k < segments[side]; ++k) {
            points.push_back(a + (b - a) * (float(k) / segments[side]));
        }
    }
    return points;
}

void setSingleFace(KRMesh& mesh, const KRArray<KRVec3f>& points) {
    KRArray<int> corners;
    for (int i = 0; i < points.size(); ++i) {
        corners.push_back(i);
    }
    KRMeshTestFixtures::setMesh(mesh, points, {0, static_cast<int>(points.size())}, corners);
}

KRVec3f faceNormal(const KRMesh& mesh, int f) {
    KRVec3f n;
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(n, KRStaticArray<const KRVec3f>(mesh.getPositions()),
                                                 mesh.getFaceVertices(f));
    return n;
}

struct FaceCounts {
    int triangles = 0;
    int quads = 0;
    int ngons = 0;
};

FaceCounts countFaces(const KRMesh& mesh) {
    FaceCounts counts;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const int size = mesh.getFaceSize(f);
        (size == 3 ? counts.triangles : size == 4 ? counts.quads : counts.ngons) += 1;
    }
    return counts;
}

// Every face has a positive area on the +z side of the planar input: none is
// flipped or degenerate.
::testing::AssertionResult facesUnflipped(const KRMesh& mesh) {
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRVec3f n = faceNormal(mesh, f);
        if (!(n.z > 1e-6f)) {
            return ::testing::AssertionFailure() << "face " << f << " has area normal z " << n.z;
        }
    }
    return ::testing::AssertionSuccess();
}

float totalArea(const KRMesh& mesh) {
    float area = 0.0f;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        area += 0.5f * faceNormal(mesh, f).z;
    }
    return area;
}

KRArrayByBlocs<int> oneFaceList(int n, int first = 0) {
    KRArrayByBlocs<int> faces;
    faces.clear();
    KRArray<int> face;
    for (int i = 0; i < n; ++i) {
        face.push_back(first + i);
    }
    faces.addBloc(face);
    return faces;
}

// Corner kinds of one polygon, measured alone.
std::vector<int> kindsOf(const KRArray<KRVec3f>& points, std::vector<float>* angles = nullptr) {
    KRMesh mesh;
    setSingleFace(mesh, points);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    KRArray<float> a;
    KRArray<Flags> k;
    algo.calcLocalCornerAnglesAndFlags(a, k, oneFaceList(static_cast<int>(points.size())));
    std::vector<int> out;
    for (const Flags& f : k) {
        out.push_back(f.kind());
    }
    if (angles != nullptr) {
        angles->assign(a.begin(), a.end());
    }
    return out;
}

// ---- Corner angles and kinds ----

TEST(KRNGonToQuadCornerKinds, ShapesGiveTheirKinds) {
    const KRArray<KRVec3f> square = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    std::vector<float> angles;
    EXPECT_EQ(kindsOf(square, &angles), std::vector<int>({1, 1, 1, 1}));
    for (float a : angles) {
        EXPECT_NEAR(a, kPi / 2, 1e-5f);
    }

    const KRArray<KRVec3f> squareWithMidSide = {KRVec3f(0, 0, 0), KRVec3f(0.5f, 0, 0), KRVec3f(1, 0, 0),
                                                KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    EXPECT_EQ(kindsOf(squareWithMidSide, &angles), std::vector<int>({1, 0, 1, 1, 1}));
    EXPECT_NEAR(angles[1], 0.0f, 1e-6f);

    const KRArray<KRVec3f> lHexagon = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0),
                                       KRVec3f(1, 1, 0), KRVec3f(1, 2, 0), KRVec3f(0, 2, 0)};
    EXPECT_EQ(kindsOf(lHexagon, &angles), std::vector<int>({1, 1, 1, -1, 1, 1}));
    EXPECT_NEAR(angles[3], 3 * kPi / 2, 1e-5f);

    // A spike folding straight back at (2, 0.5), and a zero-length edge.
    const KRArray<KRVec3f> withSpike = {KRVec3f(0, 0, 0),    KRVec3f(1, 0, 0), KRVec3f(1, 0.5f, 0), KRVec3f(2, 0.5f, 0),
                                        KRVec3f(1, 0.5f, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),    KRVec3f(0, 1, 0)};
    const std::vector<int> spikeKinds = kindsOf(withSpike, &angles);
    EXPECT_EQ(spikeKinds[3], Flags::kSpike);
    EXPECT_NEAR(angles[3], kPi, 1e-5f);
    EXPECT_EQ(spikeKinds[7], Flags::kFlat);
    EXPECT_EQ(angles[7], 0.0f);
}

TEST(KRNGonToQuadCornerKinds, TurnSumThreePromotesOneUndefinedAndFlattensTheOther) {
    // Three convex corners and two undefined 40 degree turns (vertices 1, 2).
    const float convex = (360.0f - 80.0f) / 3.0f;
    const KRArray<KRVec3f> pentagon = polygonFromTurns({40, 40, convex, convex, convex});
    // turns[i] is the turn at vertex i + 1: vertices 1 and 2 turn by 40.
    EXPECT_EQ(kindsOf(pentagon), std::vector<int>({1, 1, 0, 1, 1}));
}

TEST(KRNGonToQuadCornerKinds, HexagonWithOneWideTurnBecomesAnLShape) {
    // Left turns of 100 degrees and one right turn of 140 (K = 220) at
    // vertex 2: that corner is undefined, the largest K above 216 degrees.
    const KRArray<KRVec3f> hexagon = polygonFromTurns({100, -140, 100, 100, 100, 100});
    std::vector<float> angles;
    const std::vector<int> kinds = kindsOf(hexagon, &angles);
    EXPECT_NEAR(angles[2], degrees(220), 1e-4f);
    EXPECT_EQ(kinds, std::vector<int>({1, 1, -1, 1, 1, 1}));
}

TEST(KRNGonToQuadCornerKinds, AppendedFacesAreMeasuredAndEarlierOnesKept) {
    KRMesh mesh;
    setSingleFace(mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)});
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    KRArrayByBlocs<int> faces = oneFaceList(4);
    KRArray<float> angles;
    KRArray<Flags> kinds;
    algo.calcLocalCornerAnglesAndFlags(angles, kinds, faces);
    angles[0] = 7.0f;
    const int triangle[3] = {0, 1, 2};
    faces.addBloc(KRStaticArray<const int>(triangle, 3));
    algo.calcLocalCornerAnglesAndFlags(angles, kinds, faces);
    ASSERT_EQ(angles.size(), 7);
    EXPECT_EQ(angles[0], 7.0f);
    EXPECT_NEAR(angles[4], 3 * kPi / 4, 1e-5f);

    KRNGonToQuadAlgo::CornerFlagStats stats;
    KRNGonToQuadAlgo::calcCornerFlagsStats(stats, 0, 0, kinds);
    EXPECT_EQ(stats.numConvex, 0);
    EXPECT_EQ(stats.lastFlat, -1);
}

TEST(KRNGonToQuadCornerKinds, CornerWalkersWrapInsideTheFace) {
    KRArrayByBlocs<int> faces = oneFaceList(3);
    faces.addBloc(KRArray<int>({5, 6, 7, 8, 9}));
    EXPECT_EQ(KRNGonToQuadAlgo::nextCornerInFace(faces, 7, 1), 3);
    EXPECT_EQ(KRNGonToQuadAlgo::nextCornerInFace(faces, 6, 1, 4), 5);
    EXPECT_EQ(KRNGonToQuadAlgo::prevCornerInFace(faces, 3, 1), 7);
    EXPECT_EQ(KRNGonToQuadAlgo::prevCornerInFace(faces.offsets, 4, 1, 3), 6);
    EXPECT_EQ(KRNGonToQuadAlgo::distFromCornerToCornerInFace(faces.offsets, 6, 4, 1), 3);
    EXPECT_EQ(KRNGonToQuadAlgo::distFromCornerToCornerInFace(faces.offsets, 6, 0, 1), 0);
    EXPECT_EQ(KRNGonToQuadAlgo::__turningCount(5, 2, 8), 5);
}

// ---- Pending edits ----

TEST(KRNGonToQuadPendingEdits, PendingSourcesNameMeshVerticesOnly) {
    KRMesh mesh;
    setSingleFace(mesh, {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 2, 0), KRVec3f(0, 2, 0)});
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    const int mid = algo.newVertex_start(KRVec3f(1, 0, 0));
    EXPECT_EQ(mid, 4);
    algo.newVertex_addFromVerticesItem(0, 0.5f);
    algo.newVertex_addFromVerticesItem(1, 0.5f);
    algo.closeNewVertexSources();
    EXPECT_EQ(algo.getVertexPos(mid), KRVec3f(1, 0, 0));
    algo.newVertex_start(KRVec3f(1, 1, 0));
    algo.newVertex_addFromVerticesBloc(mid, 2, 3, 0.5f, 0.25f, 0.25f);
    EXPECT_EQ(algo.newVertexSources.getBloc(1).size(), 4);
    EXPECT_EQ(algo.newVertexSources.items, KRArray<int>({0, 1, 0, 1, 2, 3}));
    EXPECT_EQ(algo.newVertexWeights, KRArray<float>({0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f}));
}

TEST(KRNGonToQuadPendingEdits, ApplyAppendsQueuedFacesLastInQueueOrder) {
    auto mesh = KRMeshTestFixtures::makeGridWithBorder();
    mesh->convertToNGonMeshType();
    KRNGonToQuadAlgo algo;
    algo.setMesh(mesh.get());
    algo.resetFaceModifData();
    algo.facesToRemove.assign(mesh->getNumFaces(), false);
    const KRArray<int> face0(mesh->getFaceVertices(0).begin(), mesh->getFaceVertices(0).end());
    // Face 0 becomes two triangles; no pending vertex, so no weights.
    const int t1[3] = {face0[0], face0[1], face0[2]};
    const int t2[3] = {face0[0], face0[2], face0[3]};
    algo.queueNewFace(KRStaticArray<const int>(t1, 3), 0);
    algo.queueNewFace(KRStaticArray<const int>(t2, 3), 0);
    EXPECT_EQ(algo.removedFaceCount, 1);
    const int vertices = mesh->getNumVertices();
    algo.applyFaceModifData();
    EXPECT_EQ(mesh->getNumVertices(), vertices);
    ASSERT_EQ(mesh->getNumFaces(), 5);
    EXPECT_EQ(KRArray<int>(mesh->getFaceVertices(3).begin(), mesh->getFaceVertices(3).end()), KRArray<int>(t1, t1 + 3));
    EXPECT_EQ(KRArray<int>(mesh->getFaceVertices(4).begin(), mesh->getFaceVertices(4).end()), KRArray<int>(t2, t2 + 3));
    EXPECT_EQ(algo.getNumPendingFaces(), 0);
}

// ---- Grid relaxation ----

TEST(KRGridMeshAlgoTest, CentreOfThreeByThreeCoversThirtyOneThirtySecondsOfTheWay) {
    KRGridMesh grid;
    grid.rowCount = 3;
    grid.columnCount = 3;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            grid.points.push_back(KRVec3f(float(c), float(r), 0.0f));
        }
    }
    grid.points[4] = KRVec3f(1.0f + 32.0f, 1.0f, 0.0f);
    const KRArray<KRVec3f> initial = grid.points;
    KRGridMeshAlgo::GridRelaxOptions options;
    KRGridMeshAlgo::doGridRelax(grid, options);
    EXPECT_NEAR(grid.points[4].x, 2.0f, 1e-4f);
    EXPECT_NEAR(grid.points[4].y, 1.0f, 1e-6f);
    for (int i = 0; i < 9; ++i) {
        if (i != 4) {
            EXPECT_EQ(grid.points[i], initial[i]);
        }
    }
    KRGridMesh two = grid;
    grid.points[4] = KRVec3f(5, 5, 5);
    options.iterationCount = 2;
    KRGridMeshAlgo::doGridRelax(grid, options);
    EXPECT_NEAR(grid.points[4].x, 0.5f * 5 + 0.5f * 1, 1e-5f);
}

TEST(KRGridMeshAlgoTest, ThinGridsAndDisabledOptionsChangeNothing) {
    KRGridMesh grid;
    grid.rowCount = 2;
    grid.columnCount = 4;
    for (int i = 0; i < 8; ++i) {
        grid.points.push_back(KRVec3f(float(i * i), 0, 0));
    }
    const KRArray<KRVec3f> initial = grid.points;
    KRGridMeshAlgo::GridRelaxOptions options;
    KRGridMeshAlgo::doGridRelax(grid, options);
    EXPECT_EQ(grid.points, initial);

    KRGridMesh square;
    square.rowCount = square.columnCount = 3;
    for (int i = 0; i < 9; ++i) {
        square.points.push_back(KRVec3f(float(i * i), 0, 0));
    }
    const KRArray<KRVec3f> squareInitial = square.points;
    options.iterationCount = 0;
    KRGridMeshAlgo::doGridRelax(square, options);
    EXPECT_EQ(square.points, squareInitial);
    options.iterationCount = 10;
    options.doRelax = false;
    KRGridMeshAlgo::doGridRelax(square, options);
    EXPECT_EQ(square.points, squareInitial);
}

// ---- Single n-gons ----

struct SingleNGonCase {
    const char* name;
    std::function<KRArray<KRVec3f>()> outline;
    int expectedTriangles;
    int expectedQuads;  // -1: any count
};

const int kSides2x3[4] = {3, 2, 3, 2};
const int kSides1214[4] = {1, 2, 1, 4};

class KRNGonToQuadSingle : public ::testing::TestWithParam<SingleNGonCase> {};

TEST_P(KRNGonToQuadSingle, BecomesQuadsWithPositiveAreaAndNoFlippedFace) {
    const SingleNGonCase& test = GetParam();
    KRMesh mesh;
    const KRArray<KRVec3f> outline = test.outline();
    setSingleFace(mesh, outline);
    const float area = totalArea(mesh);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    EXPECT_EQ(algo.makeQuads(), 1);
    const FaceCounts counts = countFaces(mesh);
    EXPECT_EQ(counts.ngons, 0) << test.name;
    EXPECT_EQ(counts.triangles, test.expectedTriangles) << test.name;
    if (test.expectedQuads >= 0) {
        EXPECT_EQ(counts.quads, test.expectedQuads) << test.name;
    }
    EXPECT_TRUE(facesUnflipped(mesh)) << test.name;
    EXPECT_NEAR(totalArea(mesh), area, 1e-4f * area) << test.name;
    EXPECT_TRUE(mesh.checkTopoIntegrity(false, false, 0)) << test.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KRNGonToQuadSingle,
    ::testing::Values(
        // An odd face alone cannot become quads only: a quad and a triangle.
        SingleNGonCase{"pentagon", [] { return regularPolygon(5); }, 1, 1},
        SingleNGonCase{"hexagon", [] { return regularPolygon(6); }, 0, 2},
        SingleNGonCase{"LHexagon",
                       [] {
                           return KRArray<KRVec3f>({KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0),
                                                    KRVec3f(1, 1, 0), KRVec3f(1, 2, 0), KRVec3f(0, 2, 0)});
                       },
                       0, 2},
        SingleNGonCase{"LOctagon",
                       [] {
                           return KRArray<KRVec3f>({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0),
                                                    KRVec3f(2, 1, 0), KRVec3f(1, 1, 0), KRVec3f(1, 2, 0),
                                                    KRVec3f(0, 2, 0), KRVec3f(0, 1, 0)});
                       },
                       0, 3},
        SingleNGonCase{"concaveWithSpike",
                       [] {
                           // A square notched from the top, with a thin spike
                           // reaching out of its right side.
                           return KRArray<KRVec3f>({KRVec3f(0, 0, 0), KRVec3f(3, 0, 0), KRVec3f(3, 1, 0),
                                                    KRVec3f(4, 1.05f, 0), KRVec3f(3, 1.1f, 0), KRVec3f(3, 3, 0),
                                                    KRVec3f(2, 3, 0), KRVec3f(2, 1.5f, 0), KRVec3f(1, 1.5f, 0),
                                                    KRVec3f(1, 3, 0), KRVec3f(0, 3, 0), KRVec3f(0, 1.5f, 0)});
                       },
                       0, -1},
        SingleNGonCase{"12-gon", [] { return regularPolygon(12); }, 0, 5},
        SingleNGonCase{"rectangle2x3", [] { return subdividedRectangle(3, 2, kSides2x3); }, 0, 6},
        SingleNGonCase{"rectangle1214", [] { return subdividedRectangle(4, 1, kSides1214); }, 0, 3}),
    [](const ::testing::TestParamInfo<SingleNGonCase>& test) {
        std::string name = test.param.name;
        for (char& c : name) {
            if (c == '-') {
                c = '_';
            }
        }
        return name;
    });

TEST(KRNGonToQuadSubdivision, RectangleTwoByThreeIsFilledByAGridWithTwoInnerVertices) {
    KRMesh mesh;
    setSingleFace(mesh, subdividedRectangle(3, 2, kSides2x3));
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.makeQuads();
    EXPECT_EQ(mesh.getNumVertices(), 12);
    // The inner vertices keep the grid's regular places.
    EXPECT_NEAR(mesh.getPositions()[10].x + mesh.getPositions()[11].x, 3.0f, 1e-4f);
    EXPECT_NEAR(mesh.getPositions()[10].y, 1.0f, 1e-4f);
}

TEST(KRNGonToQuadSubdivision, LastChanceTriangulationCoversTheFace) {
    // A concave hexagon, then the same outline squashed onto a line, which
    // the triangulator cannot cut: it is fanned from its first corner.
    const KRArray<KRVec3f> outline = {KRVec3f(0, 0, 0), KRVec3f(4, 0, 0), KRVec3f(4, 3, 0),
                                      KRVec3f(2, 1, 0), KRVec3f(0, 3, 0), KRVec3f(0, 1.5f, 0)};
    KRMesh mesh;
    setSingleFace(mesh, outline);
    const float area = totalArea(mesh);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    KRArrayByBlocs<int> faces = oneFaceList(6);
    KRNGonToQuadAlgo::NGonAloneNewFacesExtraData extra;
    algo.calcLocalCornerAnglesAndFlags(extra.cornerAngles, extra.cornerFlags, faces);
    algo.doLastChanceTriangulation(faces, extra, 0);
    ASSERT_EQ(faces.getNumBlocs(), 4);
    EXPECT_TRUE(extra.cornerAngles.empty());
    float covered = 0.0f;
    for (long long b = 0; b < faces.getNumBlocs(); ++b) {
        ASSERT_EQ(faces.getBlocSize(b), 3);
        const KRStaticArray<const int> t = faces.getBloc(b);
        const KRVec3f n = (outline[t[1]] - outline[t[0]]).cross(outline[t[2]] - outline[t[0]]);
        EXPECT_GT(n.z, 0.0f);
        covered += 0.5f * n.z;
    }
    EXPECT_NEAR(covered, area, 1e-4f);

    KRMesh flat;
    KRArray<KRVec3f> line;
    for (int i = 0; i < 6; ++i) {
        line.push_back(KRVec3f(float(i), 0, 0));
    }
    setSingleFace(flat, line);
    algo.setMesh(&flat);
    KRArrayByBlocs<int> fanned = oneFaceList(6);
    algo.doLastChanceTriangulation(fanned, extra, 0);
    ASSERT_EQ(fanned.getNumBlocs(), 4);
    for (long long b = 0; b < fanned.getNumBlocs(); ++b) {
        EXPECT_EQ(fanned.getBloc(b)[0], 0);
        EXPECT_EQ(fanned.getBloc(b)[1], b + 1);
    }
}

// ---- Pairing and the whole conversion ----

// Vertex (i, j) of a (columns + 1) x (rows + 1) lattice.
int latticeVertex(int i, int j, int columns) { return j * (columns + 1) + i; }

// A row of quads with a pentagon at each end (an extra vertex in the middle
// of the outer sides).
void buildPentagonStrip(KRMesh& mesh, int quads) {
    const int columns = quads + 2;
    KRArray<KRVec3f> positions;
    for (int j = 0; j <= 1; ++j) {
        for (int i = 0; i <= columns; ++i) {
            positions.push_back(KRVec3f(float(i), float(j), 0.0f));
        }
    }
    const int left = static_cast<int>(positions.size());
    positions.push_back(KRVec3f(0, 0.5f, 0));
    const int right = left + 1;
    positions.push_back(KRVec3f(float(columns), 0.5f, 0));
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int i = 0; i < columns; ++i) {
        corners.push_back(latticeVertex(i, 0, columns));
        corners.push_back(latticeVertex(i + 1, 0, columns));
        if (i == columns - 1) {
            corners.push_back(right);
        }
        corners.push_back(latticeVertex(i + 1, 1, columns));
        corners.push_back(latticeVertex(i, 1, columns));
        if (i == 0) {
            corners.push_back(left);
        }
        starts.push_back(static_cast<int>(corners.size()));
    }
    KRMeshTestFixtures::setMesh(mesh, positions, starts, corners);
}

TEST(KRNGonToQuadPairing, StripWithAPentagonAtEachEndBecomesQuadsOnly) {
    for (int quads : {0, 1, 3}) {
        KRMesh mesh;
        buildPentagonStrip(mesh, quads);
        const float area = totalArea(mesh);
        KRNGonToQuadAlgo algo;
        algo.setMesh(&mesh);
        algo.pairOddNGons = true;
        algo.makeQuads();
        const FaceCounts counts = countFaces(mesh);
        EXPECT_EQ(counts.triangles, 0) << quads;
        EXPECT_EQ(counts.ngons, 0) << quads;
        EXPECT_TRUE(facesUnflipped(mesh)) << quads;
        EXPECT_NEAR(totalArea(mesh), area, 1e-4f) << quads;
    }
}

TEST(KRNGonToQuadPairing, SingleOddFaceMakesNoPair) {
    KRMesh mesh;
    buildPentagonStrip(mesh, 1);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    KRBoolArray candidates(mesh.getNumFaces(), true);
    candidates.clearBit(2);
    EXPECT_EQ(algo.makePairWiseStuff(candidates), 1);
    EXPECT_EQ(algo.getNumPendingFaces(), 0);
    EXPECT_EQ(algo.newVertexPositions.size(), 0);
}

TEST(KRNGonToQuadPairing, StripTurningInsideAQuadSplitsItAroundACentralVertex) {
    KRMesh mesh;
    // Pentagon P1 left of quad Q, pentagon P2 above Q: the strip turns in Q.
    // Lattice of 2 x 2 cells, the top-left cell missing.
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0),    KRVec3f(1, 0, 0),   KRVec3f(2, 0, 0), KRVec3f(1, 1, 0),
                                  KRVec3f(2, 1, 0),    KRVec3f(0, 1, 0),   KRVec3f(1, 2, 0), KRVec3f(2, 2, 0),
                                  KRVec3f(0, 0.5f, 0), KRVec3f(1.5f, 2, 0)};
    KRArray<int> starts = {0, 5, 9, 14};
    KRArray<int> corners = {0, 1, 3, 5, 8, 1, 2, 4, 3, 3, 4, 7, 9, 6};
    KRMeshTestFixtures::setMesh(mesh, positions, starts, corners);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.pairOddNGons = true;
    algo.makeQuads();
    const FaceCounts counts = countFaces(mesh);
    EXPECT_EQ(counts.triangles, 0);
    EXPECT_EQ(counts.ngons, 0);
    EXPECT_TRUE(facesUnflipped(mesh));
}

// A 4 x 4 lattice of unit quads in which some cells are merged into n-gons
// and two corner cells get an extra vertex on the mesh border. With
// oddMiddle the top-right n-gons leave out the lattice vertex (3, 3), which
// makes them a 7-gon and a pentagon side by side.
void buildMixedMesh(KRMesh& mesh, bool oddMiddle) {
    const int n = 4;
    KRArray<KRVec3f> positions;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            positions.push_back(KRVec3f(float(i), float(j), 0.0f));
        }
    }
    const int extraBottom = static_cast<int>(positions.size());
    positions.push_back(KRVec3f(3.5f, 0, 0));
    const int extraTop = extraBottom + 1;
    positions.push_back(KRVec3f(0.5f, 4, 0));
    auto v = [&](int i, int j) { return latticeVertex(i, j, n); };
    KRArray<int> starts = {0};
    KRArray<int> corners;
    auto face = [&](std::initializer_list<int> ids) {
        corners.insert(corners.end(), ids.begin(), ids.end());
        starts.push_back(static_cast<int>(corners.size()));
    };
    // Cells (0,0)+(1,0)+(2,0): a hexagon strip ... as one 8-gon.
    face({v(0, 0), v(1, 0), v(2, 0), v(3, 0), v(3, 1), v(2, 1), v(1, 1), v(0, 1)});
    // Cell (3,0) with the extra bottom vertex: pentagon.
    face({v(3, 0), extraBottom, v(4, 0), v(4, 1), v(3, 1)});
    // Row 1: cells (0,1)+(1,1) as a hexagon, then two quads.
    face({v(0, 1), v(1, 1), v(2, 1), v(2, 2), v(1, 2), v(0, 2)});
    face({v(2, 1), v(3, 1), v(3, 2), v(2, 2)});
    face({v(3, 1), v(4, 1), v(4, 2), v(3, 2)});
    // Cells (1,2) to (3,2) as one face and cells (2,3), (3,3) as another.
    face({v(0, 2), v(1, 2), v(1, 3), v(0, 3)});
    if (oddMiddle) {
        face({v(1, 2), v(2, 2), v(3, 2), v(4, 2), v(4, 3), v(2, 3), v(1, 3)});
        face({v(2, 3), v(4, 3), v(4, 4), v(3, 4), v(2, 4)});
    } else {
        face({v(1, 2), v(2, 2), v(3, 2), v(4, 2), v(4, 3), v(3, 3), v(2, 3), v(1, 3)});
        face({v(2, 3), v(3, 3), v(4, 3), v(4, 4), v(3, 4), v(2, 4)});
    }
    // Cell (0,3) with the extra top vertex: pentagon; cell (1,3) a quad.
    face({v(0, 3), v(1, 3), v(1, 4), extraTop, v(0, 4)});
    face({v(1, 3), v(2, 3), v(2, 4), v(1, 4)});
    KRMeshTestFixtures::setMesh(mesh, positions, starts, corners);
}

// Quads only, none flipped, over the area the mesh had before.
void expectQuadsOnlyOver(const KRMesh& mesh, float area) {
    const FaceCounts counts = countFaces(mesh);
    EXPECT_EQ(counts.ngons, 0);
    EXPECT_EQ(counts.triangles, 0);
    EXPECT_TRUE(facesUnflipped(mesh));
    EXPECT_NEAR(totalArea(mesh), area, 1e-3f);
    EXPECT_TRUE(mesh.checkTopoIntegrity(false, false, 0));
}

TEST(KRNGonToQuadConversion, MixedMeshWithPairingLeavesNoNGonAndNoTriangle) {
    KRMesh mesh;
    buildMixedMesh(mesh, false);
    const float area = totalArea(mesh);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.pairOddNGons = true;
    algo.relaxNewVertices = true;
    algo.relaxIterations = 4;
    algo.relaxWeight = 0.7f;
    EXPECT_EQ(algo.makeQuads(), 1);
    expectQuadsOnlyOver(mesh, area);
}

TEST(KRNGonToQuadConversion, OddFacesWhosePartnersAreTakenKeepATriangle) {
    // The 7-gon and the pentagon beside it pair first (cost 1); the corner
    // pentagons' nearest partners are then taken, and the later passes only
    // revisit the faces they added: each corner pentagon ends as a quad and a
    // triangle.
    KRMesh mesh;
    buildMixedMesh(mesh, true);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.pairOddNGons = true;
    algo.makeQuads();
    const FaceCounts counts = countFaces(mesh);
    EXPECT_EQ(counts.ngons, 0);
    EXPECT_EQ(counts.triangles, 2);
    EXPECT_TRUE(facesUnflipped(mesh));
}

TEST(KRNGonToQuadConversion, SinglePassLeavesOddFacesWithOneTriangleEach) {
    KRMesh mesh;
    buildMixedMesh(mesh, true);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.makeQuads();
    const FaceCounts counts = countFaces(mesh);
    EXPECT_EQ(counts.ngons, 0);
    // The 7-gon and the three pentagons: one triangle each.
    EXPECT_EQ(counts.triangles, 4);
    EXPECT_TRUE(facesUnflipped(mesh));
}

TEST(KRNGonToQuadConversion, TrianglesLeftByASinglePassArePairedAfterwards) {
    KRMesh mesh;
    buildMixedMesh(mesh, true);
    const float area = totalArea(mesh);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.makeQuads();
    ASSERT_EQ(countFaces(mesh).triangles, 4);
    EXPECT_TRUE(algo.pairLeftOverOddFaces());
    expectQuadsOnlyOver(mesh, area);
    // All quads now: nothing more to pair.
    EXPECT_FALSE(algo.pairLeftOverOddFaces());
}

TEST(KRNGonToQuadCompletion, TrianglesThePairingLeftBecomeQuadsByEdgeSplits) {
    KRMesh mesh;
    buildMixedMesh(mesh, true);
    const float area = totalArea(mesh);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.pairOddNGons = true;
    algo.makeQuads();
    ASSERT_EQ(countFaces(mesh).triangles, 2);
    EXPECT_TRUE(algo.splitEdgesToQuads());
    expectQuadsOnlyOver(mesh, area);
    EXPECT_FALSE(algo.splitEdgesToQuads());
    EXPECT_TRUE(algo.getSplitEdges().empty());
}

// Every face the conversion makes lies in the face it replaces and keeps that
// face's material id and polygroup: none falls back to a value the input does
// not have, through the n-gon cuts, the pairing or the closing edge splits.
TEST(KRNGonToQuadCompletion, NewFacesKeepThePerFaceValuesOfTheFaceTheyReplace) {
    KRMesh mesh;
    buildMixedMesh(mesh, true);
    std::map<int, float> areaOfGroup;
    KRArray<int> groups;
    KRArray<int> materials;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        groups.push_back(100 + f);
        materials.push_back(200 + f);
        areaOfGroup[100 + f] = 0.5f * faceNormal(mesh, f).z;
    }
    mesh.getMeshMapsForModif().swapPolygroups(groups, false);
    mesh.getMeshMapsForModif().swapMaterialIds(materials, false);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.pairOddNGons = true;
    algo.makeQuads();
    ASSERT_TRUE(algo.splitEdgesToQuads());
    const KRArray<int>* groupsAfter = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    const KRArray<int>* materialsAfter = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    ASSERT_NE(groupsAfter, nullptr);
    ASSERT_NE(materialsAfter, nullptr);
    ASSERT_EQ(groupsAfter->size(), mesh.getNumFaces());
    ASSERT_EQ(materialsAfter->size(), mesh.getNumFaces());
    std::map<int, float> areaAfter;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const int group = (*groupsAfter)[f];
        ASSERT_EQ(areaOfGroup.count(group), 1u) << "face " << f << " has the polygroup " << group;
        EXPECT_EQ((*materialsAfter)[f], group + 100) << "face " << f;
        areaAfter[group] += 0.5f * faceNormal(mesh, f).z;
    }
    for (const auto& [group, area] : areaOfGroup) {
        EXPECT_NEAR(areaAfter[group], area, 1e-4f) << "polygroup " << group;
    }
}

// Odd faces joined by edge splits: on a border each splits a border edge of
// its own; on a closed surface the path to the nearest other odd face does
// (a neighbour, or a strip of quads crossed straight).
struct CompletionCase {
    const char* name;
    KRArray<KRVec3f> positions;
    KRArray<int> starts;
    KRArray<int> corners;
    int splitEdges;
    bool closed;
};

void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.name; }

class KRNGonToQuadCompletionCases : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(KRNGonToQuadCompletionCases, EveryFaceBecomesQuads) {
    const CompletionCase& c = GetParam();
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, c.positions, c.starts, c.corners);
    const float area = totalArea(mesh);
    KRVec3f centre(0, 0, 0);
    for (const KRVec3f& p : c.positions) {
        centre += p * (1.0f / static_cast<float>(c.positions.size()));
    }
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    EXPECT_TRUE(algo.splitEdgesToQuads());
    EXPECT_EQ(algo.getSplitEdges().size(), 3 * c.splitEdges);
    if (!c.closed) {
        expectQuadsOnlyOver(mesh, area);
        return;
    }
    EXPECT_EQ(countFaces(mesh).quads, mesh.getNumFaces());
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(mesh));
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(mesh));
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        KRVec3f faceCentre(0, 0, 0);
        for (const int v : mesh.getFaceVertices(f)) {
            faceCentre += mesh.getPositions()[v] * 0.25f;
        }
        EXPECT_GT(faceNormal(mesh, f).dot(faceCentre - centre), 0.0f) << "face " << f << " faces inwards";
    }
}

INSTANTIATE_TEST_SUITE_P(
    OddFaces, KRNGonToQuadCompletionCases,
    ::testing::Values(CompletionCase{"squareOfTwoTriangles",
                                     {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)},
                                     {0, 3, 6},
                                     {0, 1, 2, 0, 2, 3},
                                     2,
                                     false},
                      CompletionCase{
                          "pentagon",
                          {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0), KRVec3f(1, 2, 0), KRVec3f(0, 1, 0)},
                          {0, 5},
                          {0, 1, 2, 3, 4},
                          1,
                          false},
                      CompletionCase{"tetrahedron",
                                     {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)},
                                     {0, 3, 6, 9, 12},
                                     {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2},
                                     2,
                                     true},
                      // Two triangles joined through a side quad, crossed straight.
                      CompletionCase{"triangularPrism",
                                     {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1),
                                      KRVec3f(1, 0, 1), KRVec3f(0, 1, 1)},
                                     {0, 3, 6, 10, 14, 18},
                                     {0, 2, 1, 3, 4, 5, 0, 1, 4, 3, 1, 2, 5, 4, 2, 0, 3, 5},
                                     2,
                                     true}),
    [](const ::testing::TestParamInfo<CompletionCase>& test) { return test.param.name; });

TEST(KRNGonToQuadConversion, TwoEdgeVertexBetweenTwoQuadsIsDissolved) {
    // Quads A and B share the vertex 4 and its two edges 4-1 and 4-3: the
    // pair covers the square 0 1 2 3 ... with an inner 2-edge vertex.
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(
        mesh, {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 2, 0), KRVec3f(0, 2, 0), KRVec3f(1, 1, 0)}, {0, 4, 8},
        {0, 1, 4, 3, 1, 2, 3, 4});
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.makeQuads();
    ASSERT_EQ(mesh.getNumFaces(), 1);
    EXPECT_EQ(mesh.getFaceSize(0), 4);

    // A quad grid (whose border vertices have three edges) keeps its faces.
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const int faces = grid->getNumFaces();
    KRNGonToQuadAlgo border;
    border.setMesh(grid.get());
    border.makeQuads();
    EXPECT_EQ(grid->getNumFaces(), faces);
}

TEST(KRNGonToQuadConversion, TwoQuadsOnTheSameFourVerticesAreKept) {
    // A closed pillow: both quads hold every vertex, each vertex has two
    // edges between them. Dissolving those edges would leave no face.
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)},
                                {0, 4, 8}, {0, 1, 2, 3, 0, 3, 2, 1});
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.makeQuads();
    ASSERT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.getFaceSize(0), 4);
    EXPECT_EQ(mesh.getFaceSize(1), 4);
}

TEST(KRNGonToQuadConversion, RelaxWithNoIterationKeepsPositions) {
    KRMesh mesh;
    setSingleFace(mesh, subdividedRectangle(3, 2, kSides2x3));
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.makeQuads();
    const KRArray<KRVec3f> before(mesh.getPositions().begin(), mesh.getPositions().end());
    algo.relaxIterations = 0;
    algo.relaxAddedVertices();
    EXPECT_EQ(KRArray<KRVec3f>(mesh.getPositions().begin(), mesh.getPositions().end()), before);
    algo.relaxIterations = 3;
    algo.relaxWeight = 1.0f;
    algo.relaxAddedVertices();
    // Border vertices were not added: they stay.
    for (int v = 0; v < algo.initialVertexCount; ++v) {
        EXPECT_EQ(mesh.getPositions()[v], before[v]);
    }
}

}  // namespace

namespace {

TEST(KRNGonToQuadConversion, TriangleMeshBecomesQuadsThroughThePairingOnly) {
    // A square cut into two triangles: with the pairing both gain the
    // diagonal's midpoint and become quads, and the final dissolve of the
    // 2-edge vertex between two quads merges them back into the square.
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)},
                                {0, 3, 6}, {0, 1, 2, 0, 2, 3}, kKRTriMeshType);
    KRNGonToQuadAlgo single;
    single.setMesh(&mesh);
    single.makeQuads();
    EXPECT_EQ(countFaces(mesh).triangles, 2);

    KRNGonToQuadAlgo paired;
    paired.setMesh(&mesh);
    paired.pairOddNGons = true;
    paired.makeQuads();
    const FaceCounts counts = countFaces(mesh);
    EXPECT_EQ(counts.triangles, 0);
    EXPECT_EQ(counts.quads, 1);
    EXPECT_EQ(mesh.getNumVertices(), 5);
    EXPECT_TRUE(facesUnflipped(mesh));
}

TEST(KRNGonToQuadConversion, WideOddFacesAtAStripEndAreNotPaired) {
    // Two 9-gons side by side (squares with extra vertices on three sides).
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0),
                                  KRVec3f(2, 1, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    auto add = [&](float x, float y) {
        positions.push_back(KRVec3f(x, y, 0));
        return static_cast<int>(positions.size()) - 1;
    };
    const int l1 = add(0.25f, 0), l2 = add(0.5f, 0), l3 = add(0.75f, 0), l4 = add(0, 0.5f), l5 = add(0.5f, 1);
    const int r1 = add(1.25f, 0), r2 = add(1.5f, 0), r3 = add(1.75f, 0), r4 = add(2, 0.5f), r5 = add(1.5f, 1);
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, positions, {0, 9, 18},
                                {0, l1, l2, l3, 1, 4, l5, 5, l4, 1, r1, r2, r3, 2, r4, 3, r5, 4});
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    KRBoolArray candidates(2, true);
    algo.makePairWiseStuff(candidates);
    EXPECT_EQ(algo.getNumPendingFaces(), 0);
}

TEST(KRNGonToQuadConversion, EmptyMeshNoMeshAndNonFinitePositionsDoNotBreakTheConversion) {
    KRNGonToQuadAlgo none;
    EXPECT_EQ(none.makeQuads(), 1);

    KRMesh empty;
    KRNGonToQuadAlgo onEmpty;
    onEmpty.setMesh(&empty);
    onEmpty.pairOddNGons = true;
    EXPECT_EQ(onEmpty.makeQuads(), 1);
    EXPECT_EQ(empty.getNumFaces(), 0);

    for (const bool pair : {false, true}) {
        KRMesh mesh;
        KRArray<KRVec3f> outline = regularPolygon(7);
        outline[3] = KRVec3f(std::nanf(""), 0, 0);
        setSingleFace(mesh, outline);
        KRNGonToQuadAlgo algo;
        algo.setMesh(&mesh);
        algo.pairOddNGons = pair;
        algo.relaxNewVertices = true;
        EXPECT_EQ(algo.makeQuads(), 1);
        EXPECT_TRUE(mesh.checkTopoIntegrity(false, false, 0));
        EXPECT_EQ(countFaces(mesh).ngons, 0);
    }
}

}  // namespace

namespace {

struct PatternCase {
    const char* name;
    int corners;
    // Runs the pattern on the face list of one face of the given size.
    std::function<int(KRNGonToQuadAlgo&, KRArrayByBlocs<int>&, KRNGonToQuadAlgo::NGonAloneNewFacesExtraData&)> run;
    std::vector<int> expectedSizes;
    int expectedNewVertices;
};

class KRNGonToQuadPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(KRNGonToQuadPatterns, ReplaceTheFaceAndKeepAffineWeights) {
    const PatternCase& c = GetParam();
    KRMesh mesh;
    setSingleFace(mesh, regularPolygon(c.corners));
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    KRArrayByBlocs<int> faces = oneFaceList(c.corners);
    KRNGonToQuadAlgo::NGonAloneNewFacesExtraData extra;
    algo.calcLocalCornerAnglesAndFlags(extra.cornerAngles, extra.cornerFlags, faces);
    EXPECT_EQ(c.run(algo, faces, extra), 1);
    std::vector<int> sizes;
    for (long long b = 0; b < faces.getNumBlocs(); ++b) {
        sizes.push_back(static_cast<int>(faces.getBlocSize(b)));
    }
    EXPECT_EQ(sizes, c.expectedSizes) << c.name;
    EXPECT_TRUE(extra.cornerAngles.empty()) << c.name;
    ASSERT_EQ(algo.newVertexPositions.size(), c.expectedNewVertices) << c.name;
    for (long long v = 0; v < algo.newVertexSources.getNumBlocs(); ++v) {
        float sum = 0.0f;
        for (long long i = algo.newVertexSources.offsets[v]; i < algo.newVertexSources.offsets[v + 1]; ++i) {
            sum += algo.newVertexWeights[i];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << c.name;
    }
    // Every corner of the face is used, plus the new vertices.
    std::vector<bool> used(c.corners + c.expectedNewVertices, false);
    for (const int v : faces.items) {
        used[v] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KRNGonToQuadPatterns,
    ::testing::Values(
        // Flat, convex, flat at corners 0 to 2: the corner opposite 1 is 4.
        PatternCase{"F9F",
                    6,
                    [](KRNGonToQuadAlgo& a, KRArrayByBlocs<int>& f, KRNGonToQuadAlgo::NGonAloneNewFacesExtraData& e) {
                        return a.doCornerChaussette_F9F(f, e, 0, 0, 1, 2);
                    },
                    {4, 4, 4},
                    1},
        PatternCase{"F999F",
                    8,
                    [](KRNGonToQuadAlgo& a, KRArrayByBlocs<int>& f, KRNGonToQuadAlgo::NGonAloneNewFacesExtraData& e) {
                        return a.doCornerChaussette_F999F(f, e, 0, 0, 1, 2, 3, 4);
                    },
                    {4, 4, 6},
                    1},
        // Convex corners 0 and 3 with two flats between: the strip is a quad.
        PatternCase{"9FxF9",
                    8,
                    [](KRNGonToQuadAlgo& a, KRArrayByBlocs<int>& f, KRNGonToQuadAlgo::NGonAloneNewFacesExtraData& e) {
                        return a.doChaussette_9FxF9(f, e, 0, 0, 3);
                    },
                    {4, 4, 6, 4},
                    2}),
    [](const ::testing::TestParamInfo<PatternCase>& test) { return std::string("p") + test.param.name; });

// The finishing of a traced result after its hole filling: the fins go,
// then the conversion with its pairing and its edge splits.
void convertFilledResult(KRMesh& mesh) {
    KRNGonToQuadAlgo::dissolveInnerTwoEdgeVertices(mesh, true);
    KRNGonToQuadAlgo algo;
    algo.setMesh(&mesh);
    algo.relaxNewVertices = true;
    algo.relaxIterations = 2;
    algo.relaxWeight = 0.5f;
    algo.makeQuads();
    algo.pairLeftOverOddFaces();
    algo.splitEdgesToQuads();
}

bool hasNonManifoldEdge(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    cache.updateBorderAndNMFEdges();
    return !cache.nmfEdges.empty();
}

}  // namespace

// A piece of a torus result after its hole filling (38 faces): a triangle
// of the traced border sticks into the filled hole, its apex left with two
// edges, both shared with the 13-gon that filled the hole. The conversion
// cut and paired the two across both edges and left a non-manifold edge;
// with the inner two-edge vertices dissolved first it gives quads only.
TEST(KRNGonToQuadConversion, AFinBesideAFilledHoleIsDissolvedBeforeTheConversion) {
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(
        mesh, {KRVec3f(-0.31371f, -0.15999f, -0.31544f), KRVec3f(0.18880f, -0.14403f, 0.25086f),
               KRVec3f(-0.15458f, -0.15493f, -0.13611f), KRVec3f(-0.17876f, -0.05521f, -0.06455f),
               KRVec3f(-0.28641f, -0.03028f, -0.15801f), KRVec3f(-0.14057f, -0.08423f, -0.35570f),
               KRVec3f(-0.07513f, -0.10046f, -0.22062f), KRVec3f(0.10938f, -0.14655f, 0.16136f),
               KRVec3f(0.12345f, -0.13131f, 0.12763f),   KRVec3f(0.08461f, 0.36170f, -0.08152f),
               KRVec3f(0.11747f, 0.20301f, -0.21875f),   KRVec3f(-0.13651f, 0.32192f, -0.04684f),
               KRVec3f(-0.36734f, 0.12004f, -0.09887f),  KRVec3f(0.15885f, 0.00284f, -0.27811f),
               KRVec3f(0.03482f, -0.04584f, -0.26801f),  KRVec3f(0.06994f, -0.06931f, -0.14608f),
               KRVec3f(-0.00668f, -0.11140f, -0.09956f), KRVec3f(0.16542f, -0.02938f, -0.16210f),
               KRVec3f(0.17208f, -0.06206f, -0.04439f),  KRVec3f(0.10714f, -0.09198f, -0.02425f),
               KRVec3f(0.13223f, 0.13120f, -0.12156f),   KRVec3f(0.14777f, 0.05560f, -0.02180f),
               KRVec3f(0.16345f, -0.02066f, 0.07900f),   KRVec3f(0.17888f, -0.09537f, 0.07559f),
               KRVec3f(0.10631f, 0.25633f, -0.01227f),   KRVec3f(0.12721f, 0.15489f, 0.05440f),
               KRVec3f(0.14828f, 0.05266f, 0.12159f),    KRVec3f(-0.01661f, 0.14858f, 0.06395f),
               KRVec3f(0.04702f, 0.05907f, 0.12110f),    KRVec3f(0.11038f, -0.04114f, 0.18537f),
               KRVec3f(0.16993f, -0.05245f, 0.19066f),   KRVec3f(-0.15387f, 0.09153f, 0.10699f),
               KRVec3f(-0.05975f, 0.02683f, 0.14651f),   KRVec3f(0.04129f, -0.04263f, 0.18893f),
               KRVec3f(-0.08027f, -0.01789f, 0.08006f),  KRVec3f(0.02614f, -0.06585f, 0.14949f),
               KRVec3f(0.11894f, -0.10160f, 0.21603f),   KRVec3f(0.02126f, -0.10065f, 0.10993f),
               KRVec3f(0.11155f, -0.12004f, 0.18981f),   KRVec3f(0.02739f, -0.14916f, 0.06896f),
               KRVec3f(-0.07804f, -0.08131f, 0.02015f),  KRVec3f(-0.05990f, -0.15193f, -0.02941f),
               KRVec3f(0.05804f, -0.12240f, 0.01712f),   KRVec3f(0.14512f, -0.11448f, 0.09799f),
               KRVec3f(-0.17733f, 0.02782f, 0.01865f),   KRVec3f(-0.24551f, 0.15453f, 0.06852f),
               KRVec3f(-0.27679f, 0.07364f, -0.04528f),  KRVec3f(-0.32932f, 0.21214f, 0.03333f),
               KRVec3f(-0.07609f, 0.24020f, 0.00525f)},
        {0,  4,  8,  11, 15, 19, 23,  27,  31,  35,  39,  43,  47,  51,  55,  59,  63,  67,  71, 75,
         79, 83, 87, 91, 95, 99, 103, 107, 111, 115, 119, 123, 127, 131, 135, 139, 143, 147, 160},
        {0,  2,  3,  4,  0,  5,  6,  2,  1,  7,  8,  14, 15, 16, 6,  14, 13, 17, 15, 17, 18, 19, 15, 17, 13, 10, 20,
         17, 20, 21, 18, 21, 22, 23, 18, 21, 20, 24, 25, 21, 25, 26, 22, 26, 25, 27, 28, 26, 28, 29, 30, 28, 27, 31,
         32, 28, 32, 33, 29, 33, 32, 34, 35, 36, 35, 37, 38, 38, 37, 39, 7,  39, 37, 40, 41, 39, 41, 16, 42, 39, 42,
         8,  7,  42, 16, 15, 19, 42, 19, 43, 8,  41, 40, 3,  2,  41, 2,  6,  16, 40, 37, 35, 34, 40, 34, 44, 3,  44,
         34, 32, 31, 44, 31, 45, 46, 44, 46, 4,  3,  46, 45, 47, 12, 47, 45, 48, 11, 48, 27, 25, 24, 48, 24, 9,  11,
         48, 45, 31, 27, 24, 20, 10, 9,  19, 18, 23, 43, 8,  43, 23, 22, 26, 30, 29, 33, 35, 36, 38, 7,  1});
    const int vertices = mesh.getNumVertices();
    convertFilledResult(mesh);
    EXPECT_EQ(KRNGonToQuadAlgo::countNonQuadFaces(mesh), 0);
    EXPECT_FALSE(hasNonManifoldEdge(mesh));
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    int used = 0;
    for (int v = 0; v < mesh.getNumVertices() && v < cache.v2c.getNumBlocs(); ++v) {
        used += cache.v2c.getBlocSize(v) > 0 && v < vertices ? 1 : 0;
    }
    EXPECT_LT(used, vertices);
}

TEST(KRNGonToQuadConversion, TheFinDissolveLeavesTinyClosedResultsWhole) {
    // A lone quad closed by the hole filling (both faces on the same four
    // corners), and a triangle closed into a pillow of two triangles: every
    // vertex has two edges between two faces, and neither is a fin.
    const struct {
        KRArray<KRVec3f> positions;
        KRArray<int> starts;
        KRArray<int> corners;
    } cases[] = {
        {{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)}, {0, 4, 8}, {0, 1, 2, 3, 0, 3, 2, 1}},
        {{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3, 6}, {0, 1, 2, 0, 2, 1}},
    };
    for (const auto& c : cases) {
        KRMesh mesh;
        KRMeshTestFixtures::setMesh(mesh, c.positions, c.starts, c.corners);
        KRNGonToQuadAlgo::dissolveInnerTwoEdgeVertices(mesh, true);
        EXPECT_EQ(mesh.getNumFaces(), 2);
        EXPECT_EQ(mesh.getNumCorners(), c.corners.size());
    }
}

// A piece of a three-holed torus result after its hole filling: the traced
// triangle beside the hole has its apex on a vertex of the surface around
// it (a pinch, so the fin dissolve leaves it), and the 23-gon that filled
// the hole runs along the triangle's two other edges. The conversion cut
// the 23-gon along the triangle's third edge, which the mesh already had,
// into a non-manifold edge.
TEST(KRNGonToQuadConversion, AFinPinchedOnAVertexGetsNoCutAlongItsThirdEdge) {
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(
        mesh, {KRVec3f(0.07082f, -0.01577f, 0.05276f),   KRVec3f(0.05326f, -0.02157f, 0.05727f),
               KRVec3f(-0.08056f, 0.04408f, 0.00343f),   KRVec3f(-0.08201f, 0.05429f, 0.01187f),
               KRVec3f(-0.06458f, 0.06964f, 0.00101f),   KRVec3f(-0.03910f, 0.08785f, -0.01204f),
               KRVec3f(-0.03421f, 0.02142f, 0.03194f),   KRVec3f(-0.02131f, 0.03455f, 0.02273f),
               KRVec3f(-0.00967f, 0.04706f, 0.01398f),   KRVec3f(0.00649f, 0.05398f, 0.00878f),
               KRVec3f(0.00450f, -0.00441f, 0.04768f),   KRVec3f(0.01653f, 0.00629f, 0.04011f),
               KRVec3f(0.02730f, 0.01340f, 0.03498f),    KRVec3f(0.04486f, 0.01920f, 0.03047f),
               KRVec3f(0.04186f, -0.03048f, 0.06362f),   KRVec3f(-0.02678f, -0.01364f, 0.00559f),
               KRVec3f(-0.02313f, -0.02113f, 0.00223f),  KRVec3f(-0.06876f, -0.00360f, -0.03053f),
               KRVec3f(-0.06284f, -0.01560f, -0.03584f), KRVec3f(-0.05693f, -0.02759f, -0.04115f),
               KRVec3f(-0.01949f, -0.02863f, -0.00114f), KRVec3f(-0.05101f, -0.03959f, -0.04647f),
               KRVec3f(-0.01452f, -0.03857f, -0.00548f), KRVec3f(0.02685f, -0.03948f, 0.03896f),
               KRVec3f(-0.00936f, -0.04888f, -0.00996f), KRVec3f(0.03058f, -0.04750f, 0.03516f),
               KRVec3f(-0.00420f, -0.05920f, -0.01445f), KRVec3f(0.03430f, -0.05551f, 0.03136f),
               KRVec3f(0.02336f, -0.04497f, -0.02812f),  KRVec3f(0.05184f, -0.05023f, 0.02463f),
               KRVec3f(-0.00739f, -0.04198f, -0.07606f), KRVec3f(0.02899f, -0.02650f, -0.08307f),
               KRVec3f(0.05366f, -0.03303f, -0.03076f),  KRVec3f(-0.04579f, -0.05004f, -0.05102f),
               KRVec3f(-0.07459f, 0.00848f, -0.02504f),  KRVec3f(-0.07764f, 0.02367f, -0.01344f),
               KRVec3f(-0.02913f, -0.00657f, 0.00998f),  KRVec3f(-0.03038f, 0.00014f, 0.01521f),
               KRVec3f(-0.07910f, 0.03388f, -0.00501f),  KRVec3f(-0.03163f, 0.00686f, 0.02044f),
               KRVec3f(-0.03289f, 0.01358f, 0.02567f),   KRVec3f(0.06501f, 0.01278f, -0.06904f),
               KRVec3f(0.06168f, 0.02889f, -0.05722f),   KRVec3f(0.05832f, 0.04510f, -0.04512f),
               KRVec3f(0.06743f, 0.00085f, -0.00018f),   KRVec3f(0.05558f, 0.05828f, -0.02337f),
               KRVec3f(0.06488f, 0.01316f, 0.01211f),    KRVec3f(0.05320f, 0.06976f, -0.00345f),
               KRVec3f(0.06235f, 0.02532f, 0.02575f),    KRVec3f(0.07336f, -0.02802f, 0.04024f)},
        {0,  4,  8,  12, 16, 20, 23, 27, 31, 35, 39, 43,  47,  51, 55,
         59, 63, 67, 71, 75, 79, 83, 87, 91, 95, 99, 103, 106, 129},
        {4,  3,  6,  7,  4,  7,  8,  5,  8,  7,  10, 11, 8,  11, 12, 9,  11, 14, 1,  13, 12, 11, 13, 16, 15, 17,
         18, 16, 18, 19, 20, 20, 19, 21, 22, 23, 22, 24, 25, 25, 24, 26, 27, 27, 26, 28, 29, 28, 30, 31, 32, 34,
         17, 15, 36, 34, 36, 37, 35, 38, 35, 37, 39, 38, 39, 40, 2,  40, 6,  3,  2,  42, 43, 44, 29, 43, 45, 46,
         44, 46, 45, 47, 48, 46, 48, 0,  49, 48, 13, 1,  0,  33, 24, 22, 21, 32, 31, 41, 42, 32, 42, 29, 28, 32,
         29, 44, 0,  1,  14, 11, 10, 7,  6,  40, 39, 37, 36, 15, 16, 20, 22, 23, 25, 27, 29, 32, 44, 46, 49});
    convertFilledResult(mesh);
    EXPECT_EQ(KRNGonToQuadAlgo::countNonQuadFaces(mesh), 0);
    EXPECT_FALSE(hasNonManifoldEdge(mesh));
}

// A triangle hung from two corners of a regular n-gon (out of its plane,
// sharing no edge with it) makes the chord between those corners a mesh
// edge already. Whichever chord the rules would like best, the cut must go
// elsewhere: a cut along it gives that edge three faces.
TEST(KRNGonToQuadConversion, NoCutRunsAlongAnEdgeTheMeshAlreadyHas) {
    for (int n = 5; n <= 8; ++n) {
        for (int first = 0; first < n; ++first) {
            for (int gap = 2; gap <= n - 2; ++gap) {
                SCOPED_TRACE(testing::Message() << n << "-gon, chord " << first << "-" << (first + gap) % n);
                KRArray<KRVec3f> positions = regularPolygon(n);
                positions.push_back(KRVec3f(0.0f, 0.0f, 1.0f));
                KRArray<int> corners;
                for (int i = 0; i < n; ++i) {
                    corners.push_back(i);
                }
                corners.push_back((first + gap) % n);
                corners.push_back(first);
                corners.push_back(n);
                KRMesh mesh;
                KRMeshTestFixtures::setMesh(mesh, positions, {0, n, n + 3}, corners);
                KRNGonToQuadAlgo algo;
                algo.setMesh(&mesh);
                algo.makeQuads();
                algo.pairLeftOverOddFaces();
                EXPECT_EQ(countFaces(mesh).ngons, 0);
                EXPECT_FALSE(hasNonManifoldEdge(mesh));
            }
        }
    }
}
