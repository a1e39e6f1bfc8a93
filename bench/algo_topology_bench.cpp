// The topology repairs an imported or reference mesh goes through
// (duplicated faces, manifold repair with orientation and fake-hole weld), on
// generated triangulated grids of about 100k and 1M triangles with defects
// injected at a fixed density: flipped patches, pinched vertices, extra
// faces on interior edges and duplicated faces (forward and reversed). Each
// iteration repairs a fresh copy of the defective mesh; the copy is not
// timed. Beside them, the count of parts and border loops a run logs for its
// input and its result, by its own pass and through the caches.
#include "KRBenchGrid.h"
#include "algo/topology/KRMeshPartsAndBorders.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Defects recur on a square period of cells; each kind sits at its own
// offset inside the period, so that none overlaps another.
constexpr int kDefectPeriod = 40;
constexpr int kFlippedPatchOffset = 10;
constexpr int kFlippedPatchSize = 4;
constexpr int kNonManifoldOffset = 20;
constexpr int kPinchOffset = 30;
constexpr int kDuplicateRow = 0;
constexpr int kDuplicateColumn = 5;
constexpr int kReversedDuplicateColumn = 25;

bool inPeriod(int index, int offset) { return index % kDefectPeriod == offset; }

bool inFlippedPatch(int row, int column) {
    const int r = row % kDefectPeriod - kFlippedPatchOffset;
    const int c = column % kDefectPeriod - kFlippedPatchOffset;
    return r >= 0 && r < kFlippedPatchSize && c >= 0 && c < kFlippedPatchSize;
}

class DefectiveGrid {
public:
    explicit DefectiveGrid(int cells) : m_cells(cells) {}

    void build(KRMesh& mesh) {
        for (int row = 0; row <= m_cells; ++row) {
            for (int column = 0; column <= m_cells; ++column) {
                m_positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0));
            }
        }
        for (int row = 0; row < m_cells; ++row) {
            for (int column = 0; column < m_cells; ++column) {
                addCell(row, column);
            }
        }
        KRArray<KRVec3f>& positions = mesh.getVerticesArrayForModif_internal();
        positions.swap(m_positions);
        mesh.refreshPositionsView();
        mesh.swapTriangles(m_triangles);
    }

private:
    int vertex(int row, int column) const { return row * (m_cells + 1) + column; }

    void triangle(int a, int b, int c) {
        m_triangles.push_back(a);
        m_triangles.push_back(b);
        m_triangles.push_back(c);
    }

    int newVertex(int near, float dz) {
        const KRVec3f p = m_positions[near];
        m_positions.push_back(KRVec3f(p.x + 0.5f, p.y + 0.25f, p.z + dz));
        return static_cast<int>(m_positions.size() - 1);
    }

    void addCell(int row, int column) {
        const int a = vertex(row, column);
        const int b = vertex(row, column + 1);
        const int c = vertex(row + 1, column + 1);
        const int d = vertex(row + 1, column);
        if (inFlippedPatch(row, column)) {
            triangle(a, c, b);
            triangle(a, d, c);
        } else {
            triangle(a, b, c);
            triangle(a, c, d);
        }
        if (row == 0) {
            return;
        }
        if (inPeriod(row, kDuplicateRow) && inPeriod(column, kDuplicateColumn)) {
            triangle(b, c, a);
        }
        if (inPeriod(row, kDuplicateRow) && inPeriod(column, kReversedDuplicateColumn)) {
            triangle(a, c, b);
        }
        if (inPeriod(row, kNonManifoldOffset) && inPeriod(column, kNonManifoldOffset)) {
            triangle(a, b, newVertex(a, 1.0f));
        }
        if (inPeriod(row, kPinchOffset) && inPeriod(column, kPinchOffset)) {
            const int first = newVertex(a, -1.0f);
            triangle(a, first, newVertex(first, -1.0f));
        }
    }

    int m_cells;
    KRArray<KRVec3f> m_positions;
    KRArray<int> m_triangles;
};

// 2 x cells^2 grid triangles: 100,352 for 224 cells a side, 999,698 for 707.
const KRMesh& defectiveMeshOf(long long triangles) {
    static std::map<long long, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[triangles];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        DefectiveGrid(triangles >= 1000000 ? 707 : 224).build(*mesh);
    }
    return *mesh;
}

void freshCopy(benchmark::State& state, KRMesh& mesh, const KRMesh& source) {
    state.PauseTiming();
    mesh.copy(source, false);
    state.ResumeTiming();
}

void finish(benchmark::State& state, const KRMesh& source) {
    state.SetItemsProcessed(state.iterations() * source.getNumFaces());
    state.counters["faces"] = source.getNumFaces();
}

KRMeshTopoAlgo::MakeManifoldOptions manifoldOptions() {
    return KRMeshTopoAlgo::MakeManifoldOptions{0, true, false, false, 1e-5f, true, false, nullptr, 0, 0, 0, false, {}};
}

// Duplicates first (they make edges non-manifold), then the manifold repair
// with orientation and fake-hole weld.
void BM_RepairPipeline(benchmark::State& state) {
    const KRMesh& source = defectiveMeshOf(state.range(0));
    KRMesh mesh;
    KRMeshTopoAlgo::MakeManifoldOptions options = manifoldOptions();
    int removed = 0;
    for (auto _ : state) {
        freshCopy(state, mesh, source);
        KRMeshTopoAlgo::RemoveDuplicatedFacesOptions duplicates{true};
        removed = KRMeshTopoAlgo::removeDuplicatedFaces(mesh, duplicates);
        options = manifoldOptions();
        KRMeshTopoAlgo::makeManifold(mesh, options);
    }
    finish(state, source);
    state.counters["duplicates"] = removed;
    state.counters["splits"] = options.splitCount;
    state.counters["oriented"] = options.reorientResult && KRMeshTopoAlgo::isOrientedMesh(mesh);
}

// Runs repair on a fresh copy of the defective mesh per iteration.
template <typename Repair>
void repairFreshCopies(benchmark::State& state, Repair repair) {
    const KRMesh& source = defectiveMeshOf(state.range(0));
    KRMesh mesh;
    for (auto _ : state) {
        freshCopy(state, mesh, source);
        benchmark::DoNotOptimize(repair(mesh));
    }
    finish(state, source);
}

void BM_RemoveDuplicatedFaces(benchmark::State& state) {
    repairFreshCopies(state, [](KRMesh& mesh) {
        KRMeshTopoAlgo::RemoveDuplicatedFacesOptions duplicates{true};
        return KRMeshTopoAlgo::removeDuplicatedFaces(mesh, duplicates);
    });
}

void BM_MakeManifold(benchmark::State& state) {
    repairFreshCopies(state, [](KRMesh& mesh) {
        KRMeshTopoAlgo::MakeManifoldOptions options = manifoldOptions();
        return KRMeshTopoAlgo::makeManifold(mesh, options);
    });
}

// The orientation repair alone, non-manifold edges ignored, from a built
// topology cache.
void BM_ReorientMesh(benchmark::State& state) {
    const KRMesh& source = defectiveMeshOf(state.range(0));
    KRMesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.copy(source, false);
        mesh.getTopoCache(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(KRMeshTopoAlgo::reorientMesh(mesh, true));
    }
    finish(state, source);
}

// A grid without defects, whose parts and borders one pass counts.
const KRMesh& cleanGridOf(long long triangles) {
    static std::map<long long, std::unique_ptr<KRMesh>> meshes;
    std::unique_ptr<KRMesh>& mesh = meshes[triangles];
    if (!mesh) {
        mesh = std::make_unique<KRMesh>();
        const int side = KRBenchGrid::sideFor(triangles);
        KRArray<KRVec3f>& positions = mesh->getVerticesArrayForModif_internal();
        for (int row = 0; row <= side; ++row) {
            for (int column = 0; column <= side; ++column) {
                positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0.0f));
            }
        }
        mesh->refreshPositionsView();
        KRArray<int> corners = KRBenchGrid::triangleCorners(side);
        mesh->swapTriangles(corners);
    }
    return *mesh;
}

void BM_CountPartsAndBorders(benchmark::State& state) {
    const KRMesh& grid = cleanGridOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KRMeshPartsAndBorders::count(grid).borders);
    }
    finish(state, grid);
}

// The same numbers from the topology and charts caches, built afresh.
void BM_CountPartsAndBordersThroughCaches(benchmark::State& state) {
    const KRMesh& grid = cleanGridOf(state.range(0));
    KRMesh mesh;
    for (auto _ : state) {
        freshCopy(state, mesh, grid);
        benchmark::DoNotOptimize(KRMeshPartsAndBorders::countThroughCaches(mesh).borders);
    }
    finish(state, grid);
}

BENCHMARK(BM_RepairPipeline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDuplicatedFaces)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeManifold)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReorientMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPartsAndBorders)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPartsAndBordersThroughCaches)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
