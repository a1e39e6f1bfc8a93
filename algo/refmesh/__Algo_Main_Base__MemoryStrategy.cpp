/*
 * Decides how much quadric data the pre-loop step may store, by weighing an estimate of the mesh's
 * size against a memory budget. calcMemoryStrategy_PreLoopStep fetches the budget if none is set
 * and leaves its choice in preLoopStorage, which doPreLoopInitializations reads later.
 * calcMemoryStrategy_CollapseIterations separately turns memoryMode and loopStrategy into the keep
 * and store flags. A budget of 0 counts as unlimited.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include "framework/core/KRSystemServer.h"

#include <cmath>

namespace {

constexpr double kGiB = 1073741824.0;
constexpr unsigned long long kVtxQAndTriQBytesPerVertex = 240;
constexpr unsigned long long kVtxQBytesPerVertex = 88;

// bytesPerVertex x vertices, computed in double and truncated.
unsigned long long perVertexBytes(unsigned long long bytesPerVertex, long long vertices) {
    return static_cast<unsigned long long>(static_cast<double>(bytesPerVertex) * static_cast<double>(vertices));
}

// needed < budget, every need fitting an unlimited (0) budget.
bool fits(unsigned long long needed, unsigned long long budget) { return budget == 0 || needed < budget; }

}  // namespace

// With 1000 vertices, 2000 triangles, colors and groups this gives 66000 + 4000 + 8000 = 78000
// bytes; 1200 uvs and 6000 uvCorners add 14400 + 48000.
unsigned long long __Algo_Main_Base__::neededMemoryMeshPart(long long vertices, long long triangles, bool colors,
                                                            bool groups, long long uvs, long long uvCorners) {
    unsigned long long bytes = 66ULL * static_cast<unsigned long long>(vertices);
    if (colors) {
        bytes += 4ULL * static_cast<unsigned long long>(vertices);
    }
    if (groups) {
        bytes += 4ULL * static_cast<unsigned long long>(triangles);
    }
    if (uvs > 0) {
        bytes += 12ULL * static_cast<unsigned long long>(uvs) + 8ULL * static_cast<unsigned long long>(uvCorners);
    }
    return bytes;
}

unsigned long long __Algo_Main_Base__::getNeededMemory_MeshPart() const {
    return neededMemoryMeshPart(vertexCount(), triangleCount(), !vertexColors.empty(), hasTriangleGroups,
                                uvPositions.size(), cornerUVs.size());
}

unsigned long long __Algo_Main_Base__::budgetFromReportedMemory(unsigned long long reported, double& gib) {
    gib = 0.0;
    if (reported == 0) {
        return 0;
    }
    // Whole GiB are taken first, then a reserve that grows with the size: 15.9 GiB becomes 15 and
    // then 14.4, while 4.2 GiB becomes 4 and then 3.6.
    double whole = std::floor(static_cast<double>(reported) / kGiB);
    whole -= whole < 4.5 ? 0.4 : (whole < 8.5 ? 0.5 : 0.6);
    gib = whole;
    return static_cast<unsigned long long>(whole * kGiB);
}

// Returns the richest storage that fits: 3 for vertex and triangle quadrics, 2 for vertex
// quadrics, 1 for none. With 20 million vertices, a mesh part of 1.32e9 bytes and a budget of
// 3.87e9, level 3 needs 6.12e9 and fails, while level 2 needs 3.08e9 and is chosen.
int __Algo_Main_Base__::choosePreLoopStorage(unsigned long long meshPart, long long vertices,
                                             unsigned long long budget) {
    if (fits(meshPart + perVertexBytes(kVtxQAndTriQBytesPerVertex, vertices), budget)) {
        return 3;
    }
    if (fits(meshPart + perVertexBytes(kVtxQBytesPerVertex, vertices), budget)) {
        return 2;
    }
    return 1;
}

void __Algo_Main_Base__::updateAvailableRAM() {
    // A budget that is already set is kept; 0 doubles as "not asked yet".
    if (availableRAM != 0) {
        return;
    }
    unsigned long long figures[4] = {0, 0, 0, 0};
    KRSystemServer::getGlobalMemoryInfo(figures[0], figures[1], figures[2], figures[3]);
    availableRAM = budgetFromReportedMemory(figures[2], availableRAMGB);
}

void __Algo_Main_Base__::calcMemoryStrategy_PreLoopStep() {
    preLoopStorage = 0;
    // Must come before the choice, because an availableRAM still at 0 would let level 3 fit any
    // mesh.
    updateAvailableRAM();
    preLoopStorage = choosePreLoopStorage(getNeededMemory_MeshPart(), vertexCount(), availableRAM);
}

int __Algo_Main_Base__::calcMemoryStrategy_CollapseIterations() {
    // Mode 0 sets loopStrategy to 1 yet returns 0, so the return value and the field differ here.
    if (memoryMode == 0) {
        loopStrategy = 1;
        useStoredPositionsLoop = false;
        storeTargetPositionsRequest = false;
        keepVertexQuadrics = false;
        keepTriangleQuadrics = false;
        return 0;
    }
    // A loopStrategy other than 1 or 2 leaves the four flags as they are.
    if (loopStrategy == 1) {
        useStoredPositionsLoop = false;
        storeTargetPositionsRequest = false;
        keepVertexQuadrics = false;
        keepTriangleQuadrics = false;
    } else if (loopStrategy == 2) {
        useStoredPositionsLoop = true;
        storeTargetPositionsRequest = true;
        keepVertexQuadrics = false;
        keepTriangleQuadrics = false;
    }
    return loopStrategy;
}
