// The quadric edge-collapse decimation of generated triangulated spheres of
// 1,000,000 triangles (500,002 vertices) and of about 100,000 vertices
// (199,808 triangles) down to 50,000 vertices, on 1 and 6 threads, as the
// reference mesh builder runs it: the store takes the mesh's arrays, the run
// decimates, the result goes back into the mesh. Wall-clock time, since the
// work is spread over threads.
#include "KRMesh.h"
#include "KRMeshSphereFixture.h"
#include "__Algo_Main__.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const KRMesh& sphereOf(long long triangles) {
    static std::map<long long, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[triangles];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        const bool large = triangles >= 1000000;
        KRMeshSphereFixture::fillSphere(*mesh, large ? 501 : 224, large ? 1000 : 448, 1.0f);
    }
    return *mesh;
}

void BM_DecimateSphere(benchmark::State& state) {
    const KRMesh& sphere = sphereOf(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    KRMesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.copy(sphere, false);
        state.ResumeTiming();
        __Algo_Main__ decimation;
        decimation.buildFromMesh_Swap(mesh, 2, 0, true, true, true, -1, -1);
        decimation.setKeepVertexColors(true);
        decimation.setDecimationTargetVertexCount(50000);
        decimation.setNumThread(threads);
        decimation.setBorderMode(2);
        decimation.doOneTimeDecimation();
        __Algo_Main__::ConvertToMeshDatas datas;
        decimation.convertToMesh(mesh, datas);
        benchmark::DoNotOptimize(mesh.getCornerIndices().data());
    }
    state.SetItemsProcessed(state.iterations() * sphere.getNumFaces());
    state.counters["faces"] = sphere.getNumFaces();
    state.counters["vertices"] = mesh.getNumVertices();
}

}  // namespace

BENCHMARK(BM_DecimateSphere)
    ->ArgsProduct({{199808, 1000000}, {1, 6}})
    ->ArgNames({"triangles", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
