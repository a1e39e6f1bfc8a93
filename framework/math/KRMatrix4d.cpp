/*
 * Gives the double-precision matrix its behaviour by binding the shared KRMatrix4Ops algorithms to
 * KRMatrix4d and the constants in Traits4d. The members forward to that template, except
 * orthoNormalizeMatrix, which returns a constant. Members that hand over only m cannot touch the
 * type hint, yet inverse() and isFront() depend on it. A caller who changes values that way must
 * therefore bring the hint up to date before using either.
 */
#include "framework/math/KRMatrix4d.h"

#include "framework/math/KRMatrix4Ops.h"

namespace {

struct Traits4d {
    using Scalar = double;
    using Vec = KRVec3d;
    static constexpr int kScaleType = 6;
    static constexpr double kPi = 3.141592653589793;
    // Bound on the cosine between two columns: (1, 0, 0) and (0.001, 1, 0) give about 0.001, so
    // getRSDecomp reports them as not orthogonal.
    static constexpr double kOrthoThreshold = 1e-5;
};

using Ops = KRMatrix4Ops<KRMatrix4d, Traits4d>;

}  // namespace

KRMatrix4d KRMatrix4d::translation(const KRVec3d& t) {
    KRMatrix4d r;
    Ops::setTranslation(r, t);
    return r;
}

KRMatrix4d KRMatrix4d::scale(const KRVec3d& s) {
    KRMatrix4d r;
    Ops::setScale(r, s);
    return r;
}

KRMatrix4d KRMatrix4d::scale(const KRVec3d& s, const KRVec3d& c) {
    KRMatrix4d r;
    Ops::setScaleAbout(r, s, c);
    return r;
}

// Yields only 4 or 6, so a perspective matrix loses type 5 and isFront() turns false, and a rigid
// one loses its inverse() shortcut.
void KRMatrix4d::updateMatrixType() { Ops::updateMatrixType(*this); }

void KRMatrix4d::setValue(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                          double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                          double a15) {
    // Row order differs from storage order: a3, the x translation, is rows[3] here but ends up in
    // m[12].
    const double rows[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    Ops::setValueRows(*this, rows);
}

void KRMatrix4d::setValue(const double* v) { Ops::copy(m, v); }

void KRMatrix4d::setRotation(const KRQuaternionD& q, const KRVec3d& c) {
    const double qa[4] = {q.w, q.x, q.y, q.z};
    Ops::setRotation(*this, qa, c);
}

void KRMatrix4d::setRotationFromTo(const KRVec3d& from, const KRVec3d& to, const KRVec3d& fromPoint,
                                   const KRVec3d& toPoint) {
    Ops::setRotationFromTo(*this, from, to, fromPoint, toPoint);
}

void KRMatrix4d::setRotationFromXYZToAxis(const KRVec3d& x, const KRVec3d& y, const KRVec3d& z, const KRVec3d& o) {
    Ops::setFromXYZToAxis(m, x, y, z, o);
}

void KRMatrix4d::setRotationFromAxisToXYZ(const KRVec3d& x, const KRVec3d& y, const KRVec3d& z, const KRVec3d& o) {
    Ops::setFromAxisToXYZ(m, x, y, z, o);
}

void KRMatrix4d::setRotationFromAxisToAxis(const KRVec3d& x1, const KRVec3d& y1, const KRVec3d& z1, const KRVec3d& x2,
                                           const KRVec3d& y2, const KRVec3d& z2, const KRVec3d& o1, const KRVec3d& o2) {
    Ops::setAxisToAxis(*this, x1, y1, z1, x2, y2, z2, o1, o2);
}

void KRMatrix4d::setScale(const KRVec3d& s) { Ops::setScale(*this, s); }

// With s.x = 2 and c.x = 1, x = 3 becomes 1 + 2 * (3 - 1) = 5, while x = 1 stays put.
void KRMatrix4d::setScale(const KRVec3d& s, const KRVec3d& c) { Ops::setScaleAbout(*this, s, c); }

void KRMatrix4d::setScale(const KRVec3d& dir, double f) { Ops::setScaleAlong(*this, dir, f); }

void KRMatrix4d::setBase(const KRVec3d& x, const KRVec3d& y, const KRVec3d& z, const KRVec3d& o) {
    Ops::setBase(*this, x, y, z, o);
}

bool KRMatrix4d::equals(const KRMatrix4d& other) const { return Ops::equals(*this, other); }

bool KRMatrix4d::equalsEps(const KRMatrix4d& other, double eps) const { return Ops::equalsEps(*this, other, eps); }

KRMatrix4d& KRMatrix4d::inverse(bool& ok) {
    // Initialise ok before the call, since type 0 leaves it unwritten. The type 2 shortcut holds
    // only while the linear part is a pure rotation.
    Ops::inverse(*this, ok);
    return *this;
}

KRMatrix4d& KRMatrix4d::transpose3() {
    // A nonzero translation moves into the bottom row, so a kept type of 1, 2 or 4 no longer
    // describes the matrix until updateMatrixType() runs.
    Ops::transpose(*this);
    return *this;
}

void KRMatrix4d::getTransform(KRVec3d& t, KRMatrix4d& r, KRVec3d& s, KRMatrix4d& u, const KRVec3d* pivot) const {
    Ops::getTransform(*this, t, r, s, u, pivot);
}

void KRMatrix4d::getTMSDecomp(KRVec3d& t, KRMatrix4d& out, KRVec3d& s) const { Ops::getTMSDecomp(*this, t, out, s); }

bool KRMatrix4d::getRSDecomp(KRMatrix4d& r, KRVec3d& s) const { return Ops::getRSDecomp(*this, r, s); }

bool KRMatrix4d::getTRSDecomp(KRVec3d& t, KRMatrix4d& r, KRVec3d& s) const { return Ops::getTRSDecomp(*this, t, r, s); }

bool KRMatrix4d::normalizeMatrix(KRMatrix4d& r, KRVec3d& s) const { return Ops::normalizeMatrix(*this, r, s); }

bool KRMatrix4d::orthoNormalizeMatrix(KRMatrix4d& /*r*/) const { return true; }

bool KRMatrix4d::isFront(const KRVec3d& p, const KRVec3d& n) const { return Ops::isFront(*this, p, n); }
