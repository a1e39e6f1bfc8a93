/*
 * Expands the stored triangle into full rows for the shared Jacobi solver, and inverts the matrix
 * directly through its cofactors.
 */
#include "framework/math/KRSymMatrix3d.h"

#include "framework/math/KRMatrixCode.h"

#include <cmath>

void KRSymMatrix3d::computeEigenPairs_Jacobi(KREigenPair3d* pairs, bool sort, int maxSweeps, double tol) const {
    const double r0[3] = {xx, xy, xz};
    const double r1[3] = {xy, yy, yz};
    const double r2[3] = {xz, yz, zz};
    const double* rows[3] = {r0, r1, r2};
    double values[3];
    double vectors[3][3];
    int count = 0;
    KRMatrixCode::computeEigenPairsSymmetric3x3_Jacobi(values, vectors, count, rows, sort, maxSweeps, tol);
    // Three pairs are written, so the caller provides room for three; row k of vectors goes with
    // values[k].
    for (int k = 0; k < 3; ++k) {
        pairs[k].vector = KRVec3d(vectors[k][0], vectors[k][1], vectors[k][2]);
        pairs[k].value = values[k];
    }
}

void KRSymMatrix3d::getInverse2(KRSymMatrix3d& out, bool& ok) const {
    // Cofactors of the symmetric matrix; the adjugate is symmetric too.
    const double cxx = yy * zz - yz * yz;
    const double cxy = xz * yz - xy * zz;
    const double cxz = xy * yz - xz * yy;
    // Expansion along the first row. For the diagonal matrix (2, 4, 5), cxx = 20 and det = 40, so
    // the inverse starts with 20 / 40 = 0.5.
    const double det = xx * cxx + xy * cxy + xz * cxz;
    if (det == 0.0 || !std::isfinite(det)) {
        ok = false;
        return;
    }
    const double inv = 1.0 / det;
    // The whole result is built before it is assigned, so out may be this same matrix.
    out = KRSymMatrix3d(cxx * inv, cxy * inv, cxz * inv, (xx * zz - xz * xz) * inv, (xy * xz - xx * yz) * inv,
                        (xx * yy - xy * xy) * inv);
    ok = true;
}
