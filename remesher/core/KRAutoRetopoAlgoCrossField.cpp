// The smooth cross-field phase of a part: which triangles carry a trusted
// direction, which faces form the mirrored half, which edges may carry a
// period jump, then the frames, the solve and the singular vertices.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"

#include <cfloat>

namespace {

// One weight for each startSmoothVFStep call in computeSmoothVF, in call order. The fifth call
// comes just before the solve, so the solve gets the 95. A step added or moved there needs its
// weight at the same place here.
const float kPhaseStepWeights[] = {1.0f, 1.0f, 1.0f, 1.0f, 95.0f, 3.0f, 3.0f};
// Both the least weight that makes a triangle trusted and the weight given to a fallback anchor,
// so that an anchor passes the same test.
constexpr float kTrustedWeight = 500.0f;

template <typename T>
void freeArray(KRArray<T>& array) {
    // The swap hands the storage to an empty temporary, which frees it at the end of the
    // statement.
    KRArray<T>().swap(array);
}

}  // namespace

// Moves the bar on first and then asks for a stop. On true the caller has to return kAborted
// without starting the next piece of work.
bool KRAutoRetopoAlgo::startSmoothVFStep() {
    progressBar->startNextStep();
    return progressBar->mustAbort();
}

// Mode 1 fails here, mode 2 takes the _MIX builders and solve, and other modes take the _SMOOTHING
// ones. Outputs are cleared before the checks, so a run that fails early does not keep those of an
// earlier run.
KRPartOutcome KRAutoRetopoAlgo::computeSmoothVF(ARA_SubMeshData& part) {
    clearComputeSmoothVFOutputs(part);
    clearComputeUVsOutputs(part);
    clearComputeMeshFromUVsOutputs(part);
    KRScopedProgressLevel level(*progressBar, 1.0f);
    for (const float weight : kPhaseStepWeights) {
        progressBar->declareStep(weight);
    }
    progressBar->endDeclareSteps();
    if (crossFieldOptions.vfMode == 1) {
        return KRPartOutcome::kFailed;
    }
    // The later steps index these arrays by triangle without checking again, so each must hold
    // exactly one entry per three corners.
    if (part.inputRefMesh == nullptr || part.inputRefMesh->getMeshType() != kKRTriMeshType ||
        part.curvatureDirAlgo->bestData.triWeights.size() != part.inputRefMesh->getNumCorners() / 3 ||
        part.curvatureDirAlgo->symSkipTriFlags.size() != part.inputRefMesh->getNumCorners() / 3) {
        KRLogServer::userLog("Error : part %d has no local field on a triangle mesh for its cross field\n",
                             part.partIndex);
        return KRPartOutcome::kFailed;
    }
    const bool mix = crossFieldOptions.vfMode == 2;
    doDenoisingAfterCalcVF(part);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    // symmetryOn is tested first, so the symmetry cache is not asked for when symmetry is off.
    if (symmetryOn && part.inputRefMesh->getSymmetryCache(true)->hasSymmetry()) {
        buildSymmetryInfoByCharts(part);
    }
    // The order matters: the jump candidates below read both the trusted triangles set here and
    // the symmetry flags set next. The builders' return values are not used, so a stop is asked
    // for separately.
    mix ? buildVFValidityTriFlags_MIX(part) : buildVFValidityTriFlags_SMOOTHING(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    mix ? buildSmoothVFSymmetryFlags_MIX(part) : buildSmoothVFSymmetryFlags_SMOOTHING(part);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    // An outcome other than kDone, from here or from the solve, is handed to the caller unchanged.
    const KRPartOutcome candidates =
        mix ? buildPotentialPeriodJumpEdges_MIX(part) : buildPotentialPeriodJumpEdges_SMOOTHING(part);
    if (candidates != KRPartOutcome::kDone) {
        return candidates;
    }
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    buildRefDirs(part);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    buildAdjRefDirAngles(part);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    const KRPartOutcome solved = mix ? solveSmoothDirections_MIX(part) : solveSmoothDirections_SMOOTHING(part);
    if (solved != KRPartOutcome::kDone) {
        return solved;
    }
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    buildVertexSingularities(part);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    doSingularityMovingAndMerging(part);
    // Comes last because the steps above work on the arrays it frees.
    smoothVF_releaseMemory(part);
    return KRPartOutcome::kDone;
}

// Trusts a triangle whose weight reaches kTrustedWeight and which has area: a weight of 500
// passes, 499 does not. vfValidTrisCount is kept equal to the number of bits set.
int KRAutoRetopoAlgo::buildVFValidityTriFlags_SMOOTHING(ARA_SubMeshData& part) {
    KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    KRArray<float>& weights = local.bestData.triWeights;
    const int n = static_cast<int>(weights.size());
    part.vfValidTris.assign(n, false);
    part.vfValidTrisCount = 0;
    for (int t = 0; t < n; ++t) {
        if (weights[t] >= kTrustedWeight && triangleHasArea(part, t)) {
            part.vfValidTris.setBit(t);
            ++part.vfValidTrisCount;
        }
    }
    if (part.vfValidTrisCount == 0 && n > 0) {
        // Every part needs one trusted triangle to anchor its field.
        const int anchor = fallbackAnchorTriangle(part);
        part.vfValidTris.setBit(anchor);
        part.vfValidTrisCount = 1;
        // The weight is raised along with the bit, so that code going by weight and code going by
        // vfValidTris agree on the anchor.
        weights[anchor] = kTrustedWeight;
    }
    // Runs after the trusted bits are set: a mirrored triangle receives its partner's weight, but
    // its bit is not changed by the copy.
    copyLocalFieldOntoMirroredHalf(part);
    return 0;
}

void KRAutoRetopoAlgo::copyLocalFieldOntoMirroredHalf(ARA_SubMeshData& part) {
    KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    // The symmetry search takes seconds on a large fan and hears no stop:
    // a part with no mirrored half never needs it.
    if (local.symSkipTriCount == 0) {
        return;
    }
    const KRMeshSymmetryCache* sym = part.inputRefMesh->getSymmetryCache(true);
    if (!sym->hasSymmetry()) {
        return;
    }
    KRCurvDataByRadius& best = local.bestData;
    const KRArray<int>& mirrorFaces = sym->getSymFacesInd();
    for (int t = 0; t < mirrorFaces.size() && t < best.triWeights.size(); ++t) {
        const int m = mirrorFaces[t];
        // Only skipped triangles are written to. If 3 and 10 are partners and 10 is skipped, 3's
        // data goes to 10, and the turn of 10 leaves 3 as it is.
        if (m < 0 || !local.symSkipTriFlags.getBit(m)) {
            continue;
        }
        best.minorCurvatures[m] = best.minorCurvatures[t];
        best.majorCurvatures[m] = best.majorCurvatures[t];
        best.triWeights[m] = best.triWeights[t];
        // Or-ed in, so the other flags of the mirrored triangle stay as they were.
        best.triFlags[m] |= KRCurvDataByRadius::kCurvaturesSet;
        if (crossFieldOptions.vfMode == 2) {
            part.vfTriFlagsMix[m] = part.vfTriFlagsMix[t];
        }
    }
}

int KRAutoRetopoAlgo::buildSmoothVFSymmetryFlags_SMOOTHING(ARA_SubMeshData& part) {
    const KRMeshSymmetryCache* sym = part.inputRefMesh->getSymmetryCache(symmetryOn);
    // symmetryOn is tested before sym is used, since the cache was requested with that same flag.
    // This return leaves smoothVFSymFlags untouched, while the one below leaves it sized and all
    // false.
    if (crossFieldOptions.vfMode == 1 || !symmetryOn || !sym->hasSymmetry()) {
        return 0;
    }
    const int nF = part.inputRefMesh->getNumCorners() / 3;
    part.smoothVFSymFlags.assign(nF, false);
    if (part.curvatureDirAlgo->symSkipTriCount == 0) {
        return 0;
    }
    const KRArray<int>& mirrorFaces = sym->getSymFacesInd();
    for (int f = 0; f < nF && f < mirrorFaces.size(); ++f) {
        // Of a mirrored pair only the face in region 0 is flagged; a face without a partner (-1)
        // is not.
        if (mirrorFaces[f] != -1 && sym->getFaceRegion(f) == 0) {
            part.smoothVFSymFlags.setBit(f);
        }
    }
    return 0;
}

// Flagged mirrored triangles do not start the forest, yet they still count as trusted when edges
// between two trusted triangles are ruled out.
KRPartOutcome KRAutoRetopoAlgo::buildPotentialPeriodJumpEdges_SMOOTHING(ARA_SubMeshData& part) {
    KRBoolArray roots = part.vfValidTris;
    roots.clear(part.smoothVFSymFlags);
    return buildPeriodJumpCandidates(part, roots, part.vfValidTris);
}

// Starts with every edge as a candidate, then takes out the forest's edges, those without two
// faces and those between two trusted triangles. On a closed tetrahedron with one trusted
// triangle, the forest takes 3 of the 6 edges and 3 stay candidates.
KRPartOutcome KRAutoRetopoAlgo::buildPeriodJumpCandidates(ARA_SubMeshData& part, const KRBoolArray& roots,
                                                          const KRBoolArray& trusted) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache* topo = mesh.getTopoCache(true);
    const KRArray<KRVec3f>& centers = mesh.getCentersCache(true)->getFaceCenters();
    const int T = mesh.getNumCorners() / 3;
    KRArray<float> distance(T, FLT_MAX);
    // Stays -1 for a root, which has no edge leading back towards another triangle.
    KRArray<int> parentEdge(T, -1);
    KRUABIndexList queue(T);
    for (int t = 0; t < T && t < roots.size(); ++t) {
        if (roots.getBit(t)) {
            distance[t] = 0.0f;
            queue.pushFIFO(t);
        }
    }
    // Without a root the forest would be empty and no edge would be held at jump 0, so triangle 0
    // starts it.
    if (queue.isEmpty() && T > 0) {
        distance[0] = 0.0f;
        queue.pushFIFO(0);
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    // A shortest-path forest over the triangles, rooted at the trusted ones:
    // its edges keep the period jump 0 so that the field has a gauge.
    for (int t = queue.pop(); t != -1; t = queue.pop()) {
        for (int j = 0; j < 3; ++j) {
            int e = -1;
            int n = -1;
            bool first = false;
            if (!KRCrossFieldServer::faceAcrossEdge(*topo, t, j, e, n, first)) {
                continue;
            }
            const float d = distance[t] + (centers[t] - centers[n]).length();
            // A triangle may be reached again by a shorter way: first at 5, then at 3, it takes
            // the new parent edge and is queued again to pass the gain on. Distances only shrink,
            // so the loop ends.
            if (d < distance[n]) {
                distance[n] = d;
                parentEdge[n] = e;
                queue.pushFIFO(n);
            }
        }
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    const int E = topo->numEdges;
    part.potentialPJEdgeFlags.assign(E, true);
    for (int t = 0; t < T; ++t) {
        if (parentEdge[t] != -1) {
            part.potentialPJEdgeFlags.clearBit(parentEdge[t]);
        }
    }
    for (int e = 0; e < E; ++e) {
        int A = -1;
        int B = -1;
        // A face index beyond the trusted flags counts as untrusted, so its edge remains a
        // candidate unless the forest holds it.
        if (!KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B) ||
            (A < trusted.size() && B < trusted.size() && trusted.getBit(A) && trusted.getBit(B))) {
            part.potentialPJEdgeFlags.clearBit(e);
        }
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    // The list is derived from the flags and must be taken after the last clearBit, or the two
    // would disagree.
    part.potentialPJEdgeFlags.getIndicesSet(part.potentialPJEdges);
    return KRPartOutcome::kDone;
}

// Frees the phase's working data only when releasePhaseMemory is set. The solved angles in
// triFieldAngles are not among them.
void KRAutoRetopoAlgo::smoothVF_releaseMemory(ARA_SubMeshData& part) {
    if (!releasePhaseMemory) {
        return;
    }
    part.smoothVFBlocs.clear();
    freeArray(part.smoothVFBlocOfTri);
    part.vfValidTrisInterp.releaseMemory();
    part.smoothVFSymFlagsInterp.releaseMemory();
    freeArray(part.vfTriFlagsMix);
    part.vfValidTris.releaseMemory();
    // Reset with the bits it counts, as nRows is below with the matrix lines, so that neither
    // describes data already freed.
    part.vfValidTrisCount = 0;
    part.smoothVFSymFlags.releaseMemory();
    freeArray(part.potentialPJEdges);
    part.potentialPJEdgeFlags.releaseMemory();
    freeArray(part.adjRefDirAngles);
    freeArray(part.smoothVFMatrix.lines);
    part.smoothVFMatrix.nRows = 0;
    freeArray(part.smoothVFRhs);
    freeArray(part.smoothVFSolution);
    freeArray(part.smoothVFVarIndex);
}
