/*
 * Checks the elimination that turns linear constraints into equations of the form variable = sum
 * of terms, and the substitution of those equations into other rows. Constraint rows are first
 * renumbered from variables to unknowns, then reduced by a Gauss elimination that prefers pivots
 * of +-1, and come back as equations whose terms name only variables that stay free. Small cases
 * pin exact cells, and longer generated systems are checked by putting the equations back into the
 * rows. The row operations the elimination rests on are also tested alone.
 */
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/CCS2REGaussOptions.h"
#include "remesher/param/KRRational.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRReplaceEquationRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

typedef KRIndexAndValueCell<double> Cell;
typedef std::vector<std::pair<int, double>> Cells;

// Keeps the cells in the order given, without sorting or merging, so a test can hand over an
// unsorted row and see whether it was touched.
KRSparseVectorDyn<double> line(const Cells& cells) {
    KRSparseVectorDyn<double> out;
    for (const auto& c : cells) {
        out.cells.push_back(Cell(c.first, c.second));
    }
    return out;
}

// Reads as var = sum of the terms; the variable itself is not among the cells.
ReplaceVarEquation equation(int var, const Cells& terms) {
    ReplaceVarEquation e;
    e.var = var;
    e.terms = line(terms);
    return e;
}

TEST(ReplaceEquationRows, SubstitutionReplacesAndNormalizes) {
    KRAutoRetopoAlgo algo;
    KRArray<KRSparseVectorDyn<double>> rows = {line({{3, 2}, {5, 1}}), line({{3, 1}, {7, -0.5}, {8, 1}}),
                                               line({{9, 1}, {3, 4}})};
    const KRArray<ReplaceVarEquation> equations = {equation(3, {{7, 0.5}, {5, 0.5}})};
    KRArray<int> varToEquation(10, -1);
    varToEquation[3] = 0;
    KRAutoRetopoAlgo::ApplyReplEquOptions options;
    // endRow is exclusive here: rows 0 and 1 are rewritten. In row 0, 2 x3 + x5 with x3 = 0.5 x7 +
    // 0.5 x5 gives 2 x5 + x7, merged and sorted by index.
    options.endRow = 2;
    __applyReplaceEquations(rows, equations, varToEquation, options, algo);
    EXPECT_EQ(rows[0].cells, (KRArray<Cell>{Cell(5, 2), Cell(7, 1)}));
    // 0.5 x7 - 0.5 x7 cancels.
    EXPECT_EQ(rows[1].cells, (KRArray<Cell>{Cell(5, 0.5), Cell(8, 1)}));
    // Outside the rows asked for: untouched, not even sorted.
    EXPECT_EQ(rows[2].cells, (KRArray<Cell>{Cell(9, 1), Cell(3, 4)}));

    // An equation number outside the selection stays.
    options.endRow = -1;
    // varToEquation still holds 0 for variable 3, which is below an offset of 1, so 2 x3 comes
    // back as it was.
    options.equationOffset = 1;
    KRArray<KRSparseVectorDyn<double>> kept = {line({{3, 2}})};
    algo.applyReplaceEquations(kept, equations, varToEquation, options);
    EXPECT_EQ(kept[0].cells, (KRArray<Cell>{Cell(3, 2)}));
}

TEST(ReplaceEquationRows, SubstitutionIntoOtherEquationsRunsBothWays) {
    KRAutoRetopoAlgo algo;
    // x1 = 3 x2, x2 = 0.5 x4, x0 = x2. The equations serve both as the rows to rewrite and as the
    // source of the substitution.
    KRArray<ReplaceVarEquation> equations = {equation(1, {{2, 3}}), equation(2, {{4, 0.5}}), equation(0, {{2, 1}})};
    KRArray<int> varToEquation(5, -1);
    KRAutoRetopoAlgo::updateVarToReplaceEquIndex(varToEquation, equations, 0);
    EXPECT_EQ(varToEquation, (KRArray<int>{2, 0, 1, -1, -1}));
    KRAutoRetopoAlgo::ApplyReplEquOptions options;
    // Only equation 1, x2 = 0.5 x4, is substituted. With firstRow above endRow the end row is
    // included, unlike in the ascending case: row 2 becomes x0 = 0.5 x4 and row 0 becomes x1 = 1.5
    // x4.
    options.firstEquation = 1;
    options.endEquation = 2;
    options.firstRow = 2;
    options.endRow = 0;
    algo.applyReplaceEquations(equations, equations, varToEquation, options);
    EXPECT_EQ(equations[0].terms.cells, (KRArray<Cell>{Cell(4, 1.5)}));
    EXPECT_EQ(equations[2].terms.cells, (KRArray<Cell>{Cell(4, 0.5)}));
    // x4 has no equation, so both rewritten equations pass. The next check fails because x1 is
    // replaced by equation 0.
    EXPECT_TRUE(KRAutoRetopoAlgo::DEBUG_checkReplaceEquationsNotUsingAlreadyReplacedVars(
        varToEquation, KRArray<ReplaceVarEquation>{equations[0], equations[2]}));
    EXPECT_FALSE(KRAutoRetopoAlgo::DEBUG_checkEquationsNotUsingAlreadyReplacedVars(varToEquation, {line({{1, 1}})}));
}

TEST(ReplaceEquationRows, NumberingOrdersTheUnknowns) {
    {
        KRArray<KRSparseVectorDyn<double>> rows = {line({{6, 1}, {4, 1}, {1, 1}})};
        CCS2REGaussOptions options;
        options.mode = 2;
        options.constantVar = 4;
        KRArray<int> varToUnknown;
        KRArray<int> unknownToVar;
        int count = -1;
        // Variables 1 and 6 are numbered in ascending order and the constant 4 goes last. The
        // count of 2 leaves the constant out, while unknownsBeforeConstant is 1, the number given
        // to variable 6.
        transformUsingVariableToUsingUnknown(rows, 7, varToUnknown, &unknownToVar, &count, options, false, nullptr);
        EXPECT_EQ(varToUnknown[1], 0);
        EXPECT_EQ(varToUnknown[6], 1);
        EXPECT_EQ(varToUnknown[4], 2);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(options.unknownsBeforeConstant, 1);
        EXPECT_EQ(unknownToVar, (KRArray<int>{1, 6, 4}));
        // Indices are rewritten in place and the cells keep their old order, so a renumbered row
        // may be unsorted: 6, 4, 1 became 1, 2, 0.
        EXPECT_EQ(rows[0].cells, (KRArray<Cell>{Cell(1, 1), Cell(2, 1), Cell(0, 1)}));
    }
    {
        KRArray<KRSparseVectorDyn<double>> rows = {line({{2, 1}, {5, 1}})};
        // Variable 2 is of class 2, so it is numbered after variable 5 despite its lower index,
        // and the count does not include it.
        const KRArray<char> classes = {0, 0, 2, 0, 0, 1};
        CCS2REGaussOptions options;
        KRArray<int> varToUnknown;
        int count = -1;
        transformUsingVariableToUsingUnknown(rows, 6, varToUnknown, nullptr, &count, options, false, &classes);
        EXPECT_EQ(varToUnknown[5], 0);
        EXPECT_EQ(varToUnknown[2], 1);
        EXPECT_EQ(count, 1);
    }
    {
        // Continuous first, then the priority variables.
        KRArray<KRSparseVectorDyn<double>> rows = {line({{0, 1}, {1, 1}, {3, 1}})};
        const KRArray<char> classes = {1, 0, 0, 1};
        CCS2REGaussOptions options;
        options.priorityVars = {3};
        KRArray<int> varToUnknown;
        int count = -1;
        transformUsingVariableToUsingUnknown(rows, 4, varToUnknown, nullptr, &count, options, true, &classes);
        // Variable 1 is the only continuous one in use and comes first, then the priority variable
        // 3, then the integer variable 0. Variable 2 appears in no row and keeps -1.
        EXPECT_EQ(varToUnknown, (KRArray<int>{2, 0, -1, 1}));
        EXPECT_EQ(count, 3);
    }
}

// Holds the state a conversion needs. The algorithm is declared before the part that points to it,
// so it is built first and destroyed last.
class GaussConversion : public ::testing::Test {
protected:
    GaussConversion() : part(&algo) {}

    // Takes the rows by value, so the conversion works on a copy and callers can still test their
    // own rows afterwards. The number of variables is the size of classes. options stays between
    // calls: a test may set constantVar before and read firstNonUnitPivotEqu after.
    bool convert(KRArray<KRSparseVectorDyn<double>> rows, const KRArray<char>& classes, int mode = 0) {
        part.m_calcUVs_integerVarFlags = classes;
        options.mode = mode;
        out.clear();
        return algo.convertConstraintSystemToReplaceEqu_Gauss(part, out, rows, static_cast<int>(classes.size()),
                                                              options);
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;
    CCS2REGaussOptions options;
    KRArray<ReplaceVarEquation> out;
};

TEST_F(GaussConversion, TwoEqualitiesGiveUnitEquationsOfTheFirstVariables) {
    ASSERT_TRUE(convert({line({{0, 1}, {1, -1}}), line({{1, 1}, {2, -1}})}, {0, 0, 0}));
    ASSERT_EQ(out.size(), 2);
    // The rows say x0 = x1 and x1 = x2. Since x1 is itself replaced, the first equation must go
    // through to x2.
    EXPECT_EQ(out[0].var, 0);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(2, 1)}));
    EXPECT_EQ(out[1].var, 1);
    EXPECT_EQ(out[1].terms.cells, (KRArray<Cell>{Cell(2, 1)}));
    // -1 says that no equation needed a pivot other than +-1.
    EXPECT_EQ(options.firstNonUnitPivotEqu, -1);
}

TEST_F(GaussConversion, AUnitPivotKeepsTheReplacedIntegerAnIntegerCombination) {
    // 2 x0 - x1 = 0 is solved for x1, whose coefficient is a unit, giving x1 = 2 x0. Solving for
    // x0 would give x1 / 2, which is not an integer for odd x1.
    ASSERT_TRUE(convert({line({{0, 2}, {1, -1}})}, {1, 1}));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].var, 1);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(0, 2)}));
}

TEST_F(GaussConversion, WithoutUnitsTheHalfIntegerIssueRaisesACastCoefficient) {
    // 2 x0 - 3 x1 = 0 has no unit coefficient, so x0 = 1.5 x1 is accepted and the equation's
    // number, 0, is recorded.
    ASSERT_TRUE(convert({line({{0, 2}, {1, -3}})}, {1, 1}));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].var, 0);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(1, 1.5)}));
    EXPECT_EQ(options.firstNonUnitPivotEqu, 0);
    KRArray<int> coefs = {1, 1};
    int raised = -1;
    // x0 is an integer only if x1 is even: the cast coefficient of x1 goes from 1 to 2, since 1.5
    // * 2 = 3, and one raise is counted.
    setIntegerCastCoefs(coefs, raised, 0, out, false);
    EXPECT_EQ(coefs, (KRArray<int>{1, 2}));
    EXPECT_EQ(raised, 1);
    // A start of -1, the value for no non-unit pivot, raises nothing and resets the count to 0.
    setIntegerCastCoefs(coefs, raised, -1, out, false);
    EXPECT_EQ(raised, 0);
}

TEST_F(GaussConversion, AnEmptySetAndChainsOfRows) {
    EXPECT_TRUE(convert({}, {0, 0}));
    EXPECT_TRUE(out.empty());
    // x0 + x1 - x2 = 0, x1 - x3 = 0: x1 = x3, x0 = x2 - x3.
    ASSERT_TRUE(convert({line({{0, 1}, {1, 1}, {2, -1}}), line({{1, 1}, {3, -1}})}, {0, 0, 0, 0}));
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].var, 0);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(2, 1), Cell(3, -1)}));
    EXPECT_EQ(out[1].var, 1);
    EXPECT_EQ(out[1].terms.cells, (KRArray<Cell>{Cell(3, 1)}));
}

// Mode 2 with the constant column 3 (value -1): x0 - x1 = 2 and a row of the
// constant alone, which is skipped.
TEST_F(GaussConversion, TheConstantColumnIsNeverAPivot) {
    options.constantVar = 3;
    ASSERT_TRUE(convert({line({{3, 5}}), line({{0, 1}, {1, -1}, {3, 2}})}, {0, 0, 0, 0}, 2));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].var, 0);
    // As the constant column stands for -1, x1 - 2 x3 reads x1 + 2.
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(1, 1), Cell(3, -2)}));
}

namespace {

// The seam end rows of a chain of blocs between points 0..n-1, each point
// with a side-A and a side-B UV (variables 4p, 4p+1 and 4p+2, 4p+3):
// R(r)(b[p+1] - b[p]) = a[p+1] - a[p], r turning with p. Every third point
// is integer, every fifth a genus-reduction UV: the pivots then go through
// the renaming of units found in other columns.
KRArray<KRSparseVectorDyn<double>> seamChainRows(int n, KRArray<char>& classes) {
    // Quarter turns as row-major 2 x 2 matrices: 0, 90, 180 and 270 degrees. Each matrix row has a
    // single non-zero entry, so a seam row has four cells.
    static const int kRotations[4][4] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
    classes.clear();
    for (int p = 0; p < n; ++p) {
        // Class 2 wins where both rules apply: point 9 is a multiple of 3 but gets 2. The four
        // variables of a point share its class.
        const char c = p % 5 == 4 ? 2 : (p % 3 == 0 ? 1 : 0);
        for (int k = 0; k < 4; ++k) {
            classes.push_back(c);
        }
    }
    KRArray<KRSparseVectorDyn<double>> rows;
    for (int p = 0; p + 1 < n; ++p) {
        const int* rotation = kRotations[p % 4];
        for (int q = 0; q < 2; ++q) {
            Cells cells;
            for (int k = 0; k < 2; ++k) {
                // Zero entries are left out so that the rows hold no explicit zeros, which could
                // be taken for pivots.
                if (rotation[2 * q + k] != 0) {
                    cells.push_back({4 * (p + 1) + 2 + k, rotation[2 * q + k]});
                    cells.push_back({4 * p + 2 + k, -rotation[2 * q + k]});
                }
            }
            // The a side is moved to the left, so the row sums to zero. For p = 0 and q = 0 the
            // row is x6 - x2 + x0 - x4 = 0.
            cells.push_back({4 * p + q, 1});
            cells.push_back({4 * (p + 1) + q, -1});
            KRSparseVectorDyn<double> row = line(cells);
            row.reorderAndAddAfterSomePush();
            rows.push_back(row);
        }
    }
    return rows;
}

// Small rows of coefficients +-1 and +-2 drawn from a fixed sequence.
KRArray<KRSparseVectorDyn<double>> drawnRows(int rowCount, int varCount, unsigned seed, KRArray<char>& classes) {
    unsigned state = seed;
    const auto next = [&](unsigned bound) {
        // The unsigned state wraps modulo its range. The low 8 bits are dropped because the low
        // bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    classes.clear();
    for (int v = 0; v < varCount; ++v) {
        classes.push_back(static_cast<char>(next(3)));
    }
    KRArray<KRSparseVectorDyn<double>> rows;
    for (int r = 0; r < rowCount; ++r) {
        KRSparseVectorDyn<double> row;
        // Two to four cells are drawn. The same variable can come up twice, so the row is
        // reordered and added up before it is stored.
        for (unsigned k = 0, n = 2 + next(3); k < n; ++k) {
            const double values[4] = {1, -1, 2, -2};
            row.cells.push_back(Cell(static_cast<int>(next(varCount)), values[next(4)]));
        }
        row.reorderAndAddAfterSomePush();
        rows.push_back(row);
    }
    return rows;
}

// The largest magnitude left in a row once every replaced variable is
// written through its equation.
double residualOf(const KRSparseVectorDyn<double>& row, const KRArray<ReplaceVarEquation>& equations) {
    std::map<int, double> sum;
    for (const Cell& c : row.cells) {
        const auto replaced = std::find_if(equations.begin(), equations.end(),
                                           [&](const ReplaceVarEquation& e) { return e.var == c.index; });
        if (replaced == equations.end()) {
            sum[c.index] += c.value;
            continue;
        }
        // One pass is enough only because no term names a replaced variable. For the row x0 - x1
        // with x0 = x2 and x1 = x2, the sum at 2 is 1 - 1 = 0.
        for (const Cell& t : replaced->terms.cells) {
            sum[t.index] += c.value * t.value;
        }
    }
    double worst = 0.0;
    for (const auto& s : sum) {
        worst = std::max(worst, std::fabs(s.second));
    }
    return worst;
}

}  // namespace

// Long chains of seam rows and drawn rows, both modes: every row holds
// through the equations and no equation names a replaced variable.
TEST_F(GaussConversion, EveryRowHoldsThroughTheEquations) {
    // A seed of 0 selects the seam chain, so drawn rows need another seed. For the chain, size is
    // the number of points: 60 points give 118 rows over 240 variables. For drawn rows it is the
    // number of rows, over twice as many variables.
    struct Case {
        const char* name;
        int mode;
        int size;
        unsigned seed;
    };
    const Case cases[] = {{"seam chain", 0, 60, 0},  {"seam chain, continuous first", 1, 60, 0},
                          {"drawn rows", 0, 14, 7},  {"drawn rows, continuous first", 1, 14, 11},
                          {"drawn rows", 0, 14, 23}, {"drawn rows, continuous first", 1, 14, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.seed);
        KRArray<char> classes;
        const KRArray<KRSparseVectorDyn<double>> rows =
            c.seed == 0 ? seamChainRows(c.size, classes) : drawnRows(c.size, 2 * c.size, c.seed, classes);
        ASSERT_TRUE(convert(rows, classes, c.mode));
        EXPECT_FALSE(out.empty());
        for (const ReplaceVarEquation& e : out) {
            for (const Cell& t : e.terms.cells) {
                // Checked before the residuals, which are computed with a single substitution and
                // mean nothing if an equation still names a replaced variable.
                EXPECT_TRUE(std::none_of(out.begin(), out.end(), [&](const auto& o) { return o.var == t.index; }))
                    << "equation of " << e.var << " names replaced " << t.index;
            }
        }
        for (const KRSparseVectorDyn<double>& row : rows) {
            EXPECT_LT(residualOf(row, out), 1e-9);
        }
    }
}

// The renaming that keeps a sorted row sorted gives the row a full sort
// gives: both unknowns held, one moving past several cells either way, an
// end cell, neither held.
TEST(ReplaceEquationOps, RenamingInASortedRowKeepsItSorted) {
    const KRSparseVectorDyn<double> row = line({{1, 1}, {3, -2}, {4, 5}, {7, 3}, {9, -1}});
    // For (3, 7) the two values change places: -2 ends at 7 and 3 at 3. For (1, 8) the first cell
    // moves past 3, 4 and 7; for (9, 0) the last one moves to the front. (4, 5) and (9, 10) rename
    // without moving, and (7, 7) changes nothing.
    const int pairs[][2] = {{3, 7}, {1, 8}, {9, 0}, {4, 5}, {9, 10}, {2, 6}, {7, 7}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        SCOPED_TRACE(pair[1]);
        KRSparseVectorDyn<double> expected = row;
        swapTwoUnknownsInRow(expected, pair[0], pair[1]);
        KRSparseVectorDyn<double> renamed = row;
        swapTwoUnknownsInSortedRow(renamed, pair[0], pair[1]);
        EXPECT_EQ(renamed.cells, expected.cells);
    }
}

TEST(ReplaceEquationOps, FactorizationsPrecisionAndRationals) {
    // 4 and 6 share the factor 2, yet the row is left whole. 4 and 8 become 1 and 2 because 4
    // divides both; a second call finds nothing to divide and answers false, whereas an empty row
    // answers true.
    KRSparseVectorDyn<double> a = line({{0, 4}, {1, 6}});
    EXPECT_FALSE(factorizeLineIfPossible(a));
    EXPECT_EQ(a.cells, (KRArray<Cell>{Cell(0, 4), Cell(1, 6)}));
    KRSparseVectorDyn<double> b = line({{0, 4}, {1, 8}});
    EXPECT_TRUE(factorizeLineIfPossible(b));
    EXPECT_EQ(b.cells, (KRArray<Cell>{Cell(0, 1), Cell(1, 2)}));
    EXPECT_FALSE(factorizeLineIfPossible(b));
    KRSparseVectorDyn<double> empty;
    EXPECT_TRUE(factorizeLineIfPossible(empty));
    // The pivot version also turns the sign: dividing by -2 makes the leading cell +1 and the
    // other -3.
    KRSparseVectorDyn<double> pivot = line({{0, -2}, {1, 6}});
    EXPECT_TRUE(factorizePivotLineIfPossible(pivot));
    EXPECT_EQ(pivot.cells, (KRArray<Cell>{Cell(0, 1), Cell(1, -3)}));

    KRSparseVectorDyn<double> tiny = line({{0, 1e-9}, {1, 0}, {2, 1}});
    // The cell of 1e-9 is below the limit and goes away. The exact zero stays and does not count
    // as a change, so the second call answers false.
    EXPECT_TRUE(fixPrecisionInReplaceEqu(tiny, 1e-8));
    EXPECT_EQ(tiny.cells, (KRArray<Cell>{Cell(1, 0), Cell(2, 1)}));
    EXPECT_FALSE(fixPrecisionInReplaceEqu(tiny, 1e-8));

    KRRational r;
    ASSERT_TRUE(RealToRational(r, 0.5));
    EXPECT_EQ(r.num, 1);
    EXPECT_EQ(r.den, 2);
    ASSERT_TRUE(RealToRational(r, 0.3));
    EXPECT_EQ(r.num, 3);
    EXPECT_EQ(r.den, 10);
    ASSERT_TRUE(RealToRational(r, -2.0));
    EXPECT_EQ(r.num, -2);
    EXPECT_EQ(r.den, 1);
    // The search is bounded: a value without a small enough fraction, or one too large, answers
    // false, and callers must check before reading r.
    EXPECT_FALSE(RealToRational(r, 1.0 / 53.0));
    EXPECT_FALSE(RealToRational(r, 1e30));
}

TEST(ReplaceEquationOps, PivotSearchesRenamingAndLeaves) {
    KRArray<KRSparseVectorDyn<double>> rows = {line({{0, 2}, {3, 3}}), line({{1, 2}, {2, -1}, {4, 1}})};
    // Both outputs start at 7, a value no search returns here, so that a result left unwritten
    // shows up.
    int cell = 7;
    int row = 7;
    // Row 0 has only 2 and 3. The first unit is the -1 of unknown 2 in row 1, and cell is its
    // position in that row, not its column.
    ASSERT_TRUE(findUnitPivotInOtherColumns(cell, row, rows, 0, -1));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(cell, 1);
    // The last argument bounds the columns from above, exclusively, and -1 means no bound. Below
    // column 2 there are only coefficients of 2, so the search fails and sets cell to -1.
    EXPECT_FALSE(findUnitPivotInOtherColumns(cell, row, rows, 0, 2));
    EXPECT_EQ(cell, -1);
    ASSERT_TRUE(findNonNullPivotInOtherColumnsOfSameLine(cell, rows, 0, 5));
    EXPECT_EQ(cell, 0);
    EXPECT_FALSE(findUnitPivotInOtherColumnsOfSameLine(cell, rows, 0, -1));

    KRArray<int> unknownToVar = {10, 11, 12, 13, 14};
    KRArray<int> varToUnknown(15, -1);
    // The two maps must be inverse to each other before the swap, which has to keep them so.
    for (int u = 0; u < 5; ++u) {
        varToUnknown[unknownToVar[u]] = u;
    }
    // Unknowns 0 and 4 trade numbers in every row and in both maps. In row 0 the coefficient 2
    // moves from 0 to 4, in row 1 the coefficient 1 moves from 4 to 0, and both rows stay sorted.
    swapTwoUnknownsForHalfIntegerIssue(rows, unknownToVar, varToUnknown, 0, 4);
    EXPECT_EQ(rows[0].cells, (KRArray<Cell>{Cell(3, 3), Cell(4, 2)}));
    EXPECT_EQ(rows[1].cells, (KRArray<Cell>{Cell(0, 1), Cell(1, 2), Cell(2, -1)}));
    EXPECT_EQ(unknownToVar[0], 14);
    EXPECT_EQ(varToUnknown[14], 0);
    EXPECT_EQ(varToUnknown[10], 4);

    KRArray<int> varToEqu = {0, -1, 1, 2};
    KRSparseVectorDyn<double> leaf = line({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    // Drops the cells whose variable has an equation numbered below 2: variables 0 and 2 go.
    // Variable 1 has no equation and variable 3 has number 2, so they stay.
    rmvLeafAtOrigin(varToEqu, 2, leaf);
    EXPECT_EQ(leaf.cells, (KRArray<Cell>{Cell(1, 1), Cell(3, 1)}));

    KRArray<ReplaceVarEquation> src = {equation(4, {{1, 1}}), equation(-1, {}), equation(2, {})};
    KRArray<ReplaceVarEquation> dest = {equation(0, {})};
    // Equations with var -1 are dropped on the way, the others are appended in order behind those
    // already in dest, and src is left empty.
    KRAutoRetopoAlgo::pushReplaceEquationsBySwap(dest, src);
    ASSERT_EQ(dest.size(), 3);
    EXPECT_EQ(dest[1].var, 4);
    EXPECT_EQ(dest[2].var, 2);
    EXPECT_TRUE(src.empty());
}

}  // namespace
