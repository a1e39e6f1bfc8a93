#include "algo/editing/KRCellThinning.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any mesh that reaches a lattice (its pitch a share of a face's
// edge), and well inside a long long.
constexpr double kMaxCell = 1e15;

long long cellOf(float coordinate, float cellSize) {
    return static_cast<long long>(
        std::clamp(std::floor(static_cast<double>(coordinate) / cellSize), -kMaxCell, kMaxCell));
}

struct CellEntry {
    long long cell[3];
    long long place;
};

}  // namespace

KRArray<int> KRCellThinning::heaviestPerCell(KRStaticArray<const int> points, const KRStaticArray<KRVec3f>& positions,
                                             const KRArray<float>& weights, float cellSize) {
    if (!(cellSize > 0.0f)) {
        return KRArray<int>(points.begin(), points.end());
    }
    KRArray<CellEntry> entries;
    entries.reserve(points.size());
    for (long long k = 0; k < points.size(); ++k) {
        const KRVec3f& p = positions[points[k]];
        entries.push_back({{cellOf(p.x, cellSize), cellOf(p.y, cellSize), cellOf(p.z, cellSize)}, k});
    }
    // Sorted by cell, then heaviest first, then in list order: the first
    // entry of each cell is the one kept, whatever the sort's own order.
    std::sort(entries.begin(), entries.end(), [&](const CellEntry& a, const CellEntry& b) {
        if (!std::equal(a.cell, a.cell + 3, b.cell)) {
            return std::lexicographical_compare(a.cell, a.cell + 3, b.cell, b.cell + 3);
        }
        const float wa = weights[points[a.place]];
        const float wb = weights[points[b.place]];
        return wa != wb ? wa > wb : a.place < b.place;
    });
    KRArray<long long> kept;
    for (long long k = 0; k < entries.size(); ++k) {
        if (k == 0 || !std::equal(entries[k].cell, entries[k].cell + 3, entries[k - 1].cell)) {
            kept.push_back(entries[k].place);
        }
    }
    std::sort(kept.begin(), kept.end());
    KRArray<int> result;
    result.reserve(kept.size());
    for (const long long place : kept) {
        result.push_back(points[place]);
    }
    return result;
}
