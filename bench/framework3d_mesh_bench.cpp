// Build time of the topology cache, the adjacency every remeshing phase reads,
// on generated triangle meshes: a grid (faces in scan order), a UV sphere, and
// the same sphere with its faces shuffled (no memory locality at all).
// Each run builds from a cleared cache; "cold" runs release the cache's
// storage first, so that the build also allocates its tables.
#include "KRBenchGrid.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

std::unique_ptr<KRMesh> makeTriangleMesh(KRArray<KRVec3f> positions, KRArray<int> triangles) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapTriangles(triangles);
    return mesh;
}

// A grid of quads split into two triangles each: about `triangles` faces.
std::unique_ptr<KRMesh> makeGrid(long long triangles) {
    const int side = KRBenchGrid::sideFor(triangles);
    KRArray<KRVec3f> positions;
    positions.reserve(static_cast<long long>(side + 1) * (side + 1));
    for (int row = 0; row <= side; ++row) {
        for (int column = 0; column <= side; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0.0f));
        }
    }
    KRArray<int> corners = KRBenchGrid::triangleCorners(side);
    return makeTriangleMesh(std::move(positions), std::move(corners));
}

// A UV sphere of `rings` latitude bands and 2 x `rings` segments: 4 rings x
// (rings - 1) triangles, fans at both poles.
std::unique_ptr<KRMesh> makeSphere(long long triangles, bool shuffleFaces) {
    const int rings = std::max(3, static_cast<int>(std::lround(0.5 + std::sqrt(triangles / 4.0))));
    const int segments = 2 * rings;
    const double pi = std::acos(-1.0);
    KRArray<KRVec3f> positions;
    positions.push_back(KRVec3f(0, 0, 1));
    for (int ring = 1; ring < rings; ++ring) {
        const double theta = pi * ring / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * pi * s / segments;
            positions.push_back(KRVec3f(static_cast<float>(std::sin(theta) * std::cos(phi)),
                                        static_cast<float>(std::sin(theta) * std::sin(phi)),
                                        static_cast<float>(std::cos(theta))));
        }
    }
    const int south = static_cast<int>(positions.size());
    positions.push_back(KRVec3f(0, 0, -1));
    auto at = [segments](int ring, int s) { return 1 + (ring - 1) * segments + s % segments; };
    KRArray<int> corners;
    for (int s = 0; s < segments; ++s) {
        for (int c : {0, at(1, s), at(1, s + 1)}) {
            corners.push_back(c);
        }
        for (int ring = 1; ring + 1 < rings; ++ring) {
            for (int c : {at(ring, s), at(ring + 1, s), at(ring + 1, s + 1), at(ring, s), at(ring + 1, s + 1),
                          at(ring, s + 1)}) {
                corners.push_back(c);
            }
        }
        for (int c : {at(rings - 1, s), south, at(rings - 1, s + 1)}) {
            corners.push_back(c);
        }
    }
    if (shuffleFaces) {
        const long long faces = corners.size() / 3;
        std::mt19937 random(7);
        for (long long f = faces - 1; f > 0; --f) {
            const long long g = static_cast<long long>(random() % static_cast<unsigned long long>(f + 1));
            std::swap_ranges(corners.begin() + 3 * f, corners.begin() + 3 * f + 3, corners.begin() + 3 * g);
        }
    }
    return makeTriangleMesh(std::move(positions), std::move(corners));
}

void runBuilds(benchmark::State& state, const KRMesh& mesh) {
    const bool cold = state.range(1) != 0;
    KRMeshTopoCache& cache = *mesh.getTopoCache(false);
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) {
            cache.releaseMemory();
        } else {
            cache.clearCache();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.getTopoCache(true)->numEdges);
    }
    state.counters["triangles"] = static_cast<double>(mesh.getNumFaces());
    state.counters["edges"] = static_cast<double>(cache.numEdges);
    state.SetItemsProcessed(state.iterations() * mesh.getNumFaces());
}

void BM_TopoCacheBuild_Grid(benchmark::State& state) { runBuilds(state, *makeGrid(state.range(0))); }

void BM_TopoCacheBuild_Sphere(benchmark::State& state) { runBuilds(state, *makeSphere(state.range(0), false)); }

void BM_TopoCacheBuild_ShuffledSphere(benchmark::State& state) { runBuilds(state, *makeSphere(state.range(0), true)); }

void sizes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"triangles", "cold"});
    for (long long triangles : {100000LL, 1000000LL}) {
        for (long long cold : {0LL, 1LL}) {
            bench->Args({triangles, cold});
        }
    }
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TopoCacheBuild_Grid)->Apply(sizes);
BENCHMARK(BM_TopoCacheBuild_Sphere)->Apply(sizes);
BENCHMARK(BM_TopoCacheBuild_ShuffledSphere)->Apply(sizes);

}  // namespace
