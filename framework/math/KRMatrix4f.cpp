/*
 * Gives the single-precision matrix its behaviour by binding the shared KRMatrix4Ops algorithms to
 * KRMatrix4f and the constants in Traits4f. Static builders start from a default matrix and let
 * the template fill it, while the other builders overwrite the object in place. getCosAngle is the
 * exception that does its own work, calling KRMatrixCode directly and normalising the result.
 */
#include "framework/math/KRMatrix4f.h"

#include "framework/math/KRMatrix4Ops.h"
#include "framework/math/KRMatrixCode.h"

namespace {

struct Traits4f {
    using Scalar = float;
    using Vec = KRVec3f;
    // Scalings count as affine here, whereas the double twin marks them 6; inverse() takes the
    // general path for both.
    static constexpr int kScaleType = 4;
    static constexpr float kPi = 3.1415927f;
    // About 84 times the float epsilon, which leaves room for rounding in columns that are
    // orthogonal by construction.
    static constexpr float kOrthoThreshold = 1e-5f;
};

using Ops = KRMatrix4Ops<KRMatrix4f, Traits4f>;

}  // namespace

KRMatrix4f KRMatrix4f::translation(const KRVec3f& t) {
    KRMatrix4f r;
    Ops::setTranslation(r, t);
    return r;
}

KRMatrix4f KRMatrix4f::scale(const KRVec3f& s) {
    KRMatrix4f r;
    Ops::setScale(r, s);
    return r;
}

KRMatrix4f KRMatrix4f::scale(const KRVec3f& s, const KRVec3f& c) {
    KRMatrix4f r;
    Ops::setScaleAbout(r, s, c);
    return r;
}

void KRMatrix4f::updateMatrixType() { Ops::updateMatrixType(*this); }

void KRMatrix4f::setValue(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                          float a9, float a10, float a11, float a12, float a13, float a14, float a15) {
    const float rows[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    Ops::setValueRows(*this, rows);
}

// Only m is passed, so a matrix marked rigid stays marked rigid even if v holds a scaling; call
// updateMatrixType() when the kind of transform may have changed.
void KRMatrix4f::setValue(const float* v) { Ops::copy(m, v); }

void KRMatrix4f::setRotation(const KRQuaternion& q, const KRVec3f& c) {
    // The array is scalar first: a half turn about z is {0, 0, 0, 1}, and about the centre (1, 0,
    // 0) it takes the origin to (2, 0, 0).
    const float qa[4] = {q.w, q.x, q.y, q.z};
    Ops::setRotation(*this, qa, c);
}

void KRMatrix4f::setRotationFromTo(const KRVec3f& from, const KRVec3f& to, const KRVec3f& fromPoint,
                                   const KRVec3f& toPoint) {
    // Turning x onto y with fromPoint (1, 0, 0) and toPoint (0, 0, 5) takes (2, 0, 0) to (0, 1,
    // 5).
    Ops::setRotationFromTo(*this, from, to, fromPoint, toPoint);
}

void KRMatrix4f::setRotationFromXYZToAxis(const KRVec3f& x, const KRVec3f& y, const KRVec3f& z, const KRVec3f& o) {
    Ops::setFromXYZToAxis(m, x, y, z, o);
}

void KRMatrix4f::setRotationFromAxisToXYZ(const KRVec3f& x, const KRVec3f& y, const KRVec3f& z, const KRVec3f& o) {
    Ops::setFromAxisToXYZ(m, x, y, z, o);
}

void KRMatrix4f::setRotationFromAxisToAxis(const KRVec3f& x1, const KRVec3f& y1, const KRVec3f& z1, const KRVec3f& x2,
                                           const KRVec3f& y2, const KRVec3f& z2, const KRVec3f& o1, const KRVec3f& o2) {
    Ops::setAxisToAxis(*this, x1, y1, z1, x2, y2, z2, o1, o2);
}

void KRMatrix4f::setScale(const KRVec3f& s) { Ops::setScale(*this, s); }

void KRMatrix4f::setScale(const KRVec3f& s, const KRVec3f& c) { Ops::setScaleAbout(*this, s, c); }

void KRMatrix4f::setScale(const KRVec3f& dir, float f) { Ops::setScaleAlong(*this, dir, f); }

void KRMatrix4f::setBase(const KRVec3f& x, const KRVec3f& y, const KRVec3f& z, const KRVec3f& o) {
    Ops::setBase(*this, x, y, z, o);
}

bool KRMatrix4f::equals(const KRMatrix4f& other) const { return Ops::equals(*this, other); }

bool KRMatrix4f::equalsEps(const KRMatrix4f& other, float eps) const { return Ops::equalsEps(*this, other, eps); }

KRMatrix4f& KRMatrix4f::inverse(bool& ok) {
    Ops::inverse(*this, ok);
    return *this;
}

KRMatrix4f& KRMatrix4f::transpose3() {
    Ops::transpose(*this);
    return *this;
}

void KRMatrix4f::getTransform(KRVec3f& t, KRMatrix4f& r, KRVec3f& s, KRMatrix4f& u, const KRVec3f* pivot) const {
    // For a scaling by 2 about (1, 0, 0), passing that centre as pivot gives t.x = 0; without a
    // pivot t.x is -1.
    Ops::getTransform(*this, t, r, s, u, pivot);
}

void KRMatrix4f::getTMSDecomp(KRVec3f& t, KRMatrix4f& out, KRVec3f& s) const { Ops::getTMSDecomp(*this, t, out, s); }

// True does not rule out a mirror: diag(-2, 3, 1) gives s = (2, 3, 1) and leaves the -1 in r.
bool KRMatrix4f::getRSDecomp(KRMatrix4f& r, KRVec3f& s) const { return Ops::getRSDecomp(*this, r, s); }

bool KRMatrix4f::getTRSDecomp(KRVec3f& t, KRMatrix4f& r, KRVec3f& s) const { return Ops::getTRSDecomp(*this, t, r, s); }

// Pass an r whose bottom row is already (0, 0, 0, 1) if the result has to be affine, because that
// row keeps its old values.
bool KRMatrix4f::normalizeMatrix(KRMatrix4f& r, KRVec3f& s) const { return Ops::normalizeMatrix(*this, r, s); }

bool KRMatrix4f::orthoNormalizeMatrix(KRMatrix4f& /*r*/) const { return false; }

bool KRMatrix4f::isFront(const KRVec3f& p, const KRVec3f& n) const { return Ops::isFront(*this, p, n); }

float KRMatrix4f::getCosAngle(const KRVec3f& /*p*/, const KRVec3f& dir) const {
    const float d[3] = {dir.x, dir.y, dir.z};
    float out[3];
    // Transformed as a direction, so the translation has no effect on the angle.
    KRMatrixCode::multAffineMatrixVec3fAsDir(out, m, d);
    // A direction that maps to zero stays zero and gives 0.
    KRVec3f image(out[0], out[1], out[2]);
    // Normalising after the transform removes any scaling of length, which makes z the cosine
    // itself: under the identity (0, 3, 4) becomes (0, 0.6, 0.8) and gives 0.8.
    image.normalize();
    return image.z;
}
