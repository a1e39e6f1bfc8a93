// The quadric edge-collapse decimation of generated triangulated spheres
// down to 50,000 vertices, on 1 and 6 threads, as the reference mesh builder
// runs it: the store takes the mesh's arrays, the run decimates, the result
// goes back into the mesh. Wall-clock time, since the work is spread over
// threads.
//
// Two kinds of sphere of about 1,000,000 triangles and of about 100,000
// vertices: the latitude-longitude sphere of the mesh tests, whose poles are
// vertices of valence 1000 (448), and a cube projected onto the sphere, whose
// vertices have valence 6 or less. A collapse next to a pole claims the whole
// ring of the pole, so that the threads meet there.
#include "KRMesh.h"
#include "KRMeshSphereFixture.h"
#include "__Algo_Main__.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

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

// The surface lattice of the cube [-n/2, n/2]^3 (n even) projected onto the
// unit sphere: 6 n^2 + 2 vertices, 12 n^2 outward triangles.
void fillCubeSphere(KRMesh& mesh, int n) {
    const int h = n / 2;
    KRArray<KRVec3f>& positions = mesh.getVerticesArrayForModif_internal();
    std::unordered_map<long long, int> index;
    const auto vertexAt = [&](int x, int y, int z) {
        const long long key = (static_cast<long long>(x + h) * (n + 1) + (y + h)) * (n + 1) + (z + h);
        const auto found = index.find(key);
        if (found != index.end()) {
            return found->second;
        }
        KRVec3f p(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        p.normalize();
        positions.push_back(p);
        return index[key] = static_cast<int>(positions.size() - 1);
    };
    KRArray<int> corners;
    for (int axis = 0; axis < 3; ++axis) {
        for (const int side : {-h, h}) {
            for (int a = -h; a < h; ++a) {
                for (int b = -h; b < h; ++b) {
                    int q[4];
                    const int ua[4] = {a, a + 1, a + 1, a};
                    const int ub[4] = {b, b, b + 1, b + 1};
                    for (int k = 0; k < 4; ++k) {
                        // Corners in (u, v) order on the face axis, u and v
                        // the next two axes, reversed on the negative side.
                        int c[3];
                        c[axis] = side;
                        c[(axis + 1) % 3] = side > 0 ? ua[k] : ub[k];
                        c[(axis + 2) % 3] = side > 0 ? ub[k] : ua[k];
                        q[k] = vertexAt(c[0], c[1], c[2]);
                    }
                    for (const int k : {0, 1, 2, 0, 2, 3}) {
                        corners.push_back(q[k]);
                    }
                }
            }
        }
    }
    mesh.refreshPositionsView();
    mesh.swapTriangles(corners);
}

const KRMesh& cubeSphereOf(long long triangles) {
    static std::map<long long, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[triangles];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        fillCubeSphere(*mesh, triangles >= 1000000 ? 290 : 130);
    }
    return *mesh;
}

void decimateSphere(benchmark::State& state, const KRMesh& sphere) {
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

void BM_DecimateSphere(benchmark::State& state) { decimateSphere(state, sphereOf(state.range(0))); }
void BM_DecimateCubeSphere(benchmark::State& state) { decimateSphere(state, cubeSphereOf(state.range(0))); }

}  // namespace

BENCHMARK(BM_DecimateSphere)
    ->ArgsProduct({{199808, 1000000}, {1, 6}})
    ->ArgNames({"triangles", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateCubeSphere)
    ->ArgsProduct({{202800, 1009200}, {1, 6}})
    ->ArgNames({"triangles", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
