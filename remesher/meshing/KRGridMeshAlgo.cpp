#include "remesher/meshing/KRGridMeshAlgo.h"

#include "remesher/meshing/KRGridMesh.h"

#include <utility>

void KRGridMeshAlgo::doGridRelax(KRGridMesh& grid, GridRelaxOptions& options) {
    const int rows = grid.rowCount;
    const int columns = grid.columnCount;
    if (!options.doRelax || options.iterationCount < 1 || rows < 3 || columns < 3 ||
        grid.points.size() < static_cast<long long>(rows) * columns) {
        return;
    }
    // Each iteration reads one buffer and writes the other, whose inner points
    // still hold the positions of two iterations back: the new point mixes the
    // neighbours of the last iteration with its own older position.
    KRArray<KRVec3f> other(grid.points);
    KRArray<KRVec3f>* source = &grid.points;
    KRArray<KRVec3f>* target = &other;
    for (int it = 0; it < options.iterationCount; ++it) {
        for (int r = 1; r < rows - 1; ++r) {
            for (int c = 1; c < columns - 1; ++c) {
                const int i = r * columns + c;
                const KRVec3f neighbours =
                    (*source)[i - columns] + (*source)[i + columns] + (*source)[i - 1] + (*source)[i + 1];
                (*target)[i] = neighbours * 0.125f + (*target)[i] * 0.5f;
            }
        }
        std::swap(source, target);
    }
    if (source != &grid.points) {
        grid.points.swap(other);
    }
}
