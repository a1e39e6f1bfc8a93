#pragma once

#include "framework/math/KRVec2f.h"

#include <cmath>

// A 2D vector of 64-bit floats. Plain value type: two doubles, x then y,
// nothing else. Constructed without values it is (0, 0).
class KRVec2d {
public:
    double x = 0.0;
    double y = 0.0;

    constexpr KRVec2d() = default;
    constexpr KRVec2d(double xv, double yv) : x(xv), y(yv) {}
    constexpr explicit KRVec2d(const KRVec2f& v) : x(v.x), y(v.y) {}

    constexpr void set(double xv, double yv) {
        x = xv;
        y = yv;
    }
    // Rounded to float.
    constexpr KRVec2f toVec2f() const { return KRVec2f(static_cast<float>(x), static_cast<float>(y)); }

    // Component i (0 = x, anything else = y).
    constexpr double& operator[](int i) { return i == 0 ? x : y; }
    constexpr const double& operator[](int i) const { return i == 0 ? x : y; }

    constexpr KRVec2d operator+(const KRVec2d& b) const { return KRVec2d(x + b.x, y + b.y); }
    constexpr KRVec2d operator-(const KRVec2d& b) const { return KRVec2d(x - b.x, y - b.y); }
    constexpr KRVec2d operator-() const { return KRVec2d(-x, -y); }
    constexpr KRVec2d operator*(double s) const { return KRVec2d(x * s, y * s); }
    constexpr KRVec2d operator/(double s) const { return KRVec2d(x / s, y / s); }
    constexpr KRVec2d& operator+=(const KRVec2d& b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    constexpr KRVec2d& operator-=(const KRVec2d& b) {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    constexpr KRVec2d& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr KRVec2d& operator/=(double s) {
        x /= s;
        y /= s;
        return *this;
    }

    // Exact comparisons.
    constexpr bool operator==(const KRVec2d& b) const { return x == b.x && y == b.y; }
    constexpr bool operator!=(const KRVec2d& b) const { return !(*this == b); }
    // Strict lexicographic order: x first, then y.
    constexpr bool operator<(const KRVec2d& b) const { return x < b.x || (x == b.x && y < b.y); }

    constexpr double dot(const KRVec2d& b) const { return x * b.x + y * b.y; }
    // The z component of the 3D cross product (x, y, 0) x (b.x, b.y, 0).
    constexpr double cross(const KRVec2d& b) const { return x * b.y - y * b.x; }
    constexpr double squaredLength() const { return x * x + y * y; }
    double length() const { return std::sqrt(squaredLength()); }
    constexpr double squaredDistance(const KRVec2d& p) const { return (*this - p).squaredLength(); }
    double distance(const KRVec2d& p) const { return (*this - p).length(); }
};

constexpr KRVec2d operator*(double s, const KRVec2d& v) { return v * s; }

static_assert(sizeof(KRVec2d) == 2 * sizeof(double), "KRVec2d is two packed doubles");
