/*
 * Helpers for sparse rows whose double coefficients are meant to be integers or small fractions.
 * Two notions of integer are used: one within 1e-7 for cast coefficients and fractions, and an
 * exact one for dividing whole rows. The pivot searches share one scan and report a position among
 * the row's cells, not an unknown's index. The renaming functions put a row's cells back in index
 * order after an index has changed.
 */
#include "remesher/param/KRReplaceEquationOps.h"

#include "remesher/param/KRConstrainedSolverRounding.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kIntegerTolerance = 1e-7;
constexpr int kLargestDenominator = 49;

bool isUnit(double v) { return v == 1.0 || v == -1.0; }

bool isExactInteger(double v) { return std::isfinite(v) && v == std::trunc(v); }

template <typename Test>
bool findCellInRow(int& cell, const KRSparseVectorDyn<double>& row, Test test) {
    for (long long p = 0; p < row.cells.size(); ++p) {
        if (test(row.cells[p])) {
            cell = static_cast<int>(p);
            return true;
        }
    }
    cell = -1;
    return false;
}

// A limit of -1 switches the bound off; otherwise the limit itself is excluded.
bool belowLimit(int index, int limit) { return limit == -1 || index < limit; }

}  // namespace

// The two truncations differ when a nonzero integer lies between x - 1e-7 and x + 1e-7: for
// 2.99999995 they give 2 and 3. Around 0 both give 0, hence the separate magnitude test.
bool isNearInteger(double x) {
    return std::fabs(x) <= kIntegerTolerance || std::trunc(x - kIntegerTolerance) != std::trunc(x + kIntegerTolerance);
}

void rmvLeafAtOrigin(const KRArray<int>& varToEqu, int fixedCount, KRSparseVectorDyn<double>& row) {
    // Walking backwards keeps the positions still to be visited valid after an erase.
    for (long long p = row.cells.size() - 1; p >= 0; --p) {
        const int v = row.cells[p].index;
        const int e = v >= 0 && v < varToEqu.size() ? varToEqu[v] : -1;
        if (e >= 0 && e < fixedCount) {
            row.cells.erase(row.cells.begin() + p);
        }
    }
}

void setIntegerCastCoefs(KRArray<int>& coefs, int& raisedCount, int firstEqu,
                         const KRArray<ReplaceVarEquation>& equations, bool) {
    raisedCount = 0;
    if (firstEqu == -1) {
        return;
    }
    for (long long i = firstEqu < 0 ? 0 : firstEqu; i < equations.size(); ++i) {
        const ReplaceVarEquation& equation = equations[i];
        // A coefficient of 0 takes a variable out of the casting, on either side of the equation;
        // here it would also be the divisor.
        if (equation.var < 0 || equation.var >= coefs.size() || coefs[equation.var] == 0) {
            continue;
        }
        const double e = coefs[equation.var];
        for (const KRIndexAndValueCell<double>& t : equation.terms.cells) {
            if (t.index < 0 || t.index >= coefs.size() || coefs[t.index] == 0) {
                continue;
            }
            // With coefficients of 1 on both sides and a term value of 0.5, h is 0.5, m stops at 2
            // and the term's coefficient becomes 2, counted as raised. A later equation with the
            // same numbers then finds h = 1 and leaves it. Coefficients are read as already
            // raised, so the order of the equations matters, and earlier equations are not
            // revisited.
            const double h = coefs[t.index] * t.value / e;
            if (isNearInteger(h)) {
                continue;
            }
            for (int m = 2; m <= kLargestDenominator; ++m) {
                if (isNearInteger(m * h)) {
                    raisedCount += coefs[t.index] == 1 ? 1 : 0;
                    coefs[t.index] = std::lcm(coefs[t.index], m);
                    break;
                }
            }
        }
    }
}

// The row (4, -6, 2) has smallest magnitude 2 and becomes (2, -3, 1), signs kept. The row (4, 6)
// is refused because 6 / 4 is 1.5.
bool factorizeLineIfPossible(KRSparseVectorDyn<double>& row) {
    if (row.cells.empty()) {
        return true;
    }
    double smallest = 0.0;
    for (const KRIndexAndValueCell<double>& c : row.cells) {
        if (isUnit(c.value)) {
            return false;
        }
        const double magnitude = std::fabs(c.value);
        smallest = smallest == 0.0 ? magnitude : std::min(smallest, magnitude);
    }
    // Keeps a zero divisor out of the divisions below.
    if (!(smallest > 0.0)) {
        return false;
    }
    // The whole row is tested before anything is written, so a refused row keeps its coefficients.
    for (const KRIndexAndValueCell<double>& c : row.cells) {
        if (!isExactInteger(c.value / smallest)) {
            return false;
        }
    }
    for (KRIndexAndValueCell<double>& c : row.cells) {
        c.value /= smallest;
    }
    return true;
}

// Dividing by the signed first coefficient makes the pivot exactly 1: (-2, 4, -6) becomes (1, -2,
// 3). Unlike the division by the smallest magnitude, this can flip signs, and it refuses an empty
// row.
bool factorizePivotLineIfPossible(KRSparseVectorDyn<double>& row) {
    if (row.cells.empty() || row.cells[0].value == 0.0) {
        return false;
    }
    // A copy is needed, since cells[0] itself becomes 1 in the first step of the dividing loop.
    const double first = row.cells[0].value;
    for (const KRIndexAndValueCell<double>& c : row.cells) {
        if (!isExactInteger(c.value / first)) {
            return false;
        }
    }
    for (KRIndexAndValueCell<double>& c : row.cells) {
        c.value /= first;
    }
    return true;
}

// Exact zeros stay, as only magnitudes above 0 are matched, and the remaining cells keep their
// order.
bool fixPrecisionInReplaceEqu(KRSparseVectorDyn<double>& row, double eps) {
    const long long before = row.cells.size();
    KRIndexAndValueCell<double>* end = std::remove_if(row.cells.begin(), row.cells.end(), [&](const auto& c) {
        const double magnitude = std::fabs(c.value);
        return magnitude > 0.0 && magnitude < eps;
    });
    row.cells.erase(end, row.cells.end());
    return row.cells.size() != before;
}

// On failure only cell is reset; row keeps whatever the caller had in it.
bool findUnitPivotInOtherColumns(int& cell, int& row, const KRArray<KRSparseVectorDyn<double>>& rows, int firstRow,
                                 int limit) {
    for (long long r = firstRow < 0 ? 0 : firstRow; r < rows.size(); ++r) {
        if (findUnitPivotInOtherColumnsOfSameLine(cell, rows, static_cast<int>(r), limit)) {
            row = static_cast<int>(r);
            return true;
        }
    }
    cell = -1;
    return false;
}

// Takes the first match in cell order. The row number is used unchecked, so it must be valid.
bool findUnitPivotInOtherColumnsOfSameLine(int& cell, const KRArray<KRSparseVectorDyn<double>>& rows, int row,
                                           int limit) {
    return findCellInRow(cell, rows[row], [&](const KRIndexAndValueCell<double>& c) {
        return isUnit(c.value) && belowLimit(c.index, limit);
    });
}

bool findNonNullPivotInOtherColumnsOfSameLine(int& cell, const KRArray<KRSparseVectorDyn<double>>& rows, int row,
                                              int limit) {
    return findCellInRow(cell, rows[row], [&](const KRIndexAndValueCell<double>& c) {
        return c.value != 0.0 && belowLimit(c.index, limit);
    });
}

void swapTwoUnknownsInRow(KRSparseVectorDyn<double>& row, int a, int b) {
    bool renamed = false;
    for (KRIndexAndValueCell<double>& c : row.cells) {
        if (c.index == a || c.index == b) {
            // Both names are exchanged in a single pass; renaming a to b first and b to a
            // afterwards would merge the two.
            c.index = c.index == a ? b : a;
            renamed = true;
        }
    }
    if (renamed) {
        std::sort(row.cells.begin(), row.cells.end(), KRSparseVectorDyn_Comparator<double>());
    }
}

// The binary search needs the cells in ascending index order on entry.
void swapTwoUnknownsInSortedRow(KRSparseVectorDyn<double>& row, int a, int b) {
    typedef KRIndexAndValueCell<double> Cell;
    const auto at = [&](int index) {
        Cell* p = std::lower_bound(row.cells.begin(), row.cells.end(), index,
                                   [](const Cell& c, int i) { return c.index < i; });
        return p != row.cells.end() && p->index == index ? p : nullptr;
    };
    Cell* pa = at(a);
    Cell* pb = at(b);
    // With both unknowns present, exchanging the values equals exchanging the names, and no cell
    // has to move.
    if (pa != nullptr && pb != nullptr) {
        std::swap(pa->value, pb->value);
        return;
    }
    Cell* moved = pa != nullptr ? pa : pb;
    if (moved == nullptr) {
        return;
    }
    const int index = pa != nullptr ? b : a;
    moved->index = index;
    // Only the renamed cell is out of place: it slides to its rank.
    Cell* p = moved;
    // Renaming 1 to 5 in the indices (1, 4, 7) gives (5, 4, 7), and one step right restores (4, 5,
    // 7). A cell that moves right has no larger neighbour on its left, so the second loop then
    // does nothing.
    while (p + 1 != row.cells.end() && (p + 1)->index < p->index) {
        std::swap(*p, *(p + 1));
        ++p;
    }
    while (p != row.cells.begin() && (p - 1)->index > p->index) {
        std::swap(*p, *(p - 1));
        --p;
    }
}

void swapTwoUnknownsForHalfIntegerIssue(KRArray<KRSparseVectorDyn<double>>& rows, KRArray<int>& unknownToVar,
                                        KRArray<int>& varToUnknown, int a, int b) {
    for (KRSparseVectorDyn<double>& row : rows) {
        swapTwoUnknownsInRow(row, a, b);
    }
    // The inverse map is written from the entries already swapped, so this line has to come first.
    std::swap(unknownToVar[a], unknownToVar[b]);
    varToUnknown[unknownToVar[a]] = a;
    varToUnknown[unknownToVar[b]] = b;
}

void pushVector(KRSparseVectorDyn<double>& dst, const KRSparseVectorDyn<double>& src, int) { dst.cells = src.cells; }

// Trying denominators upwards yields the smallest one that fits: 0.75 fails as 0.75, 1.5 and 2.25,
// then gives 3 / 4. The sign goes to the numerator, and an x within 1e-7 of zero becomes 0 / 1.
bool RealToRational(KRRational& out, double x) {
    for (int d = 1; d <= kLargestDenominator; ++d) {
        // Keeps the numerator within int; the negated form refuses NaN as well.
        if (!(std::fabs(d * x) < 2147483647.0)) {
            return false;
        }
        if (isNearInteger(d * x)) {
            // Rounded before the cast, which alone would turn 2.99999995 into 2.
            out.num = static_cast<int>(roundHalfAwayFromZero(d * x));
            out.den = d;
            return true;
        }
    }
    return false;
}
