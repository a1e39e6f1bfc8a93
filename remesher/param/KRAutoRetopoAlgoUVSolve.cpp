// The parametrization phase of a part: the mixed-integer UV system (seam
// relations and anchors as replace equations, gradient rows as weighted
// least squares, integer variables) reduced to a square system over the
// remaining unknowns, solved with rounding, and written into the part mesh's
// UVs, whose integer grid the quad extraction traces.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework/math/KRCholmodFactorization.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/CCS2REGaussOptions.h"
#include "remesher/param/KRConstrainedSolver.h"
#include "remesher/param/KRReplaceEquationOps.h"
#include "remesher/param/KRReplaceEquationRows.h"
#include "remesher/param/KRSparseMatrixAlgo.h"
#include "remesher/param/KRUVCutServer.h"
#include "remesher/param/KRUVFoldUntangling.h"
#include "remesher/param/KRUVSolveSnapshot.h"
#include "remesher/param/KRUVSystemServer.h"
#include "remesher/param/KRUVTMeshRounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kUVSolve = 2;
// A replace equation with more terms stays a column of the rows, expanded
// once in the normal product: the seam relations of a part with many
// singular vertices or handles chain into equations of a thousand terms and
// more, and substituted into every gradient row along a seam they made the
// normal product cost minutes.
constexpr long long kLongEquationTerms = 128;
// How far the grid's cell count may miss the part's quad target before the
// part is solved again: with ExactQuadCount, and without (where the count
// may drift further, the field following the surface's detail).
constexpr double kQuadTargetTolerance = 0.02;
constexpr double kAdaptiveQuadTargetTolerance = 0.05;
constexpr int kMaxQuadTargetResolves = 2;
// A re-solve scales the size field's lengths by at most this factor either
// way. The solve's miss is mostly a matter of a tenth or two, and small
// parts of 10 quads asked come back with up to eight times that (boeing at
// 1,000 quads); a grid far more off is not one the size field explains (a
// few folded UV triangles of a tiny part hold 1e-7 cells for 10 asked), and
// a field scaled by the whole miss made the extraction walk a billion cells
// and reserve hundreds of megabytes.
constexpr double kMaxTELScaleStep = 4.0;
// Fewer cells than one: the UVs collapsed, and no scale of the field
// brings the grid back; the part goes on with this solve and the damaged
// result's other ways.
constexpr double kLeastCellsToScale = 1.0;
// Analyses the UV solves of a part keep for its re-solves: the relaxed
// system and the rounds' systems of a solve.
constexpr int kKeptUVAnalyses = 4;
const float kBuildStepWeights[] = {1.0f, 1.0f, 1.0f, 1.0f, 5.0f, 2.0f, 10.0f};

// Publishes the running UV solve in the part record, undone however the
// solve is left.
class UVSolveScope {
public:
    UVSolveScope(ARA_SubMeshData& part, KRConstrainedSolver<double>& solver) : m_part(part) {
        m_part.roundingContext = ARA_SubMeshData::RoundingContext();
        m_part.roundingContext.solver = &solver;
        m_part.roundingContext.unknownToVar = &part.unknownToVar;
        m_part.roundingContext.varToUnknown = &part.varToUnknown;
        m_part.currentSolveKind = kUVSolve;
        m_part.calcUVs_roundingStep = 0;
        m_part.uvRoundingWay = ARA_ParamState::kNotRounded;
    }
    ~UVSolveScope() {
        m_part.currentSolveKind = 0;
        m_part.roundingContext = ARA_SubMeshData::RoundingContext();
    }
    UVSolveScope(const UVSolveScope&) = delete;
    UVSolveScope& operator=(const UVSolveScope&) = delete;

private:
    ARA_SubMeshData& m_part;
};

bool nextStepAborts(KRProgressBar& bar) {
    bar.startNextStep();
    return bar.mustAbort();
}

void emptySystem(ARA_SubMeshData& part) {
    part.m_calcUVs_integerVarFlags.clear();
    part.integerCastCoefs.clear();
    part.uvSystemMatrix.lines.clear();
    part.uvSystemMatrix.nCols = 0;
    part.uvSystemMatrix.nRows = 0;
    part.uvSystemMatrix.rowMajor = true;
    part.uvSystemRows = KRSparseMatrix<double>();
    part.uvSystemColumnExpansions = KRSparseMatrixDyn<double>();
    part.uvSystemRhs.clear();
    part.uvSystemWeights.clear();
    part.triFirstEquation.clear();
    part.varToUnknown.clear();
    part.unknownToVar.clear();
    // A solve made again (towards the quad target) would otherwise build
    // its whole system beside the last solve's normal matrix.
    part.uvSquareMatrix = KRSparseMatrix<double>();
    part.uvSquareRhs = KRArray<double>();
}

// A conversion's output fit to join the part's equations: every equation
// replaces a variable of the system that nothing replaces yet, through
// variables of the system.
bool equationsFitTheSystem(const ARA_SubMeshData& part, const KRArray<ReplaceVarEquation>& created) {
    const long long V = part.varToReplaceEquIndex.size();
    for (const ReplaceVarEquation& equation : created) {
        if (equation.var < 0 || equation.var >= V || part.varToReplaceEquIndex[equation.var] != -1) {
            return false;
        }
        for (const KRIndexAndValueCell<double>& t : equation.terms.cells) {
            if (t.index < 0 || t.index >= V) {
                return false;
            }
        }
    }
    return true;
}

int integerUnknownsOf(ARA_SubMeshData& part, KRArray<int>& integerVars, KRArray<double>& steps) {
    integerVars.clear();
    steps.clear();
    for (int u = 0; u < part.unknownToVar.size(); ++u) {
        const int var = part.unknownToVar[u];
        if (part.m_calcUVs_integerVarFlags[var] != 0 && part.varToReplaceEquIndex[var] == -1) {
            integerVars.push_back(u);
            if (part.integerCastRaisedCount > 0) {
                steps.push_back(static_cast<double>(part.integerCastCoefs[var]));
            }
        }
    }
    return static_cast<int>(integerVars.size());
}

// The number of grid cells the UVs hold: their unsigned area.
double uvCellCount(const ARA_SubMeshData& part) {
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    const KRArray<KRVec2f>& uvs = uvSet.getUVCoords();
    const KRArray<int>& corners = uvSet.getCornerIndices();
    double area = 0.0;
    for (long long c = 0; c + 2 < corners.size(); c += 3) {
        const KRVec2f& a = uvs[corners[c]];
        const KRVec2f& b = uvs[corners[c + 1]];
        const KRVec2f& d = uvs[corners[c + 2]];
        area += std::fabs(double(b.x - a.x) * (d.y - a.y) - double(b.y - a.y) * (d.x - a.x)) * 0.5;
    }
    return area;
}

// The cells the size field asks for: each triangle's area over the area of
// its grid cell.
double fieldCellCount(const ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    const long long T = corners.size() / 3;
    const bool perTriangle = part.hasTELPerTriangle(T);
    double cells = 0.0;
    for (long long t = 0; t < T; ++t) {
        const KRVec3f& a = p[corners[3 * t]];
        const double area = 0.5 * (p[corners[3 * t + 1]] - a).cross(p[corners[3 * t + 2]] - a).length();
        const double cell =
            perTriangle ? double(part.triangleTEL(0, t)) * part.triangleTEL(1, t) : double(part.baseTEL) * part.baseTEL;
        cells += cell > 0.0 ? area / cell : 0.0;
    }
    return cells;
}

// A coarser grid still keeps the curvature's floor on the curved triangles.
void scaleTEL(const KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, float factor) {
    const KRArray<float> before[2] = {part.triTEL[0], part.triTEL[1]};
    for (KRArray<float>& tel : part.triTEL) {
        for (float& length : tel) {
            length *= factor;
        }
    }
    if (factor > 1.0f) {
        algo.boundTELGrowthByCurvature(part, before);
    }
    part.baseTEL *= factor;
    part.baseTELU *= factor;
    part.baseTELV *= factor;
}

double countMiss(const ARA_SubMeshData& part, double cells) { return std::fabs(cells / part.targetQuadCount - 1.0); }

// The factor on the field's lengths that moves a grid of these cells
// towards the part's target, bounded.
float boundedScaleTowardsTarget(const ARA_SubMeshData& part, double cells) {
    const double factor = std::sqrt(cells / part.targetQuadCount);
    return static_cast<float>(std::clamp(factor, 1.0 / kMaxTELScaleStep, kMaxTELScaleStep));
}

// Without ExactQuadCount the size field only shrinks its lengths where the
// surface bends, which on detailed meshes asks for several times the quads
// the caller wants: the whole field is scaled to the target first.
void scaleFieldToQuadTarget(const KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    const double cells = fieldCellCount(part);
    if (cells > 0.0 && countMiss(part, cells) > kAdaptiveQuadTargetTolerance) {
        scaleTEL(algo, part, static_cast<float>(std::sqrt(cells / part.targetQuadCount)));
    }
}

// Lends the part's UV solves one CHOLMOD store for the time it lives.
class SharedUVFactorization {
public:
    SharedUVFactorization(ARA_SubMeshData& part, KRCholmodFactorization& store) : m_part(part) {
        m_part.uvFactorization = &store;
    }
    ~SharedUVFactorization() { m_part.uvFactorization = nullptr; }
    SharedUVFactorization(const SharedUVFactorization&) = delete;
    SharedUVFactorization& operator=(const SharedUVFactorization&) = delete;

private:
    ARA_SubMeshData& m_part;
};

// The size field meets the quad target only as an estimate; the solve,
// pulled between the field and its integer constraints, usually shrinks the
// grid by a tenth or more. While the cells miss the target, the field is
// scaled by the miss and the part solved once more; the part keeps the
// solve nearest the target, so a correction never ends farther away. Every
// solve starts from the seeds and the UVs the part had before the first one
// (the solve reads the part's UVs, and would otherwise start from the last
// solve's). A part of high genus is solved again however long its solves
// take: a scaled solve can land farther off before it lands near (cheese at
// 1,000 quads: 1,616 cells, then 1,751, then 978).
KRPartOutcome solveTowardsQuadTarget(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    const double tolerance = algo.sizeFieldOptions.exactQuadCount ? kQuadTargetTolerance : kAdaptiveQuadTargetTolerance;
    KRCholmodFactorization analyses;
    analyses.setKeptAnalysisCount(kKeptUVAnalyses);
    const SharedUVFactorization shared(part, analyses);
    KRScopedProgressLevel level(*algo.progressBar, static_cast<float>(1 + kMaxQuadTargetResolves));
    algo.progressBar->startNextStep(1.0f);
    const KRArray<int> seedsBefore = part.uvIntegerVertices;
    const KRArray<KRVec2f> uvsBefore = KRUVCutServer::partUVs(*part.inputRefMesh).getUVCoords();
    KRPartOutcome result = algo.calcUVs_buildAndSolveSystem(part);
    if (result != KRPartOutcome::kDone || algo.progressBar->mustAbort()) {
        return result;
    }
    double cells = uvCellCount(part);
    KRUVSolveSnapshot best;
    best.take(part);
    double bestMiss = countMiss(part, cells);
    if (cells < kLeastCellsToScale) {
        KRLogServer::userLog(
            "Part %d: %.2g grid cells from the UVs for %d quads asked: not solved again at another size\n",
            part.partIndex, cells, part.targetQuadCount);
    }
    for (int resolve = 0;
         resolve < kMaxQuadTargetResolves && cells >= kLeastCellsToScale && countMiss(part, cells) > tolerance;
         ++resolve) {
        KRLogServer::userLog("Part %d: %.0f quads from the UVs for %d asked, solved again with the size field scaled\n",
                             part.partIndex, cells, part.targetQuadCount);
        algo.progressBar->startNextStep(1.0f);
        scaleTEL(algo, part, boundedScaleTowardsTarget(part, cells));
        part.uvIntegerVertices = seedsBefore;
        KRUVSolveSnapshot::putBackUVs(part, uvsBefore);
        result = algo.calcUVs_buildAndSolveSystem(part);
        if (result == KRPartOutcome::kAborted || algo.progressBar->mustAbort()) {
            return KRPartOutcome::kAborted;
        }
        if (result != KRPartOutcome::kDone) {
            break;
        }
        cells = uvCellCount(part);
        if (countMiss(part, cells) < bestMiss) {
            bestMiss = countMiss(part, cells);
            best.take(part);
        }
    }
    if (result != KRPartOutcome::kDone || countMiss(part, cells) > bestMiss) {
        best.restore(part);
    }
    return KRPartOutcome::kDone;
}

// The host hears of the run between the regions and their stages; an
// abort ends the untangling, and the phase sees it at its next step.
void untangleFolds(ARA_SubMeshData& part, const KRConstrainedSolver<double>& solver, KRArray<double>& solution) {
    KRProgressBar& bar = *part.algo->progressBar;
    KRUVFoldUntangling::Settings settings;
    settings.untangler.progress = bar.throttledRefresh();
    settings.keepGoing = [&bar] {
        bar.updateWindowAndListeners(false);
        return !bar.mustAbort();
    };
    const double start = KRTimeServer::getMonotonicTimeInS();
    const KRUVFoldUntangling::Report report =
        KRUVFoldUntangling::untangle(part, solver.integerVars, solver.integerCastCoefs, solution, settings);
    if (report.foldedBefore > 0) {
        KRLogServer::userLog("Part %d: %d folded UV triangle(s) after the rounding, %d after untangling (%.2f s)\n",
                             part.partIndex, report.foldedBefore, report.foldedAfter,
                             KRTimeServer::getMonotonicTimeInS() - start);
    }
}

// The phase's time and the way its grid map was rounded, a line a part.
void logPhase(const ARA_SubMeshData& part, double start) {
    KRLogServer::userLog("Part %d: parametrization %.3f s, grid map %s\n", part.partIndex,
                         KRTimeServer::getMonotonicTimeInS() - start,
                         part.uvRoundingWay == ARA_ParamState::kQuantizedOverTMesh ? "quantized over its T-mesh"
                                                                                   : "rounded step by step");
}

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::computeUVs(ARA_SubMeshData& part) {
    const double start = KRTimeServer::getMonotonicTimeInS();
    if (part.targetQuadCount > 0 && !sizeFieldOptions.exactQuadCount && part.fbVtxFlags == nullptr) {
        scaleFieldToQuadTarget(*this, part);
    }
    const KRPartOutcome result = part.targetQuadCount > 0 && part.fbVtxFlags == nullptr
                                     ? solveTowardsQuadTarget(*this, part)
                                     : calcUVs_buildAndSolveSystem(part);
    if (result != KRPartOutcome::kDone) {
        calcUVs_releaseMemory(part);
        return result;
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (symmetryOn) {
        symmetrizeSingularVertices(part);
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    calcUVs_releaseMemory(part);
    logPhase(part, start);
    return KRPartOutcome::kDone;
}

// A part whose quantized map folds is solved again from the same start,
// rounded step by step. A part whose features the T-mesh does not cover
// never comes to that (its rounding refuses it), so only the others keep
// their start.
KRPartOutcome KRAutoRetopoAlgo::calcUVs_buildAndSolveSystem(ARA_SubMeshData& part) {
    part.uvSymmetric = KRUVCutServer::isSymmetricPart(*this, part);
    KRStringC notCovered;
    if (!parametrizationOptions.uvQuantizeTMesh || part.uvTMeshRefused ||
        !KRUVTMeshRounding::coversFeatures(part, notCovered)) {
        return calcUVs_buildAndSolveOnce(part);
    }
    const KRArray<int> seedsBefore = part.uvIntegerVertices;
    const KRArray<KRVec2f> uvsBefore = KRUVCutServer::partUVs(*part.inputRefMesh).getUVCoords();
    const KRPartOutcome result = calcUVs_buildAndSolveOnce(part);
    if (!part.uvTMeshRefused) {
        return result;
    }
    part.uvIntegerVertices = seedsBefore;
    KRUVSolveSnapshot::putBackUVs(part, uvsBefore);
    return calcUVs_buildAndSolveOnce(part);
}

KRPartOutcome KRAutoRetopoAlgo::calcUVs_buildAndSolveOnce(ARA_SubMeshData& part) {
    if (part.triGradUDir.empty()) {
        return KRPartOutcome::kMissingInput;
    }
    part.inputRefMesh->getTopoCache(true);
    KRUVSystemServer::uvTopo(part);
    part.uvSymmetric = KRUVCutServer::isSymmetricPart(*this, part);
    KRScopedProgressLevel level(*progressBar, 1.0f);
    for (const float weight : kBuildStepWeights) {
        progressBar->declareStep(weight);
    }
    if (parametrizationOptions.uvRoundingOn) {
        progressBar->declareStep(1.0f);
        progressBar->declareStep(80.0f);
    } else {
        progressBar->declareStep(200.0f);
    }
    progressBar->declareStep(1.0f);
    progressBar->endDeclareSteps();
    emptySystem(part);

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    KRArray<char> seamKinds;
    calcUVs_setupSeamsAndVariables(part, seamKinds);

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    KRArray<KRSparseVectorDyn<double>> endRows;
    calcUVs_addSeamInteriorEquations(part, seamKinds, endRows);

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    calcUVs_addSeamEndRows(part, seamKinds, endRows);

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    if (!calcUVs_eliminateConstraints(part, endRows)) {
        KRLogServer::userLog("Error : the seam constraints of part %d cannot be eliminated\n", part.partIndex);
        return KRPartOutcome::kFailed;
    }

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    // The eliminations consume every constraint row (or fail the part):
    // no curve row is left to reserve room for.
    calcUVs_buildGradientEquations(part, part.uvSystemMatrix, part.uvSystemRhs, part.uvSystemWeights, 0);
    part.gradientEquationCount = part.uvSystemMatrix.nRows;

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    calcUVs_numberUnknowns(part);

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    if (buildMainSquareSystemFromEquationsAndWeights(part, false, true) != 0) {
        return progressBar != nullptr && progressBar->mustAbort() ? KRPartOutcome::kAborted : KRPartOutcome::kFailed;
    }
    KRConstrainedSolver<double> solver;
    part.integerUnknownCount = integerUnknownsOf(part, solver.integerVars, solver.integerCastCoefs);

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    KRArray<double> solution;
    const KRPartOutcome solved = calcUVs_solve(part, solver, solution);
    if (solved != KRPartOutcome::kDone) {
        return solved;
    }

    if (nextStepAborts(*progressBar)) {
        return KRPartOutcome::kAborted;
    }
    if (parametrizationOptions.uvUntangleFolds) {
        untangleFolds(part, solver, solution);
        if (progressBar->mustAbort()) {
            return KRPartOutcome::kAborted;
        }
    }
    if (part.uvRoundingWay == ARA_ParamState::kQuantizedOverTMesh) {
        // The untangling may undo a few folds the one solve leaves around
        // a singular vertex; a map still folded is rounded step by step.
        const int folded = KRUVTMeshRounding::foldedTriangles(part, solution);
        if (folded > 0) {
            KRLogServer::userLog("Part %d: grid map rounded step by step: the quantized map folds %d triangle(s)\n",
                                 part.partIndex, folded);
            part.uvTMeshRefused = true;
            return KRPartOutcome::kFailed;
        }
    }
    calcUVs_writeSolutionToPartUVs(part, solution, part.uvSymmetric);
    if (parametrizationOptions.uvUnReverseAfterSolve) {
        calcUVs_unReverseUVs(part);
    }
    if (part.singularVertices.empty() && (freezeBorders || part.uvIntegerVertices.empty())) {
        pushUVBorderIntegerVertices(part.uvIntegerVertices, *part.inputRefMesh);
    }
    return KRPartOutcome::kDone;
}

void KRAutoRetopoAlgo::calcUVs_setupSeamsAndVariables(ARA_SubMeshData& part, KRArray<char>& seamKinds) {
    KRArrayByBlocs<int> blocVertices;
    calcUVs_groupEdgeBlocs(part, blocVertices);
    if (part.singularVertices.empty() && !part.edgeBlocJunctions.empty()) {
        // A seam junction stands in as the part's one singular vertex, so
        // that the quad tracing has a seed on the grid.
        part.singularVertices.push_back(part.edgeBlocJunctions[0]);
        part.singularVertexIndex.push_back(0);
        part.singularVertexFlags.push_back(2);
    }
    computeEdgeBlocsRotations(part, part.edgeBlocRotations, part.edgeBlocSideAUVs, part.edgeBlocSideBUVs,
                              part.edgeBlocs, blocVertices);
    calcUVs_classifySeamBlocs(part, seamKinds, blocVertices);
    calcUVs_updateCollectedConstrainedEdges(part);
    if (part.edgeUseFollowsGradU.empty()) {
        calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    }
    const int V = calcUVs_setupOffsetVariables(part);
    part.replaceEquations.clear();
    part.varToReplaceEquIndex.clear();
    part.varToReplaceEquIndex.resize(V, -1);
    part.m_calcUVs_integerVarFlags.clear();
    part.m_calcUVs_integerVarFlags.resize(V, 0);
    part.integerCastCoefs.clear();
    part.integerCastCoefs.resize(V, 0);
    part.integerCastRaisedCount = 0;
    part.fixedZeroEquCount = 0;
    calcUVs_setupIntegerVars(part);
    calcUVs_addAnchors(part);
}

bool KRAutoRetopoAlgo::calcUVs_appendGaussEquations(ARA_SubMeshData& part, KRArray<ReplaceVarEquation>& created,
                                                    int& firstNonUnitPivot, int nonUnitInCreated) {
    if (!equationsFitTheSystem(part, created)) {
        return false;
    }
    const int first = static_cast<int>(part.replaceEquations.size());
    if (firstNonUnitPivot < 0 && nonUnitInCreated >= 0) {
        firstNonUnitPivot = first + nonUnitInCreated;
    }
    updateVarToReplaceEquIndex(part.varToReplaceEquIndex, created, first);
    pushReplaceEquationsBySwap(part.replaceEquations, created);
    ApplyReplEquOptions options;
    options.firstEquation = first;
    options.endEquation = static_cast<int>(part.replaceEquations.size());
    applyReplaceEquations(part.replaceEquations, part.replaceEquations, part.varToReplaceEquIndex, options);
    return true;
}

bool KRAutoRetopoAlgo::calcUVs_eliminateConstraints(ARA_SubMeshData& part,
                                                    KRArray<KRSparseVectorDyn<double>>& endRows) {
    const int V = static_cast<int>(part.varToReplaceEquIndex.size());
    CCS2REGaussOptions gauss;
    computeVarsToEliminateInPriorityForExtremityReplaceSystem(part, gauss.priorityVars, part.replaceEquations,
                                                              part.fixedZeroEquCount);
    gauss.mode = 0;
    int firstNonUnitPivot = -1;
    if (!endRows.empty()) {
        KRArray<ReplaceVarEquation> created;
        if (!convertConstraintSystemToReplaceEqu_Gauss(part, created, endRows, V, gauss) ||
            !calcUVs_appendGaussEquations(part, created, firstNonUnitPivot, gauss.firstNonUnitPivotEqu)) {
            return false;
        }
    }
    if (!part.constrainedEdges.empty() && !calcUVs_eliminateCurveConstraints(part, firstNonUnitPivot)) {
        return false;
    }
    setIntegerCastCoefs(part.integerCastCoefs, part.integerCastRaisedCount, firstNonUnitPivot, part.replaceEquations,
                        false);
    return true;
}

bool KRAutoRetopoAlgo::calcUVs_eliminateCurveConstraints(ARA_SubMeshData& part, int& firstNonUnitPivot) {
    const int V = static_cast<int>(part.varToReplaceEquIndex.size());
    setupIntegerVars_forInterpCurvEdges(part);
    KRArray<ReplaceVarEquation> created;
    KRSparseMatrixDyn<double> curveRows;
    CCS2REGaussOptions gauss;
    gauss.mode = 1;
    buildReplEqu_forInterpCurvEdges(part, created, curveRows, gauss.priorityVars, part.replaceEquations,
                                    part.varToReplaceEquIndex);
    const int first = static_cast<int>(part.replaceEquations.size());
    pushReplaceEquationsBySwap(part.replaceEquations, created);
    ApplyReplEquOptions options;
    options.firstEquation = first;
    options.endEquation = static_cast<int>(part.replaceEquations.size());
    applyReplaceEquations(part.replaceEquations, part.replaceEquations, part.varToReplaceEquIndex, options);
    __applyReplaceEquations(curveRows.lines, part.replaceEquations, part.varToReplaceEquIndex, ApplyReplEquOptions(),
                            *this);
    KRArray<KRSparseVectorDyn<double>> rows;
    for (KRSparseVectorDyn<double>& row : curveRows.lines) {
        if (!row.cells.empty()) {
            rows.push_new().cells.swap(row.cells);
        }
    }
    if (rows.empty()) {
        return true;
    }
    return convertConstraintSystemToReplaceEqu_Gauss(part, created, rows, V, gauss) &&
           calcUVs_appendGaussEquations(part, created, firstNonUnitPivot, gauss.firstNonUnitPivotEqu);
}

void KRAutoRetopoAlgo::calcUVs_numberUnknowns(ARA_SubMeshData& part) {
    KRSparseMatrixDyn<double>& rows = part.uvSystemMatrix;
    KRArray<int> shortEquationOf(part.varToReplaceEquIndex);
    for (int& e : shortEquationOf) {
        if (e >= 0 && part.replaceEquations[e].terms.cells.size() > kLongEquationTerms) {
            e = -1;
        }
    }
    const ApplyReplEquOptions options;
    __applyReplaceEquations(rows.lines, part.replaceEquations, shortEquationOf, options, *this);
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    const int N = KRUVSystemServer::uvSet(part).getNumUVCoords();
    const long long V = part.varToReplaceEquIndex.size();
    part.varToUnknown.clear();
    part.varToUnknown.resize(V, -1);
    part.unknownToVar.clear();
    for (int var = 0; var < V; ++var) {
        const bool skipped = var < 2 * N && KRUVSystemServer::isSkippedVar(part, uvTopo, var);
        if (part.varToReplaceEquIndex[var] != -1 || skipped) {
            continue;
        }
        part.varToUnknown[var] = static_cast<int>(part.unknownToVar.size());
        part.unknownToVar.push_back(var);
    }
    const int n = static_cast<int>(part.unknownToVar.size());
    KRSparseMatrixDyn<double>& expansions = part.uvSystemColumnExpansions;
    expansions = KRSparseMatrixDyn<double>();
    expansions.nCols = n;
    KRArray<int> columnOfVar(part.varToUnknown);
    // The column of a variable, a long replaced one given its own column
    // after the unknowns when first met.
    const auto columnOf = [&](int var) {
        if (var < 0 || var >= V) {
            return -1;
        }
        const int e = part.varToReplaceEquIndex[var];
        if (columnOfVar[var] >= 0 || e < 0 || shortEquationOf[var] >= 0) {
            return columnOfVar[var];
        }
        columnOfVar[var] = n + static_cast<int>(expansions.lines.size());
        KRArray<KRIndexAndValueCell<double>>& cells = expansions.lines.push_new().cells;
        for (const KRIndexAndValueCell<double>& t : part.replaceEquations[e].terms.cells) {
            const int unknown = t.index >= 0 && t.index < V ? part.varToUnknown[t.index] : -1;
            if (unknown >= 0) {
                cells.push_back(KRIndexAndValueCell<double>(unknown, t.value));
            }
        }
        return columnOfVar[var];
    };
    for (int r = 0; r < rows.nRows; ++r) {
        KRArray<KRIndexAndValueCell<double>>& cells = rows.lines[r].cells;
        long long kept = 0;
        for (const KRIndexAndValueCell<double>& c : cells) {
            const int column = columnOf(c.index);
            // A term left on a variable of the mirrored half has no unknown:
            // that half is not solved, so the term is dropped.
            if (column >= 0) {
                cells[kept++] = KRIndexAndValueCell<double>(column, c.value);
            }
        }
        cells.resize(kept);
        // Columns of long equations are numbered as met, not in variable
        // order.
        std::sort(cells.begin(), cells.end(), KRSparseVectorDyn_Comparator<double>());
    }
    expansions.nRows = static_cast<int>(expansions.lines.size());
    rows.nCols = n + expansions.nRows;
    KRSparseMatrixAlgo<double>::compress(part.uvSystemRows, rows);
    rows = KRSparseMatrixDyn<double>();
}

KRPartOutcome KRAutoRetopoAlgo::calcUVs_solve(ARA_SubMeshData& part, KRConstrainedSolver<double>& solver,
                                              KRArray<double>& solution) {
    const float levelSize = parametrizationOptions.uvRoundingOn
                                ? static_cast<float>(parametrizationOptions.uvStep1Rounds * 3 + 15)
                                : static_cast<float>(part.integerUnknownCount + 1);
    KRScopedProgressLevel level(*progressBar, levelSize);
    progressBar->startNextStep(parametrizationOptions.uvRoundingOn ? 5.0f : 1.0f);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    solver.matrix = &part.uvSquareMatrix;
    solver.rhs = &part.uvSquareRhs;
    solver.driver = this;
    solver.userData = &part;
    solver.updateMode = KRConstrainedSolver<double>::kUpdateDirect;
    solver.relaxedSolveMethod = parametrizationOptions.uvSolveParam;
    solver.whileSolving = progressBar->throttledRefresh();
    solver.sharedFactorization = part.uvFactorization;
    UVSolveScope scope(part, solver);
    bool solved = solver.solveSystem(solution);
    if (!solved && solver.failKind == KRConstrainedSolver<double>::kFailNotPositiveDefinite && solver.failRound == -1) {
        fixNotSymDefPosSystem(part.uvSquareMatrix);
        part.calcUVs_roundingStep = 0;
        solved = solver.solveSystem(solution);
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (!solved) {
        KRLogServer::userLog("Error : the UV system of part %d cannot be solved\n", part.partIndex);
        return KRPartOutcome::kFailed;
    }
    return KRPartOutcome::kDone;
}
