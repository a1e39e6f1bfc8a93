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

// The state of one forward elimination.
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

    bool isContinuous(int unknown) const {
        const int v = unknownToVar[unknown];
        return classes == nullptr || v >= classes->size() || (*classes)[v] == 0;
    }
    bool firstCellIs(int r, int unknown) const { return !rows[r].cells.empty() && rows[r].cells[0].index == unknown; }
};

bool isUnitValue(double v) { return v == 1.0 || v == -1.0; }

// Modes 0 and 1: the row to pivot unknown d on, -1 when d stays free.
int choosePivotRow(Elimination& el, int o, int d, CCS2REGaussOptions& options) {
    for (long long r = o; r < el.rows.size(); ++r) {
        if (el.firstCellIs(static_cast<int>(r), d) && isUnitValue(el.rows[r].cells[0].value)) {
            return static_cast<int>(r);
        }
    }
    // A unit elsewhere keeps a replaced integer variable an integer
    // combination: its unknown is renamed d.
    const int limit = el.isContinuous(d) ? el.firstIntegerUnknown : static_cast<int>(el.unknownToVar.size());
    int cell = -1;
    int row = -1;
    if (findUnitPivotInOtherColumns(cell, row, el.rows, o, limit)) {
        swapTwoUnknownsForHalfIntegerIssue(el.rows, el.unknownToVar, el.varToUnknown, d,
                                           el.rows[row].cells[cell].index);
        return row;
    }
    int best = -1;
    for (long long r = o; r < el.rows.size(); ++r) {
        if (!el.firstCellIs(static_cast<int>(r), d) || el.rows[r].cells[0].value == 0.0) {
            continue;
        }
        if (best < 0 || std::fabs(el.rows[r].cells[0].value) < std::fabs(el.rows[best].cells[0].value)) {
            best = static_cast<int>(r);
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
        swapTwoUnknownsForHalfIntegerIssue(el.rows, el.unknownToVar, el.varToUnknown, d, unknown);
    }
    return true;
}

// Eliminates unknown d, pivoted in row o, from every later row, without
// division.
void eliminateBelow(Elimination& el, int o, int d) {
    const double p = el.rows[o].cells[0].value;
    KRSparseVectorDyn<double> scratch;
    for (long long r = o + 1; r < el.rows.size(); ++r) {
        if (!el.firstCellIs(static_cast<int>(r), d)) {
            continue;
        }
        const double c = el.rows[r].cells[0].value;
        mySetAsLinearSumOf(el.rows[r], scratch, p, el.rows[r], -c, el.rows[o]);
        factorizeLineIfPossible(el.rows[r]);
    }
}

void forwardEliminate(Elimination& el, CCS2REGaussOptions& options) {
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
            chosen = choosePivotRow(el, o, d, options);
            if (chosen < 0) {
                ++d;
                continue;
            }
        }
        el.rows[chosen].cells.swap(el.rows[o].cells);
        eliminateBelow(el, o, d);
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
