#pragma once

#include "framework/math/KRVec3f.h"

#include <cmath>

// A 3D vector of 64-bit floats. Plain value type: three doubles, x, y then
// z, nothing else, so an array of KRVec3d is a flat array of double triples.
// Constructed without values it is (0, 0, 0).
class KRVec3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr KRVec3d() = default;
    constexpr KRVec3d(double xv, double yv, double zv) : x(xv), y(yv), z(zv) {}
    constexpr explicit KRVec3d(const KRVec3f& v) : x(v.x), y(v.y), z(v.z) {}

    constexpr void set(double xv, double yv, double zv) {
        x = xv;
        y = yv;
        z = zv;
    }
    // Rounded to float.
    constexpr KRVec3f toVec3f() const {
        return KRVec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }

    // Component i (0 = x, 1 = y, anything else = z).
    constexpr double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const double& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr KRVec3d operator+(const KRVec3d& b) const { return KRVec3d(x + b.x, y + b.y, z + b.z); }
    constexpr KRVec3d operator-(const KRVec3d& b) const { return KRVec3d(x - b.x, y - b.y, z - b.z); }
    constexpr KRVec3d operator-() const { return KRVec3d(-x, -y, -z); }
    constexpr KRVec3d operator*(double s) const { return KRVec3d(x * s, y * s, z * s); }
    constexpr KRVec3d operator/(double s) const { return KRVec3d(x / s, y / s, z / s); }
    constexpr KRVec3d& operator+=(const KRVec3d& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr KRVec3d& operator-=(const KRVec3d& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    constexpr KRVec3d& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr KRVec3d& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    // Exact comparisons.
    constexpr bool operator==(const KRVec3d& b) const { return x == b.x && y == b.y && z == b.z; }
    constexpr bool operator!=(const KRVec3d& b) const { return !(*this == b); }
    // Strict lexicographic order without tolerance: x, then y, then z.
    constexpr bool operator<(const KRVec3d& b) const {
        if (x != b.x) {
            return x < b.x;
        }
        if (y != b.y) {
            return y < b.y;
        }
        return z < b.z;
    }

    constexpr double dot(const KRVec3d& b) const { return x * b.x + y * b.y + z * b.z; }
    // Right-handed cross product this x b.
    constexpr KRVec3d cross(const KRVec3d& b) const {
        return KRVec3d(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    constexpr double squaredLength() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(squaredLength()); }
    constexpr double squaredDistance(const KRVec3d& p) const { return (*this - p).squaredLength(); }
    double distance(const KRVec3d& p) const { return (*this - p).length(); }

    // Scales the vector to unit length and returns the length it had. A vector
    // shorter than 1e-100 is left unchanged (the caller tells it by the
    // returned length). A NaN component makes every component NaN.
    double normalize() {
        const double len = length();
        if (isTiny(len)) {
            return len;
        }
        x /= len;
        y /= len;
        z /= len;
        return len;
    }
    // The unit vector, or (0, 0, 0) when this one is shorter than 1e-100.
    KRVec3d normalized() const {
        KRVec3d out;
        getNormalized(out);
        return out;
    }
    // out = the unit vector, or (0, 0, 0) when this one is shorter than 1e-100.
    void getNormalized(KRVec3d& out) const {
        const double len = length();
        if (isTiny(len)) {
            out.set(0.0, 0.0, 0.0);
            return;
        }
        out.set(x / len, y / len, z / len);
    }

    // this -= (this . n) n. n is used as given: with a non-unit n the result
    // is not orthogonal to it. Always true.
    constexpr bool makeOrthogonalTo(const KRVec3d& n) {
        const double h = dot(n);
        x -= h * n.x;
        y -= h * n.y;
        z -= h * n.z;
        return true;
    }
    // out = e x this, where e is the axis of this vector's component of
    // smallest magnitude (ties go to x, then y). out is not normalised; a zero
    // vector gives a zero vector.
    void findOrthogonalVector(KRVec3d& out) const;
    // No component is infinite or NaN.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    // (0, 0, 0).
    static const KRVec3d s_zero;
    // The unit axes: entry 2k is the positive and 2k+1 the negative axis k
    // (0 = x, 1 = y, 2 = z).
    static const KRVec3d s_axis[6];

private:
    static bool isTiny(double len) { return len > -1e-100 && len < 1e-100; }
};

constexpr KRVec3d operator*(double s, const KRVec3d& v) { return v * s; }

// Constant-initialised: usable from any static initialiser.
inline constexpr KRVec3d KRVec3d::s_zero{0.0, 0.0, 0.0};
inline constexpr KRVec3d KRVec3d::s_axis[6] = {{1.0, 0.0, 0.0},  {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
                                               {0.0, -1.0, 0.0}, {0.0, 0.0, 1.0},  {0.0, 0.0, -1.0}};

static_assert(sizeof(KRVec3d) == 3 * sizeof(double), "KRVec3d is three packed doubles");
