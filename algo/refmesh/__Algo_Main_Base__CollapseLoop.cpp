#include "__Algo_Main_Base__.h"

#include "KRColorServer.h"
#include "KRProgressBar.h"
#include "KRScopedProgressLevel.h"

#include <cfloat>

namespace {

constexpr int kProgressIterations = 5000;

}  // namespace

int __Algo_Main_Base__::startEdgeCollapseIterations() {
    KRAutoStopChrono chrono(chronos.collapseLoop);
    workingTargetVertexCount = targetVertexCount;
    KRScopedProgressLevel level(*progressBar, 1.0f);
    progressBar->changeStepsSum(static_cast<float>(activeVertexCount - workingTargetVertexCount));
    iterationCounter = 0;
    lastProgressCount = activeVertexCount;
    m_loopFailed.store(false);
    runPhase(TASK_COLLAPSE_LOOP);
    stopWorkerThreads();
    return 0;
}

void __Algo_Main_Base__::func84(KR_PM_ByThreadData& record) { runCollapseLoop(record, false); }

void __Algo_Main_Base__::func84H(KR_PM_ByThreadData& record) { runCollapseLoop(record, true); }

bool __Algo_Main_Base__::collapseLoopMustStop() const {
    return m_loopFailed.load(std::memory_order_relaxed) || progressBar->mustAbort();
}

void __Algo_Main_Base__::prepareCollapseScratch(KR_PM_ByThreadData& record) const {
    record.localIndex.clear();
    record.localIndex.resize(vertexCount(), 0xFFFF);
    if (record.triangleMarks.size() == triangleCount()) {
        record.triangleMarks.clearAll();
    } else {
        record.triangleMarks.assign(triangleCount(), false);
    }
    record.localVertices.reserve(45);
    record.markedTriangles.reserve(140);
    record.ringVertices.reserve(12);
    record.keptCorners.reserve(12);
    record.m_skippedCandidates.reset(vertexCount());
    // Claims left by an earlier run belong to an owner array made anew since.
    record.claimedVertices.clear();
}

void __Algo_Main_Base__::runCollapseLoop(KR_PM_ByThreadData& record, bool storedPositions) {
    prepareCollapseScratch(record);
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        claimCandidate(record);
    }
    completeClaim(record);
    bool stopping = false;
    while (!stopping) {
        if (collapseLoopMustStop()) {
            return;
        }
        record.keptCorners.clear();
        record.ringVertices.clear();
        record.opDesc.clear();
        record.vertexToRemove = -1;
        record.commitData.clear();
        record.vertexCountDelta = 0;
        bool stopNow = false;
        stopping = !collapseCandidate(record, storedPositions, stopNow);
        if (stopNow) {
            return;
        }
        record.resetLSMVerticesAndTriangles();
        func85(record);
        if (!stopping) {
            completeClaim(record);
        }
        if (record.threadIndex == 0) {
            reportLoopProgress(record);
        }
    }
}

bool __Algo_Main_Base__::collapseCandidate(KR_PM_ByThreadData& record, bool storedPositions, bool& stopNow) {
    const int v = record.candidate;
    if (v < 0) {
        return false;
    }
    const int t = collapseData[v].target;
    const float cost = collapseData[v].cost;
    const int active = activeVertexCount.load(std::memory_order_relaxed);
    const int stopCount = cost <= minimalTargetCost ? lowTargetVertexCount : workingTargetVertexCount;
    if (stopCount >= active) {
        stopNow = true;
        return false;
    }
    if (t < 0 || !(vertexFlags[t] & VTX_ACTIVE)) {
        record.vertexToRemove = v;
        return true;
    }
    if (cost >= kRejectedCost) {
        return false;
    }
    KRVec3f p;
    if (storedPositions && storeTargetPositions) {
        p = targetPositions[v];
    } else {
        float unused = 0.0f;
        func31(p, unused, v, t);
    }
    KRColor4ub mixed;
    if (colorsActive) {
        const float dv = (vertexPositions[v] - p).length();
        const float dt = (vertexPositions[t] - p).length();
        // Both ends at p (a zero-length edge): the kept vertex keeps its colour.
        const float weight = dt + dv > 0.0f ? dv / (dt + dv) : 1.0f;
        mixed = KRColorServer::getMixedColor(vertexColors[v], vertexColors[t], weight);
    }
    if (checkNormalsAndEdgesLength(record, v, t, p) == 3 || func75(record, v, t, p, record.opDesc) != 0) {
        rejectCandidate(record, v, t, cost);
        return true;
    }
    if (uvsActive) {
        func77(v, t, record.opDesc);
    }
    record.vertexToRemove = v;
    if (colorsActive) {
        vertexColors[t] = mixed;
    }
    if (vertexFlags[t] & VTX_ACTIVE) {
        updateCostsAroundAfterEdgeCollapse(record, t);
    } else {
        func81(record, v, t);
    }
    return true;
}

void __Algo_Main_Base__::rejectCandidate(KR_PM_ByThreadData& record, int v, int t, float cost) {
    const float penalised = cost * 100.0f + kRejectedCost;
    // The queue links of v move with the commits of other threads: they are
    // read under the lock.
    std::lock_guard<std::mutex> lock(queueMutex);
    if (costMgr.isQueued(v)) {
        record.commitData.push_back(makeCommitRecord(v, t, penalised, KRVec3f()));
    } else {
        collapseData[v].cost = penalised;
    }
}

void __Algo_Main_Base__::reportLoopProgress(KR_PM_ByThreadData& record) {
    if (iterationCounter + 1 <= kProgressIterations) {
        ++iterationCounter;
        return;
    }
    iterationCounter = 0;
    const int count = record.vertexCountAfterCommit;
    if (count >= workingTargetVertexCount) {
        progressBar->startNextStep(static_cast<float>(lastProgressCount - count));
    }
    lastProgressCount = count;
}

void __Algo_Main_Base__::func85(KR_PM_ByThreadData& record) {
    if (recordOperations && record.opDesc.vertex >= 0) {
        std::lock_guard<std::mutex> lock(operationsMutex);
        operations.push_back(record.opDesc);
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    record.vertexCountAfterCommit = activeVertexCount.fetch_add(record.vertexCountDelta) + record.vertexCountDelta;
    applyCommitRecords(record);
    if (record.vertexToRemove >= 0) {
        costMgr.removeVertex(record.vertexToRemove);
    }
    releaseClaims(record);
    record.m_skippedCandidates.clearAll();
    claimCandidate(record);
}

void __Algo_Main_Base__::applyCommitRecords(KR_PM_ByThreadData& record) {
    for (const _ByVertexCommitData& commit : record.commitData) {
        costMgr.removeVertex(commit.vertex);
        collapseData[commit.vertex].target = commit.target;
        collapseData[commit.vertex].cost = commit.cost;
        if (storeTargetPositions) {
            targetPositions[commit.vertex] = commit.position;
        }
        if (commit.cost != FLT_MAX) {
            costMgr.insertVertex(commit.vertex, commit.bucket);
        }
    }
}

void __Algo_Main_Base__::claimCandidate(KR_PM_ByThreadData& record) {
    record.claimedVertices.clear();
    record.candidate = -1;
    const unsigned short self = static_cast<unsigned short>(record.threadIndex + 1);
    for (;;) {
        for (const KRPMVertexSetItem& item : costMgr.costSet) {
            const int v = item.vertex;
            const int t = collapseData[v].target;
            if (record.m_skippedCandidates.isFlagged(v) || (t >= 0 && claimOwner(t) != 0)) {
                continue;
            }
            unsigned short expected = 0;
            if (m_claimOwners[v].compare_exchange_strong(expected, self, std::memory_order_acq_rel)) {
                record.claimedVertices.push_back(v);
                record.candidate = v;
                return;
            }
        }
        if (costMgr.currentBucket > costMgr.maxBucket) {
            return;
        }
        costMgr.moveNextHashItemIntoSet();
    }
}

void __Algo_Main_Base__::completeClaim(KR_PM_ByThreadData& record) {
    while (record.candidate >= 0 && !claimRegion(record)) {
        releaseClaims(record);
        record.m_skippedCandidates.setFlag(record.candidate);
        std::lock_guard<std::mutex> lock(queueMutex);
        claimCandidate(record);
    }
}

bool __Algo_Main_Base__::claimRegion(KR_PM_ByThreadData& record) {
    // The region is v, its target t, their neighbours and the neighbours of
    // those: everything the collapse and the cost update after it read or
    // write. A vertex's adjacency is read only once it is this thread's, so
    // no other thread is changing its triangles.
    const int v = record.candidate;
    const int t = collapseData[v].target;
    if ((t >= 0 && !claimVertex(record, t)) || !claimNeighbours(record, v) ||
        (t >= 0 && !claimNeighbours(record, t))) {
        return false;
    }
    const long long firstRingEnd = record.claimedVertices.size();
    for (long long i = 1; i < firstRingEnd; ++i) {
        const int w = record.claimedVertices[i];
        if (w != t && !claimNeighbours(record, w)) {
            return false;
        }
    }
    return true;
}

bool __Algo_Main_Base__::claimVertex(KR_PM_ByThreadData& record, int w) {
    const unsigned short self = static_cast<unsigned short>(record.threadIndex + 1);
    unsigned short expected = 0;
    if (m_claimOwners[w].compare_exchange_strong(expected, self, std::memory_order_acq_rel)) {
        record.claimedVertices.push_back(w);
        return true;
    }
    return expected == self;
}

bool __Algo_Main_Base__::claimNeighbours(KR_PM_ByThreadData& record, int v) {
    getAdjVertices(record.m_neighbours, v);
    for (int w : record.m_neighbours) {
        if (!claimVertex(record, w)) {
            return false;
        }
    }
    return true;
}

void __Algo_Main_Base__::releaseClaims(KR_PM_ByThreadData& record) {
    for (int w : record.claimedVertices) {
        m_claimOwners[w].store(0, std::memory_order_release);
    }
    record.claimedVertices.clear();
}
