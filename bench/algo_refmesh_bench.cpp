// The quadric edge-collapse decimation of generated triangulated spheres
// down to 50,000 vertices (and the bumpy sphere also to 12,000, the first
// decimation's target at 5,000 quads), on 1 and 8 threads, as the reference
// mesh builder runs it: the store takes the mesh's arrays, the run decimates
// (a store above eight times its target through the matching pre-pass
// first), the result goes back into the mesh. Wall-clock time, since the
// work is spread over threads.
//
// Two kinds of sphere of about 1,000,000 triangles and of about 100,000
// vertices: the latitude-longitude sphere of the mesh tests, whose poles are
// vertices of valence 1000 (448), and a cube projected onto the sphere, whose
// vertices have valence 6 or less. A collapse next to a pole reserves the
// whole ring of the pole, so that the collapses of a round meet there.
//
// And the bumpy sphere of the engine's benchmark, whose small bumps on every
// scale make the order of the collapses matter. Each decimation reports how
// far its result strays from the exact surface it samples: the largest and
// the mean radial distance, over the output's vertices and triangle centres,
// in hundredths of a percent of the radius ("maxDev", "meanDev").
//
// Then the whole reference mesh pipeline (triangles, decimation, clean-up,
// repairs, densification, feature curves, denoising) on cube-projected
// spheres of 200,000, 1,000,000 and 4,000,000 triangles on 8 threads.
#include "KRBenchBumpySphere.h"
#include "KRMeshSphereFixture.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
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
        // 12 n^2 triangles, n even.
        const int n = 2 * static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 48.0)));
        fillCubeSphere(*mesh, n);
    }
    return *mesh;
}

// The bumpy sphere as a mesh.
const KRMesh& bumpySphereOf(long long triangles) {
    static std::map<long long, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[triangles];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        const KRBenchBumpySphere::Mesh built = KRBenchBumpySphere::build(triangles);
        KRArray<KRVec3f>& positions = mesh->getVerticesArrayForModif_internal();
        for (std::size_t i = 0; i + 2 < built.positions.size(); i += 3) {
            positions.push_back(KRVec3f(built.positions[i], built.positions[i + 1], built.positions[i + 2]));
        }
        mesh->refreshPositionsView();
        KRArray<int> corners(built.corners.begin(), built.corners.end());
        mesh->swapTriangles(corners);
    }
    return *mesh;
}

// Radius of the surface a sphere samples in the unit direction of p.
using RadiusOf = double (*)(double x, double y, double z);

double unitRadius(double, double, double) { return 1.0; }

// Radial distance of p from the surface, relative to its radius there.
double deviation(const KRVec3f& p, RadiusOf radius) {
    const double length =
        std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y + static_cast<double>(p.z) * p.z);
    if (length == 0.0) {
        return 1.0;
    }
    const double r = radius(p.x / length, p.y / length, p.z / length);
    return std::fabs(length - r) / r;
}

// The error figures of a decimated sphere, in hundredths of a percent.
void reportDeviation(benchmark::State& state, const KRMesh& mesh, RadiusOf radius) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    double largest = 0.0;
    double sum = 0.0;
    long long samples = 0;
    const auto add = [&](const KRVec3f& point) {
        const double d = deviation(point, radius);
        largest = std::max(largest, d);
        sum += d;
        ++samples;
    };
    for (long long v = 0; v < p.size(); ++v) {
        add(p[v]);
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> c = mesh.getFaceVertices(f);
        add((p[c[0]] + p[c[1]] + p[c[2]]) * (1.0f / 3.0f));
    }
    state.counters["maxDev"] = 1e4 * largest;
    state.counters["meanDev"] = samples > 0 ? 1e4 * sum / samples : 0.0;
}

void decimateSphere(benchmark::State& state, const KRMesh& sphere, RadiusOf radius = unitRadius) {
    const int threads = static_cast<int>(state.range(1));
    KRMesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.copy(sphere, false);
        state.ResumeTiming();
        __Algo_Main__ decimation;
        decimation.buildFromMesh_Swap(mesh, 2, 0, true, true, true, -1, -1);
        decimation.setKeepVertexColors(true);
        decimation.setDecimationTargetVertexCount(static_cast<int>(state.range(2)));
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
    reportDeviation(state, mesh, radius);
}

// The cube-projected sphere with one polygroup per cube side, whose borders
// the pipeline keeps as feature curves.
const KRMesh& groupedCubeSphereOf(long long triangles) {
    static std::map<long long, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[triangles];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        mesh->copy(cubeSphereOf(triangles), false);
        KRArray<int> groups(mesh->getNumFaces());
        const int perSide = mesh->getNumFaces() / 6;
        for (int f = 0; f < groups.size(); ++f) {
            groups[f] = f / perSide;
        }
        mesh->getMeshMapsForModif().swapPolygroups(groups, false);
    }
    return *mesh;
}

long long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The whole reference mesh pipeline as the remesher runs it at 5,000 quads
// (a working budget of 8,000 vertices). Peak memory is the process's, input
// meshes included: run one size per process for a clean figure.
void BM_RefMeshPipeline(benchmark::State& state) {
    const KRMesh& source = groupedCubeSphereOf(state.range(0));
    KRProgressBar bar;
    KRMesh input;
    KRMesh work;
    for (auto _ : state) {
        state.PauseTiming();
        input.copy(source, false);
        work.clear();
        state.ResumeTiming();
        KRRefMeshBuilder builder;
        builder.progressBar = &bar;
        builder.maxThreadCount = static_cast<int>(state.range(1));
        builder.targetQuadCount = 5000;
        builder.buildRefMeshForAlgo(work, input, true);
        benchmark::DoNotOptimize(work.getCornerIndices().data());
    }
    state.SetItemsProcessed(state.iterations() * source.getNumFaces());
    state.counters["faces"] = source.getNumFaces();
    state.counters["vertices"] = work.getNumVertices();
    state.counters["peakMiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
}

void BM_DecimateSphere(benchmark::State& state) { decimateSphere(state, sphereOf(state.range(0))); }
void BM_DecimateCubeSphere(benchmark::State& state) { decimateSphere(state, cubeSphereOf(state.range(0))); }
void BM_DecimateBumpySphere(benchmark::State& state) {
    decimateSphere(state, bumpySphereOf(state.range(0)), KRBenchBumpySphere::bumpyRadius);
}

}  // namespace

BENCHMARK(BM_DecimateSphere)
    ->ArgsProduct({{199808, 1000000}, {1, 8}, {50000}})
    ->ArgNames({"triangles", "threads", "target"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefMeshPipeline)
    ->ArgsProduct({{202800, 1009200, 4009008}, {8}})
    ->ArgNames({"triangles", "threads"})
    ->UseRealTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateBumpySphere)
    ->ArgsProduct({{200000, 1000000, 4000000}, {1, 8}, {50000, 12000}})
    ->ArgNames({"triangles", "threads", "target"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateCubeSphere)
    ->ArgsProduct({{202800, 1009200}, {1, 8}, {50000}})
    ->ArgNames({"triangles", "threads", "target"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
