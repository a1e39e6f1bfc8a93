#include "KRMeshCacheTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshFaceTriangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Rules = KRMeshFaceTriangulator::Rules;

namespace {

// Everything a cut writes, per output corner.
struct Cut {
    KRArray<int> vertices;
    KRArray<int> sources;
    KRBoolArray hard;
    KRBoolArray added;
};

// The cut reads n-gon face starts, also those of a quad mesh.
std::unique_ptr<KRMesh> makeFaces(const KRArray<KRVec3f>& positions, const KRArray<int>& starts,
                                  const KRArray<int>& corners, _KRMeshType type = kKRNGonMeshType) {
    auto mesh = KRMeshCacheTestSupport::makeMesh(positions, starts, corners, type);
    mesh->buildNGonDatasForQuadOrTriMeshType(false, true);
    return mesh;
}

int outputCorners(const KRMesh& mesh) { return 3 * (mesh.getNumCorners() - 2 * mesh.getNumFaces()); }

Cut prepareCut(const KRMesh& mesh, const KRBoolArray* inputHard) {
    Cut cut;
    cut.vertices.resize(outputCorners(mesh), -1);
    cut.sources.resize(outputCorners(mesh), -1);
    cut.added.assign(outputCorners(mesh), false);
    if (inputHard != nullptr) {
        cut.hard.assign(outputCorners(mesh), false);
    }
    return cut;
}

KRMeshFaceTriangulator::Output outputOf(Cut& cut, const KRBoolArray* inputHard) {
    KRMeshFaceTriangulator::Output output;
    output.vertices = &cut.vertices;
    output.sourceCorners = &cut.sources;
    output.addedFlags = &cut.added;
    output.hardFlags = inputHard != nullptr ? &cut.hard : nullptr;
    return output;
}

Cut cutFaces(const KRMesh& mesh, const Rules& rules, const KRBoolArray* inputHard = nullptr) {
    Cut cut = prepareCut(mesh, inputHard);
    KRMeshFaceTriangulator::Sources sources;
    sources.hardFlags = inputHard;
    KRMeshFaceTriangulator triangulator(mesh, rules, sources, outputOf(cut, inputHard));
    triangulator.prepare();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        triangulator.cutFace(f);
    }
    return cut;
}

Cut cutFacesSymmetric(const KRMesh& mesh, const Rules& rules, const KRArray<int>& mirrorFaces,
                      const KRArray<int>& mirrorVertices) {
    Cut cut = prepareCut(mesh, nullptr);
    KRMeshFaceTriangulator triangulator(mesh, rules, KRMeshFaceTriangulator::Sources(), outputOf(cut, nullptr));
    triangulator.prepareSymmetric();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        triangulator.cutFaceSymmetric(f, mirrorFaces, mirrorVertices);
    }
    return cut;
}

KRArray<int> range(const KRArray<int>& values, long long first, long long count) {
    return KRArray<int>(values.begin() + first, values.begin() + first + count);
}

// z of the normal of every output triangle (for faces in the z = 0 plane).
void expectTrianglesFaceUp(const KRMesh& mesh, const Cut& cut) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    for (long long t = 0; t < cut.vertices.size() / 3; ++t) {
        const KRVec3f& a = p[cut.vertices[3 * t]];
        const KRVec3f& b = p[cut.vertices[3 * t + 1]];
        const KRVec3f& c = p[cut.vertices[3 * t + 2]];
        EXPECT_GT((b - a).cross(c - a).z, 0.0f) << "triangle " << t;
    }
}

// The quad A B C D whose corner D is reflex; its shorter diagonal A-C lies
// outside it.
const KRArray<KRVec3f> kDart = {KRVec3f(0, 0, 0), KRVec3f(10, 2, 0), KRVec3f(0, 4, 0), KRVec3f(1, 2, 0)};

}  // namespace

TEST(KRMeshFaceTriangulatorTest, QuadDiagonalsByDefaultAreTheShorterOnesWithTiesOnZeroTwo) {
    struct Case {
        const char* name;
        KRArray<KRVec3f> positions;
        KRArray<int> sources;
    };
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}},
        {"rhombus short across 1-3", {{0, 0, 0}, {2, -0.5f, 0}, {4, 0, 0}, {2, 0.5f, 0}}, {1, 2, 3, 1, 3, 0}},
        {"rhombus short across 0-2", {{0, 0, 0}, {0.5f, -2, 0}, {1, 0, 0}, {0.5f, 2, 0}}, {0, 1, 2, 0, 2, 3}},
        {"dart, no convexity test", kDart, {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = makeFaces(c.positions, {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
        const Cut cut = cutFaces(*mesh, Rules());
        EXPECT_EQ(c.sources, cut.sources);
        EXPECT_EQ(c.sources, cut.vertices);
    }
}

TEST(KRMeshFaceTriangulatorTest, TheAngleRuleSplitsAConcaveQuadFromItsReflexCorner) {
    Rules rules;
    rules.splitQuadsByAngles = true;
    auto mesh = makeFaces(kDart, {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
    const Cut cut = cutFaces(*mesh, rules);
    EXPECT_EQ((KRArray<int>{3, 0, 1, 3, 1, 2}), cut.sources);
    expectTrianglesFaceUp(*mesh, cut);
}

// Vertex 1 has two corners and two edges: quad 0 meets it at its corner
// s + 2, quad 1 at its first corner.
TEST(KRMeshFaceTriangulatorTest, TheValenceTwoRulePutsTheDiagonalThroughTheVertex) {
    auto mesh = makeFaces({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, -1, 0}, {1, 0.5f, 1}}, {0, 4, 8},
                          {3, 0, 1, 2, 1, 0, 4, 2}, kKRQuadMeshType);
    Rules rules;
    rules.splitQuadsAtValence2 = true;
    const Cut cut = cutFaces(*mesh, rules);
    EXPECT_EQ((KRArray<int>{2, 0, 1, 2, 3, 0}), range(cut.sources, 0, 6));
    EXPECT_EQ((KRArray<int>{4, 5, 6, 4, 6, 7}), range(cut.sources, 6, 6));

    const Cut plain = cutFaces(*mesh, Rules());
    EXPECT_NE(range(plain.sources, 0, 6), range(cut.sources, 0, 6)) << "the rule decided, not the lengths";
}

TEST(KRMeshFaceTriangulatorTest, TheNormalRuleSplitsAlongOneThreeOnATie) {
    auto mesh = makeFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
    Rules rules;
    rules.splitQuadsByNormals = true;
    EXPECT_EQ((KRArray<int>{1, 2, 3, 1, 3, 0}), cutFaces(*mesh, rules).sources);
}

// The edge of a written triangle leaving corner a runs along the face exactly
// when the triangle's next corner is a's next corner in the face.
TEST(KRMeshFaceTriangulatorTest, EdgesAlongTheFaceKeepTheirHardFlagsAndDiagonalsAreAdded) {
    auto mesh = makeFaces({{0, 0, 0}, {1, -0.2f, 0}, {2, 0, 0}, {1, 0.2f, 0}}, {0, 4}, {0, 1, 2, 3}, kKRQuadMeshType);
    KRBoolArray hard(4, false);
    hard.setBit(3);
    hard.setBit(0);
    const Cut cut = cutFaces(*mesh, Rules(), &hard);
    ASSERT_EQ((KRArray<int>{1, 2, 3, 1, 3, 0}), cut.sources);
    // (1, 2, 3): 1->2 and 2->3 along the face, 3->1 a diagonal; (1, 3, 0): the
    // diagonal 1->3, then 3->0 and 0->1, both hard.
    const bool expectedHard[6] = {false, false, false, false, true, true};
    const bool expectedAdded[6] = {false, false, true, true, false, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(expectedHard[i], cut.hard.getBit(i)) << "corner " << i;
        EXPECT_EQ(expectedAdded[i], cut.added.getBit(i)) << "corner " << i;
    }
}

TEST(KRMeshFaceTriangulatorTest, PolygonsGiveCornerCountMinusTwoTrianglesInsideTheFace) {
    struct Case {
        const char* name;
        KRArray<KRVec3f> positions;
    };
    const Case cases[] = {
        {"convex pentagon", {{0, 0, 0}, {2, 0, 0}, {3, 1.5f, 0}, {1, 3, 0}, {-1, 1.5f, 0}}},
        {"L-shaped hexagon", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
        {"notched heptagon", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0}, {2, 1, 0}, {1, 4, 0}, {0, 4, 0}}},
    };
    for (const Case& c : cases) {
        for (const bool delaunay : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (delaunay ? " by Delaunay" : " by the tessellator"));
            const int n = static_cast<int>(c.positions.size());
            KRArray<int> corners;
            for (int i = 0; i < n; ++i) {
                corners.push_back(i);
            }
            auto mesh = makeFaces(c.positions, {0, n}, corners);
            Rules rules;
            rules.delaunayForPolygons = delaunay;
            const Cut cut = cutFaces(*mesh, rules);
            ASSERT_EQ(3 * (n - 2), cut.vertices.size());
            expectTrianglesFaceUp(*mesh, cut);
            EXPECT_EQ(2 * (n - 3), cut.added.getNumberOfBitSet()) << "two uses of each of the n - 3 diagonals";
        }
    }
}

TEST(KRMeshFaceTriangulatorTest, ASelfIntersectingPentagonBecomesAFanFromItsFirstCorner) {
    auto mesh = makeFaces({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {-1, 1, 0}}, {0, 5}, {0, 1, 2, 3, 4});
    for (const bool delaunay : {false, true}) {
        Rules rules;
        rules.delaunayForPolygons = delaunay;
        EXPECT_EQ((KRArray<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}), cutFaces(*mesh, rules).sources) << delaunay;
    }
}

// A face that comes back to its vertices (as real files hold them) is cut
// at them into loops; each loop is triangulated on its own and the face's
// n - 2 triangles are made up with triangles of its first corner alone.
TEST(KRMeshFaceTriangulatorTest, AFaceThatTouchesItselfIsCutIntoItsLoops) {
    // Two squares sharing vertex 0: 0 1 2 3 0 4 5 6.
    const KRArray<KRVec3f> positions = {{0, 0, 0},  {1, 0, 0},   {1, 1, 0}, {0, 1, 0},
                                        {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}};
    auto mesh = makeFaces(positions, {0, 8}, {0, 1, 2, 3, 0, 4, 5, 6});
    for (const bool delaunay : {false, true}) {
        SCOPED_TRACE(delaunay ? "by Delaunay" : "by the tessellator");
        Rules rules;
        rules.delaunayForPolygons = delaunay;
        const Cut cut = cutFaces(*mesh, rules);
        ASSERT_EQ(cut.vertices.size(), 18);
        float area = 0.0f;
        int padding = 0;
        for (long long t = 0; t < 6; ++t) {
            const KRVec3f& a = positions[cut.vertices[3 * t]];
            const KRVec3f& b = positions[cut.vertices[3 * t + 1]];
            const KRVec3f& c = positions[cut.vertices[3 * t + 2]];
            const float z = (b - a).cross(c - a).z;
            EXPECT_GE(z, 0.0f) << "triangle " << t;
            area += z / 2.0f;
            padding += cut.vertices[3 * t] == cut.vertices[3 * t + 1] && cut.vertices[3 * t] == cut.vertices[3 * t + 2];
        }
        EXPECT_FLOAT_EQ(area, 2.0f) << "both squares, nothing else";
        EXPECT_EQ(padding, 2);
        // The loops' own edges run along the face, vertex to next vertex.
        EXPECT_EQ(cut.added.getNumberOfBitSet(), 2 * 2 + 2 * 3) << "both diagonals, and the sides of the padding";
    }
}

// A square with a square hole, written as LightWave writes it: round the
// outside, over the bridge 0-4, round the hole the other way and back over
// the bridge. The face's n - 2 triangles cover the ring, not the hole,
// wherever the face's corners start; the triangles cache cuts it alike.
TEST(KRMeshFaceTriangulatorTest, APolygonWithABridgedHoleKeepsItsHole) {
    const KRArray<KRVec3f> positions = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                        {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    const KRArray<int> fromOutside = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
    const KRArray<int> fromTheHole = {5, 6, 7, 4, 0, 1, 2, 3, 0, 4};
    for (const KRArray<int>& corners : {fromOutside, fromTheHole}) {
        auto mesh = makeFaces(positions, {0, 10}, corners);
        for (const bool delaunay : {false, true}) {
            SCOPED_TRACE(delaunay ? "Delaunay asked" : "tessellator");
            Rules rules;
            rules.delaunayForPolygons = delaunay;
            const Cut cut = cutFaces(*mesh, rules);
            ASSERT_EQ(cut.vertices.size(), 3 * 8);
            expectTrianglesFaceUp(*mesh, cut);
            float area = 0.0f;
            for (long long t = 0; t < 8; ++t) {
                const KRVec3f& a = positions[cut.vertices[3 * t]];
                const KRVec3f& b = positions[cut.vertices[3 * t + 1]];
                const KRVec3f& c = positions[cut.vertices[3 * t + 2]];
                area += (b - a).cross(c - a).z / 2.0f;
            }
            EXPECT_FLOAT_EQ(area, 12.0f) << "the ring, its hole kept";
        }
        EXPECT_FLOAT_EQ(mesh->getMeshArea(), 12.0f);
    }
}

// A polygon of 20,000 corners over four vertices (a square gone round 5,000
// times) and a disc of 20,000 corners are cut in time near their size (a
// cut quadratic in the corners would take minutes); once the abort bar
// asks, polygons are fans at once.
TEST(KRMeshFaceTriangulatorTest, HugePolygonsAreCutQuicklyAndFansOnceAbortIsAsked) {
    const int turns = 5000;
    KRArray<int> square;
    for (int i = 0; i < 4 * turns; ++i) {
        square.push_back(i % 4);
    }
    auto repeated = makeFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 4 * turns}, square);
    Rules rules;
    rules.delaunayForPolygons = true;
    const Cut cut = cutFaces(*repeated, rules);
    ASSERT_EQ(cut.vertices.size(), 3 * (4 * turns - 2));
    int withArea = 0;
    for (long long t = 0; t < cut.vertices.size() / 3; ++t) {
        const int a = cut.vertices[3 * t];
        withArea += a != cut.vertices[3 * t + 1] && a != cut.vertices[3 * t + 2] ? 1 : 0;
    }
    EXPECT_EQ(withArea, 2 * turns) << "two triangles per turn";

    const int n = 20000;
    KRArray<KRVec3f> circle;
    KRArray<int> corners;
    for (int i = 0; i < n; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / n;
        circle.push_back(KRVec3f(std::cos(angle), std::sin(angle), 0.0f));
        corners.push_back(i);
    }
    auto disc = makeFaces(circle, {0, n}, corners);
    const Cut delaunay = cutFaces(*disc, rules);
    ASSERT_EQ(delaunay.vertices.size(), 3 * (n - 2));
    expectTrianglesFaceUp(*disc, delaunay);

    KRProgressBar bar;
    bar.askAbort();
    rules.abortBar = &bar;
    const Cut fan = cutFaces(*disc, rules);
    for (long long t = 0; t < fan.sources.size() / 3; ++t) {
        ASSERT_EQ(fan.sources[3 * t], 0) << "a fan from the first corner";
    }
}

// Quad 0 = (0, 1, 2, 3) and its mirror quad 1 over the mirrored vertices
// v + 4, listed with the opposite orientation and another first corner.
TEST(KRMeshFaceTriangulatorTest, MirrorFacesAreCutThroughMirrorVertices) {
    const KRArray<KRVec3f> positions = {{1, 0, 0},  {2, 0, 0},  {2, 1, 0},  {1, 1, 0},
                                        {-1, 0, 0}, {-2, 0, 0}, {-2, 1, 0}, {-1, 1, 0}};
    auto mesh = makeFaces(positions, {0, 4, 8}, {0, 1, 2, 3, 5, 4, 7, 6}, kKRQuadMeshType);
    const KRArray<int> mirrorFaces = {1, 0};
    const KRArray<int> mirrorVertices = {4, 5, 6, 7, 0, 1, 2, 3};
    const Cut cut = cutFacesSymmetric(*mesh, Rules(), mirrorFaces, mirrorVertices);
    EXPECT_EQ((KRArray<int>{0, 1, 2, 0, 2, 3}), range(cut.vertices, 0, 6)) << "its mirror comes later: first corner";
    EXPECT_EQ((KRArray<int>{4, 7, 6, 4, 6, 5}), range(cut.vertices, 6, 6)) << "diagonal 4-6 mirrors 0-2";

    const KRArray<int> noMirrors = {-1};
    const Cut alone = cutFacesSymmetric(*mesh, Rules(), noMirrors, mirrorVertices);
    EXPECT_EQ((KRArray<int>{5, 4, 7, 5, 7, 6}), range(alone.vertices, 6, 6)) << "no mirror: first corner";
}

TEST(KRMeshFaceTriangulatorTest, SymmetricFansStartAtAValenceTwoVertexWhenAsked) {
    auto mesh = makeFaces({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, -1, 0}, {1, 0.5f, 1}}, {0, 4, 8},
                          {3, 0, 1, 2, 1, 0, 4, 2}, kKRQuadMeshType);
    Rules rules;
    rules.splitQuadsAtValence2 = true;
    const Cut cut = cutFacesSymmetric(*mesh, rules, KRArray<int>{-1, -1}, KRArray<int>());
    EXPECT_EQ((KRArray<int>{2, 0, 1, 2, 3, 0}), range(cut.sources, 0, 6));
}
