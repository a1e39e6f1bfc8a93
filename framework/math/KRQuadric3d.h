#pragma once

// The quadric error of a point against a set of weighted planes: the ten
// coefficients of
//     Q(p) = xx x² + 2 xy x y + 2 xz x z + yy y² + 2 yz y z + zz z²
//            + 2 (bx x + by y + bz z) + c,
// in that order in memory. Adding two quadrics adds their coefficients, so
// the quadric of a set of planes is the sum of the planes' quadrics.
// Constructed without values it is the zero quadric. KRQuadric3d holds
// doubles, KRQuadric3f floats.
template <typename T>
class KRQuadric3T {
public:
    T xx = 0;
    T xy = 0;
    T xz = 0;
    T yy = 0;
    T yz = 0;
    T zz = 0;
    T bx = 0;
    T by = 0;
    T bz = 0;
    T c = 0;

    // w times the squared distance to the plane n . p = d, n of unit length.
    void setPlane(T nx, T ny, T nz, T d, T w) {
        xx = w * nx * nx;
        xy = w * nx * ny;
        xz = w * nx * nz;
        yy = w * ny * ny;
        yz = w * ny * nz;
        zz = w * nz * nz;
        bx = -w * d * nx;
        by = -w * d * ny;
        bz = -w * d * nz;
        c = w * d * d;
    }

    KRQuadric3T& operator+=(const KRQuadric3T& o) {
        xx += o.xx;
        xy += o.xy;
        xz += o.xz;
        yy += o.yy;
        yz += o.yz;
        zz += o.zz;
        bx += o.bx;
        by += o.by;
        bz += o.bz;
        c += o.c;
        return *this;
    }
    KRQuadric3T operator+(const KRQuadric3T& o) const {
        KRQuadric3T sum(*this);
        sum += o;
        return sum;
    }

    // Q at (x, y, z).
    T evaluate(T x, T y, T z) const {
        return xx * x * x + 2 * xy * x * y + 2 * xz * x * z + yy * y * y + 2 * yz * y * z + zz * z * z +
               2 * (bx * x + by * y + bz * z) + c;
    }
};

typedef KRQuadric3T<double> KRQuadric3d;
typedef KRQuadric3T<float> KRQuadric3f;
