// The parametrization phase of one remesher part on generated surfaces of
// about 10,000, 50,000 and 80,000 vertices, split in its costs: the assembly
// of the UV system (seams, anchors, eliminations, gradient rows, unknowns and
// the normal matrix), one factorisation of the normal matrix, and the whole
// rounded solve, with the number of rounds and of direct solves it needs.
//
// Tori that share their tube and vertex spacing (a larger part being a
// longer tube around a larger circle), whose field has no singular vertex,
// and unit spheres, whose field has some; the base target edge length is
// four vertex spacings. The local field, the cross field and the UV cutting
// are computed once per part, outside the measures.
#include "KRBenchFieldPart.h"
#include "remesher/param/KRConstrainedSolver.h"

#include <benchmark/benchmark.h>

namespace {

using namespace KRBenchFieldPart;

// The field phases, with the parametrization's rounding rounds handed to the
// remesher's UV rounding handler and counted.
class UVPhasesOnly : public KRFieldPhasesOnly {
public:
    void onChooseVarsToRound_CalcUVs(KRChooseVarsToRoundEvent<double>& event) override {
        ++rounds;
        KRAutoRetopoAlgo::onChooseVarsToRound_CalcUVs(event);
        // A round that fixes values or changes the system is followed by a
        // direct solve: a new factorisation.
        directSolves += event.systemChanged || !event.chosenVars.empty() || event.result != 1 ? 1 : 0;
    }
    int rounds = 0;
    int directSolves = 0;
};

// One part of about `vertices` vertices, cut and ready for its
// parametrization; the working memory of the phase is kept.
class UVPart : public Part<UVPhasesOnly> {
public:
    UVPart(Surface surface, long long vertices) : Part(surface, vertices) {
        algo.releasePhaseMemory = false;
        ready = local().buildCurvaturesForRetopo(false, true) == KRPartOutcome::kDone &&
                algo.computeSmoothVF(*part) == KRPartOutcome::kDone &&
                algo.computeUVCutting(*part) == KRPartOutcome::kDone;
    }
    // The system of the phase up to its normal matrix; false when empty.
    bool assemble() {
        KRArray<char> kinds;
        KRArray<KRSparseVectorDyn<double>> endRows;
        algo.calcUVs_setupSeamsAndVariables(*part, kinds);
        algo.calcUVs_addSeamInteriorEquations(*part, kinds, endRows);
        algo.calcUVs_addSeamEndRows(*part, kinds, endRows);
        if (!algo.calcUVs_eliminateConstraints(*part, endRows)) {
            return false;
        }
        algo.calcUVs_buildGradientEquations(*part, part->uvSystemMatrix, part->uvSystemRhs, part->uvSystemWeights, 0);
        algo.calcUVs_numberUnknowns(*part);
        return algo.buildMainSquareSystemFromEquationsAndWeights(*part, false, true) == 0;
    }

    bool ready = false;
};

template <Surface kSurface>
void BM_UVAssembly(benchmark::State& state) {
    UVPart& run = partOf<UVPart>(kSurface, state.range(0));
    if (!run.ready) {
        state.SkipWithError("the cut part could not be prepared");
        return;
    }
    for (auto _ : state) {
        if (!run.assemble()) {
            state.SkipWithError("the UV system is empty");
            break;
        }
    }
    state.counters["unknowns"] = static_cast<double>(run.part->unknownToVar.size());
    state.counters["entries"] = static_cast<double>(run.part->uvSquareMatrix.entryCount());
    state.SetComplexityN(state.range(0));
}

// One direct solve of the unrounded normal system: its factorisation.
template <Surface kSurface>
void BM_UVFactorisation(benchmark::State& state) {
    UVPart& run = partOf<UVPart>(kSurface, state.range(0));
    if (!run.ready || !run.assemble()) {
        state.SkipWithError("the UV system could not be assembled");
        return;
    }
    const KRSparseMatrix<double> matrix = run.part->uvSquareMatrix;
    const KRArray<double> rhs = run.part->uvSquareRhs;
    for (auto _ : state) {
        state.PauseTiming();
        KRSparseMatrix<double> m = matrix;
        KRArray<double> b = rhs;
        state.ResumeTiming();
        KRConstrainedSolver<double> solver;
        solver.matrix = &m;
        solver.rhs = &b;
        solver.relaxedSolveMethod = run.algo.parametrizationOptions.uvSolveParam;
        KRArray<double> x;
        if (!solver.solveSystem(x)) {
            state.SkipWithError("the factorisation failed");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}

// The whole phase: assembly, relaxed solve, rounding rounds and transfer.
template <Surface kSurface>
void BM_UVPhase(benchmark::State& state) {
    UVPart& run = partOf<UVPart>(kSurface, state.range(0));
    if (!run.ready) {
        state.SkipWithError("the cut part could not be prepared");
        return;
    }
    for (auto _ : state) {
        run.algo.rounds = 0;
        run.algo.directSolves = 0;
        if (run.algo.computeUVs(*run.part) != KRPartOutcome::kDone) {
            state.SkipWithError("the parametrization failed");
            break;
        }
    }
    state.counters["integers"] = static_cast<double>(run.part->integerUnknownCount);
    state.counters["rounds"] = run.algo.rounds;
    state.counters["factorisations"] = 1 + run.algo.directSolves;
    state.SetComplexityN(state.range(0));
}

}  // namespace

#define UV_BENCHMARK(phase, surface)    \
    BENCHMARK_TEMPLATE(phase, surface)  \
        ->Arg(10000)                    \
        ->Arg(50000)                    \
        ->Arg(80000)                    \
        ->Unit(benchmark::kMillisecond) \
        ->Complexity(benchmark::oNLogN)

UV_BENCHMARK(BM_UVAssembly, kTorus);
UV_BENCHMARK(BM_UVFactorisation, kTorus);
UV_BENCHMARK(BM_UVPhase, kTorus);
UV_BENCHMARK(BM_UVAssembly, kSphere);
UV_BENCHMARK(BM_UVFactorisation, kSphere);
UV_BENCHMARK(BM_UVPhase, kSphere);
