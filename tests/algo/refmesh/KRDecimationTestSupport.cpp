#include "KRDecimationTestSupport.h"

#include "KRMeshSphereFixture.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace KRDecimationTestSupport {

std::unique_ptr<KRMesh> makeTriangles(const KRArray<KRVec3f>& positions, const KRArray<int>& corners) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal() = positions;
    mesh->refreshPositionsView();
    KRArray<int> indices(corners);
    mesh->swapTriangles(indices);
    return mesh;
}

std::unique_ptr<KRMesh> makeSphere(int rings, int segments) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, rings, segments, 1.0f);
    return mesh;
}

void setHardEdges(KRMesh& mesh, const KRArray<std::pair<int, int>>& edges) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRBoolArray bits(static_cast<int>(corners.size()), false);
    for (long long c = 0; c < corners.size(); ++c) {
        const long long next = c % 3 == 2 ? c - 2 : c + 1;
        for (const std::pair<int, int>& edge : edges) {
            if ((corners[c] == edge.first && corners[next] == edge.second) ||
                (corners[c] == edge.second && corners[next] == edge.first)) {
                bits.setBit(c);
            }
        }
    }
    mesh.getMeshMapsForModif().swapHardEdges(bits, 7);
}

void setPlanarUVs(KRMesh& mesh, float scale) {
    KRArray<KRVec2f> uvs;
    for (const KRVec3f& p : mesh.getPositions()) {
        uvs.push_back(KRVec2f(p.x * scale, p.y * scale));
    }
    KRArray<int> uvCorners = mesh.getCornerIndices();
    mesh.getCurrentUVs()->commitUVs_swap(uvCorners, uvs);
}

void setPolygroups(KRMesh& mesh, KRArray<int> groups) { mesh.getMeshMapsForModif().swapPolygroups(groups, false); }

void prepareOnOneThread(__Algo_Main_Base__& engine) {
    engine.threadCount = 1;
    engine.solvedThreadCount = 1;
    engine.precalcEdgeSubDivAlphas();
    engine.calcMemoryStrategy_PreLoopStep();
    engine.LaunchWorkerThreads();
    engine.doPreLoopInitializations();
}

KR_PM_ByThreadData& collapseRecord(__Algo_Main_Base__& engine) {
    KR_PM_ByThreadData& record = engine.threadData[0];
    record.localIndex.clear();
    record.localIndex.resize(engine.vertexCount(), 0xFFFF);
    record.triangleMarks.assign(engine.triangleCount(), false);
    return record;
}

int countInwardFaces(const KRMesh& mesh) {
    int inward = 0;
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> v = mesh.getFaceVertices(f);
        const KRVec3f normal = (p[v[1]] - p[v[0]]).cross(p[v[2]] - p[v[0]]);
        const KRVec3f centre = (p[v[0]] + p[v[1]] + p[v[2]]) * (1.0f / 3.0f);
        if (normal.dot(centre) <= 0.0f) {
            ++inward;
        }
    }
    return inward;
}

namespace {

int readThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

}  // namespace

int processThreadCount() {
    // A sanitizer starts a helper thread of its own with the first thread the
    // program creates: one thread started and joined first makes counts
    // comparable.
    std::thread([] {}).join();
    // A join returns once the kernel has cleared the thread's id, a moment
    // before the thread leaves the process's count (longer on a loaded
    // machine): the count is the lowest read until it has held for ten
    // readings. A thread left behind stays in every reading.
    int lowest = readThreadCount();
    int held = 0;
    for (int reading = 0; held < 10 && reading < 1000; ++reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int count = readThreadCount();
        held = count < lowest ? 0 : held + 1;
        lowest = std::min(lowest, count);
    }
    return lowest;
}

}  // namespace KRDecimationTestSupport
