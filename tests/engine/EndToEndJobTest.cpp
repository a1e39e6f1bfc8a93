#include "EngineJobTestEnv.h"
#include "EngineResultChecks.h"
#include "EngineTestInputs.h"
#include "KRMeshTestFixtures.h"
#include "engine/ZozedudePipeline.h"
#include "engine/ZozedudeStartup.h"
#include "engine/Zozedude_PBarListener.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace EngineTestInputs;

// The positions and faces of an OBJ text; a corner "i/t/n" counts by its
// vertex index i.
std::unique_ptr<KRMesh> meshOfObjText(const std::string& text) {
    KRArray<KRVec3f> positions;
    KRArray<int> starts{0};
    KRArray<int> corners;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            KRVec3f p;
            words >> p.x >> p.y >> p.z;
            positions.push_back(p);
        } else if (kind == "f") {
            for (std::string corner; words >> corner;) {
                corners.push_back(std::stoi(corner) - 1);
            }
            starts.push_back(static_cast<int>(corners.size()));
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners);
    return mesh;
}

std::unique_ptr<KRMesh> readNativeFile(const std::string& path) {
    auto mesh = std::make_unique<KRMesh>();
    KRZemMeshIO reader;
    KRZemMeshImportOptions options;
    EXPECT_TRUE(reader.importMesh(KRStringW(path.c_str()), *mesh, options)) << reader.getErrorMessage().c_str();
    return mesh;
}

// The box with its twelve edges flagged hard, as a native mesh file.
void writeFlaggedBox(const std::string& path) {
    std::unique_ptr<KRMesh> box = KRMeshFeatureFixtures::makeTriangulatedBox(kBoxDivisions, 1.0f);
    const KRMeshTopoCache& cache = *box->getTopoCache(true);
    const KRStaticArray<KRVec3f>& positions = box->getPositions();
    KRBoolArray hard(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        // An edge along a box edge has its middle on two sides at once.
        const KRVec3f middle = (positions[cache.edges[2 * e]] + positions[cache.edges[2 * e + 1]]) * 0.5f;
        int sides = 0;
        for (int k = 0; k < 3; ++k) {
            sides += std::fabs(middle[k]) > 0.999f ? 1 : 0;
        }
        if (sides == 2) {
            hard.setBit(e);
        }
    }
    ASSERT_TRUE(box->getMeshMapsForModif().swapHardEdges(hard, 5));
    KRZemMeshExportOptions options;
    options.hardEdgesMode = 0;
    KRZemMeshIO writer;
    ASSERT_TRUE(writer.exportMesh(KRStringW(path.c_str()), *box, options)) << writer.getErrorMessage().c_str();
}

// The command-line job with the engine's own remesher, on the inputs a
// user would hand it: an OBJ file, the engine's own mesh file.
class EndToEndJobTest : public EngineJobTestEnv {
protected:
    // The job's settings file, with the quad target, a uniform density (on
    // these coarse inputs curvature would pile quads onto the facets' edges)
    // and the extra lines; the input goes beside it as "in.<ending>".
    std::string prepareJob(const std::string& inputEnding, const std::string& output, const std::string& extra) {
        return writeJob(inputEnding, output,
                        "TargetQuadCount=" + std::to_string(kTargetQuads) + "\nCurvatureAdaptivness=0\n" + extra);
    }

    // A successful job: its result, its final progress form and the files it
    // leaves.
    void runJob(const std::string& settings, const std::string& inputEnding, const std::string& output) {
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunDone) << userLog();
        EXPECT_EQ(progress(), "2\n\n");
        EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in." + inputEnding, output, "progress.txt", "settings.txt"}));
    }
};

TEST_F(EndToEndJobTest, AnObjSphereBecomesAnObjFileOfQuads) {
    const std::string settings = prepareJob("obj", "out.obj", "AutoDetectHardEdges=FALSE\n");
    writeTempFile("job/in.obj", objText(HostMesh::fromMesh(*makeSphere())));
    runJob(settings, "obj", "out.obj");
    const std::unique_ptr<KRMesh> result = meshOfObjText(readFileBytes(jobPath("out.obj")));
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, &awayFromCentre));
    EXPECT_TRUE(EngineResultChecks::quadCountNear(*result, kTargetQuads));
}

// One face that runs round a circle of radius 2, over a bridge to a circle
// of radius 1, round it the other way and back: a ring, not a disc and a
// second disc over it. The result keeps the hole (two border loops and the
// ring's area), and the user log says the polygon was cut with it.
TEST_F(EndToEndJobTest, APolygonWithABridgedHoleComesBackWithItsHole) {
    const int outer = 64;
    const int inner = 32;
    std::string text;
    for (int i = 0; i < outer; ++i) {
        const double a = 6.283185307179586 * i / outer;
        text += "v " + std::to_string(2 * std::cos(a)) + " " + std::to_string(2 * std::sin(a)) + " 0\n";
    }
    for (int i = 0; i < inner; ++i) {
        const double a = -6.283185307179586 * i / inner;
        text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    text += "f";
    for (int i = 0; i <= outer; ++i) {
        text += " " + std::to_string(i % outer + 1);
    }
    for (int i = 0; i <= inner; ++i) {
        text += " " + std::to_string(outer + i % inner + 1);
    }
    text += "\n";
    const std::string settings = prepareJob("obj", "out.obj", "");
    writeTempFile("job/in.obj", text);
    runJob(settings, "obj", "out.obj");
    EXPECT_TRUE(userLogHas("Input mesh: 1 polygon(s) with 1 hole(s) in all")) << userLog();
    const std::unique_ptr<KRMesh> result = meshOfObjText(readFileBytes(jobPath("out.obj")));
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    const KRMeshChartsCache& charts = *result->getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    EXPECT_EQ(charts.getTotalBoundaryLoopCount(), 2);
    const double ring =
        0.5 * outer * 4 * std::sin(6.283185307179586 / outer) - 0.5 * inner * std::sin(6.283185307179586 / inner);
    EXPECT_NEAR(result->getMeshArea(), ring, 0.02 * ring);
}

// One vertex shared by every triangle, as CAD exporters write the caps of
// cylinders and cones: a flat disc and a cone of 5,000 triangles come back
// whole, all quads facing the way the fan does (the cone took over a minute,
// the centre's neighbourhood being the whole fan in every phase).
TEST_F(EndToEndJobTest, AFanOfThousandsOfTrianglesComesBackWhole) {
    const int n = 5000;
    for (const double height : {0.0, 1.0}) {
        std::string text = "v 0 0 " + std::to_string(height) + "\n";
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
        }
        for (int i = 0; i < n; ++i) {
            text += "f 1 " + std::to_string(i + 2) + " " + std::to_string((i + 1) % n + 2) + "\n";
        }
        const std::string settings = prepareJob("obj", "out.obj", "");
        writeTempFile("job/in.obj", text);
        runJob(settings, "obj", "out.obj");
        const std::unique_ptr<KRMesh> result = meshOfObjText(readFileBytes(jobPath("out.obj")));
        EXPECT_TRUE(EngineResultChecks::allQuads(*result)) << "height " << height;
        EXPECT_TRUE(EngineResultChecks::quadCountNear(*result, kTargetQuads)) << "height " << height;
        EXPECT_EQ(EngineResultChecks::partCount(*result), 1) << "height " << height;
        const KRMeshChartsCache& charts = *result->getChartsCache(true);
        charts.buildBoundaryLoopsSubCache();
        EXPECT_EQ(charts.getTotalBoundaryLoopCount(), 1) << "height " << height;
        int turned = 0;
        for (int f = 0; f < result->getNumFaces(); ++f) {
            turned += EngineResultChecks::faceAreaVector(*result, f).z <= 0.0f ? 1 : 0;
        }
        EXPECT_EQ(turned, 0) << "height " << height;
    }
}

// A host mesh of 86 vertices in 83 pieces, found by fuzzing the C
// interface, mirrored, at 180 quads: two of its tiny parts, each its own
// mirror image, solve to UVs of no grid cell. Their size field was scaled
// by the square root of that miss, 1e-4, and the extraction walked a
// billion cells for minutes; the parts now keep their solve, and come back
// whole as the mirrored split of their own triangles.
TEST_F(EndToEndJobTest, TinyPartsWhoseUVsHoldNoCellAreNotScaledDown) {
    const std::string settings = writeJob("zemmesh", "out.zemmesh",
                                          "TargetQuadCount=180\nSymAxis=X\nUseMaterialIds=FALSE\n"
                                          "UsePolygonGroups=FALSE\nAutoDetectHardEdges=TRUE\nMaxThreadCount=1\n"
                                          "CurvatureAdaptivness=50\nDenoiseStrength=50\n");
    writeTempFile("job/in.zemmesh", readFileBytes(LOFTAN_BOUNDED_DATA_DIR "/tiny-host-case.zemmesh"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << userLog();
    // Each was damaged by its grid, and no part is left so.
    EXPECT_FALSE(userLogHas("result damaged")) << userLog();
    EXPECT_FALSE(userLogHas("Warning: the result is damaged")) << userLog();
    EXPECT_TRUE(userLogHas("solved again with a split of its own triangles: whole")) << userLog();
    const std::unique_ptr<KRMesh> result = readNativeFile(jobPath("out.zemmesh"));
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_LT(result->getNumFaces(), 4 * 180);
}

// The hard edges the native file carries are followed and written back.
TEST_F(EndToEndJobTest, ANativeBoxKeepsItsHardEdgesInTheNativeOutput) {
    const std::string settings =
        prepareJob("zemmesh", "out.zemmesh", "AutoDetectHardEdges=FALSE\nUseHardEdgeFlags=TRUE\n");
    writeFlaggedBox(jobPath("in.zemmesh"));
    runJob(settings, "zemmesh", "out.zemmesh");
    const std::unique_ptr<KRMesh> result = readNativeFile(jobPath("out.zemmesh"));
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_TRUE(EngineResultChecks::closedAndOutward(*result, &awayFromCentre));
    const KRBoolArray* hard = result->getMeshMaps().getHardEdges_AsEdge(true);
    ASSERT_NE(hard, nullptr);
    for (const std::vector<KRVec3f>& edge : boxEdges()) {
        EXPECT_TRUE(EngineResultChecks::edgeChainAlong(*result, edge, 1e-3f, 1e-3f, hard));
    }
}

// The guide curves of a native input file are followed like a host's.
TEST_F(EndToEndJobTest, TheCurveOfANativeInputBecomesAnEdgeChain) {
    const std::string settings = prepareJob("zmh", "out.obj", "AutoDetectHardEdges=FALSE\n");
    std::unique_ptr<KRMesh> sphere = makeSphere();
    const std::vector<KRVec3f> arc = greatCircleArc(*sphere, 200);
    KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
    curve->points = KRArray<KRVec3f>(arc.begin(), arc.end());
    curve->type = kInterpolatingCurve;
    sphere->getMeshCurvesForModif().addCurve(curve.get());
    KRZemMeshExportOptions options;
    options.writeCurves = true;
    KRZemMeshIO writer;
    ASSERT_TRUE(writer.exportMesh(KRStringW(jobPath("in.zmh").c_str()), *sphere, options));

    runJob(settings, "zmh", "out.obj");
    const std::unique_ptr<KRMesh> result = meshOfObjText(readFileBytes(jobPath("out.obj")));
    EXPECT_TRUE(EngineResultChecks::allQuads(*result));
    EXPECT_TRUE(EngineResultChecks::edgeChainAlong(*result, arc, 0.02f, 1.5f * kSphereQuadSide));
}

// The job's voice to the progress file, which also asks the bar to abort on
// its n-th refresh, as a cancel button of the program reading the file
// would.
class AbortingListener : public Zozedude_PBarListener {
public:
    AbortingListener(Zozedude_RemeshingData* run, int refreshesBeforeAbort)
        : Zozedude_PBarListener(run), m_refreshesBeforeAbort(refreshesBeforeAbort) {}

    void onRefresh(KRProgressBar& bar) override {
        Zozedude_PBarListener::onRefresh(bar);
        if (++m_refreshes > m_refreshesBeforeAbort) {
            bar.askAbort();
        }
    }
    int refreshes() const { return m_refreshes; }

private:
    int m_refreshesBeforeAbort;
    int m_refreshes = 0;
};

// The job's run, started and released as the command line does.
class EndToEndJobRunTest : public EndToEndJobTest {
protected:
    void TearDown() override {
        if (m_started) {
            handle.clearAll();
            Zozedude::doReleaseApp();
        }
        EndToEndJobTest::TearDown();
    }

    // The start-up of the command line for the job of handle's settings
    // file, with a new bar of no auto-abort.
    void startJob() {
        Zozedude::doInit_PreSettingsLoading();
        m_started = true;
        EXPECT_FALSE(handle.loadSettingsFile(nullptr));
        Zozedude::doInit_PostSettingsLoading(0, nullptr);
        handle.progressBar = std::make_unique<KRProgressBar>();
        handle.progressBar->autoAbort_setDelay(0.0f);
    }

    Zozedude_RemeshingData handle;

private:
    bool m_started = false;
};

// The run with the aborting listener in place of the job's own.
class EndToEndJobAbortTest : public EndToEndJobRunTest, public ::testing::WithParamInterface<int> {
protected:
    // The former result stays as it was, no temporary file is left and the
    // progress file tells neither a success nor a figure but the stop.
    void expectNothingWritten() {
        EXPECT_EQ(readFileBytes(jobPath("out.obj")), "an earlier result");
        EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.obj", "out.obj", "progress.txt", "settings.txt"}));
        EXPECT_EQ(progress(), "-1\nRemeshing stopped. (Aborted)\n");
    }

    int runAborted(const std::string& settings) {
        handle.settingsFilePath = KRStringW(settings.c_str());
        startJob();
        auto aborting = std::make_unique<AbortingListener>(&handle, GetParam());
        listener = aborting.get();
        handle.progressListener = std::move(aborting);
        handle.progressBar->setRefreshListener(listener);
        return Zozedude::_doRetopo_MAIN(handle);
    }

    AbortingListener* listener = nullptr;
};

TEST_P(EndToEndJobAbortTest, AnAbortedJobWritesNoOutputAndLeavesNoTemporaryFile) {
    const std::string settings = prepareJob("obj", "out.obj", "AutoDetectHardEdges=FALSE\n");
    writeTempFile("job/in.obj", objText(HostMesh::fromMesh(*makeSphere())));
    writeTempFile("job/out.obj", "an earlier result");

    EXPECT_EQ(runAborted(settings), Zozedude::kRunAborted);
    // Nothing refreshes once the abort is asked.
    EXPECT_EQ(listener->refreshes(), GetParam() + 1);
    expectNothingWritten();
}

// A whole run on the sphere refreshes about 30 times: the abort comes at
// the first (during the load), in the middle of the remesher, and near the
// end, before the result is delivered.
INSTANTIATE_TEST_SUITE_P(EarlyMiddleAndLate, EndToEndJobAbortTest, ::testing::Values(0, 10, 19));

// An application clock a second later at every reading: every place where
// a phase lets the bar refresh refreshes the listener.
std::time_t steppingClock() {
    static std::time_t now = 1000000;
    return ++now;
}

// The job's voice to the progress file, which asks the bar to abort at the
// first refresh whose ratio reaches a given share of the run.
class RatioAbortingListener : public Zozedude_PBarListener {
public:
    RatioAbortingListener(Zozedude_RemeshingData* run, float abortRatio)
        : Zozedude_PBarListener(run), m_abortRatio(abortRatio) {}

    void onRefresh(KRProgressBar& bar) override {
        Zozedude_PBarListener::onRefresh(bar);
        ++m_refreshes;
        if (bar.getCurrentGlobalRatio() >= m_abortRatio) {
            m_refreshesAtAbort = m_refreshesAtAbort < 0 ? m_refreshes : m_refreshesAtAbort;
            bar.askAbort();
        }
    }
    int refreshes() const { return m_refreshes; }
    int refreshesAtAbort() const { return m_refreshesAtAbort; }

private:
    float m_abortRatio;
    int m_refreshes = 0;
    int m_refreshesAtAbort = -1;
};

// With every refresh point let through, an abort asked anywhere in the run
// (the shares of the file job's scale: the load to 0.16, the reference mesh
// to 0.32; in the one part the cross field from 0.36, the size field from
// 0.57, the UV solve and its rounding from 0.67 to 0.90; the finishing
// stage to 0.96) ends it aborted
// at once: no refresh after it, no output, no temporary file.
class EndToEndJobAbortAnywhereTest : public EndToEndJobAbortTest {};

TEST_P(EndToEndJobAbortAnywhereTest, TheRunEndsAtTheRefreshThatAsksTheAbort) {
    KRTimeServer::setClockSource(&steppingClock);
    const std::string settings = prepareJob("obj", "out.obj", "AutoDetectHardEdges=FALSE\n");
    writeTempFile("job/in.obj", objText(HostMesh::fromMesh(*makeSphere())));
    writeTempFile("job/out.obj", "an earlier result");
    const float abortRatio = static_cast<float>(GetParam()) / 100.0f;
    handle.settingsFilePath = KRStringW(settings.c_str());
    startJob();
    auto aborting = std::make_unique<RatioAbortingListener>(&handle, abortRatio);
    RatioAbortingListener* watcher = aborting.get();
    handle.progressListener = std::move(aborting);
    handle.progressBar->setRefreshListener(watcher);

    EXPECT_EQ(Zozedude::_doRetopo_MAIN(handle), Zozedude::kRunAborted);
    EXPECT_GT(watcher->refreshesAtAbort(), 0);
    EXPECT_EQ(watcher->refreshes(), watcher->refreshesAtAbort());
    expectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(SharesOfTheRun, EndToEndJobAbortAnywhereTest,
                         ::testing::Values(5, 25, 45, 55, 62, 72, 80, 90, 95));

// The job's voice to the progress file, which also keeps every figure it
// refreshed with.
class RecordingListener : public Zozedude_PBarListener {
public:
    explicit RecordingListener(Zozedude_RemeshingData* run) : Zozedude_PBarListener(run) {}

    void onRefresh(KRProgressBar& bar) override {
        Zozedude_PBarListener::onRefresh(bar);
        figures.push_back(bar.getCurrentGlobalRatio());
    }

    std::vector<float> figures;
};

// With every refresh point let through, the figures rise through every
// stage of the run, the ones that take seconds on a large input included:
// the load reports its steps before the remesher's 0.16, the finishing
// stage after the part (the parts' level gives it a tenth of a part, from
// 0.32 + 0.64 / 1.1) before the post-process's 0.96, and the export starts
// at 0.98, after the post-process's own step.
TEST_F(EndToEndJobRunTest, TheProgressRisesThroughTheLoadTheFinishingStageAndThePostProcess) {
    KRTimeServer::setClockSource(&steppingClock);
    const std::string settings = prepareJob("obj", "out.obj", "AutoDetectHardEdges=FALSE\n");
    writeTempFile("job/in.obj", objText(HostMesh::fromMesh(*makeSphere())));
    handle.settingsFilePath = KRStringW(settings.c_str());
    startJob();
    auto recording = std::make_unique<RecordingListener>(&handle);
    const RecordingListener& listener = *recording;
    handle.progressListener = std::move(recording);
    handle.progressBar->setRefreshListener(handle.progressListener.get());

    ASSERT_EQ(Zozedude::_doRetopo_MAIN(handle), 0);
    const std::vector<float>& figures = listener.figures;
    // Nested levels recompute a figure along other paths: it may step back
    // by a rounding error, never by more.
    EXPECT_EQ(figures.end(),
              std::adjacent_find(figures.begin(), figures.end(), [](float a, float b) { return b < a - 1e-5f; }));
    const auto anyWithin = [&figures](float from, float to) {
        return std::any_of(figures.begin(), figures.end(), [&](float f) { return f > from && f < to; });
    };
    const float finishingStart = 0.32f + 0.64f / 1.1f;
    EXPECT_TRUE(anyWithin(0.0f, 0.16f)) << "the load";
    EXPECT_TRUE(anyWithin(finishingStart, 0.96f)) << "the finishing stage";
    EXPECT_TRUE(anyWithin(0.97f, 0.99f)) << "the export, after the post-process";
}

}  // namespace
