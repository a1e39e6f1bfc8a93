#include "KRAutoRetopoTestSupport.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingTriangleSplit.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

using namespace KRAutoRetopoTestSupport;

namespace {

// The sliver is too small to remesh; it keeps its piece as the split of its
// triangle.
constexpr int kSliverQuads = KRMeshingTriangleSplit::kQuadsPerTriangle;

// Two grids of areas 16 and 4 and a sliver triangle far from both.
std::unique_ptr<KRMesh> threeComponents() {
    auto big = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
    auto small = triangleGrid(2, 2, 1.0f, KRVec3f(10, 0, 0));
    auto sliver = triangleMesh({KRVec3f(50, 0, 0), KRVec3f(50.001f, 0, 0), KRVec3f(50, 0.0002f, 0)}, {0, 1, 2});
    return joined({big.get(), small.get(), sliver.get()});
}

class RemesherRun : public ::testing::Test {
protected:
    void SetUp() override {
        algo.progressBar = &bar;
        input = threeComponents();
        algo.setInputRefMesh(input.get(), true);
        algo.splitOptions.targetQuadCount = 1000;
    }

    KRProgressBar bar;
    ScriptedPhases phases;
    ScriptedAlgo algo{phases};
    std::unique_ptr<KRMesh> input;
};

TEST_F(RemesherRun, RemeshesEveryPartButTheSliverAndMergesTheirResults) {
    std::map<int, int> targets;
    phases.hook = [&](const std::string& phase, ARA_SubMeshData* part) {
        if (phase == "cut") {
            targets[part->partIndex] = part->targetQuadCount;
        }
    };
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(targets, (std::map<int, int>{{0, 800}, {1, 200}}));
    EXPECT_FALSE(phases.called("cut:2"));
    EXPECT_EQ(algo.outputMesh.getNumFaces(), 32 + 8 + kSliverQuads);
    EXPECT_TRUE(algo.subMeshes.empty());
    EXPECT_EQ(bar.getNumLevels(), 1);
    EXPECT_EQ(algo.numThreads, 1);
}

// What a mesh's adjacency, chart, angle and length, and normal caches hold.
long long cachedBytes(const KRMesh& mesh) {
    return mesh.getTopoCache(false)->getDynMemoryUsed() + mesh.getChartsCache(false)->getDynMemoryUsed() +
           mesh.getCentersCache(false)->getDynMemoryUsed() + mesh.getNormalsCache(false)->getDynMemoryUsed();
}

// A build that leaves the reference mesh with the caches its edge flips and
// denoising read, as the remesher's own does.
class CachingBuildAlgo : public ScriptedAlgo {
public:
    using ScriptedAlgo::ScriptedAlgo;

protected:
    KRRunOutcome buildRefMeshForAlgo(KRMesh& out, KRMesh& input) override {
        const KRRunOutcome result = ScriptedAlgo::buildRefMeshForAlgo(out, input);
        out.getTopoCache(true);
        out.getCentersCache(true)->getEdgeLengths();
        out.getCentersCache(true)->getCornerAngles();
        out.getNormalsCache(true)->getFaceNormals();
        return result;
    }
};

// The parts work on meshes of their own: what the reference mesh cached
// while it was built holds no more than a new mesh's caches through their
// solves.
TEST_F(RemesherRun, ThePartsRunWithoutTheReferenceMeshCaches) {
    CachingBuildAlgo caching{phases};
    caching.progressBar = &bar;
    caching.setInputRefMesh(input.get(), true);
    caching.splitOptions.targetQuadCount = 1000;
    const long long empty = cachedBytes(KRMesh());
    std::vector<long long> held;
    phases.hook = [&](const std::string& phase, ARA_SubMeshData*) {
        if (phase == "cut") {
            held.push_back(cachedBytes(caching.refMesh));
        }
    };
    ASSERT_EQ(caching.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(held, (std::vector<long long>{empty, empty}));
    EXPECT_EQ(caching.outputMesh.getNumFaces(), 32 + 8 + kSliverQuads);
}

TEST_F(RemesherRun, PartsWithAnEmptyPolygroupMapGetFreshIdsInPartOrder) {
    phases.emptyPolygroups = true;
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    const KRArray<int>* ids = algo.outputMesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->size(), 40 + kSliverQuads);
    for (int f = 0; f < 40; ++f) {
        EXPECT_EQ((*ids)[f], f < 32 ? 0 : 1) << f;
    }
}

// Past the parts told one by one, the user log sums the rest up in one
// line; the merge appends every part's result in part order.
TEST_F(RemesherRun, ManyPartsAreMergedInPartOrderAndTheLogSumsThemUp) {
    constexpr int kParts = 60;
    std::vector<std::unique_ptr<KRMesh>> grids;
    auto many = std::make_unique<KRMesh>();
    for (int i = 0; i < kParts; ++i) {
        grids.push_back(triangleGrid(1, 1, 1.0f, KRVec3f(3.0f * static_cast<float>(i), 0, 0)));
        many->addMesh(*grids.back(), nullptr);
    }
    algo.setInputRefMesh(many.get(), true);
    algo.maxThreadCount = 1;
    const bool wasEnabled = KRLogServer::isUserLogEnabled();
    KRLogServer::enableUserLog(true);
    KRArray<KRStringC> lines;
    KRRunOutcome outcome = KRRunOutcome::kFailed;
    {
        const KRLogServer::ThreadCapture capture(lines);
        outcome = algo.doComputeRemesh();
    }
    KRLogServer::enableUserLog(wasEnabled);
    ASSERT_EQ(outcome, KRRunOutcome::kDone);
    ASSERT_EQ(algo.outputMesh.getNumFaces(), 2 * kParts);
    float previousX = -1.0f;
    for (int f = 0; f < algo.outputMesh.getNumFaces(); f += 2) {
        const float x = algo.outputMesh.getPositions()[algo.outputMesh.getCornerIndices()[3 * f]].x;
        EXPECT_GT(x, previousX) << "face " << f << " comes after the part before it";
        previousX = x;
    }
    const std::string summary = KRStringC::SPrintf("%lld more parts: ", kParts - KRPartLogSummary::kPartsTold);
    bool summed = false;
    for (const KRStringC& line : lines) {
        summed = summed || line.find(summary) != std::string::npos;
    }
    EXPECT_TRUE(summed);
}

TEST_F(RemesherRun, ASinglePartIsTakenAsItIs) {
    auto grid = triangleGrid(2, 1, 1.0f, KRVec3f(0, 0, 0));
    algo.setInputRefMesh(grid.get(), true);
    phases.emptyPolygroups = true;
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    EXPECT_EQ(algo.outputMesh.getNumFaces(), 4);
    const KRArray<int>* ids = algo.outputMesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(ids, nullptr);
    EXPECT_TRUE(ids->empty());
}

TEST_F(RemesherRun, AnAbortInTheSecondPartLeavesTheOutputAndThePartsAlone) {
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    phases.calls.clear();
    phases.hook = [&](const std::string& phase, ARA_SubMeshData* part) {
        if (phase == "smooth" && part->partIndex == 1) {
            bar.askAbort();
        }
    };
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kAborted);
    EXPECT_EQ(algo.outputMesh.getNumFaces(), 40 + kSliverQuads);
    EXPECT_EQ(algo.subMeshes.size(), 3);
    EXPECT_FALSE(phases.called("cutting:1"));
    EXPECT_EQ(bar.getNumLevels(), 1);
}

TEST_F(RemesherRun, AStopAskedAsTheSplitBeginsEndsTheRunWithoutParts) {
    phases.hook = [&](const std::string& phase, ARA_SubMeshData*) {
        if (phase == "build") {
            bar.askAbort();
        }
    };
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kAborted);
    EXPECT_TRUE(algo.subMeshes.empty());
    EXPECT_FALSE(phases.called("cut:0"));
    EXPECT_EQ(algo.outputMesh.getNumFaces(), 0);
    EXPECT_EQ(bar.getNumLevels(), 1);
}

TEST_F(RemesherRun, ABuilderFailureEndsTheRunBeforeAnyPart) {
    phases.buildResult = KRRunOutcome::kFailed;
    KRRefMeshExtractedCurve extracted;
    extracted.points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)};
    algo.getRefMeshBuilder()->extractedCurves.push_back(extracted);
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kFailed);
    EXPECT_TRUE(algo.subMeshes.empty());
    EXPECT_TRUE(algo.curves.empty());
    EXPECT_FALSE(phases.called("cut:0"));
    EXPECT_EQ(bar.getNumLevels(), 1);
}

TEST_F(RemesherRun, MemoryExhaustionInTheBuildEndsTheRunAsOutOfMemory) {
    phases.hook = [this](const std::string& phase, ARA_SubMeshData*) {
        if (phase == "build") {
            bar.startNewLevel(1.0f);
            throw std::bad_alloc();
        }
    };
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kOutOfMemory);
    EXPECT_TRUE(algo.subMeshes.empty());
    EXPECT_FALSE(phases.called("cut:0"));
    EXPECT_EQ(bar.getNumLevels(), 1);
}

TEST_F(RemesherRun, WithoutInputTheRunFailsClearly) {
    algo.setInputRefMesh(nullptr, true);
    EXPECT_EQ(algo.doComputeRemesh(), KRRunOutcome::kBadInput);
    EXPECT_TRUE(algo.subMeshes.empty());
    EXPECT_EQ(bar.getNumLevels(), 1);
}

// A failed or exhausted part is never merged into a result that reads as a
// success, and the parts after it are still computed.
TEST_F(RemesherRun, APartThatFailsMakesTheRunFail) {
    struct Case {
        const char* phase;
        KRPartOutcome result;
        KRRunOutcome expected;
    };
    const Case cases[] = {{"local", KRPartOutcome::kFailed, KRRunOutcome::kFailed},
                          {"smooth", KRPartOutcome::kFailed, KRRunOutcome::kFailed},
                          {"tel", KRPartOutcome::kFailed, KRRunOutcome::kFailed},
                          {"uvs", KRPartOutcome::kFailed, KRRunOutcome::kFailed},
                          {"uvs", KRPartOutcome::kMissingInput, KRRunOutcome::kFailed},
                          {"meshing", KRPartOutcome::kMissingInput, KRRunOutcome::kFailed},
                          {"cutting", KRPartOutcome::kFailed, KRRunOutcome::kDone}};
    for (const Case& c : cases) {
        phases.calls.clear();
        phases.results.clear();
        phases.results[c.phase][0] = c.result;
        EXPECT_EQ(algo.doComputeRemesh(), c.expected) << c.phase << " " << static_cast<int>(c.result);
        EXPECT_TRUE(phases.called("meshing:1")) << c.phase;
        EXPECT_EQ(bar.getNumLevels(), 1) << c.phase;
    }
}

TEST_F(RemesherRun, ExceptionsInAPartAreReportedAndTheirLevelsClosed) {
    struct Case {
        std::function<void()> raise;
        KRRunOutcome expected;
    };
    const Case cases[] = {{[] { throw std::bad_alloc(); }, KRRunOutcome::kOutOfMemory},
                          {[] { throw std::runtime_error("broken"); }, KRRunOutcome::kFailed},
                          {[] { throw 42; }, KRRunOutcome::kFailed}};
    for (const Case& c : cases) {
        phases.calls.clear();
        phases.hook = [&](const std::string& phase, ARA_SubMeshData* part) {
            if (phase == "smooth" && part->partIndex == 0) {
                bar.startNewLevel(3.0f);
                bar.startNewLevel(1.0f);
                c.raise();
            }
        };
        EXPECT_EQ(algo.doComputeRemesh(), c.expected);
        EXPECT_FALSE(phases.called("cutting:0"));
        EXPECT_TRUE(phases.called("meshing:1"));
        EXPECT_EQ(bar.getNumLevels(), 1);
    }
}

TEST_F(RemesherRun, MirroredSymmetryMirrorsTheMergedOutputOnce) {
    algo.setSymmetryMode("X");
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    ASSERT_FALSE(phases.calls.empty());
    EXPECT_EQ(phases.calls.back(), "mirror:-1");
    EXPECT_EQ(std::count(phases.calls.begin(), phases.calls.end(), "mirror:-1"), 1);
}

TEST_F(RemesherRun, SettingTheSameInputKeepsTheOutput) {
    ASSERT_EQ(algo.doComputeRemesh(), KRRunOutcome::kDone);
    algo.setInputRefMesh(input.get(), true);
    EXPECT_EQ(algo.outputMesh.getNumFaces(), 40 + kSliverQuads);
    auto other = triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0));
    algo.setInputRefMesh(other.get(), true);
    EXPECT_EQ(algo.outputMesh.getNumFaces(), 0);
}

TEST(RemesherPolygroups, IdsComeFromThePoolInOrder) {
    KRAutoRetopoAlgo algo;
    EXPECT_EQ(algo.getNextAvailablePG(5), 5);
    EXPECT_EQ(algo.getNextAvailablePG(5), 0);
    EXPECT_EQ(algo.getNextAvailablePG(-3), 1);
    EXPECT_EQ(algo.getNextAvailablePG(KRAutoRetopoAlgo::kNumPolygroupIds), 2);
    algo.usedPolygroups.setAll();
    EXPECT_EQ(algo.getNextAvailablePG(), -1);
    EXPECT_EQ(algo.getNextAvailablePG(7), -1);
    algo.initUsedPolygroupsFlags();
    EXPECT_EQ(algo.getNextAvailablePG(), 0);
}

TEST(RemesherDefaults, ANewRemesherHasTheDocumentedSettings) {
    KRAutoRetopoAlgo algo;
    EXPECT_EQ(algo.splitOptions.targetQuadCount, 5000);
    EXPECT_EQ(algo.splitOptions.targetEdgeLength, -1.0f);
    EXPECT_TRUE(algo.releasePhaseMemory);
    EXPECT_EQ(algo.crossFieldOptions.smoothVFUpdateMode, 102);
    EXPECT_EQ(algo.crossFieldOptions.smoothVFRoundingBudget, 0.5235987901687622);
    EXPECT_TRUE(algo.resultOptions.curvesColorPolygroups);
    EXPECT_EQ(algo.numThreads, -1);
    EXPECT_TRUE(algo.halfSpaceBox.isEmpty());
    EXPECT_EQ(algo.refMeshBuilder, nullptr);
    algo.splitOptions.targetQuadCount = 12;
    algo.symmetryModeStr = "X";
    algo.clearInputs();
    EXPECT_EQ(algo.splitOptions.targetQuadCount, 5000);
    EXPECT_TRUE(algo.symmetryModeStr.empty());
    algo.setInputRefMesh_IsPartialRetopoCase(true);
    ASSERT_NE(algo.refMeshBuilder, nullptr);
    EXPECT_TRUE(algo.refMeshBuilder->isPartialRetopo);
    EXPECT_EQ(algo.refMeshBuilder->retopoAlgo, &algo);
}

TEST(RemesherDebugFolders, TheThreeFoldersDeriveFromOne) {
    KRAutoRetopoAlgo algo;
    algo.DEBUG_setSaveStepsFolder(L"/tmp/x_AutoRetopo/y");
    EXPECT_EQ(algo.debugMeshingStepFolder, KRStringW(L"/tmp/x_MeshingStep/y"));
    EXPECT_EQ(algo.debugRefMeshBuilderFolder, KRStringW(L"/tmp/x_RefMeshBuilder/y"));
}

}  // namespace
