// The cross field in one global solve. A cross is the same after a quarter
// turn, so the cross of angle theta is written as the complex number
// u = e^(4 i theta): all four of its branches give the same u, and the
// period jumps drop out of the unknowns. Across an edge the cross of the
// second face, unfolded into the frame of the first (angle kappa), is
// e^(4 i kappa) u_B. The smoothest field that follows the local directions
// minimises
//   sum over edges  w |u_A - e^(4 i kappa) u_B|^2
//   + sum over triangles with data  w_t |u_t - e^(4 i target_t)|^2,
// a sparse symmetric positive-definite system over the real and imaginary
// parts, shifted where the crosses fade (solveShiftedPowerField). The
// angles are then arg(u) / 4, and the jumps are read off them as after the
// rounding rounds.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRCholmodFactorization.h"
#include "framework/math/KRLinearSolver.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinDataWeight = 2e-6;
// The rounding's weight of a weak triangle's branch term: the weak
// triangles pull on the field as lightly here.
constexpr double kWeakWeight = 1.0;
// An imposed direction the field leaves by more than this is not held.
constexpr double kHeldTolerance = 2.0 * M_PI / 180.0;
// A cross whose |u|^2 falls below this share of the largest has no
// direction of its own: the pulls around it cancel out.
constexpr double kVanishingShare = 1e-24;
// Crosses above this share of the largest |u|^2 everywhere: the data
// holds the whole field and no shift is needed.
constexpr double kFadedShare = 1e-4;
// Inverse iterations that estimate the smallest eigenvalue of the system,
// and the share of it the field's system gives back.
// The Rayleigh quotients of a few iterations from the unshifted field are
// within a few percent of the converged value, which is close enough for a
// share of it; being upper bounds, a shift found too large shows as a
// shifted system that is not positive definite, solved again with the
// shift halved.
constexpr int kInverseIterations = 3;
constexpr double kShiftShare = 0.8;
constexpr int kShiftTries = 3;

void addCell(KRSparseVectorDyn<double>& line, int column, double value) {
    line.cells.push_back(KRIndexAndValueCell<double>(column, value));
}

// Sorts a line of a few cells and sums the cells of one column (two edges
// of a triangle may lead to the same neighbour), in place.
void mergeSmallLine(KRSparseVectorDyn<double>& line) {
    KRArray<KRIndexAndValueCell<double>>& cells = line.cells;
    std::sort(cells.begin(), cells.end(), KRSparseVectorDyn_Comparator<double>());
    long long kept = 0;
    for (long long k = 0; k < cells.size(); ++k) {
        if (kept > 0 && cells[kept - 1].index == cells[k].index) {
            cells[kept - 1].value += cells[k].value;
        } else {
            cells[kept++] = cells[k];
        }
    }
    cells.resize(kept);
}

double dot(const KRArray<double>& a, const KRArray<double>& b) {
    double sum = 0.0;
    for (long long i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// The smallest eigenvalue of the factorised matrix, from a few inverse
// iterations started at x; 0 when they fail.
double smallestEigenvalue(KRLinearSolver& solver, const KRCholmodFactorization& store, KRArray<double> x) {
    double eigenvalue = 0.0;
    KRArray<double> y;
    for (int k = 0; k < kInverseIterations; ++k) {
        const double length = std::sqrt(dot(x, x));
        if (!(length > 0.0)) {
            return 0.0;
        }
        for (double& v : x) {
            v /= length;
        }
        if (!solver.solveAgain(y, store, x)) {
            return 0.0;
        }
        // The Rayleigh quotient at y = H^-1 x: (y . H y) / (y . y).
        eigenvalue = dot(x, y) / dot(y, y);
        x.swap(y);
    }
    return eigenvalue;
}

// The smallest |u|^2 of the crosses over the largest; 0 when all vanish.
double smallestCrossShare(const KRArray<double>& u) {
    double largest = 0.0;
    double smallest = HUGE_VAL;
    for (long long i = 0; i + 1 < u.size(); i += 2) {
        const double squared = u[i] * u[i] + u[i + 1] * u[i + 1];
        largest = std::max(largest, squared);
        smallest = std::min(smallest, squared);
    }
    return largest > 0.0 ? smallest / largest : 0.0;
}

// Solves H u = rhs, or, when crosses fade there, (H - lambda) u = rhs with
// lambda a share of H's smallest eigenvalue. With H alone, the crosses far
// from the triangles with data shrink towards 0 (the field turns on a
// curved surface, and the cheapest way to turn is to fade), so their
// direction is lost in rounding; the shift takes back what the smoothest
// field costs, as in Knoeppel, Crane, Pinkall and Schroeder's globally
// optimal direction fields. A part whose data reaches every cross keeps
// the first solve and saves the second factorization.
bool solveShiftedPowerField(KRLinearSolver& solver, const KRCholmodFactorization& store, KRSparseMatrixDyn<double>& h,
                            const KRArray<double>& rhs, KRArray<double>& u) {
    if (!solver.solveWithCHOLMOD(u, h, rhs)) {
        return false;
    }
    if (smallestCrossShare(u) >= kFadedShare) {
        return true;
    }
    double shift = kShiftShare * smallestEigenvalue(solver, store, u);
    if (!(shift > 0.0)) {
        return false;
    }
    double applied = 0.0;
    for (int attempt = 0; attempt < kShiftTries; ++attempt, shift *= 0.5) {
        // Every line holds its own column once.
        for (long long row = 0; row < h.lines.size(); ++row) {
            for (KRIndexAndValueCell<double>& c : h.lines[row].cells) {
                if (c.index == row) {
                    c.value += applied - shift;
                    break;
                }
            }
        }
        applied = shift;
        if (solver.solveWithCHOLMOD(u, h, rhs)) {
            return true;
        }
        if (solver.getLastStatus() != 1) {
            return false;
        }
    }
    return false;
}

// The angle from target to theta, taken to the nearest branch of the cross.
double branchDeviation(double theta, double target) {
    const double d = theta - target;
    return d - KRCrossFieldServer::kQuarterTurnF * std::round(d / KRCrossFieldServer::kQuarterTurnF);
}

}  // namespace

bool KRAutoRetopoAlgo::solveCrossFieldGlobally(ARA_SubMeshData& part, CrossFieldSolve& s) {
    const int n = static_cast<int>(s.unknownToTri.size());
    if (n < s.N) {
        KRLogServer::userLog("Part %d: the cross field has triangles without an unknown; rounding it step by step\n",
                             part.partIndex);
        return false;
    }
    if (n == 0) {
        return true;
    }
    // A user's curve must come back as an edge chain, and the rounding
    // rounds' field is the one whose jumps along and at the ends of such
    // curves the parametrization lands on the grid; the global field put
    // a curve's end off the result's vertices.
    if (hasUserCurve(part)) {
        KRLogServer::userLog(
            "Part %d: the cross field's global solve does not take a user's curve; rounding it step by "
            "step\n",
            part.partIndex);
        return false;
    }
    KRSparseMatrixDyn<double> matrix;
    KRArray<double> rhs;
    buildPowerFieldSystem(part, s, matrix, rhs);
    KRCholmodFactorization store;
    store.setKeepAnalysis(true);
    KRLinearSolver solver;
    solver.setStoreCholmodFactorizationPtr(&store);
    solver.whileSolving = progressBar->throttledRefresh();
    KRArray<double> u;
    if (!solveShiftedPowerField(solver, store, matrix, rhs, u) || u.size() != 2LL * n) {
        if (!progressBar->mustAbort()) {
            KRLogServer::userLog(
                "Part %d: the cross field's global solve failed (status %d); rounding it step by step\n",
                part.partIndex, solver.getLastStatus());
        }
        return false;
    }
    const char* fault = powerFieldFault(part, s, u);
    if (fault != nullptr) {
        KRLogServer::userLog("Part %d: the cross field's global solve %s; rounding it step by step\n", part.partIndex,
                             fault);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const int t = s.unknownToTri[i];
        // Of the cross's four angles, the one nearest the local direction,
        // as the rounding rounds leave it; an imposed direction, which the
        // field was found to hold, exactly.
        const double deviation = branchDeviation(std::atan2(u[2 * i + 1], u[2 * i]) / 4.0, part.triTargetAngles[t]);
        const double theta = part.triTargetAngles[t] + (hasImposedDirection(part, t) ? 0.0 : deviation);
        s.fixedValues[t] = theta;
        part.triFieldAngles[t] = static_cast<float>(theta);
    }
    return true;
}

void KRAutoRetopoAlgo::buildPowerFieldSystem(const ARA_SubMeshData& part, const CrossFieldSolve& s,
                                             KRSparseMatrixDyn<double>& matrix, KRArray<double>& rhs) const {
    const int n = static_cast<int>(s.unknownToTri.size());
    matrix.lines.clear();
    matrix.lines.resize(2LL * n);
    matrix.nRows = 2 * n;
    matrix.nCols = 2 * n;
    matrix.rowMajor = true;
    matrix.triangleKind = 0;
    rhs.clear();
    rhs.resize(2LL * n, 0.0);
    const KRMeshTopoCache* topo = part.inputRefMesh->getTopoCache(true);
    const double w = crossFieldOptions.smoothVFEdgeWeight;
    // Line by line, the two real rows of each cross: the edge terms
    // w |u_a - r u_b|^2 with r = e^(4 i kappa) = c + i s seen from a, and
    // conj(r) seen from b, give a the diagonal w and the block
    // -w [c -s; s c] towards b. Every line holds its diagonal, which the
    // shift moves.
    for (int i = 0; i < n; ++i) {
        const int t = s.unknownToTri[i];
        KRSparseVectorDyn<double>& re = matrix.lines[2 * i];
        KRSparseVectorDyn<double>& im = matrix.lines[2 * i + 1];
        re.cells.reserve(7);
        im.cells.reserve(7);
        double diagonal = 0.0;
        for (int j = 0; j < 3; ++j) {
            const int e = topo->fae[3 * t + j];
            int A = -1;
            int B = -1;
            // An edge to a mirror-copied triangle is left out as in the
            // rounding way's rows: that triangle takes its partner's
            // mirrored angle.
            if (e < 0 || !KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B) || (A != t && B != t)) {
                continue;
            }
            const int other = s.triToUnknown[A == t ? B : A];
            if (other < 0) {
                continue;
            }
            const double turn = 4.0 * part.adjRefDirAngles[e];
            const double c = std::cos(turn);
            const double sn = A == t ? std::sin(turn) : -std::sin(turn);
            diagonal += w;
            addCell(re, 2 * other, -w * c);
            addCell(re, 2 * other + 1, w * sn);
            addCell(im, 2 * other, -w * sn);
            addCell(im, 2 * other + 1, -w * c);
        }
        const double weight = crossFieldDataWeight(part, t);
        if (weight > kMinDataWeight) {
            const double dataWeight = s.has(t, CrossFieldSolve::kTrusted) ? weight : kWeakWeight;
            const double target = 4.0 * part.triTargetAngles[t];
            diagonal += dataWeight;
            rhs[2 * i] = dataWeight * std::cos(target);
            rhs[2 * i + 1] = dataWeight * std::sin(target);
        }
        addCell(re, 2 * i, diagonal);
        addCell(im, 2 * i + 1, diagonal);
        mergeSmallLine(re);
        mergeSmallLine(im);
    }
    matrix.symmetric = true;
}

const char* KRAutoRetopoAlgo::powerFieldFault(const ARA_SubMeshData& part, const CrossFieldSolve& s,
                                              const KRArray<double>& u) const {
    for (const double x : u) {
        if (!std::isfinite(x)) {
            return "gave non-finite values";
        }
    }
    if (smallestCrossShare(u) <= kVanishingShare) {
        return "left a triangle without a direction";
    }
    const int n = static_cast<int>(s.unknownToTri.size());
    for (int i = 0; i < n; ++i) {
        const int t = s.unknownToTri[i];
        if (!hasImposedDirection(part, t)) {
            continue;
        }
        const double theta = std::atan2(u[2 * i + 1], u[2 * i]) / 4.0;
        if (std::fabs(branchDeviation(theta, part.triTargetAngles[t])) > kHeldTolerance) {
            return "could not hold an imposed direction";
        }
    }
    return nullptr;
}

bool KRAutoRetopoAlgo::hasImposedDirection(const ARA_SubMeshData& part, int t) const {
    return (part.curvatureDirAlgo->bestData.triFlags[t] & KRCurvDataByRadius::kImposedFlags) != 0 &&
           crossFieldDataWeight(part, t) > kMinDataWeight;
}
