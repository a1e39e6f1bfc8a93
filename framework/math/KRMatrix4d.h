#pragma once

#include "framework/math/KRQuaternion.h"
#include "framework/math/KRVec3d.h"

// A 4x4 transform matrix of doubles, the twin of KRMatrix4f: the same
// builders, type bookkeeping and decompositions in double precision. The
// arithmetic is done by KRMatrixCode.
//
// Storage is column-major: the element in row r and column c is m[4c + r].
// Columns 0..2 are the images of the axes, the translation is m[12..14] and
// the bottom row m[3], m[7], m[11], m[15]. A point is transformed as
// M * (p, 1), so A * B applies B first.
//
// m_matrixType is a hint that lets inverse() take a shortcut:
//   0 identity, 1 pure translation, 2 rotation and translation (rigid),
//   4 affine (bottom row exactly (0, 0, 0, 1)), 5 perspective projection
//   (set by projection builders; only isFront reads it), 6 general.
// It is not an invariant: code that writes m directly calls
// updateMatrixType() afterwards (or sets the type it knows).
//
// Constructed without values the matrix is the identity with type 6.
class KRMatrix4d {
public:
    double m[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    int m_matrixType = 6;

    constexpr KRMatrix4d() = default;

    int getMatrixType() const { return m_matrixType; }
    void setMatrixType(int type) { m_matrixType = type; }

    // ---- Static builders ----

    // T(t), type 1.
    static KRMatrix4d translation(const KRVec3d& t);
    // S(s) = diag(s.x, s.y, s.z, 1), type 6.
    static KRMatrix4d scale(const KRVec3d& s);
    // Scaling about the centre c, T(c) * S(s) * T(-c), type 6.
    static KRMatrix4d scale(const KRVec3d& s, const KRVec3d& c);

    // ---- Type bookkeeping and values ----

    // Always true.
    bool isValid() const { return true; }
    // Type 4 when the bottom row is exactly (0, 0, 0, 1), else 6.
    void updateMatrixType();
    // The 16 values given row by row (a0..a3 is the first row); the type is
    // then set from the last row as by updateMatrixType().
    void setValue(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                  double a9, double a10, double a11, double a12, double a13, double a14, double a15);
    // Copies 16 values in storage (column-major) order; the type is kept.
    void setValue(const double* v);

    // ---- Builders on this matrix (every value is written) ----

    // Rotation by the unit quaternion q about the centre c,
    // T(c) * R(q) * T(-c), type 2.
    void setRotation(const KRQuaternionD& q, const KRVec3d& c);
    // The rigid transform that turns direction from onto direction to about
    // fromPoint, then carries fromPoint to toPoint: T(toPoint) * R *
    // T(-fromPoint), type 2. Opposite directions turn by pi about an axis
    // orthogonal to from; a zero direction gives no rotation.
    void setRotationFromTo(const KRVec3d& from, const KRVec3d& to, const KRVec3d& fromPoint, const KRVec3d& toPoint);
    // Columns X, Y, Z, O with bottom row (0, 0, 0, 1): maps coordinates in the
    // frame (X, Y, Z, O) to world coordinates. The type is kept.
    void setRotationFromXYZToAxis(const KRVec3d& x, const KRVec3d& y, const KRVec3d& z, const KRVec3d& o);
    // Rows X, Y, Z, translation (-O.X, -O.Y, -O.Z), bottom row (0, 0, 0, 1):
    // maps world coordinates into the frame (the inverse of the previous one
    // for orthonormal axes). The type is kept.
    void setRotationFromAxisToXYZ(const KRVec3d& x, const KRVec3d& y, const KRVec3d& z, const KRVec3d& o);
    // FromXYZToAxis(x2, y2, z2, o2) * FromAxisToXYZ(x1, y1, z1, o1): carries a
    // point's coordinates in frame 1 to the same coordinates in frame 2.
    // Type 6.
    void setRotationFromAxisToAxis(const KRVec3d& x1, const KRVec3d& y1, const KRVec3d& z1, const KRVec3d& x2,
                                   const KRVec3d& y2, const KRVec3d& z2, const KRVec3d& o1, const KRVec3d& o2);
    // S(s), type 6.
    void setScale(const KRVec3d& s);
    // T(c) * S(s) * T(-c), type 6.
    void setScale(const KRVec3d& s, const KRVec3d& c);
    // Scaling by f along the direction dir (lengths across dir are kept),
    // type 6. A zero dir scales along x.
    void setScale(const KRVec3d& dir, double f);
    // Columns X, Y, Z, O with bottom row (0, 0, 0, 1), type 4.
    void setBase(const KRVec3d& x, const KRVec3d& y, const KRVec3d& z, const KRVec3d& o);

    // ---- Comparisons (the type is not compared) ----

    // All 16 values exactly equal; a NaN equals nothing.
    bool equals(const KRMatrix4d& other) const;
    // No value differs by more than eps. A NaN difference is not "more than
    // eps", so NaN values pass this test.
    bool equalsEps(const KRMatrix4d& other, double eps) const;

    // ---- Inverse and transpose ----

    // Inverts in place and returns this matrix. Type 0: nothing is done and
    // ok is not written. Type 2: rigid inverse, ok = true. Otherwise general
    // inverse; ok = false and the matrix unchanged when it is singular. The
    // type is kept.
    KRMatrix4d& inverse(bool& ok);
    // Transposes all 16 values (the translation goes to the bottom row); the
    // type is kept. Returns this matrix.
    KRMatrix4d& transpose3();

    // ---- Decompositions (outputs may be this matrix) ----

    // Splits this matrix (or T(-pivot) * M * T(pivot) when pivot is given)
    // into translation t, rotation r, scale factors s and the rotation u of
    // the scaling axes (KRMatrixCode::factor); r and u get type 6. For a
    // singular linear part r, s and u keep what they held.
    void getTransform(KRVec3d& t, KRMatrix4d& r, KRVec3d& s, KRMatrix4d& u, const KRVec3d* pivot) const;
    // t = the translation; s = the column lengths, each signed by its
    // diagonal element; m = the columns divided by s, translation 0, bottom
    // row (0, 0, 0, 1). m's type is not written. A zero column gives
    // infinite or NaN values.
    void getTMSDecomp(KRVec3d& t, KRMatrix4d& m, KRVec3d& s) const;
    // s = the column lengths; r = the unit columns with this translation and
    // bottom row (0, 0, 0, 1); r's type is not written. True when the columns
    // were orthogonal (largest cosine at most 1e-5); otherwise r is
    // orthogonalised into a proper rotation and the result is false. A zero
    // (or non-finite) column has no direction: the result is false, its
    // scale 0, and r a proper rotation completed from the other columns (the
    // identity when none is left): r times the scale of s still gives the
    // linear part when the other columns are orthogonal.
    bool getRSDecomp(KRMatrix4d& r, KRVec3d& s) const;
    // getRSDecomp, then, when it is true, t = the translation and r gets
    // translation 0 and type 6; when false, t is not written and r keeps the
    // translation. Returns getRSDecomp's result.
    bool getTRSDecomp(KRVec3d& t, KRMatrix4d& r, KRVec3d& s) const;
    // r's columns = this matrix's columns normalised (a column too short to
    // normalise is kept), s = their lengths, r's translation = this one's;
    // r's bottom row is not written and its type becomes 6. True.
    bool normalizeMatrix(KRMatrix4d& r, KRVec3d& s) const;
    // Does nothing; true.
    bool orthoNormalizeMatrix(KRMatrix4d& r) const;

    // ---- Viewing ----

    // For a perspective matrix (type 5), whether the surface through p with
    // normal n faces the viewer; false for any other type.
    bool isFront(const KRVec3d& p, const KRVec3d& n) const;

    // Identity, type 6.
    static const KRMatrix4d s_identity;
    // All values 0, type 6.
    static const KRMatrix4d s_zero;

private:
    // A diagonal matrix diag(d, d, d, d) of the given type (for the constants).
    constexpr KRMatrix4d(double d, int type)
        : m{d, 0.0, 0.0, 0.0, 0.0, d, 0.0, 0.0, 0.0, 0.0, d, 0.0, 0.0, 0.0, 0.0, d}, m_matrixType(type) {}
};

// Constant-initialised: usable from any static initialiser.
inline constexpr KRMatrix4d KRMatrix4d::s_identity{1.0, 6};
inline constexpr KRMatrix4d KRMatrix4d::s_zero{0.0, 6};
