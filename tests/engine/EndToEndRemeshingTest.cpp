#include "EngineResultChecks.h"
#include "EngineTestEnv.h"
#include "EngineTestInputs.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshGeneratedSurfaces.h"
#include "engine/ZozedudePipeline.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using EngineResultChecks::Outward;
using namespace EngineTestInputs;

TSLib_RemeshSettings coarseInputSettings() {
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    settings.TargetQuadCount = kTargetQuads;
    // The inputs are coarse: angle detection would take the edges of their
    // facets for hard edges, and curvature would pile quads onto them.
    settings.AutoDetectHardEdges = false;
    settings.CurvatureAdaptivness = 0.0f;
    return settings;
}

// Whole runs of the engine with its own remesher, called the way a host
// plug-in calls it: the mesh and the curves as flat arrays, the settings
// record, the result through the output callback.
class EndToEndRemeshingTest : public EngineTestEnv {
protected:
    void SetUp() override {
        EngineTestEnv::SetUp();
        startAsHost();
    }
    void TearDown() override {
        TSLib_endOneRemeshing(handle);
        EngineTestEnv::TearDown();
    }

    // One run on a new handle; the curves are polylines of interpolating
    // guide curves. The abort point asked of the host callbacks is kept.
    void runAsHost(const HostMesh& mesh, const TSLib_RemeshSettings& settings,
                   const std::vector<std::vector<KRVec3f>>& curves = {}) {
        TSLib_endOneRemeshing(handle);
        HostCallbacks::outputs().clear();
        HostCallbacks::errors().clear();
        HostCallbacks::progress().clear();
        input = mesh;
        handle = TSLib_startOneRemeshing(&userData);
        const TSLib_Mesh record = input.record();
        ASSERT_EQ(TSLib_setInputMesh(&record, handle), 1);
        curvePoints.clear();
        for (const std::vector<KRVec3f>& curve : curves) {
            std::vector<float>& points = curvePoints.emplace_back();
            for (const KRVec3f& p : curve) {
                points.insert(points.end(), {p.x, p.y, p.z});
            }
        }
        for (const std::vector<float>& points : curvePoints) {
            const TSLib_Curve curve{points.data(), static_cast<int>(points.size() / 3), kInterpolatingCurve, 100.0f};
            ASSERT_EQ(TSLib_addCurve(&curve, handle), 1);
        }
        ASSERT_EQ(TSLib_setRemeshSettings(&settings, handle), 1);
        ASSERT_EQ(TSLib_doQuadRemeshing(handle), 1);
    }

    // The one result the host received, as a mesh; null after a failure.
    std::unique_ptr<KRMesh> delivered() const {
        EXPECT_TRUE(HostCallbacks::errors().empty()) << HostCallbacks::errors()[0].message;
        EXPECT_EQ(HostCallbacks::outputs().size(), 1u);
        if (HostCallbacks::outputs().size() != 1u) {
            return nullptr;
        }
        EXPECT_EQ(HostCallbacks::outputs()[0].userData, &userData);
        return HostCallbacks::outputs()[0].mesh();
    }

    // The remesher's own result, which also holds what the record does not
    // carry (the hard-edge flags).
    const KRMesh& remesherOutput() const { return static_cast<Zozedude_RemeshingData*>(handle)->algo->getOutputMesh(); }

    HostMesh input;
    std::vector<std::vector<float>> curvePoints;
    void* handle = nullptr;
    int userData = 0;
};

// A closed input surface and the outward direction of its faces.
struct ClosedSurface {
    const char* name;
    std::unique_ptr<KRMesh> (*make)();
    Outward outward;
};

void PrintTo(const ClosedSurface& surface, std::ostream* out) { *out << surface.name; }

class EndToEndClosedSurfaceTest : public EndToEndRemeshingTest, public ::testing::WithParamInterface<ClosedSurface> {};

TEST_P(EndToEndClosedSurfaceTest, ComesBackAsAClosedOutwardQuadMesh) {
    runAsHost(HostMesh::fromMesh(*GetParam().make()), coarseInputSettings());
    const std::unique_ptr<KRMesh> result = delivered();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, GetParam().outward));
    EXPECT_TRUE(EngineResultChecks::quadCountNear(*result, kTargetQuads));
    ASSERT_FALSE(HostCallbacks::progress().empty());
    EXPECT_EQ(HostCallbacks::progress().back(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SphereAndTorus, EndToEndClosedSurfaceTest,
                         ::testing::Values(ClosedSurface{"sphere", &makeSphere, &awayFromCentre},
                                           ClosedSurface{"torus", &makeTorus, &awayFromCore}),
                         [](const ::testing::TestParamInfo<ClosedSurface>& test) { return test.param.name; });

// The result's edges along the arc are chords of the unit sphere, and the
// arc runs on the facets of the coarse fixture, inside the sphere: twice a
// unit circle's bulge.
constexpr float kChordBulge = 0.25f;

// At some counts the first solve misses the quad target and the part is
// solved again with a scaled size field: the curve must come back from that
// solve as well.
TEST_F(EndToEndRemeshingTest, AnInterpolatingCurveBecomesAnEdgeChainOfTheResult) {
    const std::unique_ptr<KRMesh> sphere = makeSphere();
    const std::vector<KRVec3f> arc = greatCircleArc(*sphere, 200);
    for (const int quads : {60, 100, kTargetQuads, 250}) {
        TSLib_RemeshSettings settings = coarseInputSettings();
        settings.TargetQuadCount = quads;
        runAsHost(HostMesh::fromMesh(*sphere), settings, {arc});
        const std::unique_ptr<KRMesh> result = delivered();
        ASSERT_NE(result, nullptr) << quads;
        EXPECT_TRUE(EngineResultChecks::allQuads(*result)) << quads;
        EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, &awayFromCentre)) << quads;
        const float side = kSphereQuadSide * std::sqrt(static_cast<float>(kTargetQuads) / static_cast<float>(quads));
        EXPECT_TRUE(EngineResultChecks::edgeChainAlong(*result, arc, 0.02f, 1.5f * side, nullptr, kChordBulge))
            << quads;
    }
}

// One box, then the same box beside a copy of itself: the remesher works on
// each connected part with its own vertex numbers, and the hard edges of
// both parts must come back.
TEST_F(EndToEndRemeshingTest, TheBoxEdgesBecomeHardEdgeChains) {
    for (const int boxes : {1, 2}) {
        TSLib_RemeshSettings settings = coarseInputSettings();
        settings.AutoDetectHardEdges = true;
        // The same density on each box.
        settings.TargetQuadCount = boxes * kTargetQuads;
        runAsHost(boxes == 1 ? boxWithSideGroups() : boxAndMovedCopy(), settings);
        const std::unique_ptr<KRMesh> result = delivered();
        ASSERT_NE(result, nullptr) << boxes;
        EXPECT_TRUE(EngineResultChecks::allQuads(*result)) << boxes;
        EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, &awayFromBoxCentre)) << boxes;
        const KRBoolArray* hard = remesherOutput().getMeshMaps().getHardEdges_AsEdge(true);
        ASSERT_NE(hard, nullptr) << boxes;
        for (int box = 0; box < boxes; ++box) {
            for (std::vector<KRVec3f> edge : boxEdges()) {
                for (KRVec3f& corner : edge) {
                    corner.x += static_cast<float>(box) * kCopyOffset;
                }
                EXPECT_TRUE(EngineResultChecks::edgeChainAlong(remesherOutput(), edge, 1e-3f, 1e-3f, hard)) << boxes;
            }
        }
    }
}

TEST_F(EndToEndRemeshingTest, PolygroupsAndMaterialIdsComeBackPerFace) {
    TSLib_RemeshSettings settings = coarseInputSettings();
    settings.AutoDetectHardEdges = true;
    settings.UsePolygonGroups = true;
    settings.UseMaterialIds = true;
    runAsHost(boxWithSideGroups(), settings);
    const std::unique_ptr<KRMesh> result = delivered();
    ASSERT_NE(result, nullptr);
    const HostCallbacks::Output& out = HostCallbacks::outputs()[0];
    ASSERT_EQ(out.polygroups.size(), static_cast<size_t>(result->getNumFaces()));
    ASSERT_EQ(out.materialIds.size(), static_cast<size_t>(result->getNumFaces()));
    for (int f = 0; f < result->getNumFaces(); ++f) {
        const int side = KRMeshFeatureFixtures::boxSideOf(EngineResultChecks::faceCentre(*result, f));
        EXPECT_EQ(out.polygroups[static_cast<size_t>(f)], side) << "face " << f;
        EXPECT_EQ(out.materialIds[static_cast<size_t>(f)], 10 + side) << "face " << f;
    }
}

// With mirror symmetry the result is its own mirror image. The torus's
// plane of symmetry z = 0 runs through singular points of its field, the
// seeds of the mirrored half.
TEST_F(EndToEndRemeshingTest, ASymmetricRunComesBackAsItsOwnMirrorImage) {
    struct Mirror {
        const char* axis;
        int coordinate;
    };
    for (const Mirror& mirror : {Mirror{"Z", 2}, Mirror{"X", 0}}) {
        SCOPED_TRACE(mirror.axis);
        TSLib_RemeshSettings settings = coarseInputSettings();
        settings.SymAxis = mirror.axis;
        runAsHost(HostMesh::fromMesh(*makeTorus()), settings);
        const std::unique_ptr<KRMesh> result = delivered();
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(EngineResultChecks::allQuads(*result));
        EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, &awayFromCore));
        EXPECT_TRUE(EngineResultChecks::mirrorSymmetric(*result, mirror.coordinate, 1e-5f));
    }
}

// A host that answers false on its n-th progress call: the remesher stops
// at its next check, nothing is delivered and nothing is reported.
class EndToEndAbortTest : public EndToEndRemeshingTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndToEndAbortTest, TheRunEndsAtTheAbortWithNothingDelivered) {
    const int callsBeforeAbort = GetParam();
    HostCallbacks::abortFromCall() = callsBeforeAbort;
    runAsHost(HostMesh::fromMesh(*makeSphere()), coarseInputSettings());
    EXPECT_TRUE(HostCallbacks::outputs().empty());
    EXPECT_TRUE(HostCallbacks::errors().empty());
    // Once the abort is asked nothing refreshes any more.
    EXPECT_EQ(HostCallbacks::progress().size(), static_cast<size_t>(callsBeforeAbort + 1));
    // The engine wrote nothing but its log.
    EXPECT_EQ(filesIn(tempDir()), std::vector<std::string>{"_UserLog_Remesher.txt"});
}

// A whole run on the sphere refreshes 21 times: the abort comes at the
// first (during the load), in the middle of the remesher, and at the last
// one before the result is delivered.
INSTANTIATE_TEST_SUITE_P(EarlyMiddleAndLate, EndToEndAbortTest, ::testing::Values(0, 10, 19));

// An application clock a second later at every reading: the bar refreshes
// its listener at every move of its ratio.
std::time_t steppingClock() {
    static std::time_t now = 1000000;
    return ++now;
}

// A host that aborts at its first progress call inside the local curvature
// field of the one part: the field's tensor pass refreshes the bar as it
// goes, and the abort ends the run there as any other.
TEST_F(EndToEndRemeshingTest, AnAbortDuringTheLocalFieldEndsTheRunWithNothingDelivered) {
    KRTimeServer::setClockSource(&steppingClock);
    // The engine's progress scale in library mode: the load 0.5, the
    // remeshing 20 and its post-process 0.5; in the remeshing the reference
    // mesh 1 and the parts 4, of which the one part takes 1 of 1.1 (the
    // finishing stage the rest); in the part the local field the first 1 of
    // 15.05.
    constexpr float kFieldStart = (0.5f + 20.0f * (1.0f / 5.0f)) / 21.0f;
    constexpr float kFieldEnd = (0.5f + 20.0f * (1.0f + 4.0f / 1.1f / 15.05f) / 5.0f) / 21.0f;
    HostCallbacks::abortInside() = {kFieldStart, kFieldEnd};
    auto sphere = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*sphere, 20, 40, 1.0f);
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    settings.TargetQuadCount = kTargetQuads;
    runAsHost(HostMesh::fromMesh(*sphere), settings);
    EXPECT_TRUE(HostCallbacks::outputs().empty());
    EXPECT_TRUE(HostCallbacks::errors().empty());
    ASSERT_FALSE(HostCallbacks::progress().empty());
    EXPECT_GT(HostCallbacks::progress().back(), kFieldStart);
    EXPECT_LT(HostCallbacks::progress().back(), kFieldEnd);
    EXPECT_EQ(filesIn(tempDir()), std::vector<std::string>{"_UserLog_Remesher.txt"});
}

// ---- Shapes of the real meshes that broke the promises ----

// Faces turned so that each front looks away from the centre (the shapes
// below are star-shaped around it).
void orientAwayFrom(HostMesh& mesh, const KRVec3f& centre) {
    const auto at = [&](int v) {
        return KRVec3f(mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]);
    };
    for (size_t f = 0; f + 1 < mesh.polygonStarts.size(); ++f) {
        const int start = mesh.polygonStarts[f];
        const int end = mesh.polygonStarts[f + 1];
        KRVec3f normal(0, 0, 0);
        KRVec3f middle(0, 0, 0);
        for (int c = start; c < end; ++c) {
            const KRVec3f a = at(mesh.corners[c]);
            const KRVec3f b = at(mesh.corners[c + 1 < end ? c + 1 : start]);
            normal += a.cross(b);
            middle += a * (1.0f / static_cast<float>(end - start));
        }
        if (normal.dot(middle - centre) < 0.0f) {
            std::reverse(mesh.corners.begin() + start, mesh.corners.begin() + end);
        }
    }
}

HostMesh polyhedron(const std::vector<KRVec3f>& points, const std::vector<std::vector<int>>& faces) {
    HostMesh mesh;
    KRVec3f centre(0, 0, 0);
    for (const KRVec3f& p : points) {
        mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, p.z});
        centre += p * (1.0f / static_cast<float>(points.size()));
    }
    mesh.polygonStarts.push_back(0);
    for (const std::vector<int>& face : faces) {
        mesh.corners.insert(mesh.corners.end(), face.begin(), face.end());
        mesh.polygonStarts.push_back(static_cast<int>(mesh.corners.size()));
    }
    orientAwayFrom(mesh, centre);
    return mesh;
}

// A square base and four long triangles: the apex is a sharp cone.
HostMesh pyramid() {
    return polyhedron({KRVec3f(-0.5f, -0.5f, 0), KRVec3f(0.5f, -0.5f, 0), KRVec3f(0.5f, 0.5f, 0),
                       KRVec3f(-0.5f, 0.5f, 0), KRVec3f(0, 0, 2)},
                      {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
}

HostMesh tetrahedron() {
    return polyhedron({KRVec3f(1, 1, 1), KRVec3f(1, -1, -1), KRVec3f(-1, 1, -1), KRVec3f(-1, -1, 1)},
                      {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}});
}

// A five-pointed star as a double pyramid: ten sharp spikes around.
HostMesh star() {
    std::vector<KRVec3f> points;
    for (int k = 0; k < 10; ++k) {
        const float angle = 3.14159265f * static_cast<float>(k) / 5.0f;
        const float radius = k % 2 == 0 ? 1.0f : 0.4f;
        points.push_back(KRVec3f(radius * std::cos(angle), radius * std::sin(angle), 0.0f));
    }
    points.push_back(KRVec3f(0, 0, 0.3f));
    points.push_back(KRVec3f(0, 0, -0.3f));
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < 10; ++k) {
        faces.push_back({10, k, (k + 1) % 10});
        faces.push_back({11, k, (k + 1) % 10});
    }
    return polyhedron(points, faces);
}

// An icosahedron split once and pushed onto the unit sphere, its upper and
// lower halves two polygroups: the group border runs across the triangles'
// zigzag.
HostMesh groupedIcosphere() {
    const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<KRVec3f> points = {KRVec3f(-1, g, 0), KRVec3f(1, g, 0), KRVec3f(-1, -g, 0), KRVec3f(1, -g, 0),
                                   KRVec3f(0, -1, g), KRVec3f(0, 1, g), KRVec3f(0, -1, -g), KRVec3f(0, 1, -g),
                                   KRVec3f(g, 0, -1), KRVec3f(g, 0, 1), KRVec3f(-g, 0, -1), KRVec3f(-g, 0, 1)};
    const std::vector<std::vector<int>> icosahedron = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    std::map<std::pair<int, int>, int> middles;
    const auto middle = [&](int a, int b) {
        const std::pair<int, int> key(std::min(a, b), std::max(a, b));
        const auto known = middles.find(key);
        if (known != middles.end()) {
            return known->second;
        }
        points.push_back((points[a] + points[b]) * 0.5f);
        return middles[key] = static_cast<int>(points.size()) - 1;
    };
    std::vector<std::vector<int>> faces;
    for (const std::vector<int>& t : icosahedron) {
        const int ab = middle(t[0], t[1]);
        const int bc = middle(t[1], t[2]);
        const int ca = middle(t[2], t[0]);
        faces.insert(faces.end(), {{t[0], ab, ca}, {t[1], bc, ab}, {t[2], ca, bc}, {ab, bc, ca}});
    }
    for (KRVec3f& p : points) {
        p = p * (1.0f / p.length());
    }
    HostMesh mesh = polyhedron(points, faces);
    for (size_t f = 0; f + 1 < mesh.polygonStarts.size(); ++f) {
        float z = 0.0f;
        for (int c = mesh.polygonStarts[f]; c < mesh.polygonStarts[f + 1]; ++c) {
            z += mesh.vertices[3 * mesh.corners[c] + 2];
        }
        mesh.polygroups.push_back(z > 0.0f ? 1 : 2);
    }
    return mesh;
}

// A 4 x 2 plate of triangles with two square holes a fifth of their side
// apart: a strip one triangle pair wide runs between them.
HostMesh plateWithTwoCloseHoles() {
    constexpr int columns = 20;
    constexpr int rows = 10;
    constexpr float step = 0.2f;
    HostMesh mesh;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            mesh.vertices.insert(mesh.vertices.end(), {step * i, step * j, 0.0f});
        }
    }
    const auto inHole = [](int i, int j) { return j >= 3 && j < 8 && ((i >= 4 && i < 9) || (i >= 10 && i < 15)); };
    mesh.polygonStarts.push_back(0);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            if (inHole(i, j)) {
                continue;
            }
            const int a = j * (columns + 1) + i;
            mesh.corners.insert(mesh.corners.end(), {a, a + 1, a + columns + 2, a, a + columns + 2, a + columns + 1});
            mesh.polygonStarts.push_back(static_cast<int>(mesh.corners.size()) - 3);
            mesh.polygonStarts.push_back(static_cast<int>(mesh.corners.size()));
        }
    }
    return mesh;
}

// The border loops of a mesh: its edges of one face, joined at vertices.
int borderLoops(const KRMesh& mesh) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    std::vector<int> parent(static_cast<size_t>(mesh.getNumVertices()));
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int v) {
        while (parent[static_cast<size_t>(v)] != v) {
            v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        }
        return v;
    };
    std::vector<int> ends;
    for (int e = 0; e < topo.numEdges; ++e) {
        if (topo.e2c.getBlocSize(e) == 1) {
            parent[static_cast<size_t>(root(topo.edges[2 * e]))] = root(topo.edges[2 * e + 1]);
            ends.push_back(topo.edges[2 * e]);
        }
    }
    std::set<int> loops;
    for (const int v : ends) {
        loops.insert(root(v));
    }
    return static_cast<int>(loops.size());
}

struct FixtureShape {
    const char* name;
    HostMesh (*make)();
    bool usePolygroups;
    // Border loops of the input; 0 for a closed shape.
    int borders;
};

void PrintTo(const FixtureShape& shape, std::ostream* out) { *out << shape.name; }

class EndToEndFixtureShapeTest : public EndToEndRemeshingTest, public ::testing::WithParamInterface<FixtureShape> {};

// With the settings a user leaves as they are (hard edges found by angle),
// the result is all quads without damage: closed and facing out like the
// input, or with the input's borders, in one piece.
TEST_P(EndToEndFixtureShapeTest, ComesBackAsQuadsOnlyWithoutDamage) {
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    settings.TargetQuadCount = kTargetQuads;
    settings.UsePolygonGroups = GetParam().usePolygroups;
    runAsHost(GetParam().make(), settings);
    const std::unique_ptr<KRMesh> result = delivered();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(*result));
    if (GetParam().borders == 0) {
        KRVec3f centre(0, 0, 0);
        for (size_t v = 0; v < input.vertices.size(); v += 3) {
            centre += KRVec3f(input.vertices[v], input.vertices[v + 1], input.vertices[v + 2]) *
                      (3.0f / static_cast<float>(input.vertices.size()));
        }
        EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, [centre](const KRVec3f& p) { return p - centre; }));
    } else {
        EXPECT_EQ(borderLoops(*result), GetParam().borders);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MendedCases, EndToEndFixtureShapeTest,
    ::testing::Values(FixtureShape{"pyramid", &pyramid, false, 0}, FixtureShape{"star", &star, false, 0},
                      FixtureShape{"tetrahedron", &tetrahedron, false, 0},
                      FixtureShape{"groupedIcosphere", &groupedIcosphere, true, 0},
                      FixtureShape{"stripBetweenTwoCloseHoles", &plateWithTwoCloseHoles, false, 3}),
    [](const ::testing::TestParamInfo<FixtureShape>& test) { return test.param.name; });

}  // namespace
