/*
 * Renumbers the variables of constraint rows as consecutive unknowns and expands variables through
 * their replace equations. Numbering runs in passes over the rows, and the first pass that accepts
 * a variable fixes its number, so the order of the passes is the order of the unknowns.
 * Substitution edits a line in place: a replaced cell is removed, its scaled terms are appended at
 * the end, and one normalization follows.
 */
#include "remesher/param/KRReplaceEquationRows.h"

#include <algorithm>

namespace {

constexpr char kGenusReductionUVClass = 2;

// Hands out the next number when a variable is first offered and ignores repeats and indices
// outside the map. The passes may therefore overlap without renumbering anything.
struct Numbering {
    KRArray<int>& varToUnknown;
    int next = 0;

    void number(int v) {
        if (v >= 0 && v < varToUnknown.size() && varToUnknown[v] == -1) {
            varToUnknown[v] = next++;
        }
    }
};

// A variable outside the class array counts as class 0, hence as continuous.
char classOf(const KRArray<char>& classes, int v) { return v >= 0 && v < classes.size() ? classes[v] : 0; }

template <typename Test>
void numberMatching(const KRArray<KRSparseVectorDyn<double>>& rows, Numbering& numbering, Test test) {
    for (const KRSparseVectorDyn<double>& row : rows) {
        for (const KRIndexAndValueCell<double>& c : row.cells) {
            if (test(c.index)) {
                numbering.number(c.index);
            }
        }
    }
}

// The bounds of the selection with -1 meaning from the first, to the count.
int firstOf(int first) { return first < 0 ? 0 : first; }
int endOf(int end, long long count) { return end < 0 ? static_cast<int>(count) : end; }

}  // namespace

void transformUsingVariableToUsingUnknown(KRArray<KRSparseVectorDyn<double>>& rows, int varCount,
                                          KRArray<int>& varToUnknown, KRArray<int>* unknownToVar, int* unknownCount,
                                          CCS2REGaussOptions& options, bool zeroClassFirst,
                                          const KRArray<char>* varClasses) {
    varToUnknown.clear();
    varToUnknown.resize(varCount < 0 ? 0 : varCount, -1);
    Numbering numbering{varToUnknown};
    if (zeroClassFirst && varClasses != nullptr) {
        numberMatching(rows, numbering, [&](int v) { return classOf(*varClasses, v) == 0; });
    }
    for (const int v : options.priorityVars) {
        numbering.number(v);
    }
    int counted = 0;
    if (varClasses != nullptr) {
        numberMatching(rows, numbering, [&](int v) { return classOf(*varClasses, v) != kGenusReductionUVClass; });
        // Taken before the last pass, so the class-2 variables numbered there are not counted. One
        // that was in the priority list already has its number and is included.
        counted = numbering.next;
        numberMatching(rows, numbering, [](int) { return true; });
    } else {
        // With constant 7, no priority variables and cells met in the order 5, 7, 2, 9, the
        // numbers are 5 to 0, 2 to 1, 9 to 2 and 7 to 3. unknownsBeforeConstant is then 2 and the
        // count 3.
        const int constant = options.constantVar;
        numberMatching(rows, numbering, [&](int v) { return v < constant; });
        options.unknownsBeforeConstant = numbering.next;
        numberMatching(rows, numbering, [&](int v) { return v > constant; });
        counted = numbering.next;
        numberMatching(rows, numbering, [&](int v) { return v == constant; });
    }
    // The cells are rewritten only once every variable has its number, so
    // that each pass above reads variables, never unknowns.
    for (KRSparseVectorDyn<double>& row : rows) {
        for (KRIndexAndValueCell<double>& c : row.cells) {
            if (c.index >= 0 && c.index < varToUnknown.size()) {
                c.index = varToUnknown[c.index];
            }
        }
    }
    if (unknownCount != nullptr) {
        *unknownCount = counted;
    }
    if (unknownToVar != nullptr) {
        unknownToVar->clear();
        // The numbers run from 0 without gaps, so the loop below fills each slot exactly once.
        unknownToVar->resize(numbering.next, 0);
        for (int v = 0; v < varToUnknown.size(); ++v) {
            if (varToUnknown[v] != -1) {
                (*unknownToVar)[varToUnknown[v]] = v;
            }
        }
    }
}

bool substituteReplaceEquations(KRSparseVectorDyn<double>& line, const KRArray<ReplaceVarEquation>& equations,
                                const KRArray<int>& varToEquation,
                                const KRAutoRetopoAlgo::ApplyReplEquOptions& options) {
    const int firstEquation = firstOf(options.firstEquation);
    const int endEquation = std::min(endOf(options.endEquation, equations.size()), static_cast<int>(equations.size()));
    KRArray<KRIndexAndValueCell<double>>& cells = line.cells;
    bool changed = false;
    // Counts the original cells still in the line. Bounding the loop by it leaves appended terms
    // unexamined, so an equation that names its own variable cannot loop forever.
    long long kept = cells.size();
    long long j = 0;
    while (j < kept) {
        const int v = cells[j].index;
        const int numbered = v >= 0 && v < varToEquation.size() ? varToEquation[v] : -1;
        // varToEquation may number equations from an offset, while the array and the selected
        // range start at 0. The unshifted number is tested for -1, as the shift could hide it.
        const int e = numbered - options.equationOffset;
        if (numbered < 0 || e < firstEquation || e >= endEquation || equations[e].var == -1) {
            ++j;
            continue;
        }
        const double a = cells[j].value;
        // The next cell slides into position j, so j is not advanced after a replacement.
        cells.erase(cells.begin() + j);
        --kept;
        // The equation may be this very line: its terms are then read from a
        // copy, since appending moves the cells.
        const bool self = &equations[e].terms == &line;
        // Copied after the erase, so the cell being replaced is no longer among the terms.
        const KRArray<KRIndexAndValueCell<double>> copy = self ? cells : KRArray<KRIndexAndValueCell<double>>();
        for (const KRIndexAndValueCell<double>& t : self ? copy : equations[e].terms.cells) {
            cells.push_back(KRIndexAndValueCell<double>(t.index, a * t.value));
        }
        changed = true;
    }
    // Runs even when nothing was replaced, so an untouched line also comes out normalized while
    // the result stays false.
    line.reorderAndAddAfterSomePush();
    return changed;
}

void __applyReplaceEquations(KRArray<KRSparseVectorDyn<double>>& rows, const KRArray<ReplaceVarEquation>& equations,
                             const KRArray<int>& varToEquation, const KRAutoRetopoAlgo::ApplyReplEquOptions& options,
                             const KRAutoRetopoAlgo&) {
    const int firstRow = firstOf(options.firstRow);
    // An end past the last row is cut to the row count, and a first row at or beyond the end
    // selects nothing.
    const int endRow = std::min(endOf(options.endRow, rows.size()), static_cast<int>(rows.size()));
    for (int r = firstRow; r < endRow; ++r) {
        substituteReplaceEquations(rows[r], equations, varToEquation, options);
    }
}
