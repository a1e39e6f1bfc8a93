// Read and write speed of the mesh files on a generated grid of about one
// million triangles, one core. The files go to the temporary folder, so that
// after the first run they are read from and written to the page cache: the
// figures are those of the format code, not of the disk. Each benchmark
// reports the file's bytes per second.
//
// One section per format; every section takes its mesh from benchMesh().
#include "KRBenchGrid.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr long long kTriangles = 1000000;

// A grid of quads split into two triangles each, with a UV per vertex and a
// polygon group per face.
std::unique_ptr<KRMesh> makeGrid(long long triangles) {
    const int side = KRBenchGrid::sideFor(triangles);
    KRArray<KRVec3f> positions;
    KRArray<KRVec2f> uvs;
    for (int row = 0; row <= side; ++row) {
        for (int column = 0; column <= side; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row),
                                        std::sin(0.1f * static_cast<float>(row + column))));
            uvs.push_back(KRVec2f(static_cast<float>(column) / side, static_cast<float>(row) / side));
        }
    }
    KRArray<int> corners = KRBenchGrid::triangleCorners(side);
    auto mesh = std::make_unique<KRMesh>();
    mesh->swapVertices(positions);
    KRArray<int> uvCorners = corners;
    mesh->swapTriangles(corners);
    mesh->getUVsForModif(0, true)->commitUVs_swap(uvCorners, uvs);
    KRArray<int> groups;
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        groups.push_back(f / 1000);
    }
    mesh->getMeshMapsForModif().swapPolygroups(groups, false);
    return mesh;
}

const KRMesh& benchMesh() {
    static const std::unique_ptr<KRMesh> mesh = makeGrid(kTriangles);
    return *mesh;
}

std::string benchPath(const char* extension) {
    return (std::filesystem::temp_directory_path() /
            ("loftan_io_bench_" + std::to_string(::getpid()) + "." + extension))
        .string();
}

long long fileBytes(const std::string& path) { return static_cast<long long>(std::filesystem::file_size(path)); }

// Page faults of the whole process, every thread. On a virtual machine the
// first touch of fresh memory can cost more than the work done in it, so
// the count per iteration explains times the code alone does not.
long long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_minflt + usage.ru_majflt);
}

void reportPageFaults(benchmark::State& state, long long before) {
    state.counters["pageFaults"] =
        benchmark::Counter(static_cast<double>(pageFaults() - before), benchmark::Counter::kAvgIterations);
}

// ---- Native mesh file ----

KRZemMeshExportOptions nativeOptions(bool withMaps) {
    KRZemMeshExportOptions options;
    options.writeUVs = withMaps;
    options.writePolygroups = withMaps;
    return options;
}

void BM_NativeWrite(benchmark::State& state) {
    const KRMesh& mesh = benchMesh();
    const std::string path = benchPath("zmh");
    KRZemMeshExportOptions options = nativeOptions(state.range(0) != 0);
    for (auto _ : state) {
        if (!KRZemMeshIO().exportMesh(KRStringW(path.c_str()), mesh, options)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_NativeWrite)->Arg(0)->Arg(1)->ArgName("uvsAndGroups")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NativeRead(benchmark::State& state) {
    const std::string path = benchPath("zmh");
    KRZemMeshExportOptions options = nativeOptions(state.range(0) != 0);
    if (!KRZemMeshIO().exportMesh(KRStringW(path.c_str()), benchMesh(), options)) {
        state.SkipWithError("write failed");
        return;
    }
    KRZemMeshImportOptions importOptions;
    for (auto _ : state) {
        KRMesh mesh;
        if (!KRZemMeshIO().importMesh(KRStringW(path.c_str()), mesh, importOptions)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(mesh.getNumFaces());
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_NativeRead)->Arg(0)->Arg(1)->ArgName("uvsAndGroups")->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- OBJ ----
// The writer's default options: positions, UVs and faces (about 60 MB of
// text for the benchmark mesh).

void BM_ObjWrite(benchmark::State& state) {
    const KRMesh& mesh = benchMesh();
    const std::string path = benchPath("obj");
    for (auto _ : state) {
        if (!KRObjIO().exportMesh(KRStringW(path.c_str()), mesh, nullptr)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ObjWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ObjRead(benchmark::State& state) {
    const std::string path = benchPath("obj");
    if (!KRObjIO().exportMesh(KRStringW(path.c_str()), benchMesh(), nullptr)) {
        state.SkipWithError("write failed");
        return;
    }
    const long long faults = pageFaults();
    for (auto _ : state) {
        KRMesh mesh;
        if (!KRObjIO().importMesh(KRStringW(path.c_str()), mesh)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(mesh.getNumFaces());
    }
    reportPageFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ObjRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// FBX: the mesh with its UVs and smooth normals in binary 7.4, arrays
// deflated. The read is the whole import (codec, inflate, mesh and layers,
// input checks) into a scene; the document read is the codec alone.
KRIOFormat::FileExportOptions fbxOptions() {
    KRIOFormat::FileExportOptions options;
    KRIOFormat_Fbx().getDefaultExportOptions(options);
    options.exportNormals = true;
    return options;
}

bool writeFbx(const std::string& path) {
    KRScene scene;
    KRMesh copy(benchMesh());
    scene.addMesh(copy);
    KRIOFormat::FileExportOptions options = fbxOptions();
    return KRIOFormat_Fbx().fileExport(KRStringW(path.c_str()), scene, options) == 0;
}

void BM_FbxWrite(benchmark::State& state) {
    const std::string path = benchPath("fbx");
    KRScene scene;
    KRMesh copy(benchMesh());
    scene.addMesh(copy);
    KRIOFormat::FileExportOptions options = fbxOptions();
    KRIOFormat_Fbx format;
    for (auto _ : state) {
        if (format.fileExport(KRStringW(path.c_str()), scene, options) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_FbxWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole import of the file into a scene, once per iteration.
void importFbxEachIteration(benchmark::State& state, const std::string& path) {
    const long long faults = pageFaults();
    for (auto _ : state) {
        KRScene scene;
        KRIOFormat_Fbx format;
        KRIOFormat::FileImportOptions options;
        format.getDefaultImportOptions(options);
        if (format.fileImport(KRStringW(path.c_str()), scene, options) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(scene.getNumObjects(false));
    }
    reportPageFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
}

void BM_FbxRead(benchmark::State& state) {
    const std::string path = benchPath("fbx");
    if (!writeFbx(path)) {
        state.SkipWithError("write failed");
        return;
    }
    importFbxEachIteration(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_FbxRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same import of a file of the developer's (another program's writer,
// a larger mesh), named by LOFTAN_BENCH_FBX; not run without it.
const bool s_fbxFileBenchmark = [] {
    const char* path = std::getenv("LOFTAN_BENCH_FBX");
    if (path != nullptr && *path != '\0') {
        const std::string file(path);
        benchmark::RegisterBenchmark("BM_FbxReadFile",
                                     [file](benchmark::State& state) { importFbxEachIteration(state, file); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

void BM_FbxDocumentRead(benchmark::State& state) {
    const std::string path = benchPath("fbx");
    if (!writeFbx(path)) {
        state.SkipWithError("write failed");
        return;
    }
    const long long faults = pageFaults();
    for (auto _ : state) {
        KRFbxDocument document;
        std::string message;
        if (!KRFbxDocumentFile::read(KRStringW(path.c_str()), document, message)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(document.getRoot().getNumChildren());
    }
    reportPageFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_FbxDocumentRead)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
