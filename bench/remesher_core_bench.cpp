// The two field phases of one remesher part on generated surfaces of about
// 10,000, 50,000 and 80,000 vertices: the local field (curvature tensors of
// every evaluation radius, triangle curvatures and the best radius per
// triangle) and the smooth cross field (frames, period-jump candidates, the
// system, its rounding rounds and the singular vertices).
//
// The base target edge length is four vertex spacings, as the reference
// mesh's decimation keeps it in a run, so that a ball of the largest radius
// holds about the same number of vertices at every size.
//
// Two surfaces. Tori that share their tube and vertex spacing, a larger part
// being a longer tube around a larger circle: every size has the same local
// geometry, directions are trusted almost everywhere and the field has no
// singularity. Unit latitude-longitude spheres: no direction is trusted, the
// field hangs on one anchor triangle and every interior edge outside the
// forest is rounded, the hard case of the rounding rounds.
#include "KRBenchFieldPart.h"

#include <benchmark/benchmark.h>

namespace {

using namespace KRBenchFieldPart;
using FieldPart = Part<KRFieldPhasesOnly>;

template <Surface kSurface>
void BM_LocalField(benchmark::State& state) {
    FieldPart& run = partOf<FieldPart>(kSurface, state.range(0));
    for (auto _ : state) {
        if (run.local().buildCurvaturesForRetopo(false, true) != KRPartOutcome::kDone) {
            state.SkipWithError("the local field failed");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}

template <Surface kSurface>
void BM_SmoothCrossField(benchmark::State& state) {
    FieldPart& run = partOf<FieldPart>(kSurface, state.range(0));
    if (run.local().buildCurvaturesForRetopo(false, true) != KRPartOutcome::kDone) {
        state.SkipWithError("the local field failed");
        return;
    }
    for (auto _ : state) {
        if (run.algo.computeSmoothVF(*run.part) != KRPartOutcome::kDone) {
            state.SkipWithError("the cross field failed");
            break;
        }
    }
    state.counters["singular"] = static_cast<double>(run.part->singularVertices.size());
    state.SetComplexityN(state.range(0));
}

}  // namespace

#define FIELD_BENCHMARK(phase, surface) \
    BENCHMARK_TEMPLATE(phase, surface)  \
        ->Arg(10000)                    \
        ->Arg(50000)                    \
        ->Arg(80000)                    \
        ->Unit(benchmark::kMillisecond) \
        ->Complexity(benchmark::oNLogN)

FIELD_BENCHMARK(BM_LocalField, kTorus);
FIELD_BENCHMARK(BM_SmoothCrossField, kTorus);
FIELD_BENCHMARK(BM_LocalField, kSphere);
FIELD_BENCHMARK(BM_SmoothCrossField, kSphere);
