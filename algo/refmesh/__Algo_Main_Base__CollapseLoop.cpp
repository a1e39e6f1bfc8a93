// The collapse loop in rounds. Each round takes the cheapest candidates of
// the queue; each candidate reserves the vertices its collapse touches and
// the collapses that hold all of theirs run on all threads at once. The
// quadrics and the costs around the kept vertices are then brought up to
// date, again on all threads, from the mesh as the whole round left it, and
// the queue takes the results in candidate order.
//
// A collapse of v onto t writes v, t and the third vertices of the
// triangles on the edge (the "strong" vertices) and reads the other
// neighbours of v and t (the "weak" ones), whose data it leaves alone. Two
// collapses may share weak vertices only. Every vertex goes, twice over,
// to the cheapest candidate that asks for it (ties to the lower index): once
// for any use, once for a strong use; a candidate collapses when it is the
// first to ask for each of its strong vertices in any way and no cheaper
// candidate uses one of its weak vertices strongly. So the result depends
// neither on the thread count nor on which thread runs what.
#include "algo/refmesh/__Algo_Main_Base__.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/math/KRColorServer.h"

#include <algorithm>
#include <cfloat>

namespace {

// A round takes at most this share of the active vertices as candidates:
// small enough that the round's collapses stay close to the cost order of
// one collapse after the other and that few candidates meet a cheaper one
// (the cheapest cluster), large enough to keep every thread busy.
constexpr int kRoundShareDivisor = 128;
constexpr int kMinRoundCandidates = 64;
// Candidates handed to a thread at a time.
constexpr int kCandidateChunk = 16;
// No candidate holds the vertex; every round's keys are smaller than the
// keys of the rounds before it, so that old reservations need no clearing.
constexpr unsigned long long kFreeReservation = ~0ull;

}  // namespace

int __Algo_Main_Base__::startEdgeCollapseIterations() {
    KRAutoStopChrono chrono(chronos.collapseLoop);
    workingTargetVertexCount = targetVertexCount;
    KRScopedProgressLevel level(*progressBar, 1.0f);
    progressBar->changeStepsSum(static_cast<float>(activeVertexCount - workingTargetVertexCount));
    iterationCounter = 0;
    lastProgressCount = activeVertexCount;
    m_loopFailed.store(false);
    m_reservations.reset(new std::atomic<unsigned long long>[2 * static_cast<size_t>(vertexCount())]);
    for (long long k = 0; k < 2LL * vertexCount(); ++k) {
        m_reservations[k].store(kFreeReservation, std::memory_order_relaxed);
    }
    m_quadricStamps.reset(new std::atomic<int>[static_cast<size_t>(vertexCount())]);
    for (int v = 0; v < vertexCount(); ++v) {
        m_quadricStamps[v].store(0, std::memory_order_relaxed);
    }
    m_round = 0;
    m_roundKeyBase = kFreeReservation << 32;
    runPhase(TASK_COLLAPSE_PREPARE);
    while (!progressBar->mustAbort() && gatherRoundCandidates()) {
        m_roundKeyBase -= 1ull << 32;
        ++m_round;
        runRoundPhase(TASK_COLLAPSE_RESERVE);
        runRoundPhase(TASK_COLLAPSE_LOOP);
        if (m_quadricCache) {
            runRoundPhase(TASK_COLLAPSE_QUADRICS);
        }
        runRoundPhase(TASK_COLLAPSE_COST_UPDATE);
        func85();
        reportLoopProgress();
    }
    m_roundCandidates = KRArray<_RoundCandidate>();
    m_reservations.reset();
    m_quadricStamps.reset();
    if (m_quadricCache) {
        m_quadricCache = false;
        freeUnkeptQuadrics();
    }
    stopWorkerThreads();
    return 0;
}

int __Algo_Main_Base__::roundCandidateLimit() const {
    return std::max(kMinRoundCandidates, activeVertexCount.load() / kRoundShareDivisor);
}

bool __Algo_Main_Base__::gatherRoundCandidates() {
    m_roundCandidates.clear();
    const int active = activeVertexCount.load();
    const int limit = roundCandidateLimit();
    KRProgMeshCollapseCostMgr::CostSet::iterator it = costMgr.costSet.begin();
    while (m_roundCandidates.size() < limit) {
        if (it == costMgr.costSet.end()) {
            if (costMgr.currentBucket > costMgr.maxBucket) {
                break;
            }
            // A poured bucket costs more than everything in the set: its
            // vertices come after the last one taken.
            const bool first = m_roundCandidates.empty();
            costMgr.moveNextHashItemIntoSet();
            it = first ? costMgr.costSet.begin()
                       : std::next(costMgr.costSet.find(KRPMVertexSetItem{m_roundCandidates.back().vertex}));
            continue;
        }
        const int v = it->vertex;
        const float cost = collapseData[v].cost;
        const int stopCount = cost <= minimalTargetCost ? lowTargetVertexCount : workingTargetVertexCount;
        // Even if every earlier candidate collapses, this one must leave
        // more vertices than its stop count; a rejected collapse is tried
        // again only after a new cost.
        if (active - m_roundCandidates.size() <= stopCount || cost >= kRejectedCost) {
            break;
        }
        _RoundCandidate candidate;
        candidate.vertex = v;
        candidate.target = collapseData[v].target;
        candidate.cost = cost;
        m_roundCandidates.push_back(candidate);
        ++it;
    }
    return !m_roundCandidates.empty();
}

void __Algo_Main_Base__::runRoundPhase(int kind) {
    m_nextRoundItem.store(0);
    runSharedPhase(kind);
}

bool __Algo_Main_Base__::takeRoundChunk(long long& begin, long long& end) {
    begin = m_nextRoundItem.fetch_add(kCandidateChunk);
    end = std::min(begin + kCandidateChunk, m_roundCandidates.size());
    return begin < end && !m_loopFailed.load(std::memory_order_relaxed);
}

template <typename Visit>
void __Algo_Main_Base__::forTakenCandidates(int status, Visit visit) {
    long long begin = 0;
    long long end = 0;
    while (takeRoundChunk(begin, end)) {
        for (long long i = begin; i < end; ++i) {
            _RoundCandidate& candidate = m_roundCandidates[i];
            if (status < 0 || candidate.status == status) {
                visit(i, candidate);
            }
        }
    }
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
}

void __Algo_Main_Base__::reserveFootprints(KR_PM_ByThreadData& record) {
    record.m_footprints.clear();
    forTakenCandidates(-1, [&](long long i, _RoundCandidate&) { reserveFootprint(record, i); });
}

void __Algo_Main_Base__::reserveFootprint(KR_PM_ByThreadData& record, long long i) {
    _RoundCandidate& candidate = m_roundCandidates[i];
    candidate.footprintThread = record.threadIndex;
    const int v = candidate.vertex;
    const int t = candidate.target;
    if (t < 0 || !(vertexFlags[t] & VTX_ACTIVE)) {
        candidate.status = kRoundNoTarget;
        return;
    }
    candidate.status = kRoundPending;
    // Strong: both ends and the third vertex of each triangle on the edge;
    // weak: every neighbour of either end (the strong ones again among
    // them, which changes nothing).
    KRArray<int>& footprint = record.m_footprints;
    candidate.footprintBegin = footprint.size();
    footprint.push_back(v);
    footprint.push_back(t);
    for (int c = vertexFirstCorner[v]; c >= 0; c = cornerNextCorner[c]) {
        const int next = cornerVertices[nextCorner(c)];
        const int previous = cornerVertices[prevCorner(c)];
        if (next == t || previous == t) {
            footprint.push_back(next == t ? previous : next);
        }
    }
    candidate.strongEnd = footprint.size();
    for (const int end : {v, t}) {
        for (int c = vertexFirstCorner[end]; c >= 0; c = cornerNextCorner[c]) {
            footprint.push_back(cornerVertices[nextCorner(c)]);
            footprint.push_back(cornerVertices[prevCorner(c)]);
        }
    }
    candidate.footprintEnd = footprint.size();
    const unsigned long long key = m_roundKeyBase + static_cast<unsigned long long>(i);
    for (long long k = candidate.footprintBegin; k < candidate.footprintEnd; ++k) {
        const long long x = footprint[k];
        reserveSlot(m_reservations[2 * x], key);
        if (k < candidate.strongEnd) {
            reserveSlot(m_reservations[2 * x + 1], key);
        }
    }
}

void __Algo_Main_Base__::reserveSlot(std::atomic<unsigned long long>& slot, unsigned long long key) {
    unsigned long long held = slot.load(std::memory_order_relaxed);
    while (key < held && !slot.compare_exchange_weak(held, key, std::memory_order_relaxed)) {
    }
}

bool __Algo_Main_Base__::holdsFootprint(const _RoundCandidate& candidate, long long i) const {
    const unsigned long long key = m_roundKeyBase + static_cast<unsigned long long>(i);
    const KRArray<int>& footprint = threadData[candidate.footprintThread].m_footprints;
    for (long long k = candidate.footprintBegin; k < candidate.footprintEnd; ++k) {
        const long long x = footprint[k];
        const bool strong = k < candidate.strongEnd;
        const unsigned long long held = m_reservations[strong ? 2 * x : 2 * x + 1].load(std::memory_order_relaxed);
        if (strong ? held != key : held < key) {
            return false;
        }
    }
    return true;
}

void __Algo_Main_Base__::func84(KR_PM_ByThreadData& record) { collapseRoundShare(record, kPositionComputed); }

void __Algo_Main_Base__::func84H(KR_PM_ByThreadData& record) { collapseRoundShare(record, kPositionStored); }

void __Algo_Main_Base__::collapseRoundShare(KR_PM_ByThreadData& record, PositionRule rule) {
    forTakenCandidates(kRoundPending, [&](long long i, _RoundCandidate& candidate) {
        if (!holdsFootprint(candidate, i)) {
            candidate.status = kRoundBlocked;
            return;
        }
        candidate.operationThread = record.threadIndex;
        collapseRoundCandidate(record, candidate, rule);
    });
}

void __Algo_Main_Base__::collapseRoundCandidate(KR_PM_ByThreadData& record, _RoundCandidate& candidate,
                                                PositionRule rule) {
    const int v = candidate.vertex;
    const int t = candidate.target;
    KRVec3f p;
    if (rule == kPositionStored && storeTargetPositions) {
        p = targetPositions[v];
    } else if (rule == kPositionPrePass) {
        p = prePassPosition(v, t);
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
    record.keptCorners.clear();
    record.ringVertices.clear();
    record.vertexCountDelta = 0;
    if (record.m_roundOperations.size() <= record.m_roundOperationCount) {
        record.m_roundOperations.push_back(KRECVSOpDesc());
    }
    candidate.operation = record.m_roundOperationCount;
    KRECVSOpDesc& desc = record.m_roundOperations[candidate.operation];
    desc.clear();
    const bool collapsed = checkNormalsAndEdgesLength(record, v, t, p) != 3 && func75(record, v, t, p, desc) == 0;
    record.resetLSMVerticesAndTriangles();
    if (!collapsed) {
        candidate.status = kRoundRejected;
        return;
    }
    ++record.m_roundOperationCount;
    refreshTriangleQuadricsAround(record);
    if (uvsActive) {
        func77(v, t, desc);
    }
    if (colorsActive) {
        vertexColors[t] = mixed;
    }
    candidate.status = kRoundCollapsed;
}

void __Algo_Main_Base__::refreshRoundQuadrics(KR_PM_ByThreadData&) {
    forTakenCandidates(kRoundCollapsed, [&](long long, const _RoundCandidate& candidate) {
        // A vertex next to two of the round's collapses is summed once, by
        // whichever thread stamps it first: the sum is the same.
        const int t = candidate.target;
        refreshVertexQuadricOnce(t);
        for (int c = vertexFirstCorner[t]; c >= 0; c = cornerNextCorner[c]) {
            refreshVertexQuadricOnce(cornerVertices[nextCorner(c)]);
            refreshVertexQuadricOnce(cornerVertices[prevCorner(c)]);
        }
    });
}

void __Algo_Main_Base__::refreshVertexQuadricOnce(int w) {
    if (m_quadricStamps[w].exchange(m_round, std::memory_order_relaxed) == m_round) {
        return;
    }
    KRQuadric3d sum;
    for (int c = vertexFirstCorner[w]; c >= 0; c = cornerNextCorner[c]) {
        sum += triangleQuadrics[c / 3];
    }
    vertexQuadrics[w] = sum;
}

void __Algo_Main_Base__::updateRoundCosts(KR_PM_ByThreadData& record) {
    record.commitData.clear();
    forTakenCandidates(kRoundCollapsed, [&](long long, _RoundCandidate& candidate) {
        const KRECVSOpDesc& desc = threadData[candidate.operationThread].m_roundOperations[candidate.operation];
        candidate.costThread = record.threadIndex;
        candidate.commitBegin = record.commitData.size();
        record.keptCorners.clear();
        record.ringVertices.clear();
        if (vertexFlags[candidate.target] & VTX_ACTIVE) {
            updateCostsAroundAfterEdgeCollapse(record, candidate.target);
        } else {
            func81(record, desc);
        }
        record.resetLSMVerticesAndTriangles();
        candidate.commitEnd = record.commitData.size();
    });
}

void __Algo_Main_Base__::reportLoopProgress() {
    const int count = activeVertexCount.load();
    if (count < lastProgressCount && count >= workingTargetVertexCount) {
        progressBar->startNextStep(static_cast<float>(lastProgressCount - count));
    }
    lastProgressCount = count;
    ++iterationCounter;
}

void __Algo_Main_Base__::func85() {
    for (KR_PM_ByThreadData& record : threadData) {
        record.m_roundOperationCount = 0;
    }
    for (const _RoundCandidate& candidate : m_roundCandidates) {
        const int v = candidate.vertex;
        switch (candidate.status) {
            case kRoundNoTarget:
                costMgr.removeVertex(v);
                break;
            case kRoundRejected:
                rejectCandidate(candidate);
                break;
            case kRoundCollapsed:
                commitCollapse(candidate);
                break;
            default:
                break;
        }
    }
}

void __Algo_Main_Base__::rejectCandidate(const _RoundCandidate& candidate) {
    const int v = candidate.vertex;
    const float penalised = candidate.cost * 100.0f + kRejectedCost;
    if (!costMgr.isQueued(v)) {
        collapseData[v].cost = penalised;
        return;
    }
    applyCommitRecord(makeCommitRecord(v, candidate.target, penalised, KRVec3f()));
}

void __Algo_Main_Base__::commitCollapse(const _RoundCandidate& candidate) {
    if (recordOperations) {
        operations.push_back(threadData[candidate.operationThread].m_roundOperations[candidate.operation]);
    }
    const KRArray<_ByVertexCommitData>& commits = threadData[candidate.costThread].commitData;
    for (long long k = candidate.commitBegin; k < candidate.commitEnd; ++k) {
        applyCommitRecord(commits[k]);
    }
    costMgr.removeVertex(candidate.vertex);
    activeVertexCount.fetch_sub(1);
}

void __Algo_Main_Base__::applyCommitRecord(const _ByVertexCommitData& commit) {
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
