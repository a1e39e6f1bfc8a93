// The matching pre-pass of a store far above its target. The quadric loop
// pays for every collapse with the new costs of the whole ring around it;
// a store of a million triangles spends most of its decimation there on
// collapses of flat, finely sampled surface whose order barely matters.
// So such a store first goes through levels that each remove up to about
// half of the vertices: every vertex proposes its cheapest collapse onto a
// neighbour (the kept vertex stays where it is, so the surface is resampled,
// never moved), the proposals are matched cheapest first so that no vertex
// takes part in two, and the matched collapses run in the rounds of the
// quadric loop, with its checks (normals, links, feature lines, borders).
// Nothing is re-costed between the collapses of a level. The levels stop at
// kPrePassTargetFactor times the target, where the quadric loop takes over
// for the collapses whose order matters.
//
// Like the quadric loop, the pre-pass gives the same result on any number
// of threads: the proposals are made per vertex, the matching is made on the
// calling thread in (cost, vertex) order and the rounds decide which
// collapses run from that order alone.
#include "algo/refmesh/__Algo_Main_Base__.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRRadixSort.h"
#include "framework3d/mesh/KRMesh.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace {

// A level takes at most this share of the active vertices as candidates,
// the cheapest ones: the others are left to later levels, whose proposals
// see the surface as the level left it.
constexpr int kLevelShareDivisor = 3;
// The pre-pass ends when a level removes less than this share of the
// active vertices: what is left is held by features and checks.
constexpr int kMinLevelGainDivisor = 20;
// Rounds of one level: most candidates collapse in the first few, the
// last ones meet each other again and again.
// The cells of the bounding box whose candidates one thread collapses one
// after the other: a candidate whose rings stay inside its cell meets no
// other thread's. About this many cells along the box's diagonal.
constexpr float kCellsAlongDiagonal = 12.0f;
constexpr int kProposalChunk = 256;

// The cost as an unsigned key of the same order (costs are never negative).
std::uint32_t costKey(float cost) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &cost, sizeof(bits));
    return bits;
}

}  // namespace

bool __Algo_Main_Base__::isFarAboveTarget(long long vertices, int target) {
    // Far above: at least a halving above the pre-pass's end.
    return vertices > 2LL * kPrePassTargetFactor * static_cast<long long>(target);
}

bool __Algo_Main_Base__::prePassWanted() const {
    return !recordOperations && isFarAboveTarget(vertexCount(), targetVertexCount);
}

void __Algo_Main_Base__::runMatchingPrePass() {
    const int floor = kPrePassTargetFactor * targetVertexCount;
    if (!prePassWanted() || activeVertexCount.load() <= floor) {
        return;
    }
    KRScopedProgressLevel level(*progressBar, 1.0f);
    progressBar->changeStepsSum(static_cast<float>(activeVertexCount.load() - floor));
    m_loopFailed.store(false);
    runPhase(TASK_COLLAPSE_PREPARE);
    m_proposals.clear();
    m_proposals.resize(vertexCount(), _PrePassProposal());
    m_matchStamps.clear();
    m_matchStamps.resize(vertexCount(), 0);
    m_prePassLevel = 0;
    while (!progressBar->mustAbort()) {
        const int active = activeVertexCount.load();
        if (active <= floor) {
            break;
        }
        ++m_prePassLevel;
        runRoundPhase(TASK_PREPASS_PROPOSE);
        matchProposals(std::min(active - floor, active / kLevelShareDivisor));
        const int removed = collapseMatchedCandidates();
        if (removed > 0) {
            progressBar->startNextStep(static_cast<float>(removed));
        }
        // Under twenty active vertices the least gain is zero: a level that
        // removed nothing would run again on the same store for ever.
        if (removed == 0 || removed < active / kMinLevelGainDivisor) {
            break;
        }
    }
    // The quadric loop's arrays and passes then follow the vertices left.
    compactActive();
    assignThreadSlices();
    if (prePassSurface != nullptr) {
        KRArray<KRVec3f> positions(vertexPositions);
        KRArray<int> corners(cornerVertices);
        prePassSurface->clear();
        prePassSurface->swapVertices(positions);
        prePassSurface->swapTriangles(corners);
    }
    m_roundCandidates = KRArray<_RoundCandidate>();
    m_proposals = KRArray<_PrePassProposal>();
    m_matchStamps = KRArray<int>();
    m_cellOf = KRArray<int>();
    m_cellStarts = KRArray<long long>();
    m_cellCandidates = KRArray<long long>();
    m_cellOrder = KRArray<int>();
}

void __Algo_Main_Base__::proposeCollapses(KR_PM_ByThreadData& record) {
    const int n = vertexCount();
    for (;;) {
        const long long begin = m_nextRoundItem.fetch_add(kProposalChunk);
        if (begin >= n || m_loopFailed.load(std::memory_order_relaxed)) {
            return;
        }
        const int end = static_cast<int>(std::min<long long>(begin + kProposalChunk, n));
        // One vertex may cost as much as a whole chunk of others: beside
        // the apex of a fan every proposal sums the apex's triangles.
        for (int v = static_cast<int>(begin); v < end; ++v) {
            if (progressBar->isAbortAsked()) {
                return;
            }
            proposeCollapse(record, v);
        }
    }
}

void __Algo_Main_Base__::proposeCollapse(KR_PM_ByThreadData& record, int v) {
    _PrePassProposal& best = m_proposals[v];
    best.target = -1;
    best.cost = FLT_MAX;
    const unsigned char fv = vertexFlags[v];
    if (!(fv & VTX_ACTIVE) || (fv & VTX_FEATURE_CORNER)) {
        return;
    }
    KRQuadric3d own;
    calcVertexQuadric(own, v);
    getAdjVertices(record.m_neighbours, v);
    for (const int t : record.m_neighbours) {
        const unsigned char ft = vertexFlags[t];
        if (t == v || !(ft & VTX_ACTIVE) || (ft & VTX_FEATURE_CORNER)) {
            continue;
        }
        if (uvsActive && ((fv & ft & VTX_UV_SEAM) || isUVSeamExcluded(v, t))) {
            continue;
        }
        // Two feature-line vertices are joined only along their line (a
        // border, a crease or a group border).
        if ((fv & ft & VTX_FEATURE_LINE) && !isFeatureEdge(v, t)) {
            continue;
        }
        const KRVec3f p = prePassPosition(v, t);
        // The vertex that leaves its place pays: v, or t when v's place is
        // kept.
        float cost = 0.0f;
        if (p == vertexPositions[v] && !(p == vertexPositions[t])) {
            KRQuadric3d moved;
            calcVertexQuadric(moved, t);
            cost = static_cast<float>(moved.evaluate(p.x, p.y, p.z));
        } else {
            cost = static_cast<float>(own.evaluate(p.x, p.y, p.z));
        }
        cost = std::max(cost, 0.0f);
        applyEdgeLengthPenalty(cost, v, t);
        if (cost < best.cost || (cost == best.cost && t < best.target)) {
            best.cost = cost;
            best.target = t;
        }
    }
}

KRVec3f __Algo_Main_Base__::prePassPosition(int v, int t) const {
    const unsigned char fv = vertexFlags[v];
    const unsigned char ft = vertexFlags[t];
    const bool keepsV = ((fv & VTX_FEATURE_LINE) && !(ft & VTX_FEATURE_LINE)) ||
                        (uvsActive && (fv & VTX_UV_SEAM) && !(ft & VTX_UV_SEAM));
    return keepsV ? vertexPositions[v] : vertexPositions[t];
}

bool __Algo_Main_Base__::isFeatureEdge(int v, int t) const {
    int sides = 0;
    int firstGroup = 0;
    bool groupsDiffer = false;
    for (int c = vertexFirstCorner[v]; c >= 0; c = cornerNextCorner[c]) {
        const int triangle = c / 3;
        int edgeUse = -1;
        if (cornerVertices[nextCorner(c)] == t) {
            edgeUse = c;
        } else if (cornerVertices[prevCorner(c)] == t) {
            edgeUse = prevCorner(c);
        }
        if (edgeUse < 0) {
            continue;
        }
        if (hasEdgeCreases && ((triangleFlags[triangle] >> (edgeUse % 3)) & 1u)) {
            return true;
        }
        if (hasTriangleGroups) {
            if (sides == 0) {
                firstGroup = triangleGroups[triangle];
            } else if (triangleGroups[triangle] != firstGroup) {
                groupsDiffer = true;
            }
        }
        ++sides;
    }
    // A border edge, or a group border.
    return sides == 1 || groupsDiffer;
}

void __Algo_Main_Base__::matchProposals(int limit) {
    KRArray<std::uint64_t> order;
    order.reserve(activeVertexCount.load());
    for (int v = 0; v < vertexCount(); ++v) {
        const _PrePassProposal& proposal = m_proposals[v];
        if (proposal.target >= 0 && proposal.cost < kRejectedCost) {
            order.push_back((static_cast<std::uint64_t>(costKey(proposal.cost)) << 32) | static_cast<std::uint32_t>(v));
        }
    }
    // The keys were made in vertex order: sorted stably by cost, they are
    // in (cost, vertex) order.
    KRArray<std::uint64_t> scratch;
    KRRadixSort::sortByHighBits(order, scratch, 32);
    m_roundCandidates.clear();
    for (const std::uint64_t key : order) {
        if (m_roundCandidates.size() >= limit) {
            break;
        }
        const int v = static_cast<int>(key & 0xFFFFFFFFu);
        const int t = m_proposals[v].target;
        if (m_matchStamps[v] == m_prePassLevel || m_matchStamps[t] == m_prePassLevel) {
            continue;
        }
        m_matchStamps[v] = m_prePassLevel;
        m_matchStamps[t] = m_prePassLevel;
        _RoundCandidate candidate;
        candidate.vertex = v;
        candidate.target = t;
        candidate.cost = m_proposals[v].cost;
        m_roundCandidates.push_back(candidate);
    }
}

int __Algo_Main_Base__::collapseMatchedCandidates() {
    int removed = 0;
    for (const float shift : {0.0f, 0.5f}) {
        assignPrePassCells(shift);
        runRoundPhase(TASK_PREPASS_COLLAPSE);
        removed += settlePrePassCandidates();
    }
    // What still reaches out of every cell, one after the other.
    KR_PM_ByThreadData& record = threadData[0];
    for (_RoundCandidate& candidate : m_roundCandidates) {
        collapsePrePassCandidate(record, candidate);
    }
    removed += settlePrePassCandidates();
    return removed;
}

void __Algo_Main_Base__::assignPrePassCells(float shift) {
    const KRBBox3f& box = getBBox();
    const float size = box.getDiameter() / kCellsAlongDiagonal;
    m_cellGrid.origin = box.m_min - KRVec3f(shift * size, shift * size, shift * size);
    m_cellGrid.inverseSize = 1.0f / size;
    const KRVec3f extent = box.m_max - m_cellGrid.origin;
    m_cellGrid.counts[0] = static_cast<int>(extent.x / size) + 1;
    m_cellGrid.counts[1] = static_cast<int>(extent.y / size) + 1;
    m_cellGrid.counts[2] = static_cast<int>(extent.z / size) + 1;
    m_cellOf.resize(vertexCount());
    runRoundPhase(TASK_PREPASS_CELLS);
    // The candidates by cell of their removed vertex, each cell in the
    // candidates' order.
    const int cells = m_cellGrid.counts[0] * m_cellGrid.counts[1] * m_cellGrid.counts[2];
    m_cellStarts.clear();
    m_cellStarts.resize(cells + 1, 0);
    for (const _RoundCandidate& candidate : m_roundCandidates) {
        ++m_cellStarts[m_cellOf[candidate.vertex] + 1];
    }
    for (int c = 0; c < cells; ++c) {
        m_cellStarts[c + 1] += m_cellStarts[c];
    }
    KRArray<long long> next(m_cellStarts.begin(), m_cellStarts.end() - 1);
    m_cellCandidates.resize(m_roundCandidates.size());
    for (long long i = 0; i < m_roundCandidates.size(); ++i) {
        m_cellCandidates[next[m_cellOf[m_roundCandidates[i].vertex]]++] = i;
    }
    orderCellsBySize();
}

void __Algo_Main_Base__::locatePrePassCells() {
    const int n = vertexCount();
    const int* counts = m_cellGrid.counts;
    for (;;) {
        const long long begin = m_nextRoundItem.fetch_add(kProposalChunk);
        if (begin >= n) {
            return;
        }
        const int end = static_cast<int>(std::min<long long>(begin + kProposalChunk, n));
        for (int v = static_cast<int>(begin); v < end; ++v) {
            const KRVec3f d = (vertexPositions[v] - m_cellGrid.origin) * m_cellGrid.inverseSize;
            const int x = std::min(counts[0] - 1, std::max(0, static_cast<int>(d.x)));
            const int y = std::min(counts[1] - 1, std::max(0, static_cast<int>(d.y)));
            const int z = std::min(counts[2] - 1, std::max(0, static_cast<int>(d.z)));
            m_cellOf[v] = x + counts[0] * (y + counts[1] * z);
        }
    }
}

void __Algo_Main_Base__::orderCellsBySize() {
    m_cellOrder.clear();
    for (int c = 0; c + 1 < m_cellStarts.size(); ++c) {
        if (m_cellStarts[c + 1] > m_cellStarts[c]) {
            m_cellOrder.push_back(c);
        }
    }
    const auto size = [this](int c) { return m_cellStarts[c + 1] - m_cellStarts[c]; };
    std::sort(m_cellOrder.begin(), m_cellOrder.end(),
              [&](int a, int b) { return size(a) > size(b) || (size(a) == size(b) && a < b); });
}

bool __Algo_Main_Base__::staysInCell(int v, int t) const {
    const int cell = m_cellOf[v];
    for (const int end : {v, t}) {
        if (m_cellOf[end] != cell) {
            return false;
        }
        for (int c = vertexFirstCorner[end]; c >= 0; c = cornerNextCorner[c]) {
            if (m_cellOf[cornerVertices[nextCorner(c)]] != cell || m_cellOf[cornerVertices[prevCorner(c)]] != cell) {
                return false;
            }
        }
    }
    return true;
}

void __Algo_Main_Base__::collapsePrePassCells(KR_PM_ByThreadData& record) {
    for (;;) {
        const long long taken = m_nextRoundItem.fetch_add(1);
        if (taken >= m_cellOrder.size() || m_loopFailed.load(std::memory_order_relaxed)) {
            return;
        }
        const int cell = m_cellOrder[taken];
        for (long long k = m_cellStarts[cell]; k < m_cellStarts[cell + 1]; ++k) {
            _RoundCandidate& candidate = m_roundCandidates[m_cellCandidates[k]];
            if (staysInCell(candidate.vertex, candidate.target)) {
                collapsePrePassCandidate(record, candidate);
            } else {
                candidate.status = kRoundBlocked;
            }
        }
        if (progressBar->isAbortAsked()) {
            return;
        }
    }
}

void __Algo_Main_Base__::collapsePrePassCandidate(KR_PM_ByThreadData& record, _RoundCandidate& candidate) {
    candidate.operationThread = record.threadIndex;
    collapseRoundCandidate(record, candidate, kPositionPrePass);
    // Nothing reads a pre-pass collapse's record afterwards.
    record.m_roundOperationCount = 0;
}

int __Algo_Main_Base__::settlePrePassCandidates() {
    long long kept = 0;
    int collapsed = 0;
    for (const _RoundCandidate& candidate : m_roundCandidates) {
        if (candidate.status == kRoundCollapsed) {
            ++collapsed;
        } else if (candidate.status == kRoundBlocked) {
            m_roundCandidates[kept++] = candidate;
        }
    }
    m_roundCandidates.resize(kept);
    activeVertexCount.fetch_sub(collapsed);
    return collapsed;
}
