/*
 * Sets up and runs a decimation, either once or with its collapses recorded for later level
 * changes. Both entry points only set recordOperations and share progMesh_buildDecimation, which
 * clears the old state, refuses stores it cannot measure, declares the progress steps and runs the
 * phases on the worker threads. An exception from a phase ends the workers and drops the partial
 * results before it goes on to the caller.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/app/KRProgressBarServer.h"

#include <cfloat>
#include <cmath>

namespace {

// The pre-pass makes most of the collapses of a large store, at a fraction
// of the quadric loop's cost per collapse.
constexpr float kPrePassProgressWeight = 4.0f;

}  // namespace

int __Algo_Main_Base__::doOneTimeDecimation() {
    recordOperations = false;
    return progMesh_buildDecimation();
}

// The triangle count is tested first because the weight below divides by it.
bool __Algo_Main_Base__::isDegenerateForDecimation() const {
    if (triangleCount() == 0) {
        return true;
    }
    for (const KRVec3f& p : vertexPositions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return true;
        }
    }
    const double diagonal = getBBox().getDiameter();
    // This is triangles per squared diagonal: 400 triangles over a diagonal of 2 give 100. A
    // diagonal of zero gives infinity, and the negated range test below also catches NaN, which
    // fails both comparisons.
    const double weight = 1.0 / (diagonal * diagonal / triangleCount());
    return !(weight > 0.0 && weight <= FLT_MAX);
}

int __Algo_Main_Base__::progMesh_buildDecimation() {
    clearInternals();
    operations = KRArray<KRECVSOpDesc>();
    colorsActive = !vertexColors.empty() && vertexColors.size() == vertexCount();
    if (progressBar == nullptr) {
        progressBar = &KRProgressBarServer::m_curPBar;
    }
    // Without a measurable box every cost would be infinite or NaN: the
    // store is left as it is.
    if (isDegenerateForDecimation()) {
        return 0;
    }
    precalcEdgeSubDivAlphas();
    calcMemoryStrategy_PreLoopStep();
    calcMemoryStrategy_CollapseIterations();
    KRScopedProgressLevel level(*progressBar, 1.0f);
    if (prePassWanted()) {
        progressBar->declareStep(kPrePassProgressWeight);
    }
    progressBar->declareStep(2.0f);
    progressBar->declareStep(useStoredPositionsLoop ? 8.0f : 10.0f);
    progressBar->endDeclareSteps();
    progressBar->startNextStep();
    try {
        runDecimationPhases();
    } catch (...) {
        // The workers hold addresses into threadData, so they are joined before the array is
        // replaced.
        stopWorkerThreads();
        clearInternals();
        clearOutputs();
        threadData = KRArray<KR_PM_ByThreadData>();
        throw;
    }
    return 0;
}

void __Algo_Main_Base__::runDecimationPhases() {
    LaunchWorkerThreads();
    doPreLoopInitializations(true);
    progressBar->startNextStep();
    startEdgeCollapseIterations();
}

int __Algo_Main_Base__::buildProgressiveMesh() {
    recordOperations = true;
    const int result = progMesh_buildDecimation();
    if (result == 0) {
        // All recorded collapses are applied at this point, so the level starts at the end of the
        // list; a store left as it is has no operations and starts at 0.
        levelIndex = static_cast<int>(operations.size());
    }
    return result;
}
