#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRIndexAndValueCell.h"

#include <algorithm>

// Orders cells by ascending minor index (the order of a normalized line).
template <typename T>
struct KRSparseVectorDyn_Comparator {
    bool operator()(const KRIndexAndValueCell<T>& a, const KRIndexAndValueCell<T>& b) const {
        return a.index < b.index;
    }
};

// One sparse line: index/value cells.
//
// A normalized line has its cells in ascending index order, each index at
// most once. addValue keeps a normalized line normalized; a line filled by
// plain appends to `cells` is normalized by reorderAndAddAfterSomePush. The
// binary searches and sorted merges of the solvers need normalized lines.
// The remesher uses T = double; the Hermitian solver takes
// std::complex<double>.
template <typename T>
class KRSparseVectorDyn {
public:
    typedef KRIndexAndValueCell<T> Cell;

    KRArray<Cell> cells;

    // Adds value at index; the line must be normalized. The first cell whose
    // index is at least `index` decides: the same index gets the value added
    // (the cell stays even when the sum is 0); a larger one gets a new cell
    // inserted before it; with no such cell the new cell is appended. A zero
    // value still makes a cell. Linear in the line length.
    void addValue(int index, T value) {
        for (Cell* c = cells.begin(); c != cells.end(); ++c) {
            if (c->index == index) {
                c->value += value;
                return;
            }
            if (c->index > index) {
                cells.insert(c, Cell(index, value));
                return;
            }
        }
        cells.push_back(Cell(index, value));
    }

    // Normalizes a line filled by appends in any order: sorts by index, then
    // keeps one cell per index holding the sum of its cells. Cells whose
    // value is exactly 0 are dropped; a sum that comes to exactly 0 drops
    // the cell summed so far (a later cell of that index starts afresh). NaN
    // counts as non-zero. The order in which equal indices are summed is not
    // defined. One sort of the line.
    void reorderAndAddAfterSomePush() {
        if (cells.empty()) {
            return;
        }
        std::sort(cells.begin(), cells.end(), KRSparseVectorDyn_Comparator<T>());
        // Compacted in place: the kept cells never outrun the cell read, and
        // a copy per line was an allocation for every row of the big systems.
        long long kept = 0;
        for (long long i = 0; i < cells.size(); ++i) {
            const Cell c = cells[i];
            if (c.value == T(0)) {
                continue;
            }
            if (kept > 0 && cells[kept - 1].index == c.index) {
                cells[kept - 1].value += c.value;
                if (cells[kept - 1].value == T(0)) {
                    --kept;
                }
                continue;
            }
            cells[kept++] = c;
        }
        cells.resize(kept);
    }
};

// Sets out to a*u + b*v. u and v must be normalized; the result is. The
// cells are merged by ascending index into `scratch` (cleared first, and
// kept by the caller to reuse its storage): an index in both lines gives
// a*u + b*v and is dropped when that is exactly 0; an index in only one line
// gives a*u or b*v and is kept even when 0. out may be u or v; scratch must
// be another line.
template <typename T>
void mySetAsLinearSumOf(KRSparseVectorDyn<T>& out, KRSparseVectorDyn<T>& scratch, T a, const KRSparseVectorDyn<T>& u,
                        T b, const KRSparseVectorDyn<T>& v) {
    typedef KRIndexAndValueCell<T> Cell;
    KRArray<Cell>& merged = scratch.cells;
    merged.clear();
    merged.reserve(u.cells.size() + v.cells.size());
    const Cell* pu = u.cells.begin();
    const Cell* pv = v.cells.begin();
    while (pu != u.cells.end() || pv != v.cells.end()) {
        if (pv == v.cells.end() || (pu != u.cells.end() && pu->index < pv->index)) {
            merged.push_back(Cell(pu->index, a * pu->value));
            ++pu;
        } else if (pu == u.cells.end() || pv->index < pu->index) {
            merged.push_back(Cell(pv->index, b * pv->value));
            ++pv;
        } else {
            const T sum = a * pu->value + b * pv->value;
            if (sum != T(0)) {
                merged.push_back(Cell(pu->index, sum));
            }
            ++pu;
            ++pv;
        }
    }
    out.cells.resize(merged.size());
    std::copy(merged.begin(), merged.end(), out.cells.begin());
}
