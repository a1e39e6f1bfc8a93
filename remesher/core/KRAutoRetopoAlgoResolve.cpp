// Parts whose checked result is damaged, solved again other ways.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "remesher/core/KRPartResolveWays.h"
#include "remesher/meshing/KRMeshingResultCheck.h"
#include "remesher/meshing/KRMeshingTriangleSplit.h"

namespace {

// Every way tried costs about one more UV solve of its part. A way is tried
// while the run has solved fewer than this many times its parts' triangles
// again (the last way may pass that by one part): the time the ways add
// stays a bounded share of the run, and the bound is work, not a clock, so
// that a run gives the same result on any machine and load. On the corpus
// a second way left 9 of 128 damaged parts whole (the first 23 of 247) for
// a fifth of the run's time: one part's worth is all a run solves again.
constexpr long long kResolveWorkFactor = 1;

// A part of at most this share of the run's triangles is small. One large
// damaged part spends the run's bound on its own (b9_mesh at 5,000 quads:
// its first part took it, and 18 damaged parts after it were not solved
// again), while the small parts' ways cost little: they get one more part's
// worth of their own, at least eight of them two ways each.
constexpr long long kSmallPartShare = 16;

long long triangleCount(const KRMesh& mesh) { return mesh.getCornerIndices().size() / 3; }

}  // namespace

KRAutoRetopoAlgo::PartSolveStart::PartSolveStart(const ARA_SubMeshData& part)
    : targetQuadCount(part.targetQuadCount),
      targetEdgeLength(part.targetEdgeLength),
      singularVertices(part.singularVertices),
      singularVertexIndex(part.singularVertexIndex),
      singularVertexFlags(part.singularVertexFlags),
      uvIntegerVertices(part.uvIntegerVertices),
      singularIndexSum(part.singularIndexSum),
      sizeToBorderStrips(part.sizeToBorderStrips) {}

void KRAutoRetopoAlgo::PartSolveStart::restore(ARA_SubMeshData& part) const {
    part.targetQuadCount = targetQuadCount;
    part.targetEdgeLength = targetEdgeLength;
    part.singularVertices = singularVertices;
    part.singularVertexIndex = singularVertexIndex;
    part.singularVertexFlags = singularVertexFlags;
    part.uvIntegerVertices = uvIntegerVertices;
    part.singularIndexSum = singularIndexSum;
    part.sizeToBorderStrips = sizeToBorderStrips;
}

void KRAutoRetopoAlgo::startResolveBound() {
    damagedParts.clear();
    m_resolveTrianglesLeft = 0;
    for (long long i = 0; i < partPlans.size(); ++i) {
        m_resolveTrianglesLeft += kResolveWorkFactor * partPlans.triangleCount(i);
    }
    m_smallResolveTrianglesLeft = m_resolveTrianglesLeft;
    m_smallPartTriangles = m_resolveTrianglesLeft / kSmallPartShare;
}

long long* KRAutoRetopoAlgo::resolveBoundFor(long long cost) {
    if (m_resolveTrianglesLeft > 0) {
        return &m_resolveTrianglesLeft;
    }
    if (cost <= m_smallPartTriangles && m_smallResolveTrianglesLeft > 0) {
        return &m_smallResolveTrianglesLeft;
    }
    return nullptr;
}

KRPartOutcome KRAutoRetopoAlgo::rebuildPartFromUVCutting(ARA_SubMeshData& part) {
    computeUVCutting(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (computeTEL(part) == KRPartOutcome::kFailed) {
        return KRPartOutcome::kFailed;
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    const KRPartOutcome uvs = computeUVs(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (uvs != KRPartOutcome::kDone) {
        return uvs;
    }
    const KRPartOutcome meshing = computeMeshFromUVs(part);
    return progressBar->mustAbort() ? KRPartOutcome::kAborted : meshing;
}

KRPartOutcome KRAutoRetopoAlgo::resolveDamagedPart(ARA_SubMeshData& part, const PartSolveStart& start) {
    if (solveAgainOtherWays(part, start) == KRPartOutcome::kAborted || progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    // Only a result that lost much of its surface is traded for the split:
    // where the grid covers the part, its damage (a loop or a handle) costs
    // the user less than irregular quads far over the count.
    if (part.resultReport.missedShare >= KRMeshingTriangleSplit::kLargeMissedShare) {
        solveAsTriangleSplit(part);
    }
    return KRPartOutcome::kDone;
}

void KRAutoRetopoAlgo::solveAsTriangleSplit(ARA_SubMeshData& part) {
    if (!KRMeshingTriangleSplit::isNeededFor(part.resultReport) ||
        !KRMeshingTriangleSplit::keepsTheRunOf(*this, part)) {
        return;
    }
    KRMesh kept;
    kept.swap(part.resultMesh);
    const KRPartResultReport keptReport = part.resultReport;
    const bool whole = KRMeshingTriangleSplit::build(*this, part, keptReport.problemCount());
    const KRPartResultReport& report = part.resultReport;
    KRLogServer::userLog("Part %d: solved again with %s: %s", part.partIndex, KRMeshingTriangleSplit::kWayName,
                         report.isDamaged() ? report.describe().c_str() : "whole");
    // Only a split whose topology is the part's replaces the result: one
    // still damaged would trade a grid for irregular quads far over the
    // count and mend nothing a user can see.
    if (whole) {
        return;
    }
    part.resultMesh.swap(kept);
    part.resultReport = keptReport;
}

void KRAutoRetopoAlgo::giveSkippedPartItsTriangleSplit(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr || part.inputRefMesh->getNumFaces() == 0) {
        return;
    }
    // The part's piece is missing from a run that makes no quads for it:
    // that empty result is what the split must do better than. A sliver's
    // split that adds degenerate faces or non-manifold edges is left out:
    // the output would carry more damage than the piece is worth.
    part.resultMesh.clear();
    part.resultReport = KRPartResultReport();
    KRMeshingResultCheck::check(part, 0);
    solveAsTriangleSplit(part);
    const KRPartResultReport& report = part.resultReport;
    if (part.resultMesh.getNumFaces() == 0 || report.newDegenerateFaces > 0 || report.newNonManifoldEdges > 0) {
        part.resultMesh.clear();
        part.resultReport = KRPartResultReport();
    }
}

KRPartOutcome KRAutoRetopoAlgo::solveAgainOtherWays(ARA_SubMeshData& part, const PartSolveStart& start) {
    if (part.tooCostlyToSolveAgain()) {
        KRLogServer::userLog(
            "Part %d: the result is damaged (%s); not solved again: its UV system of %lld "
            "entries takes too long to solve twice",
            part.partIndex, part.resultReport.describe().c_str(), part.uvNormalMatrixEntries);
        return KRPartOutcome::kDone;
    }
    KRLogServer::userLog("Part %d: the result is damaged (%s); solving it again another way", part.partIndex,
                         part.resultReport.describe().c_str());
    const long long cost = triangleCount(*part.inputRefMesh);
    const KRScopedProgressLevel level(*progressBar, static_cast<float>(KRPartResolveWays::all().size()));
    KRMesh best;
    best.swap(part.resultMesh);
    KRPartResultReport bestReport = part.resultReport;
    KRPartOutcome code = KRPartOutcome::kDone;
    for (const KRPartResolveWays::Way& way : KRPartResolveWays::all()) {
        long long* bound = resolveBoundFor(cost);
        if (bound == nullptr) {
            KRLogServer::userLog("Part %d: not solved again: the run's bound on solving again is reached",
                                 part.partIndex);
            break;
        }
        progressBar->startNextStep(1.0f);
        start.restore(part);
        if (!way.apply(*this, part)) {
            continue;
        }
        *bound -= cost;
        code = rebuildPartFromUVCutting(part);
        start.restore(part);
        if (code == KRPartOutcome::kAborted) {
            break;
        }
        if (code != KRPartOutcome::kDone) {
            KRLogServer::userLog("Part %d: solved again with %s: no result", part.partIndex, way.name);
            continue;
        }
        const KRPartResultReport& report = part.resultReport;
        KRLogServer::userLog("Part %d: solved again with %s: %s", part.partIndex, way.name,
                             report.isDamaged() ? report.describe().c_str() : "whole");
        if (report.problemCount() < bestReport.problemCount()) {
            best.swap(part.resultMesh);
            bestReport = report;
        }
        if (!bestReport.isDamaged()) {
            break;
        }
    }
    part.resultMesh.swap(best);
    part.resultReport = bestReport;
    return code == KRPartOutcome::kAborted ? KRPartOutcome::kAborted : KRPartOutcome::kDone;
}

void KRAutoRetopoAlgo::noteDamagedPart(const ARA_SubMeshData& part) {
    noteDamagedPart(part.partIndex, part.resultReport);
}

void KRAutoRetopoAlgo::noteDamagedPart(int partIndex, const KRPartResultReport& report) {
    if (!report.isDamaged()) {
        return;
    }
    const KRStringC damage = report.describe();
    KRLogServer::userLog("Part %d: result damaged: %s", partIndex, damage.c_str());
    damagedParts.push_back(KRStringC::SPrintf("Part %d: %s", partIndex, damage.c_str()));
}
