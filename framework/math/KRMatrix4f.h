#pragma once

#include "framework/math/KRQuaternion.h"
#include "framework/math/KRVec3f.h"

// A 4x4 transform matrix of floats: object and camera transforms, mirrors,
// rotations between frames, scalings about a centre, and their decomposition
// into translation, rotation and scale. The arithmetic is done by KRMatrixCode.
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
// Constructed without values the matrix is the identity with type 4.
class KRMatrix4f {
public:
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    int m_matrixType = 4;

    constexpr KRMatrix4f() = default;

    int getMatrixType() const { return m_matrixType; }
    void setMatrixType(int type) { m_matrixType = type; }

    // ---- Static builders ----

    // T(t), type 1.
    static KRMatrix4f translation(const KRVec3f& t);
    // S(s) = diag(s.x, s.y, s.z, 1), type 4.
    static KRMatrix4f scale(const KRVec3f& s);
    // Scaling about the centre c, T(c) * S(s) * T(-c), type 4.
    static KRMatrix4f scale(const KRVec3f& s, const KRVec3f& c);

    // ---- Type bookkeeping and values ----

    // Always true.
    bool isValid() const { return true; }
    // Type 4 when the bottom row is exactly (0, 0, 0, 1), else 6.
    void updateMatrixType();
    // The 16 values given row by row (a0..a3 is the first row); the type is
    // then set from the last row as by updateMatrixType().
    void setValue(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8, float a9,
                  float a10, float a11, float a12, float a13, float a14, float a15);
    // Copies 16 values in storage (column-major) order; the type is kept.
    void setValue(const float* v);

    // ---- Builders on this matrix (every value is written) ----

    // Rotation by the unit quaternion q about the centre c,
    // T(c) * R(q) * T(-c), type 2.
    void setRotation(const KRQuaternion& q, const KRVec3f& c);
    // The rigid transform that turns direction from onto direction to about
    // fromPoint, then carries fromPoint to toPoint: T(toPoint) * R *
    // T(-fromPoint), type 2. Opposite directions turn by pi about an axis
    // orthogonal to from; a zero direction gives no rotation.
    void setRotationFromTo(const KRVec3f& from, const KRVec3f& to, const KRVec3f& fromPoint, const KRVec3f& toPoint);
    // Columns X, Y, Z, O with bottom row (0, 0, 0, 1): maps coordinates in the
    // frame (X, Y, Z, O) to world coordinates. The type is kept.
    void setRotationFromXYZToAxis(const KRVec3f& x, const KRVec3f& y, const KRVec3f& z, const KRVec3f& o);
    // Rows X, Y, Z, translation (-O.X, -O.Y, -O.Z), bottom row (0, 0, 0, 1):
    // maps world coordinates into the frame (the inverse of the previous one
    // for orthonormal axes). The type is kept.
    void setRotationFromAxisToXYZ(const KRVec3f& x, const KRVec3f& y, const KRVec3f& z, const KRVec3f& o);
    // FromXYZToAxis(x2, y2, z2, o2) * FromAxisToXYZ(x1, y1, z1, o1): carries a
    // point's coordinates in frame 1 to the same coordinates in frame 2.
    // Type 6.
    void setRotationFromAxisToAxis(const KRVec3f& x1, const KRVec3f& y1, const KRVec3f& z1, const KRVec3f& x2,
                                   const KRVec3f& y2, const KRVec3f& z2, const KRVec3f& o1, const KRVec3f& o2);
    // S(s), type 4.
    void setScale(const KRVec3f& s);
    // T(c) * S(s) * T(-c), type 4.
    void setScale(const KRVec3f& s, const KRVec3f& c);
    // Scaling by f along the direction dir (lengths across dir are kept),
    // type 6. A zero dir scales along x.
    void setScale(const KRVec3f& dir, float f);
    // Columns X, Y, Z, O with bottom row (0, 0, 0, 1), type 4.
    void setBase(const KRVec3f& x, const KRVec3f& y, const KRVec3f& z, const KRVec3f& o);

    // ---- Comparisons (the type is not compared) ----

    // All 16 values exactly equal; a NaN equals nothing.
    bool equals(const KRMatrix4f& other) const;
    // No value differs by more than eps. A NaN difference is not "more than
    // eps", so NaN values pass this test.
    bool equalsEps(const KRMatrix4f& other, float eps) const;

    // ---- Inverse and transpose ----

    // Inverts in place and returns this matrix. Type 0: nothing is done and
    // ok is not written. Type 2: rigid inverse, ok = true. Otherwise general
    // inverse; ok = false and the matrix unchanged when it is singular. The
    // type is kept.
    KRMatrix4f& inverse(bool& ok);
    // Transposes all 16 values (the translation goes to the bottom row); the
    // type is kept. Returns this matrix.
    KRMatrix4f& transpose3();

    // ---- Decompositions (outputs may be this matrix) ----

    // Splits this matrix (or T(-pivot) * M * T(pivot) when pivot is given)
    // into translation t, rotation r, scale factors s and the rotation u of
    // the scaling axes (KRMatrixCode::factor); r and u get type 6. For a
    // singular linear part r, s and u keep what they held.
    void getTransform(KRVec3f& t, KRMatrix4f& r, KRVec3f& s, KRMatrix4f& u, const KRVec3f* pivot) const;
    // t = the translation; s = the column lengths, each signed by its
    // diagonal element; m = the columns divided by s, translation 0, bottom
    // row (0, 0, 0, 1). m's type is not written. A zero column gives
    // infinite or NaN values.
    void getTMSDecomp(KRVec3f& t, KRMatrix4f& m, KRVec3f& s) const;
    // s = the column lengths; r = the unit columns with this translation and
    // bottom row (0, 0, 0, 1); r's type is not written. True when the columns
    // were orthogonal (largest cosine at most 1e-5); otherwise r is
    // orthogonalised into a proper rotation and the result is false. A zero
    // (or non-finite) column has no direction: the result is false, its
    // scale 0, and r a proper rotation completed from the other columns (the
    // identity when none is left): r times the scale of s still gives the
    // linear part when the other columns are orthogonal.
    bool getRSDecomp(KRMatrix4f& r, KRVec3f& s) const;
    // getRSDecomp, then, when it is true, t = the translation and r gets
    // translation 0 and type 6; when false, t is not written and r keeps the
    // translation. Returns getRSDecomp's result.
    bool getTRSDecomp(KRVec3f& t, KRMatrix4f& r, KRVec3f& s) const;
    // r's columns = this matrix's columns normalised (a column too short to
    // normalise is kept), s = their lengths, r's translation = this one's;
    // r's bottom row is not written and its type becomes 6. True.
    bool normalizeMatrix(KRMatrix4f& r, KRVec3f& s) const;
    // Does nothing; false.
    bool orthoNormalizeMatrix(KRMatrix4f& r) const;

    // ---- Viewing ----

    // For a perspective matrix (type 5), whether the surface through p with
    // normal n faces the viewer; false for any other type.
    bool isFront(const KRVec3f& p, const KRVec3f& n) const;
    // Cosine between the direction dir carried by the linear part and +z; 0
    // for a direction that maps to zero. p is not used.
    float getCosAngle(const KRVec3f& p, const KRVec3f& dir) const;

    // Identity, type 4.
    static const KRMatrix4f s_identity;
    // All values 0, type 6.
    static const KRMatrix4f s_zero;

private:
    // A diagonal matrix diag(d, d, d, d) of the given type (for the constants).
    constexpr KRMatrix4f(float d, int type)
        : m{d, 0.0f, 0.0f, 0.0f, 0.0f, d, 0.0f, 0.0f, 0.0f, 0.0f, d, 0.0f, 0.0f, 0.0f, 0.0f, d}, m_matrixType(type) {}
};

// Constant-initialised: usable from any static initialiser.
inline constexpr KRMatrix4f KRMatrix4f::s_identity{1.0f, 4};
inline constexpr KRMatrix4f KRMatrix4f::s_zero{0.0f, 6};

static_assert(sizeof(KRMatrix4f) == 16 * sizeof(float) + sizeof(int), "KRMatrix4f is 16 floats and a type");
