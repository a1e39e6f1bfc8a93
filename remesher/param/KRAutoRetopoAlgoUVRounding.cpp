// The rounding handler of the UV solve: a state machine kept in the part
// that first re-weights the gradient rows from the relaxed solution, then
// casts the singular vertices and curves, the frozen border coordinates, and
// last every integer variable left.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRArrayServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRUVsMaths.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVsMathsView.h"
#include "remesher/param/KRConstrainedSolver.h"
#include "remesher/param/KRTMeshQuantizer.h"
#include "remesher/param/KRUVSystemServer.h"
#include "remesher/param/KRUVTMeshRounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStateUpdateWeights = 0;
constexpr int kStateCastFeatures = 1;
constexpr int kStateCastFrozenBorders = 2;
constexpr int kStateCastAll = 3;
// Every integer unknown was fixed at once from the T-mesh: nothing is left.
constexpr int kStateQuantized = 4;
constexpr int kDriverChoice = 1;
constexpr int kSolverChoice = 3;
constexpr int kStopSolve = 2;
constexpr double kReversedRaise = 5.0;
constexpr double kStretchRaise = 3.0;
constexpr double kStretchStart = 1.8;
constexpr double kStretchFull = 4.0;
constexpr double kMaxMultiplier = 10.0;
constexpr int kMaxCollapsePasses = 10000;

// The position of each integer unknown in the solver's integer list.
void integerPositions(const KRConstrainedSolver<double>& solver, KRArray<int>& positionOfUnknown, int unknowns) {
    positionOfUnknown.clear();
    positionOfUnknown.resize(unknowns, -1);
    for (int q = 0; q < solver.integerVars.size(); ++q) {
        const int u = solver.integerVars[q];
        if (u >= 0 && u < unknowns) {
            positionOfUnknown[u] = q;
        }
    }
}

bool isRounded(const KRConstrainedSolver<double>& solver, int q) {
    return KRArrayServer::isTagged(solver.roundedFlags, q);
}

// One frozen border coordinate of a loop: its value, its rounding, the
// unknown (-1 for a replaced one) and the UV.
struct BorderCoordinate {
    double value = 0.0;
    double rounded = 0.0;
    double error = 0.0;
    int unknown = -1;
    int uv = -1;
    bool marked = false;
};

// Of two neighbouring frozen border UVs that would land on the same grid
// line, one keeps its exact coordinate c: the marked entry.
void collapseFrozenBorderEntries(const ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo,
                                 KRArray<BorderCoordinate>& entries, int c) {
    const long long n = entries.size();
    const auto qualifies = [&](const BorderCoordinate& e) {
        return e.unknown >= 0 &&
               part.m_calcUVs_integerVarFlags[2 * e.uv + c] == KRAutoRetopoAlgo::INTVARFLAG_FOR_FREEZE_BORDER;
    };
    for (int pass = 0; pass < kMaxCollapsePasses; ++pass) {
        bool markedAny = false;
        for (long long i = 0; i < n && n > 1; ++i) {
            BorderCoordinate& a = entries[i];
            BorderCoordinate& b = entries[(i + 1) % n];
            if (a.rounded != b.rounded ||
                KRMeshTopoCache::findEdgeFrom2Vertices(a.uv, b.uv, uvTopo.edges, uvTopo.v2e) < 0) {
                continue;
            }
            BorderCoordinate* candidate = nullptr;
            if (qualifies(a)) {
                candidate = qualifies(b) && b.error > a.error ? &b : &a;
            } else if (qualifies(b)) {
                candidate = &b;
            }
            if (candidate != nullptr && !candidate->marked) {
                candidate->marked = true;
                markedAny = true;
            }
        }
        if (!markedAny) {
            return;
        }
    }
}

// The gradient equations serve the normal products only: once the last
// round of weights has built its normal system they are dead until the
// part's next solve builds them again (a solve retried after a failed
// relaxed solve never got this far), while the rounds' factorizations
// still to come each take a supernodal factor.
void releaseGradientEquations(ARA_SubMeshData& part) {
    part.uvSystemRows = KRSparseMatrix<double>();
    part.uvSystemColumnExpansions = KRSparseMatrixDyn<double>();
    part.uvSystemRhs = KRArray<double>();
    part.uvSystemWeights = KRArray<double>();
    part.triFirstEquation = KRArray<int>();
}

// The quantization problem of a traced T-mesh. A unit more or less on an
// arc stretches the cells along it by that unit over its length: weighed by
// the inverse length, the flow spreads the change over the long arcs instead
// of squashing the cells of a short one, whose few cells would otherwise
// take the whole change. An arc under one unit weighs as one unit: a
// length near zero would make its cost unbounded. An arc between two
// singular vertices keeps a length of at least one: at zero they would
// share a grid point. A singular vertex may land on the line another trace
// follows.
bool quantizeTMesh(const KRTMeshTracer::Result& tmesh, KRArray<int>& lengths, KRStringC& whyNot) {
    KRTMeshQuantizationProblem problem;
    problem.arcs.reserve(tmesh.arcs.size());
    for (const KRTMeshTracer::Arc& arc : tmesh.arcs) {
        KRTMeshQuantizationArc& q = problem.arcs.push_new();
        q.idealLength = arc.length;
        q.weight = 1.0 / std::max(arc.length, 1.0);
        const bool joinsSingular = tmesh.nodes[arc.from.node].vertex >= 0 && tmesh.nodes[arc.to.node].vertex >= 0;
        q.minLength = joinsSingular ? 1 : 0;
    }
    problem.faces.reserve(tmesh.faces.size());
    for (const KRTMeshTracer::Face& face : tmesh.faces) {
        KRTMeshQuantizationFace& q = problem.faces.push_new();
        for (int side = 0; side < 4; ++side) {
            q.sides[side] = face.sides[side];
        }
    }
    KRTMeshQuantizer quantizer;
    return quantizer.solve(problem, lengths, whyNot);
}

// An unknown with a rounding step above one is a multiple of it, so that
// the variables its equations name with a fraction of it stay integers.
bool meetsRoundingSteps(const KRConstrainedSolver<double>& solver, const KRArray<double>& values, KRStringC& whyNot) {
    for (int q = 0; q < solver.integerCastCoefs.size() && q < values.size(); ++q) {
        const double step = solver.integerCastCoefs[q];
        if (step > 1.0 && std::fabs(std::remainder(values[q], step)) > 1e-9) {
            whyNot = "the T-mesh misses a rounding step of the seams";
            return false;
        }
    }
    return true;
}

}  // namespace

void KRAutoRetopoAlgo::onChooseVarsToRound_CalcUVs(KRChooseVarsToRoundEvent<double>& event) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    if (!parametrizationOptions.uvRoundingOn) {
        event.result = kSolverChoice;
        return;
    }
    int& state = part.calcUVs_roundingStep;
    if (state == kStateUpdateWeights) {
        if (event.numSystemChangedRounds < parametrizationOptions.uvStep1Rounds) {
            calcUVs_ChooseVarsToRound_Step1_UpdateWeights(event);
            if (event.numSystemChangedRounds + 1 >= parametrizationOptions.uvStep1Rounds) {
                state = kStateCastFeatures;
                if (releasePhaseMemory) {
                    releaseGradientEquations(part);
                }
            }
            event.result = kDriverChoice;
            return;
        }
        state = kStateCastFeatures;
    }
    if (state == kStateCastFeatures && parametrizationOptions.uvQuantizeTMesh && !part.uvTMeshRefused &&
        part.uvRoundingWay == ARA_ParamState::kNotRounded && calcUVs_ChooseVarsToRound_CastAllFromTMesh(event)) {
        state = kStateQuantized;
        event.result = kDriverChoice;
        return;
    }
    if (state == kStateCastFeatures) {
        if (calcUVs_ChooseVarsToRound_Step2_CastMVtxAndCrvConstraintsWithSpeedUpSystem(event)) {
            state = part.fbVtxFlags != nullptr ? kStateCastFrozenBorders : kStateCastAll;
            event.result = kDriverChoice;
        } else {
            // An abort stops the local system's rounds; the big one must not
            // go on to a direct solve of its own.
            event.result = progressBar->mustAbort() ? kStopSolve : kSolverChoice;
        }
        return;
    }
    if (state == kStateCastFrozenBorders) {
        if (part.fbVtxFlags != nullptr) {
            calcUVs_ChooseVarsToRound_Step3_CastFreezeBorderUVs(event);
            if (!event.chosenVars.empty()) {
                state = kStateCastAll;
                event.result = kDriverChoice;
                return;
            }
        }
        state = kStateCastAll;
    }
    if (state == kStateCastAll) {
        calcUVs_ChooseVarsToRound_Step4_CastAllRemaining(event);
    }
    event.result = kDriverChoice;
}

void KRAutoRetopoAlgo::calcUVs_ChooseVarsToRound_Step1_UpdateWeights(KRChooseVarsToRoundEvent<double>& event) {
    progressBar->startNextStep(3.0f);
    if (progressBar->mustAbort()) {
        return;
    }
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRMesh& mesh = *part.inputRefMesh;
    calcUVs_writeSolutionToPartUVs(part, *event.solution, false);
    KRUVSystemServer::uvSet(part);
    const KRUVsMathsMesh geometry = KRMeshUVsMathsView::fromMesh(mesh, true);
    const KRArray<int>& first = part.triFirstEquation;
    const int T = mesh.getNumCorners() / 3;
    const bool perTriangleTEL = part.hasTELPerTriangle(T);
    KRArray<double> multipliers(part.uvSystemWeights.size(), 1.0);
    const auto raiseForStretch = [](double& m, double unit, double tel) {
        if (unit > kStretchStart * tel) {
            m += unit > kStretchFull * tel
                     ? kStretchRaise
                     : kStretchRaise * (unit - kStretchStart * tel) / (kStretchFull * tel - kStretchStart * tel);
        }
    };
    for (int t = 0; t < T && t + 1 < first.size(); ++t) {
        const int j = first[t];
        if (first[t + 1] - j != 4) {
            continue;
        }
        KRVec3f gU;
        KRVec3f gV;
        KRUVsMaths::calculateGradients(gU, gV, geometry, t);
        const double lu = 1.0 / gU.length();
        const double lv = 1.0 / gV.length();
        const KRVec2f& p0 = geometry.uvCoords[geometry.uvCorners[3 * t]];
        const KRVec2f& p1 = geometry.uvCoords[geometry.uvCorners[3 * t + 1]];
        const KRVec2f& p2 = geometry.uvCoords[geometry.uvCorners[3 * t + 2]];
        const double signedArea = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        if (signedArea < 0.0) {
            for (int k = 0; k < 4; ++k) {
                multipliers[j + k] += kReversedRaise;
            }
        }
        raiseForStretch(multipliers[j], lu, perTriangleTEL ? part.triangleTEL(0, t) : part.baseTEL);
        raiseForStretch(multipliers[j + 2], lv, perTriangleTEL ? part.triangleTEL(1, t) : part.baseTEL);
        for (int k = 0; k < 4; ++k) {
            multipliers[j + k] = std::min(multipliers[j + k], kMaxMultiplier);
        }
    }
    smoothWeightsMultiplier(part, multipliers, parametrizationOptions.uvStep1SmoothIterations, 1.0);
    for (long long r = 0; r < part.uvSystemWeights.size(); ++r) {
        part.uvSystemWeights[r] *= multipliers[r];
    }
    // Rounding goes on with the system it builds: an abort is seen at its next step.
    buildMainSquareSystemFromEquationsAndWeights(part, false, false);
    event.systemChanged = true;
    event.allowIterativeUpdate = false;
}

void KRAutoRetopoAlgo::calcUVs_ChooseVarsToRound_Step3_CastFreezeBorderUVs(KRChooseVarsToRoundEvent<double>& event) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRConstrainedSolver<double>& solver = *part.roundingContext.solver;
    const KRArray<double>& solution = *event.solution;
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    const KRMeshTopoCache& uvTopo = KRUVSystemServer::uvTopo(part);
    KRArray<int> positionOfUnknown;
    integerPositions(solver, positionOfUnknown, static_cast<int>(part.unknownToVar.size()));
    const auto valueOf = [&](int var, int& unknown, bool& known) {
        unknown = part.varToUnknown[var];
        known = true;
        if (unknown >= 0) {
            return solution[unknown];
        }
        const int k = part.varToReplaceEquIndex[var];
        if (k < 0) {
            known = false;
            return 0.0;
        }
        double sum = 0.0;
        for (const KRIndexAndValueCell<double>& t : part.replaceEquations[k].terms.cells) {
            const int j = t.index >= 0 && t.index < part.varToUnknown.size() ? part.varToUnknown[t.index] : -1;
            // A term of the mirrored half has no unknown: it counts as 0,
            // the mirror line of the solved half.
            if (j >= 0) {
                sum += t.value * solution[j];
            }
        }
        return sum;
    };
    KRArray<int> uvs;
    KRArray<BorderCoordinate> entries;
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (long long l = 0; l < loops.getNumBlocs(); ++l) {
            for (int c = 0; c < 2; ++c) {
                entries.clear();
                for (const int v : loops.getBloc(l)) {
                    if (part.fbVtxFlags[v] != 1) {
                        continue;
                    }
                    KRUVSystemServer::uvsOfVertex(uvs, part, v);
                    for (const int uv : uvs) {
                        BorderCoordinate entry;
                        bool known = false;
                        entry.value = valueOf(2 * uv + c, entry.unknown, known);
                        if (!known) {
                            continue;
                        }
                        entry.rounded = KRUVSystemServer::roundHalfAway(entry.value);
                        entry.error = std::fabs(entry.value - entry.rounded);
                        entry.uv = uv;
                        entries.push_back(entry);
                    }
                }
                collapseFrozenBorderEntries(part, uvTopo, entries, c);
                for (const BorderCoordinate& entry : entries) {
                    const int q = entry.unknown >= 0 ? positionOfUnknown[entry.unknown] : -1;
                    if (q < 0 || isRounded(solver, q)) {
                        continue;
                    }
                    event.chosenVars.push_back(q);
                    event.chosenValues.push_back(entry.marked ? entry.value : entry.rounded);
                }
            }
        }
    }
}

void KRAutoRetopoAlgo::calcUVs_ChooseVarsToRound_Step4_CastAllRemaining(KRChooseVarsToRoundEvent<double>& event) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRConstrainedSolver<double>& solver = *part.roundingContext.solver;
    const KRArray<double>& solution = *event.solution;
    event.chosenVars.reserve(solver.integerVars.size());
    event.chosenValues.reserve(solver.integerVars.size());
    for (int q = 0; q < solver.integerVars.size(); ++q) {
        if (isRounded(solver, q)) {
            continue;
        }
        event.chosenVars.push_back(q);
        event.chosenValues.push_back(KRUVSystemServer::roundHalfAway(solution[solver.integerVars[q]]));
    }
}

bool KRAutoRetopoAlgo::calcUVs_ChooseVarsToRound_CastAllFromTMesh(KRChooseVarsToRoundEvent<double>& event) {
    ARA_SubMeshData& part = *static_cast<ARA_SubMeshData*>(event.userData);
    const KRConstrainedSolver<double>& solver = *part.roundingContext.solver;
    KRArray<double> values;
    KRStringC whyNot;
    if (!KRUVTMeshRounding::integerValues(part, *event.solution, solver.integerVars, quantizeTMesh, values, whyNot) ||
        !meetsRoundingSteps(solver, values, whyNot)) {
        KRLogServer::userLog("Part %d: grid map rounded step by step: %s\n", part.partIndex, whyNot.c_str());
        part.uvRoundingWay = ARA_ParamState::kRoundedStepByStep;
        return false;
    }
    event.chosenVars.reserve(solver.integerVars.size());
    event.chosenValues.reserve(solver.integerVars.size());
    for (int q = 0; q < solver.integerVars.size(); ++q) {
        if (!isRounded(solver, q)) {
            event.chosenVars.push_back(q);
            event.chosenValues.push_back(values[q]);
        }
    }
    part.uvRoundingWay = ARA_ParamState::kQuantizedOverTMesh;
    return true;
}
