// Replace equations of the remesher's constrained systems: the Gauss-Jordan
// conversion of constraint rows, the substitution into other equations and
// the bookkeeping of equation sets.
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/CCS2REGaussOptions.h"
#include "remesher/param/KRRational.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRReplaceEquationRows.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSmallestPivot = 1e-10;
constexpr double kReplaceEquationPrecision = 1e-8;

// The state of one forward elimination. The rows holding each unknown are
// indexed: a high-genus part has tens of thousands of seam rows, and a scan
// of every row per unknown made the conversion quadratic.
struct Elimination {
    Elimination(KRArray<KRSparseVectorDyn<double>>& r, KRArray<int>& u2v, KRArray<int>& v2u, const KRArray<char>* c)
        : rows(r), unknownToVar(u2v), varToUnknown(v2u), classes(c) {}

    KRArray<KRSparseVectorDyn<double>>& rows;
    KRArray<int>& unknownToVar;
    KRArray<int>& varToUnknown;
    const KRArray<char>* classes;
    int mode = 0;
    // Pivots are taken among the unknowns below this bound.
    int pivotLimit = 0;
    int firstIntegerUnknown = 0;
    KRArray<int> pivotUnknowns;
    KRArray<int> pivotRows;
    KRArray<int> pivotOfUnknown;
    // Per unknown, rows that hold or held it (stale rows are checked on
    // use): a superset of the rows holding it. A row is added only where it
    // gains the unknown, so that a dense column's list stays its height.
    KRArray<KRArray<int>> rowsOfUnknown;
    KRArray<int> rowMark;
    int mark = 0;
    KRArray<int> unknownMark;
    int heldMark = 0;
    // A unit search that found nothing stays fruitless until a row changes.
    int fruitlessUnitSearchRow = -1;
    int fruitlessUnitSearchLimit = 0;

    bool isContinuous(int unknown) const {
        const int v = unknownToVar[unknown];
        return classes == nullptr || v >= classes->size() || (*classes)[v] == 0;
    }
    bool firstCellIs(int r, int unknown) const { return !rows[r].cells.empty() && rows[r].cells[0].index == unknown; }

    bool isUnknown(int index) const { return index >= 0 && index < rowsOfUnknown.size(); }
    void indexRows() {
        rowsOfUnknown.clear();
        rowsOfUnknown.resize(unknownToVar.size());
        unknownMark.clear();
        unknownMark.resize(unknownToVar.size(), 0);
        rowMark.clear();
        rowMark.resize(rows.size(), 0);
        // No unknown carries the current mark: every row gains all its own.
        ++heldMark;
        for (long long r = 0; r < rows.size(); ++r) {
            noteGained(static_cast<int>(r));
        }
    }
    // Marks the unknowns row r holds before it changes.
    void markHeld(int r) {
        ++heldMark;
        for (const KRIndexAndValueCell<double>& c : rows[r].cells) {
            if (isUnknown(c.index)) {
                unknownMark[c.index] = heldMark;
            }
        }
    }
    // Adds row r to the lists of the unknowns it holds now and did not hold
    // when last marked.
    void noteGained(int r) {
        for (const KRIndexAndValueCell<double>& c : rows[r].cells) {
            if (isUnknown(c.index) && unknownMark[c.index] != heldMark) {
                rowsOfUnknown[c.index].push_back(r);
            }
        }
        fruitlessUnitSearchRow = -1;
    }
    // The rows from first on whose first cell is unknown d, in row order.
    void rowsStartingWith(int d, int first, KRArray<int>& out) {
        out.clear();
        ++mark;
        for (const int r : rowsOfUnknown[d]) {
            if (r >= first && rowMark[r] != mark && firstCellIs(r, d)) {
                rowMark[r] = mark;
                out.push_back(r);
            }
        }
        std::sort(out.begin(), out.end());
    }
    // Renames unknowns a and b into each other in the rows and the maps.
    void swapUnknowns(int a, int b) {
        if (a == b) {
            return;
        }
        ++mark;
        for (const int u : {a, b}) {
            for (const int r : rowsOfUnknown[u]) {
                if (rowMark[r] != mark) {
                    rowMark[r] = mark;
                    swapTwoUnknownsInSortedRow(rows[r], a, b);
                }
            }
        }
        rowsOfUnknown[a].swap(rowsOfUnknown[b]);
        std::swap(unknownToVar[a], unknownToVar[b]);
        varToUnknown[unknownToVar[a]] = a;
        varToUnknown[unknownToVar[b]] = b;
        fruitlessUnitSearchRow = -1;
    }
    void swapRows(int a, int b) {
        if (a == b) {
            return;
        }
        markHeld(a);
        rows[a].cells.swap(rows[b].cells);
        noteGained(a);
        // Row b now holds what row a held, row a what row b held.
        markHeld(a);
        noteGained(b);
    }
    bool findUnitPivot(int& cell, int& row, int first, int limit) {
        if (fruitlessUnitSearchRow == first && fruitlessUnitSearchLimit == limit) {
            return false;
        }
        if (findUnitPivotInOtherColumns(cell, row, rows, first, limit)) {
            return true;
        }
        fruitlessUnitSearchRow = first;
        fruitlessUnitSearchLimit = limit;
        return false;
    }
};

bool isUnitValue(double v) { return v == 1.0 || v == -1.0; }

// Modes 0 and 1: the row to pivot unknown d on, -1 when d stays free.
int choosePivotRow(Elimination& el, int o, int d, CCS2REGaussOptions& options, KRArray<int>& candidates) {
    el.rowsStartingWith(d, o, candidates);
    for (const int r : candidates) {
        if (isUnitValue(el.rows[r].cells[0].value)) {
            return r;
        }
    }
    // A unit elsewhere keeps a replaced integer variable an integer
    // combination: its unknown is renamed d.
    const int limit = el.isContinuous(d) ? el.firstIntegerUnknown : static_cast<int>(el.unknownToVar.size());
    int cell = -1;
    int row = -1;
    if (el.findUnitPivot(cell, row, o, limit)) {
        el.swapUnknowns(d, el.rows[row].cells[cell].index);
        return row;
    }
    int best = -1;
    for (const int r : candidates) {
        if (el.rows[r].cells[0].value == 0.0) {
            continue;
        }
        if (best < 0 || std::fabs(el.rows[r].cells[0].value) < std::fabs(el.rows[best].cells[0].value)) {
            best = r;
        }
    }
    if (best >= 0 && options.firstNonUnitPivotEqu == -1) {
        options.firstNonUnitPivotEqu = o;
    }
    return best;
}

// Mode 2: row o pivots on d once a suitable cell is renamed d; false when
// the row has no usable cell.
bool prepareRowOfMode2(Elimination& el, int o, int d) {
    if (el.firstCellIs(o, d) && isUnitValue(el.rows[o].cells[0].value)) {
        return true;
    }
    int cell = -1;
    if (!findUnitPivotInOtherColumnsOfSameLine(cell, el.rows, o, el.pivotLimit) &&
        !findNonNullPivotInOtherColumnsOfSameLine(cell, el.rows, o, el.pivotLimit)) {
        return false;
    }
    const int unknown = el.rows[o].cells[cell].index;
    if (unknown != d) {
        el.swapUnknowns(d, unknown);
    }
    return true;
}

// Eliminates unknown d, pivoted in row o, from every later row, without
// division.
void eliminateBelow(Elimination& el, int o, int d, KRArray<int>& candidates) {
    const double p = el.rows[o].cells[0].value;
    KRSparseVectorDyn<double> scratch;
    el.rowsStartingWith(d, o + 1, candidates);
    for (const int r : candidates) {
        const double c = el.rows[r].cells[0].value;
        el.markHeld(r);
        mySetAsLinearSumOf(el.rows[r], scratch, p, el.rows[r], -c, el.rows[o]);
        factorizeLineIfPossible(el.rows[r]);
        el.noteGained(r);
    }
}

void forwardEliminate(Elimination& el, CCS2REGaussOptions& options) {
    el.indexRows();
    KRArray<int> candidates;
    int o = 0;
    int d = 0;
    while (o < el.rows.size() && d < el.pivotLimit) {
        int chosen = o;
        if (el.mode == 2) {
            if (!prepareRowOfMode2(el, o, d)) {
                ++o;
                continue;
            }
        } else {
            chosen = choosePivotRow(el, o, d, options, candidates);
            if (chosen < 0) {
                ++d;
                continue;
            }
        }
        el.swapRows(chosen, o);
        eliminateBelow(el, o, d, candidates);
        el.pivotOfUnknown[d] = static_cast<int>(el.pivotUnknowns.size());
        el.pivotUnknowns.push_back(d);
        el.pivotRows.push_back(o);
        ++o;
        ++d;
    }
}

// Back-substitution: equation k expresses its pivot unknown through free
// unknowns only. False at a vanishing pivot in modes 0 and 1.
bool backSubstitute(Elimination& el, KRArray<ReplaceVarEquation>& out) {
    out.resize(el.pivotUnknowns.size());
    for (long long k = el.pivotUnknowns.size() - 1; k >= 0; --k) {
        const KRSparseVectorDyn<double>& row = el.rows[el.pivotRows[k]];
        ReplaceVarEquation& equation = out[k];
        const double p = row.cells[0].value;
        if (row.cells.size() == 1) {
            equation.var = el.pivotUnknowns[k];
            continue;
        }
        if (std::fabs(p) < kSmallestPivot) {
            if (el.mode != 2) {
                return false;
            }
            continue;
        }
        KRArray<KRIndexAndValueCell<double>>& terms = equation.terms.cells;
        for (long long c = 1; c < row.cells.size(); ++c) {
            const int j = row.cells[c].index;
            const double factor = -row.cells[c].value / p;
            const int pivot = j < el.pivotOfUnknown.size() ? el.pivotOfUnknown[j] : -1;
            if (pivot < 0) {
                terms.push_back(KRIndexAndValueCell<double>(j, factor));
                continue;
            }
            for (const KRIndexAndValueCell<double>& t : out[pivot].terms.cells) {
                terms.push_back(KRIndexAndValueCell<double>(t.index, factor * t.value));
            }
        }
        equation.terms.reorderAndAddAfterSomePush();
        if (el.mode == 2) {
            fixPrecisionInReplaceEqu(equation.terms, kReplaceEquationPrecision);
        }
        equation.var = el.pivotUnknowns[k];
    }
    return true;
}

}  // namespace

bool KRAutoRetopoAlgo::convertConstraintSystemToReplaceEqu_Gauss(ARA_SubMeshData& part,
                                                                 KRArray<ReplaceVarEquation>& out,
                                                                 KRArray<KRSparseVectorDyn<double>>& rows, int nVars,
                                                                 CCS2REGaussOptions& options) {
    out.clear();
    options.firstNonUnitPivotEqu = -1;
    KRArray<int> varToUnknown;
    KRArray<int> unknownToVar;
    int unknownCount = 0;
    const KRArray<char>* classes = options.mode == 2 ? nullptr : &part.m_calcUVs_integerVarFlags;
    transformUsingVariableToUsingUnknown(rows, nVars, varToUnknown, &unknownToVar, &unknownCount, options,
                                         options.mode == 1, classes);
    for (KRSparseVectorDyn<double>& row : rows) {
        std::sort(row.cells.begin(), row.cells.end(), KRSparseVectorDyn_Comparator<double>());
    }
    Elimination el(rows, unknownToVar, varToUnknown, classes);
    el.mode = options.mode;
    // In mode 2 the constant column, the last unknown, is never a pivot.
    el.pivotLimit = options.mode == 2 ? unknownCount : static_cast<int>(unknownToVar.size());
    el.firstIntegerUnknown = 0;
    for (int u = 0; u < unknownToVar.size(); ++u) {
        if (!el.isContinuous(u)) {
            el.firstIntegerUnknown = u;
            break;
        }
    }
    el.pivotOfUnknown.resize(unknownToVar.size(), -1);
    forwardEliminate(el, options);
    if (!backSubstitute(el, out)) {
        return false;
    }
    rows.clear();
    for (ReplaceVarEquation& equation : out) {
        if (equation.var >= 0) {
            equation.var = unknownToVar[equation.var];
        }
        for (KRIndexAndValueCell<double>& t : equation.terms.cells) {
            t.index = unknownToVar[t.index];
        }
    }
    if (options.mode == 2) {
        KRArray<ReplaceVarEquation> kept;
        pushReplaceEquationsBySwap(kept, out);
        out.swap(kept);
    }
    return true;
}

void KRAutoRetopoAlgo::applyReplaceEquations(KRArray<KRSparseVectorDyn<double>>& rows,
                                             const KRArray<ReplaceVarEquation>& equations, const KRArray<int>& varToEqu,
                                             const ApplyReplEquOptions& options) const {
    __applyReplaceEquations(rows, equations, varToEqu, options, *this);
}

void KRAutoRetopoAlgo::applyReplaceEquations(KRArray<ReplaceVarEquation>& targets,
                                             const KRArray<ReplaceVarEquation>& replacing, const KRArray<int>& varToEqu,
                                             const ApplyReplEquOptions& options) const {
    const int count = static_cast<int>(targets.size());
    const int first = options.firstRow < 0 ? 0 : options.firstRow;
    const int end = options.endRow < 0 ? count : options.endRow;
    if (end < first) {
        // Downwards from first to end, both included.
        for (int r = std::min(first, count - 1); r >= end && r >= 0; --r) {
            substituteReplaceEquations(targets[r].terms, replacing, varToEqu, options);
        }
        return;
    }
    for (int r = first; r < end && r < count; ++r) {
        substituteReplaceEquations(targets[r].terms, replacing, varToEqu, options);
    }
}

void KRAutoRetopoAlgo::applyReplaceEquations(KRArray<KRSparseVectorDyn<KRRational>>&,
                                             const KRArray<ReplaceVarEquation>&, const KRArray<int>&,
                                             const ApplyReplEquOptions&) const {}

void KRAutoRetopoAlgo::pushReplaceEquationsBySwap(KRArray<ReplaceVarEquation>& dest, KRArray<ReplaceVarEquation>& src) {
    for (ReplaceVarEquation& equation : src) {
        if (equation.var != -1) {
            dest.push_new().swap(equation);
        }
    }
    src.clear();
}

void KRAutoRetopoAlgo::updateVarToReplaceEquIndex(KRArray<int>& varToEqu, const KRArray<ReplaceVarEquation>& equations,
                                                  int first) {
    for (long long i = 0; i < equations.size(); ++i) {
        const int v = equations[i].var;
        if (v >= 0 && v < varToEqu.size()) {
            varToEqu[v] = first + static_cast<int>(i);
        }
    }
}

namespace {

bool usesReplacedVariable(const KRArray<int>& varToEqu, const KRSparseVectorDyn<double>& line) {
    for (const KRIndexAndValueCell<double>& c : line.cells) {
        if (c.index >= 0 && c.index < varToEqu.size() && varToEqu[c.index] != -1) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool KRAutoRetopoAlgo::DEBUG_checkReplaceEquationsNotUsingAlreadyReplacedVars(
    const KRArray<int>& varToEqu, const KRArray<ReplaceVarEquation>& equations) {
    for (const ReplaceVarEquation& equation : equations) {
        if (usesReplacedVariable(varToEqu, equation.terms)) {
            return false;
        }
    }
    return true;
}

bool KRAutoRetopoAlgo::DEBUG_checkEquationsNotUsingAlreadyReplacedVars(const KRArray<int>& varToEqu,
                                                                       const KRArray<KRSparseVectorDyn<double>>& rows) {
    for (const KRSparseVectorDyn<double>& row : rows) {
        if (usesReplacedVariable(varToEqu, row)) {
            return false;
        }
    }
    return true;
}

bool KRAutoRetopoAlgo::DEBUG_checkReplaceEquationsNotUsingForbiddenReplaceVars(ARA_SubMeshData&,
                                                                               const KRArray<ReplaceVarEquation>&,
                                                                               const KRStringC&) const {
    // A debug hook of the conversion: it reports nothing in this system.
    return true;
}
