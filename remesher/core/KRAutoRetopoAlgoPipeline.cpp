// The phase pipeline of one part and the rounding events of its solves.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/mesh/KRMeshChartsCache.h"

#include <exception>
#include <memory>
#include <new>

namespace {

// The weights of the part's steps: local field, smooth field, UV cutting,
// size field, UV solve, quad extraction, and solving a damaged part again
// (passed over when the result is whole).
const float kPartStepWeights[] = {1.0f, 5.0f, 0.5f, 2.5f, 6.0f, 0.05f, 3.0f};

constexpr int kCrossFieldSolve = 1;
constexpr int kUVSolve = 2;

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::computeSubMesh(ARA_SubMeshData& part) { return computeSubMesh(part, nullptr); }

KRPartOutcome KRAutoRetopoAlgo::computeSubMesh(ARA_SubMeshData& part, DeferredPartEnd* deferred) {
    return runGuarded(part, [&] { return runPartPipeline(part, deferred); });
}

KRPartOutcome KRAutoRetopoAlgo::runGuarded(ARA_SubMeshData& part, const std::function<KRPartOutcome()>& work) {
    const int depth = progressBar->getNumLevels();
    KRPartOutcome result = KRPartOutcome::kFailed;
    try {
        return work();
    } catch (const std::bad_alloc&) {
        KRLogServer::userLog("Error : Out of memory while remeshing part %d\n", part.partIndex);
        result = KRPartOutcome::kOutOfMemory;
    } catch (const std::exception& e) {
        KRLogServer::userLog("Error : part %d failed: %s\n", part.partIndex, e.what());
    } catch (...) {
        KRLogServer::userLog("Error : part %d failed\n", part.partIndex);
    }
    // A phase that threw may have left levels of its own open above the
    // part's.
    while (progressBar->getNumLevels() > depth) {
        progressBar->endCurrentLevel();
    }
    return result;
}

bool KRAutoRetopoAlgo::startPartStep() {
    progressBar->startNextStep();
    return progressBar->mustAbort();
}

KRPartOutcome KRAutoRetopoAlgo::endPartLevel(KRPartOutcome result) {
    progressBar->endCurrentLevel();
    return result;
}

KRPartOutcome KRAutoRetopoAlgo::failPartLevel(KRPartOutcome result) {
    progressBar->goToLastDeclaredStep();
    return endPartLevel(result);
}

KRPartOutcome KRAutoRetopoAlgo::runPartPipeline(ARA_SubMeshData& part, DeferredPartEnd* deferred) {
    SAVE_STEP(part, "0a-Start", 0);
    if (skipBadMesh(part)) {
        giveSkippedPartItsTriangleSplit(part);
        if (deferred != nullptr) {
            deferred->noteDamage = true;
        } else {
            noteDamagedPart(part);
        }
        return KRPartOutcome::kDone;
    }
    progressBar->startNewLevel(1.0f);
    for (const float weight : kPartStepWeights) {
        progressBar->declareStep(weight);
    }
    progressBar->endDeclareSteps();
    cutRefMeshWithInterpolatingCurves(part);
    SAVE_STEP(part, "0b-AfterCutByCurves", 0);
    densifyAroundInterpConstraintIncompatibilities(part);
    clearFreezeBorderCacheDatas(part);
    updateFreezeBorderCacheDatas(part);
    SAVE_STEP(part, "0c-AfterDensifyAroundIncompat", 0);
    calcBaseTEL(part);
    if (densifyCoarsePart(part)) {
        clearFreezeBorderCacheDatas(part);
        updateFreezeBorderCacheDatas(part);
    }

    if (startPartStep()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const KRPartOutcome localField = computeLocalVF(part);
    storeStepCopy(part, 1);
    SAVE_STEP(part, "1CalcVF", 1);
    if (progressBar->mustAbort()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    if (localField == KRPartOutcome::kFailed) {
        return failPartLevel(KRPartOutcome::kFailed);
    }
    part.inputRefMesh->getChartsCache(true);

    if (startPartStep()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const KRPartOutcome smoothField = computeSmoothVF(part);
    storeStepCopy(part, 2);
    SAVE_STEP(part, "2SmoothVF", 2);
    if (progressBar->mustAbort()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    if (smoothField == KRPartOutcome::kFailed) {
        return failPartLevel(KRPartOutcome::kFailed);
    }
    part.inputRefMesh->getChartsCache(true);

    if (startPartStep()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const PartSolveStart solveStart(part);
    computeUVCutting(part);

    if (startPartStep()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const KRPartOutcome sizeField = computeTEL(part);
    storeStepCopy(part, 3);
    if (progressBar->mustAbort()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    if (sizeField == KRPartOutcome::kFailed) {
        return failPartLevel(KRPartOutcome::kFailed);
    }

    if (startPartStep()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const KRPartOutcome uvs = computeUVs(part);
    if (progressBar->mustAbort()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    storeStepCopy(part, 4);
    SAVE_STEP(part, "3CalcUVs", 3);
    if (uvs == KRPartOutcome::kFailed || uvs == KRPartOutcome::kMissingInput) {
        return failPartLevel(uvs);
    }

    if (startPartStep()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const KRPartOutcome meshing = computeMeshFromUVs(part);
    if (progressBar->mustAbort()) {
        return endPartLevel(KRPartOutcome::kAborted);
    }
    const bool resolve = meshing == KRPartOutcome::kDone && part.resultReport.isDamaged();
    if (deferred != nullptr) {
        deferred->noteDamage = true;
        if (resolve) {
            deferred->resolveFrom = std::make_unique<PartSolveStart>(solveStart);
        }
        return endPartLevel(meshing);
    }
    if (resolve) {
        if (startPartStep() || resolveDamagedPart(part, solveStart) == KRPartOutcome::kAborted) {
            return endPartLevel(KRPartOutcome::kAborted);
        }
    }
    noteDamagedPart(part);
    return endPartLevel(meshing);
}

void KRAutoRetopoAlgo::cutRefMeshWithInterpolatingCurves(ARA_SubMeshData& part) {
    getRefMeshBuilder()->cutRefMeshWithInterpolatingCurves(part);
}

void KRAutoRetopoAlgo::densifyAroundInterpConstraintIncompatibilities(ARA_SubMeshData& part) {
    getRefMeshBuilder()->densifyAroundInterpConstraintIncompatibilities(part);
}

KRPartOutcome KRAutoRetopoAlgo::buildCurvaturesForRetopo(ARA_SubMeshData& part, bool symmetric, bool withBorders) {
    return part.curvatureDirAlgo->buildCurvaturesForRetopo(symmetric, withBorders);
}

KRPartOutcome KRAutoRetopoAlgo::computeLocalVF(ARA_SubMeshData& part) {
    KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    local.setMesh(part.inputRefMesh, true);
    local.curves = part.curves;
    initializeCurvesInfluenceRadius(part, false);
    const KRPartOutcome result = buildCurvaturesForRetopo(part, symmetryOn, followBorders);
    local.curves.clear();
    // The cross field and the later phases read the chosen data only; the
    // per-radius records and edge tensors would otherwise stay alive
    // through the solves' peaks.
    local.releaseWorkingData();
    return result;
}

void KRAutoRetopoAlgo::onChooseVarsToRound(KRChooseVarsToRoundEvent<double>& event) {
    // A rounding round moves no progress step of its own and may end with a
    // long direct solve: the host hears of the run between the rounds.
    progressBar->updateWindowAndListeners(false);
    if (progressBar->mustAbort()) {
        event.result = 2;
        return;
    }
    ARA_SubMeshData* part = static_cast<ARA_SubMeshData*>(event.userData);
    if (part == nullptr) {
        return;
    }
    if (part->currentSolveKind == kUVSolve) {
        onChooseVarsToRound_CalcUVs(event);
        return;
    }
    if (part->currentSolveKind != kCrossFieldSolve) {
        return;
    }
    const bool addEquations = crossFieldOptions.smoothVFRoundingMethod != 0;
    if (crossFieldOptions.vfMode == 0) {
        addEquations ? onChooseVarsToRound_SmoothVF_AddEquationIterMethod(event)
                     : onChooseVarsToRound_SmoothVF_UseIntVarMethod(event);
    } else if (crossFieldOptions.vfMode == 1) {
        addEquations ? onChooseVarsToRound_InterpVF_AddEquationIterMethod(event)
                     : onChooseVarsToRound_InterpVF_UseIntVarMethod(event);
    } else {
        onChooseVarsToRound_MixVF_AddEquationIterMethod(event);
    }
}

void KRAutoRetopoAlgo::onStartRoundingVar(KRStartRoundingVarEvent<double>& event) {
    if (event.chooseEvent == nullptr || crossFieldOptions.smoothVFRoundingMethod != 0) {
        return;
    }
    const ARA_SubMeshData* part = static_cast<const ARA_SubMeshData*>(event.chooseEvent->userData);
    if (part != nullptr && part->currentSolveKind == kCrossFieldSolve) {
        progressBar->startNextStep(static_cast<float>(event.chooseEvent->chosenVars.size()));
    }
}

void KRAutoRetopoAlgo::onRoundingDone(KRRoundingDoneEvent<double>& event) {
    if (event.chooseEvent == nullptr) {
        return;
    }
    ARA_SubMeshData* part = static_cast<ARA_SubMeshData*>(event.chooseEvent->userData);
    if (part != nullptr && part->currentSolveKind == kCrossFieldSolve) {
        onRoundingDone_SmoothVF(event);
    }
}
