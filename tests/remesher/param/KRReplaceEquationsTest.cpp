#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/CCS2REGaussOptions.h"
#include "remesher/param/KRRational.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRReplaceEquationRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef KRIndexAndValueCell<double> Cell;
typedef std::vector<std::pair<int, double>> Cells;

KRSparseVectorDyn<double> line(const Cells& cells) {
    KRSparseVectorDyn<double> out;
    for (const auto& c : cells) {
        out.cells.push_back(Cell(c.first, c.second));
    }
    return out;
}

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
    options.endRow = 2;
    __applyReplaceEquations(rows, equations, varToEquation, options, algo);
    EXPECT_EQ(rows[0].cells, (KRArray<Cell>{Cell(5, 2), Cell(7, 1)}));
    // 0.5 x7 - 0.5 x7 cancels.
    EXPECT_EQ(rows[1].cells, (KRArray<Cell>{Cell(5, 0.5), Cell(8, 1)}));
    // Outside the rows asked for: untouched, not even sorted.
    EXPECT_EQ(rows[2].cells, (KRArray<Cell>{Cell(9, 1), Cell(3, 4)}));

    // An equation number outside the selection stays.
    options.endRow = -1;
    options.equationOffset = 1;
    KRArray<KRSparseVectorDyn<double>> kept = {line({{3, 2}})};
    algo.applyReplaceEquations(kept, equations, varToEquation, options);
    EXPECT_EQ(kept[0].cells, (KRArray<Cell>{Cell(3, 2)}));
}

TEST(ReplaceEquationRows, SubstitutionIntoOtherEquationsRunsBothWays) {
    KRAutoRetopoAlgo algo;
    KRArray<ReplaceVarEquation> equations = {equation(1, {{2, 3}}), equation(2, {{4, 0.5}}), equation(0, {{2, 1}})};
    KRArray<int> varToEquation(5, -1);
    KRAutoRetopoAlgo::updateVarToReplaceEquIndex(varToEquation, equations, 0);
    EXPECT_EQ(varToEquation, (KRArray<int>{2, 0, 1, -1, -1}));
    KRAutoRetopoAlgo::ApplyReplEquOptions options;
    options.firstEquation = 1;
    options.endEquation = 2;
    options.firstRow = 2;
    options.endRow = 0;
    algo.applyReplaceEquations(equations, equations, varToEquation, options);
    EXPECT_EQ(equations[0].terms.cells, (KRArray<Cell>{Cell(4, 1.5)}));
    EXPECT_EQ(equations[2].terms.cells, (KRArray<Cell>{Cell(4, 0.5)}));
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
        transformUsingVariableToUsingUnknown(rows, 7, varToUnknown, &unknownToVar, &count, options, false, nullptr);
        EXPECT_EQ(varToUnknown[1], 0);
        EXPECT_EQ(varToUnknown[6], 1);
        EXPECT_EQ(varToUnknown[4], 2);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(options.unknownsBeforeConstant, 1);
        EXPECT_EQ(unknownToVar, (KRArray<int>{1, 6, 4}));
        EXPECT_EQ(rows[0].cells, (KRArray<Cell>{Cell(1, 1), Cell(2, 1), Cell(0, 1)}));
    }
    {
        KRArray<KRSparseVectorDyn<double>> rows = {line({{2, 1}, {5, 1}})};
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
        EXPECT_EQ(varToUnknown, (KRArray<int>{2, 0, -1, 1}));
        EXPECT_EQ(count, 3);
    }
}

class GaussConversion : public ::testing::Test {
protected:
    GaussConversion() : part(&algo) {}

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
    EXPECT_EQ(out[0].var, 0);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(2, 1)}));
    EXPECT_EQ(out[1].var, 1);
    EXPECT_EQ(out[1].terms.cells, (KRArray<Cell>{Cell(2, 1)}));
    EXPECT_EQ(options.firstNonUnitPivotEqu, -1);
}

TEST_F(GaussConversion, AUnitPivotKeepsTheReplacedIntegerAnIntegerCombination) {
    ASSERT_TRUE(convert({line({{0, 2}, {1, -1}})}, {1, 1}));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].var, 1);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(0, 2)}));
}

TEST_F(GaussConversion, WithoutUnitsTheHalfIntegerIssueRaisesACastCoefficient) {
    ASSERT_TRUE(convert({line({{0, 2}, {1, -3}})}, {1, 1}));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].var, 0);
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(1, 1.5)}));
    EXPECT_EQ(options.firstNonUnitPivotEqu, 0);
    KRArray<int> coefs = {1, 1};
    int raised = -1;
    setIntegerCastCoefs(coefs, raised, 0, out, false);
    EXPECT_EQ(coefs, (KRArray<int>{1, 2}));
    EXPECT_EQ(raised, 1);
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
    EXPECT_EQ(out[0].terms.cells, (KRArray<Cell>{Cell(1, 1), Cell(3, -2)}));
}

TEST(ReplaceEquationOps, FactorizationsPrecisionAndRationals) {
    KRSparseVectorDyn<double> a = line({{0, 4}, {1, 6}});
    EXPECT_FALSE(factorizeLineIfPossible(a));
    EXPECT_EQ(a.cells, (KRArray<Cell>{Cell(0, 4), Cell(1, 6)}));
    KRSparseVectorDyn<double> b = line({{0, 4}, {1, 8}});
    EXPECT_TRUE(factorizeLineIfPossible(b));
    EXPECT_EQ(b.cells, (KRArray<Cell>{Cell(0, 1), Cell(1, 2)}));
    EXPECT_FALSE(factorizeLineIfPossible(b));
    KRSparseVectorDyn<double> empty;
    EXPECT_TRUE(factorizeLineIfPossible(empty));
    KRSparseVectorDyn<double> pivot = line({{0, -2}, {1, 6}});
    EXPECT_TRUE(factorizePivotLineIfPossible(pivot));
    EXPECT_EQ(pivot.cells, (KRArray<Cell>{Cell(0, 1), Cell(1, -3)}));

    KRSparseVectorDyn<double> tiny = line({{0, 1e-9}, {1, 0}, {2, 1}});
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
    EXPECT_FALSE(RealToRational(r, 1.0 / 53.0));
    EXPECT_FALSE(RealToRational(r, 1e30));
}

TEST(ReplaceEquationOps, PivotSearchesRenamingAndLeaves) {
    KRArray<KRSparseVectorDyn<double>> rows = {line({{0, 2}, {3, 3}}), line({{1, 2}, {2, -1}, {4, 1}})};
    int cell = 7;
    int row = 7;
    ASSERT_TRUE(findUnitPivotInOtherColumns(cell, row, rows, 0, -1));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(cell, 1);
    EXPECT_FALSE(findUnitPivotInOtherColumns(cell, row, rows, 0, 2));
    EXPECT_EQ(cell, -1);
    ASSERT_TRUE(findNonNullPivotInOtherColumnsOfSameLine(cell, rows, 0, 5));
    EXPECT_EQ(cell, 0);
    EXPECT_FALSE(findUnitPivotInOtherColumnsOfSameLine(cell, rows, 0, -1));

    KRArray<int> unknownToVar = {10, 11, 12, 13, 14};
    KRArray<int> varToUnknown(15, -1);
    for (int u = 0; u < 5; ++u) {
        varToUnknown[unknownToVar[u]] = u;
    }
    swapTwoUnknownsForHalfIntegerIssue(rows, unknownToVar, varToUnknown, 0, 4);
    EXPECT_EQ(rows[0].cells, (KRArray<Cell>{Cell(3, 3), Cell(4, 2)}));
    EXPECT_EQ(rows[1].cells, (KRArray<Cell>{Cell(0, 1), Cell(1, 2), Cell(2, -1)}));
    EXPECT_EQ(unknownToVar[0], 14);
    EXPECT_EQ(varToUnknown[14], 0);
    EXPECT_EQ(varToUnknown[10], 4);

    KRArray<int> varToEqu = {0, -1, 1, 2};
    KRSparseVectorDyn<double> leaf = line({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    rmvLeafAtOrigin(varToEqu, 2, leaf);
    EXPECT_EQ(leaf.cells, (KRArray<Cell>{Cell(1, 1), Cell(3, 1)}));

    KRArray<ReplaceVarEquation> src = {equation(4, {{1, 1}}), equation(-1, {}), equation(2, {})};
    KRArray<ReplaceVarEquation> dest = {equation(0, {})};
    KRAutoRetopoAlgo::pushReplaceEquationsBySwap(dest, src);
    ASSERT_EQ(dest.size(), 3);
    EXPECT_EQ(dest[1].var, 4);
    EXPECT_EQ(dest[2].var, 2);
    EXPECT_TRUE(src.empty());
}

}  // namespace
