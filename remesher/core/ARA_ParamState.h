#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"
#include "remesher/param/ReplaceVarEquation.h"

// The parametrization: the UV system of the part, its seams, its
// eliminations and its rounding. Written by the UV solve (computeUVs and
// the solve towards the quad target: seams and variables, the interpolating
// curves, the replace equations, the gradient equations, the rounding) and
// cleared by clearComputeUVsOutputs (which leaves offsetEdgeBlocs and
// edgeBlocOffsetVar as they are) and calcUVs_releaseMemory. Read by the UV
// transfer and fold untangling of the same phase and by the resolve
// (uvNormalMatrixEntries).
// The part mesh's UV set, which the solve writes, is the phase's output.
struct ARA_ParamState {
    // ---- Seams ----
    // The seam blocs: the cut edges grouped into blocs between junctions,
    // the UVs of each bloc's two sides, the rotation across each bloc and
    // the blocs that carry an offset variable.
    KRArray<int> edgeBlocJunctions;
    KRArrayByBlocs<int> edgeBlocs;
    KRArray<KRArray<int>> edgeBlocSideAUVs;
    KRArray<KRArray<int>> edgeBlocSideBUVs;
    KRArray<float> edgeBlocRotations;
    KRArray<int> offsetEdgeBlocs;
    KRArray<int> edgeBlocOffsetVar;
    // Per edge of the part mesh, the seams that the system leaves without
    // one or both of their relations: the one-edge blocs of a pole star and
    // of a partial-pole cut. Their two charts need not match; the quad
    // extraction's UV check counts them apart. Kept past the solve.
    KRBoolArray openSeamEdges;

    // ---- UV system ----
    // The part is solved as one mirrored half.
    bool uvSymmetric = false;
    // The second rounding step's system.
    KRSparseMatrixDyn<double> uvStep2Matrix;
    KRArray<double> uvStep2Weights;
    KRArray<int> uvStep2Aux;
    KRBoolArray uvStep2Flags;
    KRArray<double> uvStep2Rhs;
    int uvStep2ConstantColumn = -1;
    int uvStep2FirstPairColumn = -1;
    // The variables replaced by combinations of others, and the equation
    // replacing each variable (-1 none).
    KRArray<ReplaceVarEquation> replaceEquations;
    KRArray<int> varToReplaceEquIndex;
    int fixedZeroEquCount = 0;
    // The interpolating curves' edge blocs, the variable each refers to and
    // its coordinate, the kind of each UV edge on them and the curve edges
    // left out because no grid line can follow them.
    KRArrayByBlocs<int> interpCurvEdgeBlocs;
    KRArray<int> interpCurvBlocRefVar;
    KRArray<char> interpCurvBlocCoord;
    KRArray<unsigned char> interpCurvUVEdgeKind;
    KRBoolArray interpCurvExcludedEdges;
    // One byte per UV variable, 0 = continuous.
    KRArray<char> m_calcUVs_integerVarFlags;
    KRArray<int> integerCastCoefs;
    int integerCastRaisedCount = 0;
    // The gradient rows while they are built and substituted; once their
    // unknowns are numbered they move to uvSystemRows, compressed (less than
    // half the bytes), which the normal products read.
    KRSparseMatrixDyn<double> uvSystemMatrix;
    KRSparseMatrix<double> uvSystemRows;
    // The variables whose replace equations are long stay columns of
    // uvSystemMatrix after its unknowns; line j is column (unknown count + j)
    // over the unknowns.
    KRSparseMatrixDyn<double> uvSystemColumnExpansions;
    KRArray<double> uvSystemRhs;
    KRArray<double> uvSystemWeights;
    KRArray<int> triFirstEquation;
    KRSparseMatrix<double> uvSquareMatrix;
    KRArray<double> uvSquareRhs;
    // The entries of the largest normal matrix (upper triangle) a UV solve
    // of the part built: what solving the part again would cost.
    long long uvNormalMatrixEntries = 0;
    // Above this many normal entries a damaged part is not solved again:
    // its factorizations cost minutes (cheese, genus 133: 5.5 to 12.8
    // million), where the corpus' parts of 50,000 vertices at 20,000 quads
    // stay under one million.
    static constexpr long long kMaxSolvedAgainNormalEntries = 4000000;
    bool tooCostlyToSolveAgain() const { return uvNormalMatrixEntries > kMaxSolvedAgainNormalEntries; }
    // The summed rounding error each round of the local system that casts
    // the features may take, from the setting's budget. Such a part's
    // features are many (cheese at 5,000 quads: 1,434 singular vertices,
    // 3,000 integer unknowns in the local system), and at the setting's
    // budget its local rounds (about 600, each with a direct solve of a
    // system coupled by the long seam equations) were half of its UV solve:
    // it takes a budget kCostlyLocalBudgetFactor times larger (about 150
    // rounds). Every other part keeps the setting's budget.
    static constexpr double kCostlyLocalBudgetFactor = 4.0;
    double localRoundingBudget(double budget) const {
        return tooCostlyToSolveAgain() ? budget * kCostlyLocalBudgetFactor : budget;
    }
    int calcUVs_roundingStep = 0;
    // How the last UV solve fixed its integer unknowns, and whether the
    // part's T-mesh quantization gave a folded map (its solves are rounded
    // step by step from then on).
    static constexpr int kNotRounded = 0;
    static constexpr int kQuantizedOverTMesh = 1;
    static constexpr int kRoundedStepByStep = 2;
    int uvRoundingWay = kNotRounded;
    bool uvTMeshRefused = false;
    int integerUnknownCount = 0;
    // Never written or read.
    int uvExtraStat = 0;
    int gradientEquationCount = 0;
    // Timings and counters, zeroed by clearComputeUVs_ChronosAndStats.
    double calcUVsChronos[4] = {0.0, 0.0, 0.0, 0.0};
    int calcUVsStats[4] = {0, 0, 0, 0};
};
