// The cross field in one global solve. A cross is the same after a quarter
// turn, so the cross of angle theta is written as the complex number
// u = e^(4 i theta): all four of its branches give the same u, and the
// period jumps drop out of the unknowns. Across an edge the cross of the
// second face, unfolded into the frame of the first (angle kappa), is
// e^(4 i kappa) u_B. The smoothest field that follows the local directions
// minimises
//   sum over edges  w |u_A - e^(4 i kappa) u_B|^2
//   + sum over triangles with data  w_t |u_t - e^(4 i target_t)|^2,
// a sparse Hermitian positive-definite system over the complex crosses,
// factorised as it stands (the real form over the real and imaginary parts
// would double the unknowns and quadruple the factor), shifted where the
// crosses fade (solveShiftedPowerField) within the span that a few inverse
// iterations of its one factor reach. The angles are then arg(u) / 4, and
// the jumps are read off them as after the rounding rounds.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRHermitianSolver.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

typedef std::complex<double> Complex;
// One cross per unknown triangle.
typedef KRArray<Complex> Crosses;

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
// Where the crosses fade, the field's system is solved again shifted by
// this share of its smallest eigenvalue, both taken within the span of
// H^-1 rhs, H^-2 rhs, ... up to this many vectors: the inverse iterations
// that the factor of H gives for a few triangular solves each. They draw
// the span towards the smallest eigenvectors, on which the shift acts most,
// so that a few of them give the shifted field without a second factor.
constexpr double kShiftShare = 0.8;
constexpr int kSpanVectors = 8;
// A next vector whose part outside the span is below this share of its
// length adds nothing the span does not hold.
constexpr double kSpanTolerance = 1e-10;
// Bisection steps for the smallest eigenvalue of the projected system, from
// the interval [0, its smallest diagonal entry]: enough to halve it down to
// double precision.
constexpr int kBisectionSteps = 64;

void addCell(KRSparseVectorDyn<Complex>& line, int column, Complex value) {
    line.cells.push_back(KRIndexAndValueCell<Complex>(column, value));
}

// Sorts a line of a few cells and sums the cells of one column (two edges
// of a triangle may lead to the same neighbour), in place.
void mergeSmallLine(KRSparseVectorDyn<Complex>& line) {
    KRArray<KRIndexAndValueCell<Complex>>& cells = line.cells;
    std::sort(cells.begin(), cells.end(), KRSparseVectorDyn_Comparator<Complex>());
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

// The real inner product, the crosses taken as the real vector of their
// real and imaginary parts: the span of the inverse iterations is a real
// one, as the field's energy is a real quadratic form of those parts.
double dot(const Crosses& a, const Crosses& b) {
    double sum = 0.0;
    for (long long i = 0; i < a.size(); ++i) {
        sum += a[i].real() * b[i].real() + a[i].imag() * b[i].imag();
    }
    return sum;
}

// x made orthogonal to the orthonormal basis (two passes, as the inverse
// iterations' vectors grow nearly parallel) and of length 1; false when
// what is left of it is the rounding's noise.
bool orthonormaliseAgainst(const KRArray<Crosses>& basis, Crosses& x) {
    const double before = std::sqrt(dot(x, x));
    for (int pass = 0; pass < 2; ++pass) {
        for (const Crosses& q : basis) {
            const double along = dot(q, x);
            for (long long i = 0; i < x.size(); ++i) {
                x[i] -= along * q[i];
            }
        }
    }
    const double after = std::sqrt(dot(x, x));
    if (!(after > kSpanTolerance * before)) {
        return false;
    }
    for (Complex& v : x) {
        v /= after;
    }
    return true;
}

// Solves (a - shift I) y = b in place of b for the small dense symmetric a
// (m x m, row by row) by Cholesky; false when a - shift I is not positive
// definite.
bool solveSmallShifted(const KRArray<double>& a, int m, double shift, KRArray<double>& b) {
    KRArray<double> l(static_cast<long long>(m) * m, 0.0);
    for (int j = 0; j < m; ++j) {
        for (int i = j; i < m; ++i) {
            double sum = a[i * m + j] - (i == j ? shift : 0.0);
            for (int k = 0; k < j; ++k) {
                sum -= l[i * m + k] * l[j * m + k];
            }
            if (i == j) {
                if (!(sum > 0.0)) {
                    return false;
                }
                l[j * m + j] = std::sqrt(sum);
            } else {
                l[i * m + j] = sum / l[j * m + j];
            }
        }
    }
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < i; ++k) {
            b[i] -= l[i * m + k] * b[k];
        }
        b[i] /= l[i * m + i];
    }
    for (int i = m - 1; i >= 0; --i) {
        for (int k = i + 1; k < m; ++k) {
            b[i] -= l[k * m + i] * b[k];
        }
        b[i] /= l[i * m + i];
    }
    return true;
}

// The smallest eigenvalue of the small positive-definite a, by bisection
// on whether a - lambda I stays positive definite.
double smallestSmallEigenvalue(const KRArray<double>& a, int m) {
    double low = 0.0;
    double high = a[0];
    for (int i = 1; i < m; ++i) {
        high = std::min(high, a[i * m + i]);
    }
    KRArray<double> scratch(m, 0.0);
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double middle = 0.5 * (low + high);
        (solveSmallShifted(a, m, middle, scratch) ? low : high) = middle;
    }
    return low;
}

// The smallest |u|^2 of the crosses over the largest; 0 when all vanish.
double smallestCrossShare(const Crosses& u) {
    double largest = 0.0;
    double smallest = HUGE_VAL;
    for (const Complex& cross : u) {
        const double squared = std::norm(cross);
        largest = std::max(largest, squared);
        smallest = std::min(smallest, squared);
    }
    return largest > 0.0 ? smallest / largest : 0.0;
}

// The orthonormal basis of the span of H^-1 rhs = u, H^-2 rhs, ... (up to
// kSpanVectors, fewer when the span closes); false when a solve failed.
bool inverseIterationSpan(KRHermitianSolver& solver, Crosses x, KRArray<Crosses>& basis) {
    basis.clear();
    Crosses next;
    for (;;) {
        if (!orthonormaliseAgainst(basis, x)) {
            return true;
        }
        basis.push_back(x);
        if (basis.size() == kSpanVectors) {
            return true;
        }
        if (!solver.solve(next, basis.back())) {
            return false;
        }
        x.swap(next);
    }
}

// Solves H u = rhs, or, when crosses fade there, (H - lambda) u = rhs with
// lambda a share of H's smallest eigenvalue. With H alone, the crosses far
// from the triangles with data shrink towards 0 (the field turns on a
// curved surface, and the cheapest way to turn is to fade), so their
// direction is lost in rounding; the shift takes back what the smoothest
// field costs, as in Knoeppel, Crane, Pinkall and Schroeder's globally
// optimal direction fields. Both the eigenvalue and the shifted field are
// taken in the span of the inverse iterations (a Galerkin projection: the
// residual orthogonal to the span), which the one factor of H gives.
bool solveShiftedPowerField(KRHermitianSolver& solver, const KRSparseMatrixDyn<Complex>& h, const Crosses& rhs,
                            Crosses& u) {
    if (!solver.factorize(h) || !solver.solve(u, rhs)) {
        return false;
    }
    if (smallestCrossShare(u) >= kFadedShare) {
        return true;
    }
    KRArray<Crosses> basis;
    if (!inverseIterationSpan(solver, u, basis) || basis.empty()) {
        return false;
    }
    const int m = static_cast<int>(basis.size());
    KRArray<double> projected(static_cast<long long>(m) * m, 0.0);
    KRArray<double> coefficients(m, 0.0);
    Crosses image;
    for (int j = 0; j < m; ++j) {
        h.multVec(image, basis[j]);
        for (int i = 0; i < m; ++i) {
            projected[i * m + j] = dot(basis[i], image);
        }
        coefficients[j] = dot(basis[j], rhs);
    }
    // The products of a Hermitian H agree across the diagonal up to
    // rounding; their mean keeps the small system exactly symmetric.
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < i; ++j) {
            const double mean = 0.5 * (projected[i * m + j] + projected[j * m + i]);
            projected[i * m + j] = mean;
            projected[j * m + i] = mean;
        }
    }
    const double shift = kShiftShare * smallestSmallEigenvalue(projected, m);
    if (!solveSmallShifted(projected, m, shift, coefficients)) {
        return false;
    }
    u = Crosses(rhs.size(), Complex(0.0, 0.0));
    for (int j = 0; j < m; ++j) {
        for (long long i = 0; i < u.size(); ++i) {
            u[i] += coefficients[j] * basis[j][i];
        }
    }
    return true;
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
    KRSparseMatrixDyn<Complex> matrix;
    Crosses rhs;
    buildPowerFieldSystem(part, s, matrix, rhs);
    // The factorisation and solves run on this thread (a few tens of
    // milliseconds on a part of 50,000 triangles); the bar is refreshed, and
    // a stop heard, while they wait for their turn at the BLAS.
    KRHermitianSolver solver;
    solver.whileSolving = progressBar->throttledRefresh();
    Crosses u;
    if (!solveShiftedPowerField(solver, matrix, rhs, u) || u.size() != n) {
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
        const double deviation = branchDeviation(std::arg(u[i]) / 4.0, part.triTargetAngles[t]);
        const double theta = part.triTargetAngles[t] + (hasImposedDirection(part, t) ? 0.0 : deviation);
        s.fixedValues[t] = theta;
        part.triFieldAngles[t] = static_cast<float>(theta);
    }
    return true;
}

void KRAutoRetopoAlgo::buildPowerFieldSystem(const ARA_SubMeshData& part, const CrossFieldSolve& s,
                                             KRSparseMatrixDyn<Complex>& matrix, Crosses& rhs) const {
    const int n = static_cast<int>(s.unknownToTri.size());
    matrix.lines.clear();
    matrix.lines.resize(n);
    matrix.nRows = n;
    matrix.nCols = n;
    matrix.rowMajor = true;
    matrix.triangleKind = 0;
    rhs.clear();
    rhs.resize(n, Complex(0.0, 0.0));
    const KRMeshTopoCache* topo = part.inputRefMesh->getTopoCache(true);
    const double w = crossFieldOptions.smoothVFEdgeWeight;
    // Row by row: the edge terms w |u_a - r u_b|^2 with r = e^(4 i kappa)
    // seen from a, and conj(r) seen from b, give a the diagonal w and the
    // entry -w r towards b (b's row -w conj(r) towards a: Hermitian).
    for (int i = 0; i < n; ++i) {
        const int t = s.unknownToTri[i];
        KRSparseVectorDyn<Complex>& row = matrix.lines[i];
        row.cells.reserve(4);
        double diagonal = 0.0;
        for (int j = 0; j < 3; ++j) {
            int e = -1;
            int across = -1;
            bool first = false;
            if (!KRCrossFieldServer::faceAcrossEdge(*topo, t, j, e, across, first)) {
                continue;
            }
            // An edge to a mirror-copied triangle is left out as in the
            // rounding way's rows: that triangle takes its partner's
            // mirrored angle.
            const int other = s.triToUnknown[across];
            if (other < 0) {
                continue;
            }
            const double turn = 4.0 * part.adjRefDirAngles[e];
            const double c = std::cos(turn);
            const double sn = first ? std::sin(turn) : -std::sin(turn);
            diagonal += w;
            addCell(row, other, Complex(-w * c, -w * sn));
        }
        const double weight = crossFieldDataWeight(part, t);
        if (weight > kMinDataWeight) {
            const double dataWeight = s.has(t, CrossFieldSolve::kTrusted) ? weight : kWeakWeight;
            const double target = 4.0 * part.triTargetAngles[t];
            diagonal += dataWeight;
            rhs[i] = std::polar(dataWeight, target);
        }
        addCell(row, i, Complex(diagonal, 0.0));
        mergeSmallLine(row);
    }
    matrix.symmetric = true;
}

const char* KRAutoRetopoAlgo::powerFieldFault(const ARA_SubMeshData& part, const CrossFieldSolve& s,
                                              const Crosses& u) const {
    for (const Complex& cross : u) {
        if (!std::isfinite(cross.real()) || !std::isfinite(cross.imag())) {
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
        const double theta = std::arg(u[i]) / 4.0;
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
