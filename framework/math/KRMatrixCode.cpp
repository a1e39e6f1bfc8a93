/*
 * Works on column-major float and double arrays supplied by the caller and keeps no state between
 * calls. Public overloads pass straight to a template or a short loop; rotations about an
 * arbitrary axis go through the class's quaternion functions, while Euler and single-axis
 * rotations take sines and cosines directly. The general, affine and 3x3 inverses share one
 * elimination in double and narrow the result only at the end. Affine routines assume a bottom row
 * of (0, 0, 0, 1) without reading it: some write that row into out and others leave it, so a
 * caller must know which before using a fresh array.
 */
#include "framework/math/KRMatrixCode.h"

#include <cmath>

// The matrix half of the kernel: element-wise operations, products, vector
// transforms, builders, compositions, inverses and copies. Each family is one
// template; the public overloads pick the element types. Where the float
// overloads widen to double, the templates do so for every element type, which
// changes nothing in double.

namespace {

// The diagonal of a 4x4 sits at 0, 5, 10 and 15, the multiples of 5. Builders call this first and
// then overwrite only the elements that differ, so it must come before their own writes.
template <typename T>
void setIdentity4(T* out) {
    for (int i = 0; i < 16; ++i) {
        out[i] = (i % 5 == 0) ? T(1) : T(0);
    }
}

// Used after the upper three rows are filled, so that a result in an uninitialised array is still
// a complete affine matrix.
template <typename T>
void setAffineBottomRow(T* out) {
    out[3] = T(0);
    out[7] = T(0);
    out[11] = T(0);
    out[15] = T(1);
}

// The bottom row is added too: two affine matrices give 1 + 1 = 2 at index 15, so the sum is no
// longer affine, and subT gives 0 there.
template <typename T>
void addT(T* out, const T* a, const T* b) {
    for (int i = 0; i < 16; ++i) {
        out[i] = a[i] + b[i];
    }
}

template <typename T>
void subT(T* out, const T* a, const T* b) {
    for (int i = 0; i < 16; ++i) {
        out[i] = a[i] - b[i];
    }
}

// Index 15 is scaled as well, so an affine matrix times 3 has 3 there. The projective transforms
// divide that factor out again, but the affine ones ignore the bottom row and would see a tripled
// matrix.
template <typename T>
void scaleT(T* out, const T* a, T k) {
    for (int i = 0; i < 16; ++i) {
        out[i] = k * a[i];
    }
}

template <typename T>
void transposeT(T* out, const T* a) {
    // Element (r, c) must take the value of (c, r) before either is overwritten; gathering
    // everything in tmp keeps the result right even when out and a are the same array.
    T tmp[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            tmp[4 * r + c] = a[4 * c + r];
        }
    }
    for (int i = 0; i < 16; ++i) {
        out[i] = tmp[i];
    }
}

// Reads 4-stride columns, packs the transposed nine values with stride 3, then spreads them back
// to stride 4. The translation and bottom row of out are never written, so the caller must have
// set them.
template <typename T>
void transposeAffineT(T* out, const T* a) {
    T tmp[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            tmp[3 * r + c] = a[4 * c + r];
        }
    }
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            out[4 * c + r] = tmp[3 * c + r];
        }
    }
}

// Determinant of the 3x3 made of rows r0, r1, r2 and columns c0, c1, c2 of a
// 4x4, expanded along its first row.
template <typename T>
T minor3(const T* a, int r0, int r1, int r2, int c0, int c1, int c2) {
    // Turns (row, column) into the column-major index, so the expansion below can be read in
    // ordinary matrix notation: at(1, 2) is a[9].
    auto at = [a](int r, int c) { return a[4 * c + r]; };
    return at(r0, c0) * (at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1)) -
           at(r0, c1) * (at(r1, c0) * at(r2, c2) - at(r1, c2) * at(r2, c0)) +
           at(r0, c2) * (at(r1, c0) * at(r2, c1) - at(r1, c1) * at(r2, c0));
}

template <typename T>
T det4T(const T* a) {
    // The first row lies at 0, 4, 8 and 12. Each of its elements multiplies the minor left by
    // dropping row 0 and its own column, with signs +, -, +, -.
    return a[0] * minor3(a, 1, 2, 3, 1, 2, 3) - a[4] * minor3(a, 1, 2, 3, 0, 2, 3) +
           a[8] * minor3(a, 1, 2, 3, 0, 1, 3) - a[12] * minor3(a, 1, 2, 3, 0, 1, 2);
}

// Column c of the product combines the four columns of a, weighted by column c of b. Results go
// directly into out while a and b are still being read, so out has to be a separate array.
template <typename T>
void multMatricesT(T* out, const T* a, const T* b) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[4 * c + r] =
                a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
        }
    }
}

// Uses the implied bottom row of b: 0 for columns 0 to 2 and 1 for column 3. This saves the fourth
// product and means whatever is stored in either bottom row has no effect.
template <typename T>
void multAffineMatricesT(T* out, const T* a, const T* b) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            T v = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2];
            // Only the last column picks up the translation of a. If a scales by 2 and moves x by
            // 5, and b moves x by 3, the result is 2 * 3 + 5 = 11 at index 12.
            out[4 * c + r] = (c == 3) ? v + a[12 + r] : v;
        }
    }
    setAffineBottomRow(out);
}

// Column j is c scaled by r[j]. With c = (1, 2, 3) and r = (4, 5, 6), index 4 (row 0, column 1) is
// 1 * 5 = 5. The linear part has rank one at most, so it has no inverse.
template <typename T>
void multColRowT(T* out, const T* c, const T* r) {
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            out[4 * j + i] = c[i] * r[j];
        }
    }
    out[12] = T(0);
    out[13] = T(0);
    out[14] = T(0);
    setAffineBottomRow(out);
}

// Same scheme as the 4x4 product with columns three apart. It writes out as it goes, so out must
// not be a or b.
template <typename T>
void multMatrices3x3T(T* out, const T* a, const T* b) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            out[3 * c + r] = a[r] * b[3 * c] + a[3 + r] * b[3 * c + 1] + a[6 + r] * b[3 * c + 2];
        }
    }
}

template <typename T>
void transpose3x3T(T* out, const T* a) {
    T tmp[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            tmp[3 * r + c] = a[3 * c + r];
        }
    }
    for (int i = 0; i < 9; ++i) {
        out[i] = tmp[i];
    }
}

// Row r of M * (p, pw), accumulated in double.
template <typename TM, typename TV>
double rowTimes(const TM* m, int r, const TV* p, double pw) {
    // Each factor is widened before multiplying, so float products are not rounded to float. pw
    // selects the share of the translation column: 1 for a point, 0 for a direction, or the fourth
    // component of a 4-vector.
    return double(m[r]) * double(p[0]) + double(m[4 + r]) * double(p[1]) + double(m[8 + r]) * double(p[2]) +
           double(m[12 + r]) * pw;
}

// Projective transform of the first n (2 or 3) components.
template <typename TM, typename TV>
void projectT(TV* out, const TM* m, const TV* p, int n) {
    // The divisor comes from the bottom row, so this is where a perspective matrix takes effect;
    // for an affine matrix it is 1. p[2] is read even when n is 2, so p needs three components in
    // both cases.
    const double w = rowTimes(m, 3, p, 1.0);
    // Only an exact zero is caught, to avoid the division. A tiny w still divides and can give
    // very large components.
    if (w == 0.0) {
        for (int r = 0; r < n; ++r) {
            out[r] = TV(0);
        }
        return;
    }
    // Every component depends on the whole of p, so none is stored until all are computed; writing
    // out early would spoil later rows if out were p.
    double res[3];
    for (int r = 0; r < n; ++r) {
        res[r] = rowTimes(m, r, p, 1.0) / w;
    }
    for (int r = 0; r < n; ++r) {
        out[r] = TV(res[r]);
    }
}

template <typename TM, typename TV>
void multVec4T(TV* out, const TM* m, const TV* p) {
    double res[4];
    for (int r = 0; r < 4; ++r) {
        // The fourth component of p weights the translation, so p[3] = 0 drops it and p[3] = 1
        // applies it in full. The bottom row gives out[3], and no division follows.
        res[r] = rowTimes(m, r, p, double(p[3]));
    }
    for (int r = 0; r < 4; ++r) {
        out[r] = TV(res[r]);
    }
}

// Never touches the bottom row. With a translation of (5, 0, 0) and an identity linear part, p =
// (1, 0, 0) becomes (6, 0, 0) at weight 1 and stays (1, 0, 0) at weight 0.
template <typename TM, typename TV>
void affineVecT(TV* out, const TM* m, const TV* p, double translationWeight) {
    double res[3];
    for (int r = 0; r < 3; ++r) {
        res[r] = rowTimes(m, r, p, translationWeight);
    }
    for (int r = 0; r < 3; ++r) {
        out[r] = TV(res[r]);
    }
}

template <typename T>
void setScaleT(T* out, const T* s) {
    setIdentity4(out);
    out[0] = s[0];
    out[5] = s[1];
    out[10] = s[2];
}

template <typename T>
void setTranslateT(T* out, const T* t) {
    setIdentity4(out);
    out[12] = t[0];
    out[13] = t[1];
    out[14] = t[2];
}

// The 3x3 linear part (column-major) of the rotation by angle about axis:
// the matrix of the normalised axis-angle quaternion (the identity for an
// axis shorter than 1e-7).
template <typename T>
void axisAngleToLinear(T* l, const T* axis, T angle) {
    // Using the same two quaternion calls as setRotate keeps the composed rotation identical to
    // the built one. The 4x4 result is then repacked to nine elements, dropping the zero
    // translation and the bottom row.
    T q[4];
    T r[16];
    KRMatrixCode::axisToQuaternionU(q, axis, angle);
    KRMatrixCode::quaternionToMatrix(r, q);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i) {
            l[3 * c + i] = r[4 * c + i];
        }
    }
}

// With nine packed elements the diagonal is at 0, 4 and 8, the multiples of 4.
template <typename T>
void identity3(T* l) {
    for (int i = 0; i < 9; ++i) {
        l[i] = (i % 4 == 0) ? T(1) : T(0);
    }
}

template <typename T>
void setRotateEulerT(T* out, const T* angles) {
    // All three angles are read before out is first written. For T = float the sines and cosines
    // are float values, and only the products built from them below are in double.
    const double c0 = std::cos(angles[0]), s0 = std::sin(angles[0]);
    const double c1 = std::cos(angles[1]), s1 = std::sin(angles[1]);
    const double c2 = std::cos(angles[2]), s2 = std::sin(angles[2]);
    setIdentity4(out);
    // Filled column by column as the images of x, y and z. For angles (0, 0, 90 degrees) c2 is 0
    // and s2 is 1, so the first column is (0, 1, 0): x turns onto y.
    out[0] = T(c1 * c2);
    out[1] = T(c1 * s2);
    out[2] = T(-s1);
    out[4] = T(s0 * s1 * c2 - c0 * s2);
    out[5] = T(s0 * s1 * s2 + c0 * c2);
    out[6] = T(s0 * c1);
    out[8] = T(c0 * s1 * c2 + s0 * s2);
    out[9] = T(c0 * s1 * s2 - s0 * c2);
    out[10] = T(c0 * c1);
}

// Builds p - dir * (n . p + d) / (n . dir). Take n = (0, 0, 1), d = -2 and dir = (0, 0, 1):
// element 10 becomes 1 - 1 = 0 and element 14 becomes 2, so each point lands on z = 2. Scaling dir
// changes nothing, since its length cancels against f.
template <typename T>
void setProjectionT(T* out, const T* n, T d, const T* dir) {
    const T f = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
    // With no intersection to compute, out keeps its previous content and nothing is reported, so
    // a caller that may pass a parallel direction should initialise out first.
    if (f == T(0)) {
        return;
    }
    const double g = 1.0 / double(f);
    for (int r = 0; r < 3; ++r) {
        // One factor serves the whole row r: it scales n across the three columns, and the
        // identity's 1 is added on the diagonal.
        const T factor = T(-double(dir[r]) * g);
        for (int c = 0; c < 3; ++c) {
            out[4 * c + r] = (r == c ? T(1) : T(0)) + factor * n[c];
        }
        out[12 + r] = T(double(dir[r] * -d) * g);
    }
    setAffineBottomRow(out);
}

// out = R * M for affine M, R a 3x3 linear part.
template <typename T>
void leftLinearT(T* out, const T* m, const T* l) {
    // Holds the four columns without their bottom elements. The translation column is multiplied
    // by the rotation too, because a rotation applied after m also swings m's origin.
    T res[12];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            res[3 * c + r] = l[r] * m[4 * c] + l[3 + r] * m[4 * c + 1] + l[6 + r] * m[4 * c + 2];
        }
    }
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            out[4 * c + r] = res[3 * c + r];
        }
    }
    setAffineBottomRow(out);
}

// out = M * R for affine M, R a 3x3 linear part.
template <typename T>
void rightLinearT(T* out, const T* m, const T* l) {
    T res[12];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            res[3 * c + r] = m[r] * l[3 * c] + m[4 + r] * l[3 * c + 1] + m[8 + r] * l[3 * c + 2];
        }
    }
    // A rotation applied before m leaves the image of the origin where it was, so the translation
    // is copied unchanged.
    for (int r = 0; r < 3; ++r) {
        res[9 + r] = m[12 + r];
    }
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            out[4 * c + r] = res[3 * c + r];
        }
    }
    setAffineBottomRow(out);
}

// Rotating on the left turns about the outer axes after m, and on the right about m's own axes
// before it. An axis too short to normalise gives an identity rotation, so the upper three rows of
// m pass through unchanged.
template <typename T>
void multByRotateT(T* out, const T* m, const T* axis, T angle, bool left) {
    T l[9];
    axisAngleToLinear(l, axis, angle);
    if (left) {
        leftLinearT(out, m, l);
    } else {
        rightLinearT(out, m, l);
    }
}

// Rotates the four pairs (m[ia + k step], m[ib + k step]), k = 0..3: (a, b)
// becomes (c a - s b, s a + c b), each pair from its old values. The callers
// choose the sign of s and the elements to get the six single-axis products.
template <typename T>
void rotatePairs(T* m, int ia, int ib, int step, T angle, bool negateSine) {
    // Negating the sine rotates the pair the opposite way. Since (x, z) runs against the positive
    // sense about y, the left product about Y needs it; right products combine columns, which
    // flips the need, so there X and Z negate and Y does not.
    const T c = std::cos(angle);
    const T s = negateSine ? -std::sin(angle) : std::sin(angle);
    for (int k = 0; k < 4; ++k) {
        // Both old values are saved first, because the second assignment needs a after its slot
        // has been overwritten.
        const double a = m[ia + k * step];
        const double b = m[ib + k * step];
        m[ia + k * step] = T(double(c) * a - double(s) * b);
        m[ib + k * step] = T(double(s) * a + double(c) * b);
    }
}

// The offset passes through the linear part before it is added. With a uniform scale of 2 and t =
// (3, 0, 0), index 12 grows by 6, whereas multLeftByTranslate would add 3. Only column 3 is
// written and only columns 0 to 2 are read, so no copy is needed.
template <typename T>
void multRightByTranslateT(T* m, const T* t) {
    for (int r = 0; r < 3; ++r) {
        m[12 + r] += m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2];
    }
}

// The translation column is included because a scale applied last also stretches the offset: s =
// (2, 1, 1) turns a translation of 5 in x into 10.
template <typename T>
void multLeftByScaleT(T* m, const T* s) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[4 * c + r] *= s[r];
        }
    }
}

// Each column takes one factor, since the scale acts along m's input axes. The translation stays
// as it is, because scaling the origin first does not move it.
template <typename T>
void multRightByScaleT(T* m, const T* s) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[4 * c + r] *= s[c];
        }
    }
}

// Gauss-Jordan inverse of the n x n matrix (n = 3 or 4) whose stored groups
// of n are in `in`. Each working row is a stored group followed by an
// identity row, so the elimination inverts the transpose and its right halves
// are the stored groups of the inverse. The pivot of column c is bubbled up
// from the bottom row by strict comparisons (ties keep the upper row); only
// an exactly zero pivot is singular.
template <int N>
bool gaussJordan(double* result, const double* in) {
    // Rows are exchanged through the pointers in row, so a swap costs three assignments and
    // storage keeps its order. After the first swap, code must go through row, never through
    // storage directly.
    double storage[N][2 * N];
    double* row[N];
    for (int k = 0; k < N; ++k) {
        row[k] = storage[k];
        for (int j = 0; j < N; ++j) {
            row[k][j] = in[N * k + j];
            row[k][N + j] = (j == k) ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < N - 1; ++c) {
        // One upward pass carries the largest magnitude to row c. For 1, 2, 3 in column 0 it swaps
        // 3 with 2, then 3 with 1, leaving 3, 1, 2. A large pivot keeps the multipliers at 1 or
        // below in magnitude, which limits rounding growth.
        for (int r = N - 1; r > c; --r) {
            if (std::fabs(row[r][c]) > std::fabs(row[r - 1][c])) {
                double* tmp = row[r];
                row[r] = row[r - 1];
                row[r - 1] = tmp;
            }
        }
        // The pivot has the largest magnitude left in its column, so zero here means the whole
        // remaining column is zero. The return precedes any write to result.
        if (row[c][c] == 0.0) {
            return false;
        }
        const bool lastStep = (c == N - 2);
        for (int r = c + 1; r < N; ++r) {
            const double m = row[r][c] / row[c][c];
            // Starts past column c: the entry under the pivot would become zero, but later steps
            // never read it, so it is left stale. Do not rely on the lower triangle being cleared.
            for (int j = c + 1; j < N; ++j) {
                row[r][j] -= m * row[c][j];
            }
            for (int j = N; j < 2 * N; ++j) {
                // A zero in the pivot row would only subtract zero for a finite m, so it is
                // skipped; the last elimination step subtracts without this test.
                if (lastStep || row[c][j] != 0.0) {
                    row[r][j] -= m * row[c][j];
                }
            }
        }
    }
    // The loop above stops before the last column, which has no rows beneath it to eliminate, so
    // its pivot is checked separately before back substitution divides by it.
    if (row[N - 1][N - 1] == 0.0) {
        return false;
    }
    // Back substitution on the right halves, from the last row up.
    for (int k = N - 1; k >= 0; --k) {
        // Rows below k are already finished, so their multiples can be removed. The loop stops at
        // k + 2 because row k + 1 is handled together with the scaling below; for N = 3 and k = 0
        // it runs only for i = 2.
        for (int i = N - 1; i > k + 1; --i) {
            for (int j = N; j < 2 * N; ++j) {
                row[k][j] -= row[i][j] * row[k][i];
            }
        }
        const double inv = 1.0 / row[k][k];
        for (int j = N; j < 2 * N; ++j) {
            // The last row has nothing under it, and the condition also keeps row[k + 1] from
            // being read past the end.
            const double below = (k + 1 < N) ? row[k + 1][j] * row[k][k + 1] : 0.0;
            row[k][j] = (row[k][j] - below) * inv;
        }
    }
    for (int k = 0; k < N; ++k) {
        for (int j = 0; j < N; ++j) {
            result[N * k + j] = row[k][N + j];
        }
    }
    return true;
}

template <typename T>
bool inverseMatrixT(T* out, const T* m) {
    // Elimination runs on double copies even for float matrices, and out is filled only after
    // success, so a failed call leaves it as it was.
    double in[16];
    double res[16];
    for (int i = 0; i < 16; ++i) {
        in[i] = m[i];
    }
    if (!gaussJordan<4>(res, in)) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        out[i] = T(res[i]);
    }
    return true;
}

// Writes [L^-1 0; 0 1] into out (the identity when L is singular) and
// answers whether L was invertible.
template <typename T>
bool inverseLinearT(T* out, const T* m) {
    // The linear part is copied out before anything is written, so the later setIdentity4 on out
    // cannot disturb the input even if both are one array.
    double l[9];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            l[3 * c + r] = m[4 * c + r];
        }
    }
    double inv[9];
    const bool ok = gaussJordan<3>(inv, l);
    if (!ok) {
        // inv has not been filled when the elimination fails, so it is replaced by the identity.
        // Unlike inverseMatrixT, this function therefore writes out on failure too.
        identity3(inv);
    }
    setIdentity4(out);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            out[4 * c + r] = T(inv[3 * c + r]);
        }
    }
    return ok;
}

template <typename T>
bool inverseAffineT(T* out, const T* m) {
    // Saved first because inverseLinearT resets the translation of out, which would lose t if out
    // were m.
    const T t[3] = {m[12], m[13], m[14]};
    if (!inverseLinearT(out, m)) {
        return false;
    }
    for (int r = 0; r < 3; ++r) {
        // Undoes the offset in the inverted frame, using the inverse already stored in out. For a
        // uniform scale of 2 and t = (4, 0, 0), the linear part holds 0.5 and index 12 becomes
        // -(0.5 * 4) = -2.
        out[12 + r] = -(out[r] * t[0] + out[4 + r] * t[1] + out[8 + r] * t[2]);
    }
    return true;
}

// Looks only at the three diagonal elements and builds a fresh diagonal matrix, so any rotation,
// shear or translation in m is dropped without notice. The zero test comes before out is touched.
template <typename T>
bool inverseScaleT(T* out, const T* m) {
    if (m[0] == T(0) || m[5] == T(0) || m[10] == T(0)) {
        return false;
    }
    const T d[3] = {T(1) / m[0], T(1) / m[5], T(1) / m[10]};
    setScaleT(out, d);
    return true;
}

// All three elements are tested before the first is changed, so a failure never leaves m half
// inverted. The remaining elements are kept, which differs from the two-array version that resets
// them.
template <typename T>
bool inverseScaleInPlaceT(T* m) {
    if (m[0] == T(0) || m[5] == T(0) || m[10] == T(0)) {
        return false;
    }
    m[0] = T(1) / m[0];
    m[5] = T(1) / m[5];
    m[10] = T(1) / m[10];
    return true;
}

// Relies on the columns of L being orthonormal, and does not check it: a uniform scale of 2 would
// transpose to 2 instead of 0.5 and still return true. Use inverseAffineT when scale or shear may
// be present.
template <typename T>
bool inverseRotateAndTrT(T* out, const T* m) {
    const T t[3] = {m[12], m[13], m[14]};
    T res[3];
    for (int r = 0; r < 3; ++r) {
        // Row r of the transpose is column r of m, so each component is minus the dot product of t
        // with that column. It is computed before the transpose writes to out.
        res[r] = -(t[0] * m[4 * r] + t[1] * m[4 * r + 1] + t[2] * m[4 * r + 2]);
    }
    transposeAffineT(out, m);
    for (int r = 0; r < 3; ++r) {
        out[12 + r] = res[r];
    }
    return true;
}

template <typename T>
bool inverseTranslateT(T* out, const T* m) {
    const T t[3] = {-m[12], -m[13], -m[14]};
    setTranslateT(out, t);
    return true;
}

// Leaves the linear part as it stands, so the result is the inverse only for a pure translation.
// The two-array version writes an identity linear part instead.
template <typename T>
bool inverseTranslateInPlaceT(T* m) {
    m[12] = -m[12];
    m[13] = -m[13];
    m[14] = -m[14];
    return true;
}

template <typename TO, typename TI>
void copy3To3(TO* out, const TI* in) {
    for (int i = 0; i < 9; ++i) {
        out[i] = TO(in[i]);
    }
}

template <typename TO, typename TI>
void copy3To4(TO* out, const TI* in) {
    // The values are taken out before setIdentity4 overwrites out. Packed index 3 (row 0, column
    // 1) moves to index 4, because each column gains a bottom element.
    TO tmp[9];
    copy3To3(tmp, in);
    setIdentity4(out);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            out[4 * c + r] = tmp[3 * c + r];
        }
    }
}

// Drops the translation and bottom row by repacking columns from stride 4 to stride 3, so index 4
// of in becomes index 3 of out.
template <typename TO, typename TI>
void copy4To3(TO* out, const TI* in) {
    TO tmp[9];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            tmp[3 * c + r] = TO(in[4 * c + r]);
        }
    }
    for (int i = 0; i < 9; ++i) {
        out[i] = tmp[i];
    }
}

template <typename TO, typename TI>
void copy4To4(TO* out, const TI* in) {
    for (int i = 0; i < 16; ++i) {
        out[i] = TO(in[i]);
    }
}

}  // namespace

// ---- Element-wise and structural ----

void KRMatrixCode::addMatrices(float* out, const float* a, const float* b) { addT(out, a, b); }
void KRMatrixCode::addMatrices(double* out, const double* a, const double* b) { addT(out, a, b); }
void KRMatrixCode::subMatrices(float* out, const float* a, const float* b) { subT(out, a, b); }
void KRMatrixCode::subMatrices(double* out, const double* a, const double* b) { subT(out, a, b); }
void KRMatrixCode::multMatrixScalar(float* out, const float* a, float k) { scaleT(out, a, k); }
void KRMatrixCode::multMatrixScalar(double* out, const double* a, double k) { scaleT(out, a, k); }

// Negates the bottom row as well, so an affine matrix ends with -1 at index 15. This flips every
// element, which is not the same as inverting the transform.
void KRMatrixCode::neg(float* out, const float* a) {
    for (int i = 0; i < 16; ++i) {
        out[i] = -a[i];
    }
}

void KRMatrixCode::abs(float* out, const float* a) {
    for (int i = 0; i < 16; ++i) {
        out[i] = std::fabs(a[i]);
    }
}

void KRMatrixCode::transpose(float* out, const float* a) { transposeT(out, a); }
void KRMatrixCode::transpose(double* out, const double* a) { transposeT(out, a); }
void KRMatrixCode::transposeAffine(float* out, const float* a) { transposeAffineT(out, a); }
void KRMatrixCode::transposeAffine(double* out, const double* a) { transposeAffineT(out, a); }
float KRMatrixCode::det4(const float* a) { return det4T(a); }
double KRMatrixCode::det4(const double* a) { return det4T(a); }

// ---- Products ----

void KRMatrixCode::multMatrices(float* out, const float* a, const float* b) { multMatricesT(out, a, b); }
void KRMatrixCode::multMatrices(double* out, const double* a, const double* b) { multMatricesT(out, a, b); }
void KRMatrixCode::multAffineMatrices(float* out, const float* a, const float* b) { multAffineMatricesT(out, a, b); }
void KRMatrixCode::multAffineMatrices(double* out, const double* a, const double* b) { multAffineMatricesT(out, a, b); }
void KRMatrixCode::multColRow(float* out, const float* c, const float* r) { multColRowT(out, c, r); }
void KRMatrixCode::multColRow(double* out, const double* c, const double* r) { multColRowT(out, c, r); }
void KRMatrixCode::multMatrices3x3(float* out, const float* a, const float* b) { multMatrices3x3T(out, a, b); }
void KRMatrixCode::multMatrices3x3(double* out, const double* a, const double* b) { multMatrices3x3T(out, a, b); }
void KRMatrixCode::transposeMatrix3x3(float* out, const float* a) { transpose3x3T(out, a); }
void KRMatrixCode::transposeMatrix3x3(double* out, const double* a) { transpose3x3T(out, a); }

// The packed counterpart of multColRow: columns are three apart and exactly nine elements are
// written, so out needs no room for a translation or bottom row.
void KRMatrixCode::multColRow3x3(double* out, const double* c, const double* r) {
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            out[3 * j + i] = c[i] * r[j];
        }
    }
}

// ---- Vector transforms ----

void KRMatrixCode::multMatrixVec3f(float* out, const float* m, const float* p) { projectT(out, m, p, 3); }
void KRMatrixCode::multMatrixVec3d(double* out, const float* m, const double* p) { projectT(out, m, p, 3); }
void KRMatrixCode::multMatrixVec3d(double* out, const double* m, const double* p) { projectT(out, m, p, 3); }
// Only two values are stored, but p must hold three, because its z contributes to x, y and w.
void KRMatrixCode::multMatrixVec2fVec3f(float* out, const float* m, const float* p) { projectT(out, m, p, 2); }
void KRMatrixCode::multMatrixVec2dVec3d(double* out, const float* m, const double* p) { projectT(out, m, p, 2); }
void KRMatrixCode::multMatrixVec4f(float* out, const float* m, const float* p) { multVec4T(out, m, p); }
void KRMatrixCode::multMatrixVec4d(double* out, const double* m, const double* p) { multVec4T(out, m, p); }
void KRMatrixCode::multAffineMatrixVec3f(float* out, const float* m, const float* p) { affineVecT(out, m, p, 1.0); }
void KRMatrixCode::multAffineMatrixVec3d(double* out, const float* m, const double* p) { affineVecT(out, m, p, 1.0); }
void KRMatrixCode::multAffineMatrixVec3d(double* out, const double* m, const double* p) { affineVecT(out, m, p, 1.0); }
void KRMatrixCode::multAffineMatrixVec3fAsDir(float* out, const float* m, const float* p) {
    affineVecT(out, m, p, 0.0);
}
void KRMatrixCode::multAffineMatrixVec3dAsDir(double* out, const float* m, const double* p) {
    affineVecT(out, m, p, 0.0);
}
void KRMatrixCode::multAffineMatrixVec3dAsDir(double* out, const double* m, const double* p) {
    affineVecT(out, m, p, 0.0);
}

// ---- Builders ----

void KRMatrixCode::setScale(float* out, const float* s) { setScaleT(out, s); }
void KRMatrixCode::setScale(double* out, const double* s) { setScaleT(out, s); }
void KRMatrixCode::setTranslate(float* out, const float* t) { setTranslateT(out, t); }
void KRMatrixCode::setTranslate(double* out, const double* t) { setTranslateT(out, t); }
void KRMatrixCode::setRotate(float* out, const float* axis, float angle) {
    float q[4];
    axisToQuaternionU(q, axis, angle);
    quaternionToMatrix(out, q);
}
void KRMatrixCode::setRotate(double* out, const double* axis, double angle) {
    double q[4];
    axisToQuaternionU(q, axis, angle);
    quaternionToMatrix(out, q);
}
// The argument count alone separates this Euler form from the axis and angle form above; here the
// second array holds three angles, not an axis.
void KRMatrixCode::setRotate(float* out, const float* angles) { setRotateEulerT(out, angles); }
void KRMatrixCode::setRotate(double* out, const double* angles) { setRotateEulerT(out, angles); }
void KRMatrixCode::setProjection(float* out, const float* n, float d, const float* dir) {
    setProjectionT(out, n, d, dir);
}
void KRMatrixCode::setProjection(double* out, const double* n, double d, const double* dir) {
    setProjectionT(out, n, d, dir);
}

// ---- Compositions ----

void KRMatrixCode::multLeftByRotate(float* out, const float* m, const float* axis, float angle) {
    multByRotateT(out, m, axis, angle, true);
}
void KRMatrixCode::multLeftByRotate(double* out, const double* m, const double* axis, double angle) {
    multByRotateT(out, m, axis, angle, true);
}
void KRMatrixCode::multRightByRotate(float* out, const float* m, const float* axis, float angle) {
    multByRotateT(out, m, axis, angle, false);
}
void KRMatrixCode::multRightByRotate(double* out, const double* m, const double* axis, double angle) {
    multByRotateT(out, m, axis, angle, false);
}

// Left products rotate two rows across the four columns (stride 4); right
// products rotate two columns across the four rows (stride 1).
void KRMatrixCode::multLeftByRotateX(float* m, float angle) { rotatePairs(m, 1, 2, 4, angle, false); }
void KRMatrixCode::multLeftByRotateX(double* m, double angle) { rotatePairs(m, 1, 2, 4, angle, false); }
void KRMatrixCode::multLeftByRotateY(float* m, float angle) { rotatePairs(m, 0, 2, 4, angle, true); }
void KRMatrixCode::multLeftByRotateY(double* m, double angle) { rotatePairs(m, 0, 2, 4, angle, true); }
void KRMatrixCode::multLeftByRotateZ(float* m, float angle) { rotatePairs(m, 0, 1, 4, angle, false); }
void KRMatrixCode::multLeftByRotateZ(double* m, double angle) { rotatePairs(m, 0, 1, 4, angle, false); }
void KRMatrixCode::multRightByRotateX(float* m, float angle) { rotatePairs(m, 4, 8, 1, angle, true); }
void KRMatrixCode::multRightByRotateX(double* m, double angle) { rotatePairs(m, 4, 8, 1, angle, true); }
void KRMatrixCode::multRightByRotateY(float* m, float angle) { rotatePairs(m, 0, 8, 1, angle, false); }
void KRMatrixCode::multRightByRotateY(double* m, double angle) { rotatePairs(m, 0, 8, 1, angle, false); }
void KRMatrixCode::multRightByRotateZ(float* m, float angle) { rotatePairs(m, 0, 4, 1, angle, true); }
void KRMatrixCode::multRightByRotateZ(double* m, double angle) { rotatePairs(m, 0, 4, 1, angle, true); }

// Adds t directly because an affine matrix has 1 at index 15. With any other bottom row this would
// not equal the full product by a translation matrix.
void KRMatrixCode::multLeftByTranslate(float* m, const float* t) {
    m[12] += t[0];
    m[13] += t[1];
    m[14] += t[2];
}
void KRMatrixCode::multLeftByTranslate(double* m, const double* t) {
    m[12] += t[0];
    m[13] += t[1];
    m[14] += t[2];
}
void KRMatrixCode::multRightByTranslate(float* m, const float* t) { multRightByTranslateT(m, t); }
void KRMatrixCode::multRightByTranslate(double* m, const double* t) { multRightByTranslateT(m, t); }
void KRMatrixCode::multLeftByScale(float* m, const float* s) { multLeftByScaleT(m, s); }
void KRMatrixCode::multLeftByScale(double* m, const double* s) { multLeftByScaleT(m, s); }
void KRMatrixCode::multRightByScale(float* m, const float* s) { multRightByScaleT(m, s); }
void KRMatrixCode::multRightByScale(double* m, const double* s) { multRightByScaleT(m, s); }

// ---- Inverses ----

bool KRMatrixCode::inverseMatrix(float* out, const float* m) { return inverseMatrixT(out, m); }
bool KRMatrixCode::inverseMatrix(double* out, const double* m) { return inverseMatrixT(out, m); }
bool KRMatrixCode::inverse3(float* out, const float* m) { return inverseLinearT(out, m); }
bool KRMatrixCode::inverse3(double* out, const double* m) { return inverseLinearT(out, m); }
bool KRMatrixCode::inverseAffine(float* out, const float* m) { return inverseAffineT(out, m); }
bool KRMatrixCode::inverseAffine(double* out, const double* m) { return inverseAffineT(out, m); }
bool KRMatrixCode::inverseScale(float* out, const float* m) { return inverseScaleT(out, m); }
bool KRMatrixCode::inverseScale(double* out, const double* m) { return inverseScaleT(out, m); }

// Writes just the nine linear elements, so prepare out as an identity or affine matrix first. It
// is an inverse only for an orthonormal linear part, and the constant true does not confirm that.
bool KRMatrixCode::inverseRotate(float* out, const float* m) {
    transposeAffineT(out, m);
    return true;
}
bool KRMatrixCode::inverseRotate(double* out, const double* m) {
    transposeAffineT(out, m);
    return true;
}

bool KRMatrixCode::inverseRotateAndTr(float* out, const float* m) { return inverseRotateAndTrT(out, m); }
bool KRMatrixCode::inverseRotateAndTr(double* out, const double* m) { return inverseRotateAndTrT(out, m); }
bool KRMatrixCode::inverseTranslate(float* out, const float* m) { return inverseTranslateT(out, m); }
bool KRMatrixCode::inverseTranslate(double* out, const double* m) { return inverseTranslateT(out, m); }
bool KRMatrixCode::inverseScale(float* m) { return inverseScaleInPlaceT(m); }
bool KRMatrixCode::inverseScale(double* m) { return inverseScaleInPlaceT(m); }
bool KRMatrixCode::inverseTranslate(float* m) { return inverseTranslateInPlaceT(m); }
bool KRMatrixCode::inverseTranslate(double* m) { return inverseTranslateInPlaceT(m); }

// Takes the packed array directly, without the 4x4 repacking of inverse3, and on failure leaves
// out alone where inverse3 would write an identity.
bool KRMatrixCode::inverseMatrix3x3(double* out, const double* a) {
    double res[9];
    if (!gaussJordan<3>(res, a)) {
        return false;
    }
    for (int i = 0; i < 9; ++i) {
        out[i] = res[i];
    }
    return true;
}

// ---- Copies ----

void KRMatrixCode::copyMat3dToMat3f(float* out, const double* in) { copy3To3(out, in); }
void KRMatrixCode::copyMat3fToMat3d(double* out, const float* in) { copy3To3(out, in); }
void KRMatrixCode::copyMat3dToMat4d(double* out, const double* in) { copy3To4(out, in); }
void KRMatrixCode::copyMat3fToMat4f(float* out, const float* in) { copy3To4(out, in); }
void KRMatrixCode::copyMat4dToMat3d(double* out, const double* in) { copy4To3(out, in); }
void KRMatrixCode::copyMat3dToMat4f(float* out, const double* in) { copy3To4(out, in); }
void KRMatrixCode::copyMat4fToMat3d(double* out, const float* in) { copy4To3(out, in); }
void KRMatrixCode::copyMat4fToMat3f(float* out, const float* in) { copy4To3(out, in); }
void KRMatrixCode::copyMat4fToMat4d(double* out, const float* in) { copy4To4(out, in); }
void KRMatrixCode::copyMat4dToMat4f(float* out, const double* in) { copy4To4(out, in); }
