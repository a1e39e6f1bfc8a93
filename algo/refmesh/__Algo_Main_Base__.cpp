/*
 * Sets up and resets the decimation engine, and derives the values a run needs from its settings.
 * State is cleared in three groups (inputs, internals, outputs), so that releaseMemory can drop
 * the work data and results while the store and settings stay. The rest measures memory, scales
 * the edge-length penalty to the model, picks the thread count, cuts index ranges into slices and
 * logs the stopwatches.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include "framework/app/KRProgressBarServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRSystemServer.h"

#include <algorithm>
#include <cmath>

__Algo_Main_Base__::__Algo_Main_Base__() {
    ownerMesh = this;
    progressBar = &KRProgressBarServer::m_curPBar;
    clear();
}

// Destroying a std::thread that is still joinable ends the program, so the workers are joined
// before the records go.
__Algo_Main_Base__::~__Algo_Main_Base__() { stopWorkerThreads(); }

void __Algo_Main_Base__::clearInputs() {
    // The qualifier is needed: this class's own clear() calls clearInputs, so a plain clear()
    // would recurse without end.
    KRProgMesh::clear();
    hasTriangleGroups = false;
    hasEdgeCreases = false;
    targetVertexCount = 4;
    workingTargetVertexCount = 0;
    maxEdgeLength = 0.0f;
    minimalTargetCost = -1.0f;
    lowTargetVertexCount = 50;
    borderMode = 1;
    groupBoundaryAndEdgeCreaseMode = 1;
    memoryMode = 0;
    keepVertexColors = false;
    keepUVs = false;
    recordOperations = false;
    edgeSubdivisions = 8;
    threadCount = -1;
    maxThreadCount = -1;
    solvedThreadCount = -1;
    uvsActive = false;
    colorsActive = false;
}

void __Algo_Main_Base__::clearOutputs() { operations = KRArray<KRECVSOpDesc>(); }

void __Algo_Main_Base__::clearInternals() {
    availableRAM = 0;
    availableRAMGB = 0.0;
    areaWeight = 0.0f;
    singularDetThreshold = 0.0f;
    collapseData = KRArray<_ByVertexCollapseData>();
    costMgr.clear();
    useStoredPositionsLoop = false;
    storeTargetPositions = false;
    triangleQuadrics = KRArray<KRQuadric3d>();
    vertexQuadrics = KRArray<KRQuadric3d>();
    targetPositions = KRArray<KRVec3f>();
    levelIndex = -1;
    iterationCounter = 0;
    lastProgressCount = 0;
}

void __Algo_Main_Base__::clear() {
    clearInputs();
    clearInternals();
    clearOutputs();
}

void __Algo_Main_Base__::releaseMemory() {
    clearInternals();
    clearOutputs();
}

long long __Algo_Main_Base__::getDynMemoryUsed(bool unused) const {
    // Counts capacity, not size, so reserved but unused room is included.
    return KRProgMesh::getDynMemoryUsed(unused) + costMgr.getDynMemoryUsed() +
           collapseData.capacity() * static_cast<long long>(sizeof(_ByVertexCollapseData)) +
           (triangleQuadrics.capacity() + vertexQuadrics.capacity()) * static_cast<long long>(sizeof(KRQuadric3d)) +
           targetPositions.capacity() * static_cast<long long>(sizeof(KRVec3f)) +
           operations.capacity() * static_cast<long long>(sizeof(KRECVSOpDesc));
}

long long __Algo_Main_Base__::getMemoryUsed(bool unused) const {
    return static_cast<long long>(sizeof(__Algo_Main_Base__)) + getDynMemoryUsed(unused);
}

void __Algo_Main_Base__::setEdgeLengthPenalyzationFromBaseLength(float length) {
    // The cost and squared-length values grow with the square of the length, while the factor is
    // fixed. A length of 0.1 gives s = 0.01, maxCost 1e-10 and minLengthSq 1e-8, the square of a
    // thousandth of the length.
    const float s = length * length;
    edgeLengthPenalty.maxCost = 1e-8f * s;
    edgeLengthPenalty.minLengthSq = 1e-6f * s;
    edgeLengthPenalty.penaltyFactor = 1e-5f;
    edgeLengthPenalty.lengthSqOffset = (1e-6f * s) / 3.0f;
}

void __Algo_Main_Base__::setEdgeLengthPenalyzationFromBBoxAndTargetVertexCount() {
    const double diagonal = getBBox().getDiameter();
    const double twiceSquared = 2.0 * diagonal * diagonal;
    // The squared length is 3 x diagonal² / target count: a diagonal of 10 and 300 vertices give
    // 200 x 1.5 / 300 = 1, so length 1. The box and a positive target must be set before the call.
    const float length = std::sqrt(static_cast<float>(twiceSquared) * 1.5f / static_cast<float>(targetVertexCount));
    setEdgeLengthPenalyzationFromBaseLength(length);
}

int __Algo_Main_Base__::getIdealThreadCount() { return KRSystemServer::idealThreadCount(); }

int __Algo_Main_Base__::autoCalcNumThreads() const {
    // An explicit count wins even over maxThreadCount; zero or less means automatic. With 16 ideal
    // threads and a bound of 8 the result is 8, but a threadCount of 12 gives 12.
    if (threadCount > 0) {
        return threadCount;
    }
    int count = getIdealThreadCount();
    // The rounds of the collapse loop keep every core busy: no cap beyond
    // the machine and the bound.
    if (maxThreadCount > 0 && maxThreadCount < count) {
        count = maxThreadCount;
    }
    return count;
}

int __Algo_Main_Base__::getSolvedThreadCount() const {
    return solvedThreadCount != -1 ? solvedThreadCount : autoCalcNumThreads();
}

int __Algo_Main_Base__::getScopeItemIndex(int i, int count, int n) {
    if (i == n) {
        return count;
    }
    // Neighbouring slices share a bound, so they leave no gap or overlap: 10 items on 3 threads
    // give the bounds 0, 3, 6 and 10. The product is formed in 64 bits because count x i can
    // exceed an int.
    return static_cast<int>(static_cast<long long>(count) * i / n);
}

void __Algo_Main_Base__::logChronos(bool withMainSteps, bool unused) const {
    logChronos(chronos, withMainSteps, unused);
}

void __Algo_Main_Base__::logChronos(const _ChronoResults& results, bool withMainSteps, bool) {
    // The prefix setting belongs to the log server, not to this call, so it is saved here and put
    // back at the end.
    const bool timePrefix = KRLogServer::getAddTimeInLog();
    KRLogServer::setAddTimeInLog(false);
    KRStringC text;
    if (withMainSteps) {
        text.appendLine(" ----- Main Steps Chrono ------");
        text.appendLine("     InitCost Time = %fs\n", results.init.getSeconds());
        text.appendLine("     DecimLoop Time = %fs\n", results.collapseLoop.getSeconds());
    }
    if (!text.empty()) {
        KRLogServer::userLog(text);
    }
    KRLogServer::setAddTimeInLog(timePrefix);
}
