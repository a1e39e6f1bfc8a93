#include "KRAutoRetopoTestSupport.h"
#include "KRMeshSphereFixture.h"
#include "KRThreadBound.h"
#include "LoftanTestEnv.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace KRAutoRetopoTestSupport;

namespace {

std::unique_ptr<KRMesh> sphere(int rings, float radius, const KRVec3f& centre) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, rings, 2 * rings, radius);
    for (KRVec3f& p : mesh->getVerticesArrayForModif_internal()) {
        p = p + centre;
    }
    mesh->refreshPositionsView();
    return mesh;
}

// Parts of several sizes and kinds: closed ones, an open one and a sliver
// too small to remesh.
std::unique_ptr<KRMesh> severalParts() {
    auto large = sphere(12, 2.0f, KRVec3f(0, 0, 0));
    auto medium = sphere(10, 1.0f, KRVec3f(5, 0, 0));
    auto small = sphere(8, 0.5f, KRVec3f(0, 5, 0));
    auto tiny = sphere(6, 0.25f, KRVec3f(5, 5, 0));
    auto open = triangleGrid(6, 4, 0.5f, KRVec3f(0, 0, 6));
    auto sliver = triangleMesh({KRVec3f(20, 0, 0), KRVec3f(20.001f, 0, 0), KRVec3f(20, 0.0002f, 0)}, {0, 1, 2});
    return joined({large.get(), medium.get(), small.get(), tiny.get(), open.get(), sliver.get()});
}

struct RunResult {
    KRRunOutcome outcome = KRRunOutcome::kFailed;
    KRMesh output;
    // The user log's lines without their time prefixes and the durations
    // some of them tell.
    std::vector<std::string> log;
    KRArray<KRStringC> damagedParts;
};

std::vector<std::string> untimedLines(const std::string& text) {
    static const std::regex prefix("^[0-9]+\\.[0-9]+s: ");
    static const std::regex duration("[0-9]+\\.[0-9]+ ?s\\b");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(std::regex_replace(std::regex_replace(line, prefix, ""), duration, "T s"));
    }
    return lines;
}

// Separate tiny triangles, as unwelded exports write, each a part of its
// own, beside a large triangle that makes each of them too small to remesh.
constexpr int kSoupPieces = 300;

std::unique_ptr<KRMesh> soup() {
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    for (int k = 0; k < kSoupPieces; ++k) {
        const KRVec3f origin(1e-3f * static_cast<float>(k % 20), 1e-3f * static_cast<float>(k / 20), 0);
        for (const KRVec3f& offset : {KRVec3f(0, 0, 0), KRVec3f(1e-4f, 0, 0), KRVec3f(0, 1e-4f, 0)}) {
            corners.push_back(static_cast<int>(positions.size()));
            positions.push_back(origin + offset);
        }
    }
    for (const KRVec3f& corner : {KRVec3f(0, 1, 0), KRVec3f(10, 1, 0), KRVec3f(0, 11, 0)}) {
        corners.push_back(static_cast<int>(positions.size()));
        positions.push_back(corner);
    }
    return triangleMesh(positions, corners);
}

class RemesherSideBySide : public LoftanTempEnvTest {
protected:
    void remesh(int threads, RunResult& out) { remesh(threads, severalParts(), out); }
    void remesh(int threads, std::unique_ptr<KRMesh> input, RunResult& out) {
        const KRThreadBound bound(threads);
        const std::string logPath = tempPath("log" + std::to_string(threads) + ".txt");
        KRLogServer::setUserLogFile(KRStringW(logPath.c_str()), true, true);
        KRLogServer::enableUserLog(true);
        KRProgressBar bar;
        KRAutoRetopoAlgo algo;
        algo.progressBar = &bar;
        algo.maxThreadCount = threads;
        algo.setInputRefMesh(input.get(), true);
        algo.splitOptions.targetQuadCount = 200;
        // A coarse reference mesh keeps the run short.
        algo.getRefMeshBuilder()->targetEdgeLength = 0.4f;
        out.outcome = algo.doComputeRemesh();
        KRLogServer::enableUserLog(false);
        out.output.copy(algo.outputMesh, false);
        out.damagedParts = algo.damagedParts;
        out.log = untimedLines(readFileBytes(logPath));
        EXPECT_EQ(bar.getNumLevels(), 1);
    }
};

// The same bytes in the same order, the same damage told and the same log.
void expectSameRuns(const RunResult& one, const RunResult& other) {
    EXPECT_EQ(other.outcome, one.outcome);
    ASSERT_EQ(other.output.getNumVertices(), one.output.getNumVertices());
    for (int v = 0; v < one.output.getNumVertices(); ++v) {
        const KRVec3f& a = one.output.getPositions()[v];
        const KRVec3f& b = other.output.getPositions()[v];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
    }
    EXPECT_EQ(other.output.getCornerIndices(), one.output.getCornerIndices());
    EXPECT_EQ(other.output.getFaceStarts(), one.output.getFaceStarts());
    EXPECT_EQ(other.damagedParts, one.damagedParts);
    ASSERT_FALSE(one.log.empty());
    EXPECT_EQ(other.log, one.log);
}

// The parts remeshed side by side give the output and the user log of the
// parts remeshed one after the other: the same bytes in the same order.
TEST_F(RemesherSideBySide, FourThreadsGiveTheOutputAndTheLogOfOne) {
    RunResult one;
    RunResult four;
    remesh(1, one);
    remesh(4, four);
    ASSERT_GT(one.output.getNumFaces(), 0);
    expectSameRuns(one, four);
}

// The parts of a soup are made by the threads that take them and freed as
// they end: on four threads as on one, the output is every piece's split in
// part order, with the same log.
TEST_F(RemesherSideBySide, ASoupOnFourThreadsGivesTheOutputOfOne) {
    RunResult one;
    RunResult four;
    remesh(1, soup(), one);
    remesh(4, soup(), four);
    ASSERT_EQ(one.outcome, KRRunOutcome::kDone);
    EXPECT_GT(one.output.getNumFaces(), kSoupPieces * 3);
    expectSameRuns(one, four);
}

}  // namespace
