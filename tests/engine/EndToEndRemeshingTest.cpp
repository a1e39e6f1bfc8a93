#include "EngineResultChecks.h"
#include "EngineTestEnv.h"
#include "EngineTestInputs.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshMaps.h"
#include "ZozedudePipeline.h"
#include "Zozedude_RemeshingData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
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
                         [](const ::testing::TestParamInfo<ClosedSurface>& info) { return info.param.name; });

TEST_F(EndToEndRemeshingTest, AnInterpolatingCurveBecomesAnEdgeChainOfTheResult) {
    const std::unique_ptr<KRMesh> sphere = makeSphere();
    const std::vector<KRVec3f> arc = greatCircleArc(*sphere, 200);
    runAsHost(HostMesh::fromMesh(*sphere), coarseInputSettings(), {arc});
    const std::unique_ptr<KRMesh> result = delivered();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, &awayFromCentre));
    EXPECT_TRUE(EngineResultChecks::edgeChainAlong(*result, arc, 0.02f, 1.5f * kSphereQuadSide));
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

}  // namespace
