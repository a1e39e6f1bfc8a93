// The cross-field system: one angle unknown per triangle in its frame, tied
// to its neighbours across edges (with the period jump of each edge) and to
// its trusted local direction. The constrained solver solves it relaxed,
// then the rounding rounds fix the open period jumps and branches a few at a
// time; the final jumps are read off the solved angles.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"
#include "remesher/core/SmoothVFCSData.h"
#include "remesher/param/KRConstrainedSolver.h"

#include <cmath>

namespace {

const float kSolveStepWeights[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 60.0f, 1.0f, 1.0f};
constexpr double kMinDataWeight = 2e-6;
constexpr int kSolverLogChannel = 11;
constexpr int kCrossFieldSolve = 1;

// Publishes the running solve in the part record and switches the solver's
// log channel on, undoing both however the solve is left.
class CrossFieldSolveScope {
public:
    CrossFieldSolveScope(ARA_SubMeshData& part, const ARA_SubMeshData::RoundingContext& context, SmoothVFCSData& data)
        : m_part(part), m_logWasOn(KRLogServer::isChannelEnabled(kSolverLogChannel)) {
        m_part.roundingContext = context;
        KRLogServer::enableChannel(kSolverLogChannel, true);
        m_part.currentSolveKind = kCrossFieldSolve;
        m_part.smoothVFCSData = &data;
    }
    ~CrossFieldSolveScope() {
        m_part.smoothVFCSData = nullptr;
        m_part.roundingContext = ARA_SubMeshData::RoundingContext();
        KRLogServer::enableChannel(kSolverLogChannel, m_logWasOn);
    }
    CrossFieldSolveScope(const CrossFieldSolveScope&) = delete;
    CrossFieldSolveScope& operator=(const CrossFieldSolveScope&) = delete;

private:
    ARA_SubMeshData& m_part;
    bool m_logWasOn;
};

bool isFinite(double x) { return std::isfinite(x); }

}  // namespace

bool KRAutoRetopoAlgo::CrossFieldSolve::has(int t, unsigned char role) const { return (roles[t] & role) != 0; }

KRPartOutcome KRAutoRetopoAlgo::solveSmoothDirections_SMOOTHING(ARA_SubMeshData& part) {
    return solveSmoothDirections(part, false);
}

KRPartOutcome KRAutoRetopoAlgo::solveSmoothDirections_MIX(ARA_SubMeshData& part) {
    return solveSmoothDirections(part, true);
}

KRPartOutcome KRAutoRetopoAlgo::solveSmoothDirections(ARA_SubMeshData& part, bool mix) {
    KRScopedProgressLevel level(*progressBar, 1.0f);
    for (const float weight : kSolveStepWeights) {
        progressBar->declareStep(weight);
    }
    progressBar->endDeclareSteps();
    CrossFieldSolve s;
    s.mix = mix;
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    computeTargetAngles(part, s);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    assignCrossFieldRoles(part, s);
    if (s.T == 2 && s.N == 2 && s.candidates.size() == 3) {
        // Two triangles glued along all their edges have no field to solve.
        progressBar->goToLastDeclaredStep();
        return KRPartOutcome::kDone;
    }
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    if (!crossFieldAnglesAreFinite(part)) {
        return failNonFiniteCrossField(part);
    }
    // The global solve needs none of the rounding rounds' rows and links:
    // they are built only for a part it cannot take.
    if (!mix && crossFieldOptions.smoothVFGlobalSolve) {
        const bool global = solveCrossFieldGlobally(part, s);
        if (progressBar->mustAbort()) {
            return KRPartOutcome::kAborted;
        }
        if (global) {
            progressBar->goToLastDeclaredStep();
            readFinalPeriodJumps(part, s);
            return KRPartOutcome::kDone;
        }
    }
    buildCrossFieldRows(part, s);
    SmoothVFCSData data;
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    data.candidateEdges = &s.candidates;
    data.edgeCandidateCount = static_cast<int>(s.candidates.size());
    data.edgeCorners = &part.inputRefMesh->getTopoCache(true)->e2c;
    data.linkCandidates(s.E);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    KRArray<unsigned char> weak(s.T, 0);
    for (int t = 0; t < s.T; ++t) {
        weak[t] = s.has(t, CrossFieldSolve::kWeak) ? 1 : 0;
    }
    data.linkWeakTriangles(weak);
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    if (!crossFieldRowsAreFinite(part)) {
        return failNonFiniteCrossField(part);
    }
    if (!runCrossFieldSolver(part, s, data)) {
        progressBar->goToLastDeclaredStep();
        return KRPartOutcome::kFailed;
    }
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    for (int i = 0; i < s.unknownToTri.size() && i < part.smoothVFSolution.size(); ++i) {
        const int t = s.unknownToTri[i];
        s.fixedValues[t] = part.smoothVFSolution[i];
        part.triFieldAngles[t] = static_cast<float>(part.smoothVFSolution[i]);
    }
    if (startSmoothVFStep()) {
        return KRPartOutcome::kAborted;
    }
    readFinalPeriodJumps(part, s);
    return KRPartOutcome::kDone;
}

void KRAutoRetopoAlgo::computeTargetAngles(ARA_SubMeshData& part, CrossFieldSolve& s) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
    s.T = mesh.getNumCorners() / 3;
    s.E = mesh.getTopoCache(true)->numEdges;
    part.edgePeriodJumps.clear();
    part.edgePeriodJumps.resize(s.E, 0);
    part.triFieldAngles.clear();
    part.triFieldAngles.resize(s.T, 0.0f);
    s.fixedValues.clear();
    s.fixedValues.resize(2LL * s.T + s.E, 0.0);
    part.triTargetAngles.resize(s.T);
    for (int t = 0; t < s.T; ++t) {
        KRVec3f v = local.bestData.triDirs[t];
        v.makeOrthogonalTo(normals[t]);
        part.triTargetAngles[t] = KRCrossFieldServer::signedAngle(part.triRefDirs[t], v, normals[t]);
    }
    if (local.symSkipTriCount == 0) {
        return;
    }
    const KRArray<int>& mirrorFaces = mesh.getSymmetryCache(true)->getSymFacesInd();
    for (int t = 0; t < s.T && t < mirrorFaces.size(); ++t) {
        const int m = mirrorFaces[t];
        if (m >= 0 && local.symSkipTriFlags.getBit(m)) {
            part.triTargetAngles[m] = M_PI - part.triTargetAngles[t];
        }
    }
}

bool KRAutoRetopoAlgo::triangleHasArea(const ARA_SubMeshData& part, int t) const {
    return part.inputRefMesh->getNormalsCache(true)->getFaceNormals()[t].squaredLength() != 0.0f;
}

int KRAutoRetopoAlgo::fallbackAnchorTriangle(const ARA_SubMeshData& part) const {
    const int T = part.inputRefMesh->getNumCorners() / 3;
    for (int t = 0; t < T; ++t) {
        if (triangleHasArea(part, t)) {
            return t;
        }
    }
    return 0;
}

float KRAutoRetopoAlgo::crossFieldDataWeight(const ARA_SubMeshData& part, int t) const {
    // A triangle without area or without a reference edge has no frame: its
    // target angle means nothing.
    if (!triangleHasArea(part, t) || part.triRefEdgeLength[t] == 0.0f) {
        return 0.0f;
    }
    return part.curvatureDirAlgo->bestData.triWeights[t];
}

void KRAutoRetopoAlgo::assignCrossFieldRoles(ARA_SubMeshData& part, CrossFieldSolve& s) {
    const KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    const KRMesh& mesh = *part.inputRefMesh;
    clearComputeSmoothVF_ChronosAndStats(part);
    s.roles.clear();
    s.roles.resize(s.T, 0);
    s.triToUnknown.clear();
    s.triToUnknown.resize(s.T, -1);
    s.unknownToTri.clear();
    s.N = 0;
    for (int t = 0; t < s.T; ++t) {
        if (local.symSkipTriFlags.getBit(t)) {
            s.roles[t] |= CrossFieldSolve::kMirrorCopied;
        } else {
            ++s.N;
        }
        const bool trusted = s.mix ? (part.vfTriFlagsMix[t] & 3) == 0 : part.vfValidTris.getBit(t);
        const bool weighted = crossFieldDataWeight(part, t) > kMinDataWeight;
        if (trusted) {
            s.roles[t] |= CrossFieldSolve::kTrusted;
        }
        const bool free = !s.has(t, CrossFieldSolve::kMirrorCopied) && !(s.mix && trusted);
        if (!free) {
            continue;
        }
        s.roles[t] |= CrossFieldSolve::kHasUnknown;
        s.triToUnknown[t] = static_cast<int>(s.unknownToTri.size());
        s.unknownToTri.push_back(t);
        const bool dataRow = s.mix ? (part.vfTriFlagsMix[t] & 3) == 1 : trusted;
        if (weighted && dataRow) {
            s.roles[t] |= CrossFieldSolve::kDataRow;
        }
        if (weighted && (s.mix ? dataRow : !trusted)) {
            s.roles[t] |= CrossFieldSolve::kWeak;
        }
    }
    if (s.mix) {
        fixStrongTriangles(part, s);
    }
    const KRMeshSymmetryCache* sym = mesh.getSymmetryCache(symmetryOn);
    const bool fullSymmetry = symmetryOn && sym->hasSymmetry() && sym->isFullTopoSym();
    s.candidates.clear();
    const KRArrayByBlocs<int>& e2c = mesh.getTopoCache(true)->e2c;
    for (const int e : part.potentialPJEdges) {
        int A = -1;
        int B = -1;
        const bool bothFree = KRCrossFieldServer::edgeFaces(e2c, e, A, B) &&
                              !s.has(A, CrossFieldSolve::kMirrorCopied) && !s.has(B, CrossFieldSolve::kMirrorCopied);
        if (!fullSymmetry || bothFree) {
            s.candidates.push_back(e);
        }
    }
    if (!fullSymmetry) {
        s.N = s.T;
    }
    part.smoothVFStats[0] += s.N;
}

void KRAutoRetopoAlgo::fixStrongTriangles(ARA_SubMeshData& part, CrossFieldSolve& s) {
    for (int t = 0; t < s.T; ++t) {
        if (s.has(t, CrossFieldSolve::kTrusted) && !s.has(t, CrossFieldSolve::kMirrorCopied)) {
            part.triFieldAngles[t] = static_cast<float>(part.triTargetAngles[t]);
            s.fixedValues[t] = part.triTargetAngles[t];
        }
    }
    const KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    if (local.symSkipTriCount == 0) {
        return;
    }
    const KRArray<int>& mirrorFaces = part.inputRefMesh->getSymmetryCache(true)->getSymFacesInd();
    for (int t = 0; t < s.T && t < mirrorFaces.size(); ++t) {
        const int m = mirrorFaces[t];
        if (m >= 0 && s.has(m, CrossFieldSolve::kMirrorCopied) && !s.has(t, CrossFieldSolve::kMirrorCopied)) {
            part.triTargetAngles[m] = M_PI - part.triTargetAngles[t];
            part.triFieldAngles[m] = static_cast<float>(M_PI - part.triFieldAngles[t]);
            s.fixedValues[m] = part.triFieldAngles[m];
        }
    }
}

void KRAutoRetopoAlgo::buildCrossFieldRows(ARA_SubMeshData& part, CrossFieldSolve& s) {
    const KRMeshTopoCache* topo = part.inputRefMesh->getTopoCache(true);
    for (int e = 0; e < s.E; ++e) {
        int A = -1;
        int B = -1;
        if (!KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B)) {
            continue;
        }
        const bool bothMirrored = s.has(A, CrossFieldSolve::kMirrorCopied) && s.has(B, CrossFieldSolve::kMirrorCopied);
        if (!bothMirrored && s.has(A, CrossFieldSolve::kTrusted) && s.has(B, CrossFieldSolve::kTrusted)) {
            part.edgePeriodJumps[e] = KRCrossFieldServer::roundQuarterTurns(
                part.triTargetAngles[B] - part.triTargetAngles[A] + part.adjRefDirAngles[e]);
        }
    }
    const int N = static_cast<int>(s.unknownToTri.size());
    KRSparseMatrixDyn<double>& matrix = part.smoothVFMatrix;
    matrix.lines.clear();
    matrix.lines.resize(N);
    matrix.nRows = N;
    matrix.nCols = N;
    matrix.rowMajor = true;
    matrix.symmetric = false;
    matrix.triangleKind = 0;
    part.smoothVFRhs.clear();
    part.smoothVFRhs.resize(N, 0.0);
    const double w = crossFieldOptions.smoothVFEdgeWeight;
    const double q = KRCrossFieldServer::kQuarterTurnF;
    for (int u = 0; u < N; ++u) {
        const int t = s.unknownToTri[u];
        KRSparseVectorDyn<double>& line = matrix.lines[u];
        line.cells.reserve(6);
        double rhs = 0.0;
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) {
            const int e = topo->fae[3 * t + j];
            int A = -1;
            int B = -1;
            if (e < 0 || part.potentialPJEdgeFlags.getBit(e) || !KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B)) {
                continue;
            }
            const int o = A == t ? B : A;
            if (!s.mix && s.has(o, CrossFieldSolve::kMirrorCopied)) {
                // A mirror-copied triangle takes its partner's mirrored angle
                // after the solve; tying t to it here with a jump of 0 and an
                // angle of 0 would bend the field along the symmetry plane.
                continue;
            }
            if (s.triToUnknown[o] >= 0) {
                line.cells.push_back(KRIndexAndValueCell<double>(s.triToUnknown[o], -w));
            } else {
                rhs += w * s.fixedValues[o];
            }
            const double kappa = part.adjRefDirAngles[e];
            const double p = part.edgePeriodJumps[e];
            if (t == A) {
                rhs += w * kappa - w * q * p;
            }
            if (t == B) {
                rhs += w * q * p - w * kappa;
            }
            sum += w;
        }
        if (s.has(t, CrossFieldSolve::kDataRow)) {
            const double wt = crossFieldDataWeight(part, t);
            sum += wt;
            rhs += wt * part.triTargetAngles[t];
        }
        line.cells.push_back(KRIndexAndValueCell<double>(u, sum));
        // Two edges of a triangle may lead to the same neighbour: their
        // cells are summed so that each column appears once.
        line.reorderAndAddAfterSomePush();
        part.smoothVFRhs[u] = rhs;
    }
    matrix.symmetric = true;
}

KRPartOutcome KRAutoRetopoAlgo::failNonFiniteCrossField(const ARA_SubMeshData& part) {
    KRLogServer::userLog("Error : the cross-field system of part %d has non-finite terms\n", part.partIndex);
    progressBar->goToLastDeclaredStep();
    return KRPartOutcome::kFailed;
}

bool KRAutoRetopoAlgo::crossFieldAnglesAreFinite(const ARA_SubMeshData& part) const {
    // Both ways build their terms from the unfolded angles and the targets,
    // the rounding rounds later on too.
    for (const float kappa : part.adjRefDirAngles) {
        if (!isFinite(kappa)) {
            return false;
        }
    }
    for (const double target : part.triTargetAngles) {
        if (!isFinite(target)) {
            return false;
        }
    }
    return true;
}

bool KRAutoRetopoAlgo::crossFieldRowsAreFinite(const ARA_SubMeshData& part) const {
    for (const double b : part.smoothVFRhs) {
        if (!isFinite(b)) {
            return false;
        }
    }
    for (const KRSparseVectorDyn<double>& line : part.smoothVFMatrix.lines) {
        for (const KRIndexAndValueCell<double>& c : line.cells) {
            if (!isFinite(c.value)) {
                return false;
            }
        }
    }
    return true;
}

bool KRAutoRetopoAlgo::runCrossFieldSolver(ARA_SubMeshData& part, CrossFieldSolve& s, SmoothVFCSData& data) {
    const int unknowns = static_cast<int>(s.unknownToTri.size());
    if (!s.mix && unknowns < s.N) {
        return false;
    }
    if (unknowns == 0) {
        part.smoothVFSolution.clear();
        return true;
    }
    KRScopedProgressLevel level(*progressBar, static_cast<float>(data.weakTriCount + data.edgeCandidateCount));
    KRConstrainedSolver<double> solver;
    solver.dynMatrix = &part.smoothVFMatrix;
    solver.rhs = &part.smoothVFRhs;
    solver.driver = this;
    solver.userData = &part;
    solver.keepGoing = true;
    solver.updateMode = crossFieldOptions.smoothVFUpdateMode;
    solver.cgTolerance = crossFieldOptions.smoothVFCGTolerance;
    solver.cgMaxIterations = crossFieldOptions.smoothVFCGMaxIterations;
    solver.fullSolvePeriod = crossFieldOptions.smoothVFFullSolvePeriod;
    solver.relaxedSolveMethod = crossFieldOptions.smoothVFRelaxedSolveMethod;
    solver.whileSolving = progressBar->throttledRefresh();
    solver.multiVarRounding = true;
    solver.maxRoundingError = crossFieldOptions.smoothVFRoundingBudget;
    ARA_SubMeshData::RoundingContext context;
    context.solver = &solver;
    context.unknownToVar = &s.unknownToTri;
    context.varToUnknown = &s.triToUnknown;
    context.fixedValues = &s.fixedValues;
    data.changedRows.reserve(data.edgeCandidateCount / 3 + s.T / 3);
    CrossFieldSolveScope scope(part, context, data);
    data.initFromAlgo(this, part);
    if (solver.solveSystem(part.smoothVFSolution)) {
        return true;
    }
    // A solve the run stopped waiting for is no failure to report.
    if (progressBar->mustAbort()) {
        return false;
    }
    KRLogServer::userLog("Error : the cross-field solve of part %d failed (kind %d, round %d)\n", part.partIndex,
                         solver.failKind, solver.failRound);
    return false;
}

void KRAutoRetopoAlgo::readFinalPeriodJumps(ARA_SubMeshData& part, const CrossFieldSolve& s) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache* topo = mesh.getTopoCache(true);
    const KRMeshSymmetryCache* sym = mesh.getSymmetryCache(symmetryOn);
    const bool fullSymmetry = symmetryOn && sym->hasSymmetry() && sym->isFullTopoSym();
    KRBoolArray marked(s.E, false);
    if (fullSymmetry) {
        const KRArray<int>& mirrorFaces = sym->getSymFacesInd();
        for (int t = 0; t < part.smoothVFSymFlags.size(); ++t) {
            if (!part.smoothVFSymFlags.getBit(t) || mirrorFaces[t] < 0) {
                continue;
            }
            part.triFieldAngles[t] = static_cast<float>(M_PI - part.triFieldAngles[mirrorFaces[t]]);
            for (int j = 0; j < 3; ++j) {
                const int e = topo->fae[3 * t + j];
                if (e >= 0 && sym->getEdgeRegion(e) == 0) {
                    marked.setBit(e);
                }
            }
        }
    }
    for (int e = 0; e < s.E; ++e) {
        int A = -1;
        int B = -1;
        if (!KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B) ||
            (s.has(A, CrossFieldSolve::kMirrorCopied) && s.has(B, CrossFieldSolve::kMirrorCopied))) {
            continue;
        }
        part.edgePeriodJumps[e] = KRCrossFieldServer::roundQuarterTurns(
            static_cast<double>(part.triFieldAngles[B]) - part.triFieldAngles[A] + part.adjRefDirAngles[e]);
    }
    if (fullSymmetry) {
        mirrorPeriodJumps(part, s, marked);
    }
}

void KRAutoRetopoAlgo::mirrorPeriodJumps(ARA_SubMeshData& part, const CrossFieldSolve& s, KRBoolArray& marked) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache* topo = mesh.getTopoCache(true);
    const KRMeshSymmetryCache* sym = mesh.getSymmetryCache(true);
    const KRArray<int>& mirrorEdges = sym->getSymEdgesInd();
    const KRArray<int>& mirrorFaces = sym->getSymFacesInd();
    for (int e = 0; e < s.E; ++e) {
        int A = -1;
        int B = -1;
        if (sym->getEdgeRegion(e) == 0 && KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B) &&
            s.has(A, CrossFieldSolve::kTrusted) && s.has(B, CrossFieldSolve::kTrusted)) {
            marked.setBit(e);
        }
    }
    for (int e = 0; e < s.E; ++e) {
        int A = -1;
        int B = -1;
        int mA = -1;
        int mB = -1;
        const int m = e < mirrorEdges.size() ? mirrorEdges[e] : -1;
        if (!marked.getBit(e) || m < 0 || !KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B) ||
            !KRCrossFieldServer::edgeFaces(topo->e2c, m, mA, mB)) {
            continue;
        }
        int p = part.edgePeriodJumps[m];
        if (mirrorFaces[A] == mA) {
            p = -p;
        }
        const float turns =
            static_cast<float>(part.adjRefDirAngles[e] - part.triFieldAngles[A] + part.triFieldAngles[B]) /
            static_cast<float>(KRCrossFieldServer::kQuarterTurnF);
        part.edgePeriodJumps[e] = p + 4 * KRCrossFieldServer::roundHalfAwayFromZero((turns - p) * 0.25f);
    }
}
