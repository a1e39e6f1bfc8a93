/*
 * Computes eigenpairs of a symmetric 2x2 matrix with the quadratic formula, and its inverse from
 * the determinant. The eigen solver only fills the caller's pairs, while the inverse overwrites
 * the matrix. The last four solvers have empty bodies.
 */
#include "framework/math/KRMatrix2d.h"

#include <cmath>

void KRMatrix2d::computeEigenPairs_sym(KREigenPair2d* pairs) const {
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    const double disc = std::sqrt((a - d) * (a - d) + 4.0 * b * b);
    const double l0 = (a + d + disc) / 2.0;
    const double l1 = (a + d - disc) / 2.0;
    pairs[0].value = l0;
    pairs[1].value = l1;
    // disc is the gap between the two values; as it nears 0, both pivots below vanish too.
    if (disc < 1e-11) {
        pairs[0].vector = KRVec2d(1.0, 0.0);
        pairs[1].vector = KRVec2d(0.0, 1.0);
        return;
    }
    // Solve with the row whose pivot a - l0 or d - l0 is the larger, which
    // is never 0 once the values are apart.
    if (std::fabs(a - l0) > std::fabs(d - l0)) {
        const double k = -c / (a - l0);
        pairs[0].vector = KRVec2d(k, 1.0);
        pairs[1].vector = KRVec2d(-1.0, k);
    } else {
        // For 2, 1, 1, 2 the larger value is 3 and k = -1 / -1 = 1, giving (1, 1) and the
        // perpendicular (-1, 1).
        const double k = -b / (d - l0);
        pairs[0].vector = KRVec2d(1.0, k);
        pairs[1].vector = KRVec2d(-k, 1.0);
    }
}

bool KRMatrix2d::inverse(double& det) {
    det = m[0] * m[3] - m[1] * m[2];
    if (det == 0.0) {
        return false;
    }
    const double a00 = m[3] / det, a10 = -m[1] / det, a01 = -m[2] / det, a11 = m[0] / det;
    m[0] = a00;
    m[1] = a10;
    m[2] = a01;
    m[3] = a11;
    return true;
}

void KRMatrix2d::symmetricComputeEigenPairs_Jacobi(KREigenPair2d*, int, double) const {}
void KRMatrix2d::computeEigenPairs_Power(KREigenPair2d*, int) const {}
void KRMatrix2d::symmetricComputeEigenValues(double*) const {}
void KRMatrix2d::computeEigenPairs_GramSchmidt(KREigenPair2d*, int) const {}
