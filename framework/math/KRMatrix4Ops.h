#pragma once

// The shared implementation of the twin matrix classes KRMatrix4f and
// KRMatrix4d. Only their two source files include it; everything else uses
// the classes.
//
// Traits, supplied by each source file:
//   Scalar          float or double
//   Vec             KRVec3f or KRVec3d
//   kScaleType      type given by the scale builders
//   kPi             pi in the element type
//   kOrthoThreshold largest cosine between columns still taken as orthogonal

#include <cmath>

#include "framework/math/KRMatrixCode.h"

template <typename Mat, typename Traits>
struct KRMatrix4Ops {
    using T = typename Traits::Scalar;
    using Vec = typename Traits::Vec;

    // ---- Small helpers ----

    static void toArray(T* out, const Vec& v) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
    static Vec column(const T* m, int c) { return Vec(m[4 * c], m[4 * c + 1], m[4 * c + 2]); }
    static void setColumn(T* m, int c, const Vec& v) {
        m[4 * c] = v.x;
        m[4 * c + 1] = v.y;
        m[4 * c + 2] = v.z;
    }
    static void setBottomRow(T* m) {
        m[3] = m[7] = m[11] = T(0);
        m[15] = T(1);
    }
    static void copy(T* out, const T* in) {
        for (int i = 0; i < 16; ++i) {
            out[i] = in[i];
        }
    }
    static void setIdentity(T* m) {
        for (int i = 0; i < 16; ++i) {
            m[i] = (i % 5 == 0) ? T(1) : T(0);
        }
    }
    static void multVec4(float* out, const float* m, const float* p) { KRMatrixCode::multMatrixVec4f(out, m, p); }
    static void multVec4(double* out, const double* m, const double* p) { KRMatrixCode::multMatrixVec4d(out, m, p); }

    // ---- Builders ----

    static void setTranslation(Mat& r, const Vec& t) {
        T a[3];
        toArray(a, t);
        KRMatrixCode::setTranslate(r.m, a);
        r.m_matrixType = 1;
    }
    static void setScale(Mat& r, const Vec& s) {
        T a[3];
        toArray(a, s);
        KRMatrixCode::setScale(r.m, a);
        r.m_matrixType = Traits::kScaleType;
    }
    static void setScaleAbout(Mat& r, const Vec& s, const Vec& c) {
        T sa[3];
        T ca[3];
        T minusC[3];
        toArray(sa, s);
        toArray(ca, c);
        toArray(minusC, -c);
        KRMatrixCode::setTranslate(r.m, minusC);
        KRMatrixCode::multLeftByScale(r.m, sa);
        KRMatrixCode::multLeftByTranslate(r.m, ca);
        r.m_matrixType = Traits::kScaleType;
    }

    static void updateMatrixType(Mat& r) {
        const T* m = r.m;
        const bool affine = m[3] == T(0) && m[7] == T(0) && m[11] == T(0) && m[15] == T(1);
        r.m_matrixType = affine ? 4 : 6;
    }
    static void setValueRows(Mat& r, const T* rows) {
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                r.m[4 * col + row] = rows[4 * row + col];
            }
        }
        updateMatrixType(r);
    }

    static void setRotation(Mat& r, const T* q, const Vec& c) {
        T ca[3];
        T minusC[3];
        toArray(ca, c);
        toArray(minusC, -c);
        KRMatrixCode::quaternionToMatrix(r.m, q);
        KRMatrixCode::multRightByTranslate(r.m, minusC);
        KRMatrixCode::multLeftByTranslate(r.m, ca);
        r.m_matrixType = 2;
    }

    // Writes into m the rotation by angle about axis (normalised by the
    // kernel).
    static void setAxisRotation(T* m, const Vec& axis, T angle) {
        T a[3];
        T q[4];
        toArray(a, axis);
        KRMatrixCode::axisToQuaternionU(q, a, angle);
        KRMatrixCode::quaternionToMatrix(m, q);
    }
    static Vec orthogonalTo(const Vec& v) {
        Vec out;
        v.findOrthogonalVector(out);
        return out;
    }
    static double squaredLengthD(const Vec& v) {
        const double x = v.x;
        const double y = v.y;
        const double z = v.z;
        return x * x + y * y + z * z;
    }

    // The rotation part R of setRotationFromTo, written into m.
    static void setRotationTurning(T* m, const Vec& from, const Vec& to) {
        const Vec axis = from.cross(to);
        const double p = double(from.length()) * double(to.length());
        const double c = p != 0.0 ? double(from.dot(to)) / p : 1.0;
        // A cross product this short gives no usable axis: the directions are
        // taken as parallel or opposite.
        const bool noAxis = squaredLengthD(axis) < 1e-7;
        if (c >= 1.0) {
            setIdentity(m);
            return;
        }
        if (c <= -1.0) {
            setAxisRotation(m, noAxis ? orthogonalTo(from) : axis, Traits::kPi);
            return;
        }
        const T angle = T(std::acos(c));
        if (!noAxis) {
            setAxisRotation(m, axis, angle);
        } else if (angle > 1.5707963267948966) {
            setAxisRotation(m, orthogonalTo(from), Traits::kPi);
        } else {
            setIdentity(m);
        }
    }
    static void setRotationFromTo(Mat& r, const Vec& from, const Vec& to, const Vec& fromPoint, const Vec& toPoint) {
        T minusFrom[3];
        T toA[3];
        toArray(minusFrom, -fromPoint);
        toArray(toA, toPoint);
        setRotationTurning(r.m, from, to);
        KRMatrixCode::multRightByTranslate(r.m, minusFrom);
        KRMatrixCode::multLeftByTranslate(r.m, toA);
        r.m_matrixType = 2;
    }

    static void setFromXYZToAxis(T* m, const Vec& x, const Vec& y, const Vec& z, const Vec& o) {
        setColumn(m, 0, x);
        setColumn(m, 1, y);
        setColumn(m, 2, z);
        setColumn(m, 3, o);
        setBottomRow(m);
    }
    static void setFromAxisToXYZ(T* m, const Vec& x, const Vec& y, const Vec& z, const Vec& o) {
        const Vec rows[3] = {x, y, z};
        for (int r = 0; r < 3; ++r) {
            m[r] = rows[r].x;
            m[4 + r] = rows[r].y;
            m[8 + r] = rows[r].z;
            m[12 + r] = -o.dot(rows[r]);
        }
        setBottomRow(m);
    }
    static void setAxisToAxis(Mat& r, const Vec& x1, const Vec& y1, const Vec& z1, const Vec& x2, const Vec& y2,
                              const Vec& z2, const Vec& o1, const Vec& o2) {
        T toWorld2[16];
        T fromWorld1[16];
        setFromXYZToAxis(toWorld2, x2, y2, z2, o2);
        setFromAxisToXYZ(fromWorld1, x1, y1, z1, o1);
        KRMatrixCode::multAffineMatrices(r.m, toWorld2, fromWorld1);
        r.m_matrixType = 6;
    }

    // R^-1 * S(f, 1, 1) * R with R the rotation taking dir onto +x.
    static void setScaleAlong(Mat& r, const Vec& dir, T f) {
        Mat toX;
        setRotationFromTo(toX, dir, Vec(T(1), T(0), T(0)), Vec(), Vec());
        T scaled[16];
        copy(scaled, toX.m);
        const T s[3] = {f, T(1), T(1)};
        KRMatrixCode::multLeftByScale(scaled, s);
        // setRotationFromTo always gives a rigid transform (type 2), so its
        // inverse is the transpose.
        T back[16];
        copy(back, toX.m);
        KRMatrixCode::inverseRotateAndTr(back, toX.m);
        KRMatrixCode::multAffineMatrices(r.m, back, scaled);
        r.m_matrixType = 6;
    }

    static void setBase(Mat& r, const Vec& x, const Vec& y, const Vec& z, const Vec& o) {
        setFromXYZToAxis(r.m, x, y, z, o);
        r.m_matrixType = 4;
    }

    // ---- Comparisons, inverse, transpose ----

    static bool equals(const Mat& a, const Mat& b) {
        for (int i = 0; i < 16; ++i) {
            if (!(a.m[i] == b.m[i])) {
                return false;
            }
        }
        return true;
    }
    static bool equalsEps(const Mat& a, const Mat& b, T eps) {
        for (int i = 0; i < 16; ++i) {
            if (std::fabs(a.m[i] - b.m[i]) > eps) {
                return false;
            }
        }
        return true;
    }
    static void inverse(Mat& r, bool& ok) {
        if (r.m_matrixType == 0) {
            return;
        }
        T source[16];
        copy(source, r.m);
        if (r.m_matrixType == 2) {
            ok = KRMatrixCode::inverseRotateAndTr(r.m, source);
            return;
        }
        ok = KRMatrixCode::inverseMatrix(r.m, source);
    }
    static void transpose(Mat& r) {
        T source[16];
        copy(source, r.m);
        KRMatrixCode::transpose(r.m, source);
    }

    // ---- Decompositions (every input is read before an output is written,
    // so outputs may alias the matrix) ----

    static void getTransform(const Mat& self, Vec& t, Mat& r, Vec& s, Mat& u, const Vec* pivot) {
        T M[16];
        copy(M, self.m);
        if (pivot != nullptr) {
            T plus[3];
            T minus[3];
            toArray(plus, *pivot);
            toArray(minus, -*pivot);
            T toPivot[16];
            T fromPivot[16];
            T right[16];
            KRMatrixCode::setTranslate(toPivot, plus);
            KRMatrixCode::setTranslate(fromPivot, minus);
            KRMatrixCode::multAffineMatrices(right, self.m, toPivot);
            KRMatrixCode::multAffineMatrices(M, fromPivot, right);
        }
        r.m_matrixType = 6;
        u.m_matrixType = 6;
        T ta[3];
        T sa[3];
        T p[16];
        toArray(sa, s);
        T rm[16];
        T um[16];
        copy(rm, r.m);
        copy(um, u.m);
        KRMatrixCode::factor(um, sa, rm, ta, p, M);
        copy(r.m, rm);
        copy(u.m, um);
        t = Vec(ta[0], ta[1], ta[2]);
        s = Vec(sa[0], sa[1], sa[2]);
    }

    static T signOf(T v) { return v < T(0) ? T(-1) : T(1); }

    static void getTMSDecomp(const Mat& self, Vec& t, Mat& out, Vec& s) {
        const T* m = self.m;
        const Vec c0 = column(m, 0);
        const Vec c1 = column(m, 1);
        const Vec c2 = column(m, 2);
        const Vec scales(signOf(m[0]) * c0.length(), signOf(m[5]) * c1.length(), signOf(m[10]) * c2.length());
        t = Vec(m[12], m[13], m[14]);
        s = scales;
        setColumn(out.m, 0, c0 / scales.x);
        setColumn(out.m, 1, c1 / scales.y);
        setColumn(out.m, 2, c2 / scales.z);
        setColumn(out.m, 3, Vec());
        setBottomRow(out.m);
    }

    static T largestOf(T a, T b, T c) {
        T d = a;
        if (b > d) {
            d = b;
        }
        if (c > d) {
            d = c;
        }
        return d;
    }

    // Makes the unit columns c a right-handed orthonormal basis: the first
    // usable column keeps its direction, the second its plane with the
    // first, and what is missing is rebuilt from them (a column orthogonal
    // to the first when only one is usable, the identity when none is).
    static void completeRotation(Vec c[3], const bool usable[3]) {
        int first = -1;
        int second = -1;
        for (int i = 0; i < 3; ++i) {
            if (usable[i] && first < 0) {
                first = i;
            } else if (usable[i] && second < 0) {
                second = i;
            }
        }
        if (first < 0) {
            c[0] = Vec(1, 0, 0);
            c[1] = Vec(0, 1, 0);
            c[2] = Vec(0, 0, 1);
            return;
        }
        Vec other;
        if (second >= 0) {
            other = c[second];
            other.makeOrthogonalTo(c[first]);
        } else {
            second = (first + 1) % 3;
        }
        if (!(other.normalize() > Traits::kOrthoThreshold)) {
            // Parallel to the first column, or none given.
            c[first].findOrthogonalVector(other);
            other.normalize();
        }
        c[second] = other;
        // Each column of a rotation is the cross product of the next two.
        const int third = 3 - first - second;
        c[third] = c[(third + 1) % 3].cross(c[(third + 2) % 3]);
    }

    static bool getRSDecomp(const Mat& self, Mat& r, Vec& s) {
        const T* m = self.m;
        Vec c[3] = {column(m, 0), column(m, 1), column(m, 2)};
        const Vec translation = column(m, 3);
        T lengths[3];
        bool usable[3];
        bool degenerate = false;
        for (int i = 0; i < 3; ++i) {
            lengths[i] = c[i].length();
            c[i] /= lengths[i];
            // A zero (or non-finite) column has no direction to keep.
            usable[i] = lengths[i] > T(0) && c[i].isFinite();
            if (!usable[i]) {
                lengths[i] = T(0);
                degenerate = true;
            }
        }
        bool orthogonal = false;
        if (!degenerate) {
            const T d = largestOf(std::fabs(c[2].dot(c[1])), std::fabs(c[2].dot(c[0])), std::fabs(c[1].dot(c[0])));
            orthogonal = !(d > Traits::kOrthoThreshold);
        }
        if (!orthogonal) {
            // A shear keeps the first column and the plane of the first two.
            const bool firstTwo[3] = {true, true, false};
            completeRotation(c, degenerate ? usable : firstTwo);
        }
        s = Vec(lengths[0], lengths[1], lengths[2]);
        setColumn(r.m, 0, c[0]);
        setColumn(r.m, 1, c[1]);
        setColumn(r.m, 2, c[2]);
        setColumn(r.m, 3, translation);
        setBottomRow(r.m);
        return orthogonal;
    }

    static bool getTRSDecomp(const Mat& self, Vec& t, Mat& r, Vec& s) {
        if (!getRSDecomp(self, r, s)) {
            return false;
        }
        t = column(r.m, 3);
        setColumn(r.m, 3, Vec());
        r.m_matrixType = 6;
        return true;
    }

    static bool normalizeMatrix(const Mat& self, Mat& r, Vec& s) {
        const T* m = self.m;
        Vec c0 = column(m, 0);
        Vec c1 = column(m, 1);
        Vec c2 = column(m, 2);
        const Vec translation = column(m, 3);
        s = Vec(c0.normalize(), c1.normalize(), c2.normalize());
        setColumn(r.m, 0, c0);
        setColumn(r.m, 1, c1);
        setColumn(r.m, 2, c2);
        setColumn(r.m, 3, translation);
        r.m_matrixType = 6;
        return true;
    }

    // ---- Viewing ----

    // The sign of the determinant of the x, y and w coordinates of the images
    // of the point and of two tangent directions (chosen so that they and n
    // form a right-handed frame) tells on which side of the surface the eye
    // lies: the tangents turn counterclockwise on screen, a positive
    // determinant, exactly when n points toward the eye.
    static bool isFront(const Mat& self, const Vec& p, const Vec& n) {
        if (self.m_matrixType != 5) {
            return false;
        }
        const T p0[4] = {p.x, p.y, p.z, T(1)};
        T p1[4];
        T p2[4];
        if (n.x > T(0.5) || n.x < T(-0.5)) {
            const T d1[4] = {n.y, -n.x, T(0), T(0)};
            const T d2[4] = {n.x * n.z, n.y * n.z, n.z * n.z - T(1), T(0)};
            copyVec4(p1, d1);
            copyVec4(p2, d2);
        } else {
            const T d1[4] = {T(0), n.z, -n.y, T(0)};
            const T d2[4] = {n.x * n.x - T(1), n.x * n.y, n.x * n.z, T(0)};
            copyVec4(p1, d1);
            copyVec4(p2, d2);
        }
        T a[4];
        T b[4];
        T c[4];
        multVec4(a, self.m, p0);
        multVec4(b, self.m, p1);
        multVec4(c, self.m, p2);
        const T det = (b[0] * c[1] - b[1] * c[0]) * a[3] - (b[0] * a[1] - b[1] * a[0]) * c[3] -
                      (c[1] * a[0] - c[0] * a[1]) * b[3];
        return det > T(0);
    }
    static void copyVec4(T* out, const T* in) {
        for (int i = 0; i < 4; ++i) {
            out[i] = in[i];
        }
    }
};
