// Densification on generated triangulated spheres of about 100k and 1M
// triangles: one iteration that splits every edge longer than the mean edge
// length (about half of them), from a fresh copy of the sphere each time, with
// and without a vertex map to interpolate. The cost must grow linearly with
// the mesh.
#include "KRMeshSphereFixture.h"
#include "algo/editing/KRDensifyAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// 2 x segments x (rings - 1) triangles: 99,856 for (159, 316) and 1,000,000
// for (501, 1000), two spheres of the same shape of triangles.
const KRMesh& sphereOf(long long triangles, bool withVertexMap) {
    static std::map<std::pair<long long, bool>, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[{triangles, withVertexMap}];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        const bool large = triangles >= 1000000;
        KRMeshSphereFixture::fillSphere(*mesh, large ? 501 : 159, large ? 1000 : 316, 1.0f);
        if (withVertexMap) {
            KRArray<float> heights;
            for (const KRVec3f& p : mesh->getPositions()) {
                heights.push_back(p.z);
            }
            mesh->getMeshMapsForModif().easySwapMap<float>("height", heights, 2, nullptr);
        }
    }
    return *mesh;
}

float meanEdgeLength(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    double sum = 0.0;
    for (int e = 0; e < cache.numEdges; ++e) {
        sum += mesh.getPositions()[cache.edges[2 * e]].distance(mesh.getPositions()[cache.edges[2 * e + 1]]);
    }
    return static_cast<float>(sum / cache.numEdges);
}

void densifyOnce(benchmark::State& state, bool withVertexMap) {
    const KRMesh& sphere = sphereOf(state.range(0), withVertexMap);
    const float target = meanEdgeLength(sphere);
    long long added = 0;
    KRMesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.copy(sphere, false);
        state.ResumeTiming();
        KRDensifyAlgo algo;
        algo.setMesh(&mesh);
        algo.setMaxEdgeLength(target);
        algo.setMaxNumIter(1);
        algo.doDensification();
        added = algo.numNewVerticesTotal;
        benchmark::DoNotOptimize(mesh.getCornerIndices().data());
    }
    state.SetItemsProcessed(state.iterations() * sphere.getNumFaces());
    state.counters["faces"] = sphere.getNumFaces();
    state.counters["newVertices"] = static_cast<double>(added);
}

void BM_DensifyOneIteration(benchmark::State& state) { densifyOnce(state, false); }
void BM_DensifyOneIteration_VertexMap(benchmark::State& state) { densifyOnce(state, true); }

}  // namespace

// The warm-up lets the allocator reach its steady state before timing, so
// the first benchmark does not pay for growing the heap.
BENCHMARK(BM_DensifyOneIteration)->Arg(100000)->Arg(1000000)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensifyOneIteration_VertexMap)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinWarmUpTime(0.5)
    ->Unit(benchmark::kMillisecond);
