// Build times of the geometric caches the remesher reads on its hot path
// (triangles and normals, centres, face tree) and the cost of point
// projections on the face tree, on generated triangulated spheres of about
// 100k and 1M triangles. Each build starts from a cleared cache, with the
// topology cache already built (it has a benchmark of its own).
#include "KRMeshSphereFixture.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

// 2 x segments x (rings - 1) triangles: 100,000 for (101, 500) and 1,000,000
// for (501, 1000).
const KRMesh& sphereOf(long long triangles, bool asNGons) {
    static std::map<std::pair<long long, bool>, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[{triangles, asNGons}];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        const bool large = triangles >= 1000000;
        KRMeshSphereFixture::fillSphere(*mesh, large ? 501 : 101, large ? 1000 : 500, 1.0f);
        if (asNGons) {
            mesh->convertToNGonMeshType();
        }
        mesh->getTopoCache(true);
    }
    return *mesh;
}

void finish(benchmark::State& state, const KRMesh& mesh) {
    state.SetItemsProcessed(state.iterations() * mesh.getNumFaces());
    state.counters["faces"] = mesh.getNumFaces();
}

// Triangle mesh: triangle normals and areas, which are also its face normals.
void BM_TrianglesAndNormals_TriMesh(benchmark::State& state) {
    const KRMesh& mesh = sphereOf(state.range(0), false);
    for (auto _ : state) {
        mesh.getTrianglesCache(false)->clearCache();
        mesh.getNormalsCache(false)->clearCache();
        benchmark::DoNotOptimize(mesh.getNormalsCache(true)->getFaceNormals().data());
        benchmark::DoNotOptimize(mesh.getTrianglesCache(false)->getMeshArea());
    }
    finish(state, mesh);
}

// The same faces as an n-gon mesh: triangulation, triangle normals and areas,
// Newell face normals and corner normals.
void BM_TrianglesAndNormals_NGonMesh(benchmark::State& state) {
    const KRMesh& mesh = sphereOf(state.range(0), true);
    for (auto _ : state) {
        mesh.getTrianglesCache(false)->clearCache();
        mesh.getNormalsCache(false)->clearCache();
        mesh.getTrianglesCache(true)->makeNormalsCurrent();
        benchmark::DoNotOptimize(mesh.getNormalsCache(true)->getFaceNormals().data());
        benchmark::DoNotOptimize(mesh.getNormalsCache(false)->getCornerNormals().data());
    }
    finish(state, mesh);
}

void BM_SmoothNormals(benchmark::State& state) {
    const KRMesh& mesh = sphereOf(state.range(0), false);
    mesh.getTrianglesCache(true)->makeNormalsCurrent();
    for (auto _ : state) {
        mesh.getNormalsCache(false)->invalidateSmoothNormals();
        benchmark::DoNotOptimize(mesh.getNormalsCache(true)->getNormals().data());
    }
    finish(state, mesh);
}

// Every array of the centres cache.
void BM_CentresCache(benchmark::State& state) {
    const KRMesh& mesh = sphereOf(state.range(0), false);
    mesh.getTrianglesCache(true)->makeNormalsCurrent();
    for (auto _ : state) {
        mesh.getCentersCache(false)->clearCache();
        const KRMeshCentersCache& centres = *mesh.getCentersCache(true);
        benchmark::DoNotOptimize(centres.getFaceCenters().data());
        benchmark::DoNotOptimize(centres.getEdgeCenters().data());
        benchmark::DoNotOptimize(centres.getEdgeLengths().data());
        benchmark::DoNotOptimize(centres.getEdgeAngles().data());
        benchmark::DoNotOptimize(centres.getCornerAngles().data());
        benchmark::DoNotOptimize(centres.getVertexAngleDefects().data());
        benchmark::DoNotOptimize(centres.getCornersCotan().data());
    }
    finish(state, mesh);
}

void BM_FaceTreeBuild(benchmark::State& state) {
    const KRMesh& mesh = sphereOf(state.range(0), false);
    for (auto _ : state) {
        mesh.getTreeCache(false)->clearCache();
        benchmark::DoNotOptimize(mesh.getTreeCache(true)->rootNode);
    }
    finish(state, mesh);
}

// 10,000 points spread over the sphere, just off its surface.
void BM_FaceTreeProjections(benchmark::State& state) {
    const KRMesh& mesh = sphereOf(state.range(0), false);
    const KRMeshTreeCache& tree = *mesh.getTreeCache(true);
    mesh.getNormalsCache(true)->getFaceNormals();
    constexpr int kPoints = 10000;
    KRArray<KRVec3f> points;
    for (int i = 0; i < kPoints; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / kPoints;
        const double phi = 2.399963229728653 * i;
        const double r = std::sqrt(1.0 - z * z) * 1.001;
        points.push_back(KRVec3f(static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                                 static_cast<float>(z * 1.001)));
    }
    long long found = 0;
    for (auto _ : state) {
        for (const KRVec3f& p : points) {
            int face = -1;
            int triangle = -1;
            KRVec3f position;
            float distance = 0;
            tree.projectPointOnMesh(face, triangle, position, distance, p, -1.0f);
            found += face >= 0 ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["found"] = static_cast<double>(found) / state.iterations();
}

}  // namespace

BENCHMARK(BM_TrianglesAndNormals_TriMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrianglesAndNormals_NGonMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothNormals)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentresCache)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeProjections)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
