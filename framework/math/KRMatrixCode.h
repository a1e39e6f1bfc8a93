#pragma once

// Static kernel of matrix, transform and quaternion arithmetic on caller-owned
// raw arrays of float or double.
//
// Storage conventions:
// - 4x4 matrices are 16 elements, column-major: row r, column c at 4c + r.
//   Columns 0..2 are the images of the axes, the translation is at 12..14 and
//   the bottom row at 3, 7, 11, 15. A point is transformed as M * (p, 1), so
//   A * B applies B first.
// - "Affine" functions take the linear part L (indices 0, 1, 2, 4, 5, 6, 8, 9,
//   10) and the translation t (12..14) and do not read the bottom row.
// - 3x3 matrices are 9 elements, column-major: row r, column c at 3c + r.
// - Quaternions are (w, x, y, z), scalar first; products are Hamilton
//   products and a (x) b applies b first.
// - Euler angles (a0, a1, a2) mean Rz(a2) * Ry(a1) * Rx(a0): x first, then y,
//   then z, about the fixed axes. Angles are radians, rotations right-handed.
// - The symmetric eigen solvers take their matrix as three row pointers and
//   give eigenvectors as three rows of three.
//
// A function writes only into its output array. Outputs must not overlap
// inputs, except for the in-place functions (single-array arguments) and the
// element-wise ones (add, sub, scalar product, neg, abs, the copies).
// Nothing here raises, logs or allocates (apart from the one root table), and
// every function may be called from any thread.
class KRMatrixCode {
public:
    // ---- Element-wise and structural operations on 4x4 matrices ----

    static void addMatrices(float* out, const float* a, const float* b);
    static void addMatrices(double* out, const double* a, const double* b);
    static void subMatrices(float* out, const float* a, const float* b);
    static void subMatrices(double* out, const double* a, const double* b);
    static void multMatrixScalar(float* out, const float* a, float k);
    static void multMatrixScalar(double* out, const double* a, double k);
    static void neg(float* out, const float* a);
    static void abs(float* out, const float* a);
    static void transpose(float* out, const float* a);
    static void transpose(double* out, const double* a);
    // Transposes the linear part only; out's 3, 7, 11 and 12..15 are kept.
    static void transposeAffine(float* out, const float* a);
    static void transposeAffine(double* out, const double* a);
    // Cofactor expansion along the first row, in the element type.
    static float det4(const float* a);
    static double det4(const double* a);

    // ---- Products ----

    // out = A * B, general 4x4.
    static void multMatrices(float* out, const float* a, const float* b);
    static void multMatrices(double* out, const double* a, const double* b);
    // out = A * B for affine A and B; out's bottom row becomes (0, 0, 0, 1).
    static void multAffineMatrices(float* out, const float* a, const float* b);
    static void multAffineMatrices(double* out, const double* a, const double* b);
    // Linear part c * r^T of the 3-vectors c and r, translation 0, bottom row
    // (0, 0, 0, 1): all 16 elements are written.
    static void multColRow(float* out, const float* c, const float* r);
    static void multColRow(double* out, const double* c, const double* r);
    static void multMatrices3x3(float* out, const float* a, const float* b);
    static void multMatrices3x3(double* out, const double* a, const double* b);
    static void transposeMatrix3x3(float* out, const float* a);
    static void transposeMatrix3x3(double* out, const double* a);
    static void multColRow3x3(double* out, const double* c, const double* r);

    // ---- Vector transforms (float inputs are accumulated in double) ----

    // Projective point transform: divides by w = M(3,.) * (p, 1); gives
    // (0, 0, 0) when w is exactly 0.
    static void multMatrixVec3f(float* out, const float* m, const float* p);
    static void multMatrixVec3d(double* out, const float* m, const double* p);
    static void multMatrixVec3d(double* out, const double* m, const double* p);
    // x and y of the projective transform; (0, 0) when w is exactly 0.
    static void multMatrixVec2fVec3f(float* out, const float* m, const float* p);
    static void multMatrixVec2dVec3d(double* out, const float* m, const double* p);
    // out = M * p for 4-vectors, no division.
    static void multMatrixVec4f(float* out, const float* m, const float* p);
    static void multMatrixVec4d(double* out, const double* m, const double* p);
    // out = L * p + t (bottom row ignored).
    static void multAffineMatrixVec3f(float* out, const float* m, const float* p);
    static void multAffineMatrixVec3d(double* out, const float* m, const double* p);
    static void multAffineMatrixVec3d(double* out, const double* m, const double* p);
    // Direction: out = L * p.
    static void multAffineMatrixVec3fAsDir(float* out, const float* m, const float* p);
    static void multAffineMatrixVec3dAsDir(double* out, const float* m, const double* p);
    static void multAffineMatrixVec3dAsDir(double* out, const double* m, const double* p);

    // ---- Builders (all 16 elements written unless stated) ----

    static void setScale(float* out, const float* s);
    static void setScale(double* out, const double* s);
    static void setTranslate(float* out, const float* t);
    static void setTranslate(double* out, const double* t);
    // Rotation by angle about axis (normalised here); an axis shorter than
    // 1e-7 gives the identity.
    static void setRotate(float* out, const float* axis, float angle);
    static void setRotate(double* out, const double* axis, double angle);
    // Euler rotation Rz(a2) * Ry(a1) * Rx(a0).
    static void setRotate(float* out, const float* angles);
    static void setRotate(double* out, const double* angles);
    // Projection along dir onto the plane n * p + d = 0; out is left untouched
    // when n * dir is exactly 0 (direction parallel to the plane).
    static void setProjection(float* out, const float* n, float d, const float* dir);
    static void setProjection(double* out, const double* n, double d, const double* dir);

    // ---- Compositions ----

    // out = R * M (R the rotation of setRotate(axis, angle)) for affine M;
    // out's 3, 7, 11 become 0 and 15 becomes 1.
    static void multLeftByRotate(float* out, const float* m, const float* axis, float angle);
    static void multLeftByRotate(double* out, const double* m, const double* axis, double angle);
    // out = M * R for affine M; translation kept, 3, 7, 11 = 0, 15 = 1.
    static void multRightByRotate(float* out, const float* m, const float* axis, float angle);
    static void multRightByRotate(double* out, const double* m, const double* axis, double angle);
    // In place: M = Rx * M (resp. Ry, Rz); exact for any M (row 3 untouched).
    static void multLeftByRotateX(float* m, float angle);
    static void multLeftByRotateX(double* m, double angle);
    static void multLeftByRotateY(float* m, float angle);
    static void multLeftByRotateY(double* m, double angle);
    static void multLeftByRotateZ(float* m, float angle);
    static void multLeftByRotateZ(double* m, double angle);
    // In place: M = M * Rx (resp. Ry, Rz), over all four rows.
    static void multRightByRotateX(float* m, float angle);
    static void multRightByRotateX(double* m, double angle);
    static void multRightByRotateY(float* m, float angle);
    static void multRightByRotateY(double* m, double angle);
    static void multRightByRotateZ(float* m, float angle);
    static void multRightByRotateZ(double* m, double angle);
    // In place: M[12..14] += t (T(t) * M for affine M).
    static void multLeftByTranslate(float* m, const float* t);
    static void multLeftByTranslate(double* m, const double* t);
    // In place: M * T(t) for affine M (only the translation changes).
    static void multRightByTranslate(float* m, const float* t);
    static void multRightByTranslate(double* m, const double* t);
    // In place: rows 0..2 of all four columns scaled (S(s) * M for affine M).
    static void multLeftByScale(float* m, const float* s);
    static void multLeftByScale(double* m, const double* s);
    // In place: columns 0..2, rows 0..2 only, scaled (M * S(s) for affine M).
    static void multRightByScale(float* m, const float* s);
    static void multRightByScale(double* m, const double* s);

    // ---- Inverses ----

    // General inverse by Gauss-Jordan elimination with partial pivoting (in
    // double for both overloads). False, out untouched, when a pivot is
    // exactly zero; there is no tolerance.
    static bool inverseMatrix(float* out, const float* m);
    static bool inverseMatrix(double* out, const double* m);
    // out = [L^-1 0; 0 1]. On false (singular L) out is the identity.
    static bool inverse3(float* out, const float* m);
    static bool inverse3(double* out, const double* m);
    // out = [L^-1 -L^-1 t; 0 1]. On false (singular L) out is the identity.
    static bool inverseAffine(float* out, const float* m);
    static bool inverseAffine(double* out, const double* m);
    // diag(1/M[0], 1/M[5], 1/M[10], 1), other elements 0; false, out
    // untouched, when one of the three is exactly 0.
    static bool inverseScale(float* out, const float* m);
    static bool inverseScale(double* out, const double* m);
    // Linear part of out = L^T; out's 3, 7, 11 and 12..15 are kept. True.
    static bool inverseRotate(float* out, const float* m);
    static bool inverseRotate(double* out, const double* m);
    // Rigid inverse: L^T and -L^T t; out's 3, 7, 11, 15 are kept. True.
    static bool inverseRotateAndTr(float* out, const float* m);
    static bool inverseRotateAndTr(double* out, const double* m);
    // Identity with translation -t. True.
    static bool inverseTranslate(float* out, const float* m);
    static bool inverseTranslate(double* out, const double* m);
    // In place: M[0], M[5], M[10] replaced by their reciprocals; false, M
    // untouched, when one of them is exactly 0.
    static bool inverseScale(float* m);
    static bool inverseScale(double* m);
    // In place: negates M[12..14]. True.
    static bool inverseTranslate(float* m);
    static bool inverseTranslate(double* m);
    // 3x3 Gauss-Jordan inverse; false, out untouched, when singular.
    static bool inverseMatrix3x3(double* out, const double* a);

    // ---- Copies between sizes and precisions (out, in) ----
    // A 3x3 goes to the upper-left of a 4x4 whose other elements become those
    // of the identity; a 4x4 gives its upper-left to a 3x3.

    static void copyMat3dToMat3f(float* out, const double* in);
    static void copyMat3fToMat3d(double* out, const float* in);
    static void copyMat3dToMat4d(double* out, const double* in);
    static void copyMat3fToMat4f(float* out, const float* in);
    static void copyMat4dToMat3d(double* out, const double* in);
    static void copyMat3dToMat4f(float* out, const double* in);
    static void copyMat4fToMat3d(double* out, const float* in);
    static void copyMat4fToMat3f(float* out, const float* in);
    static void copyMat4fToMat4d(double* out, const float* in);
    static void copyMat4dToMat4f(float* out, const double* in);

    // ---- Quaternion arithmetic ----

    static void addQuaternions(float* out, const float* a, const float* b);
    static void addQuaternions(double* out, const double* a, const double* b);
    static void subQuaternions(float* out, const float* a, const float* b);
    static void subQuaternions(double* out, const double* a, const double* b);
    // out = a (x) b.
    static void multQuaternions(float* out, const float* a, const float* b);
    static void multQuaternions(double* out, const double* a, const double* b);
    // out = a (x) conj(b), that is a (x) b^-1 for a unit b.
    static void divQuaternionsU(float* out, const float* a, const float* b);
    static void divQuaternionsU(double* out, const double* a, const double* b);
    static void conjugateQuaternion(float* out, const float* q);
    static void conjugateQuaternion(double* out, const double* q);
    // conj(q) / |q|^2; the zero quaternion when |q|^2 is exactly 0.
    static void inverseQuaternion(float* out, const float* q);
    static void inverseQuaternion(double* out, const double* q);
    // conj(q), the inverse of a unit quaternion.
    static void inverseQuaternionU(float* out, const float* q);
    static void inverseQuaternionU(double* out, const double* q);
    // out[0] = a . b.
    static void dotQuaternions(float* out, const float* a, const float* b);
    static void dotQuaternions(double* out, const double* a, const double* b);
    // out (3) = v rotated by q, q (x) (0, v) (x) conj(q).
    static void applyQuatOn(float* out, const float* q, const float* v);
    static void applyQuatOn(double* out, const double* q, const double* v);

    // ---- Conversions ----

    // (cos(angle/2), axis * sin(angle/2)) with the axis taken as given.
    static void axisToQuaternion(float* out, const float* axis, float angle);
    static void axisToQuaternion(double* out, const double* axis, double angle);
    // The same with the axis normalised; (1, 0, 0, 0) when |axis| < 1e-7.
    static void axisToQuaternionU(float* out, const float* axis, float angle);
    static void axisToQuaternionU(double* out, const double* axis, double angle);
    // angle[0] = 2 acos(w), axis = u / |u|; angle 0 and axis (0, 0, 0) when
    // the vector part is exactly zero. |w| > 1 gives a NaN angle.
    static void quaternionToAxis(float* axis, float* angle, const float* q);
    static void quaternionToAxis(double* axis, double* angle, const double* q);
    // Rotation matrix of a unit quaternion, translation 0, bottom row
    // (0, 0, 0, 1). A quaternion that is not unit gives no rotation.
    static void quaternionToMatrix(float* out, const float* q);
    static void quaternionToMatrix(double* out, const double* q);
    // Unit quaternion of the rotation in M's linear part (w >= 0; a half turn
    // gives w = 0 and its axis). Returns 0.
    static int RotMatrixToQuaternion(float* out, const float* m);
    static int RotMatrixToQuaternion(double* out, const double* m);
    static void eulerToQuaternion(float* out, const float* angles);
    static void eulerToQuaternion(double* out, const double* angles);
    // The matrix of setRotate(out, angles).
    static void eulerToMatrix(float* out, const float* angles);
    static void eulerToMatrix(double* out, const double* angles);
    // Euler angles of M's linear part, the smallest among the candidates that
    // reproduce it. Returns 0, or -1 when the best candidate misses the
    // compared elements by more than 0.01 in total (a scaled, sheared or
    // mirrored matrix, or NaN elements); angles then holds the best found.
    static int matrixToEuler(float* angles, const float* m);
    static int matrixToEuler(double* angles, const double* m);
    // matrixToEuler of the rotation matrix of q.
    static int quaternionToEuler(float* angles, const float* q);
    static int quaternionToEuler(double* angles, const double* q);

    // ---- Interpolation (t is not limited to [0, 1]) ----

    // a (1 - t) + b t along the shorter arc (b negated when a . b < 0); not
    // normalised.
    static void quaternionLERP(float* out, const float* a, const float* b, float t);
    static void quaternionLERP(double* out, const double* a, const double* b, double t);
    // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter
    // arc; gives a when a and b are equal or opposite.
    static void quaternionSLERP(float* out, const float* a, const float* b, float t);
    static void quaternionSLERP(double* out, const double* a, const double* b, double t);

    // ---- Decomposition and eigen solvers ----

    // Splits M into M = T(t) * r * S(s): p (4x4) becomes the identity and t
    // (3) the translation in every case; then, unless the linear part's
    // |det| is below 1e-12 (false, u, s, r untouched), u (4x4) the rotation
    // of the scaling axes (the identity), s (3) the column lengths signed by
    // the determinant and r (4x4) the linear part with its columns divided
    // by s, and true.
    static bool factor(float* u, float* s, float* r, float* t, float* p, const float* m);
    static bool factor(double* u, double* s, double* r, double* t, double* p, const double* m);
    // Start state of a Jacobi iteration: values = the diagonal of rows,
    // vectors = identity, count = 0. It performs no rotation.
    static void jacobi3d_(double* values, double (*vectors)[3], int& count, const double* const* rows);
    // jacobi3d_ on the first three stored groups of M, in float.
    static void jacobi4x4f(float* values, float (*vectors)[3], int& count, const float* m);
    // Closed-form eigenvalues of [[m00 m01 m02] [m01 m11 m12] [m02 m12 m22]].
    // Three distinct values come ordered by increasing absolute value; with a
    // double root the order is (single, double, double) when the single one
    // is the smaller, (double, double, single) otherwise.
    static void computeEigenValuesSymmetric3x3(double m00, double m01, double m02, double m11, double m12, double m22,
                                               double& l0, double& l1, double& l2);
    // Cyclic Jacobi eigen-decomposition of the symmetric matrix given by
    // rows (only its upper triangle is read). vectors[i] is the unit
    // eigenvector of values[i]; count the number of rotations. Sweeps stop
    // after maxSweeps (none when <= 0) or once the off-diagonal sum falls
    // below tolerance. With sort, pairs are ordered by increasing |value|.
    static void computeEigenPairsSymmetric3x3_Jacobi(double* values, double (*vectors)[3], int& count,
                                                     const double* const* rows, bool sort, int maxSweeps,
                                                     double tolerance);

    // ---- Fast roots (x positive and normal; other x give meaningless values) ----

    // 1/sqrt(x): table estimate (about 1 part in 256) and one Newton step.
    static float invSqrt(float x);
    // Table estimate refined by n Newton steps (none when n <= 0).
    static float invSqrt(float x, int n);
    static float msqrt(float x);
    static float msqrt(float x, int n);
    // Builds the 128-entry root table if m_invSqrtTable is still null and
    // returns it. Safe to call at any time, including from other static
    // initialisers.
    static unsigned char* initInvSqrtTable();

    // The root table: built when the library loads (or on first use, if
    // earlier), never freed.
    static unsigned char* m_invSqrtTable;
};

// sqrt(w^2 + x^2 + y^2 + z^2) of a float quaternion, squares in float, sum and
// root in double.
double quatNorm(const float* q);
