#pragma once

#include <cmath>

// A 2D vector of 32-bit floats (UV coordinates, 2D polygon points).
// Plain value type: two floats, x then y, nothing else, so an array of
// KRVec2f is a flat array of float pairs. Constructed without values it is
// (0, 0).
class KRVec2f {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr KRVec2f() = default;
    constexpr KRVec2f(float xv, float yv) : x(xv), y(yv) {}

    constexpr void set(float xv, float yv) {
        x = xv;
        y = yv;
    }

    // Component i (0 = x, anything else = y).
    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr const float& operator[](int i) const { return i == 0 ? x : y; }

    constexpr KRVec2f operator+(const KRVec2f& b) const { return KRVec2f(x + b.x, y + b.y); }
    constexpr KRVec2f operator-(const KRVec2f& b) const { return KRVec2f(x - b.x, y - b.y); }
    constexpr KRVec2f operator-() const { return KRVec2f(-x, -y); }
    constexpr KRVec2f operator*(float s) const { return KRVec2f(x * s, y * s); }
    constexpr KRVec2f operator/(float s) const { return KRVec2f(x / s, y / s); }
    constexpr KRVec2f& operator+=(const KRVec2f& b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    constexpr KRVec2f& operator-=(const KRVec2f& b) {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    constexpr KRVec2f& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr KRVec2f& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    // Exact comparisons.
    constexpr bool operator==(const KRVec2f& b) const { return x == b.x && y == b.y; }
    constexpr bool operator!=(const KRVec2f& b) const { return !(*this == b); }
    // Strict lexicographic order: x first, then y.
    constexpr bool operator<(const KRVec2f& b) const { return x < b.x || (x == b.x && y < b.y); }

    constexpr float dot(const KRVec2f& b) const { return x * b.x + y * b.y; }
    // The z component of the 3D cross product (x, y, 0) x (b.x, b.y, 0):
    // positive when b lies counter-clockwise of this vector.
    constexpr float cross(const KRVec2f& b) const { return x * b.y - y * b.x; }
    constexpr float squaredLength() const { return x * x + y * y; }
    float length() const { return std::sqrt(squaredLength()); }
    constexpr float squaredDistance(const KRVec2f& p) const { return (*this - p).squaredLength(); }
    float distance(const KRVec2f& p) const { return (*this - p).length(); }

    // Scales the vector to unit length and returns the length it had. A vector
    // whose length is 1e-6 or less is left unchanged (the caller tells it by
    // the returned length); a NaN length also leaves it unchanged.
    float normalize() {
        const double len = preciseLength();
        if (!(len > 1e-6 || len < -1e-6)) {
            return static_cast<float>(len);
        }
        x = static_cast<float>(x / len);
        y = static_cast<float>(y / len);
        return static_cast<float>(len);
    }
    // The same, scaling to the given length instead of 1.
    float normalize(float length) {
        const double len = preciseLength();
        if (!(len > 1e-6 || len < -1e-6)) {
            return static_cast<float>(len);
        }
        const double factor = static_cast<double>(length) / len;
        x = static_cast<float>(x * factor);
        y = static_cast<float>(y * factor);
        return static_cast<float>(len);
    }

    // Snaps each component that lies less than eps beyond an integer, on the
    // side away from zero, onto that integer: 3.0001 becomes 3, -3.0001
    // becomes -3, but 2.9999 stays (its integer part is 2). Components outside
    // the 32-bit integer range, and NaN, are left as they are.
    void snapToIntegerValues(float eps);

    // (0, 0).
    static const KRVec2f s_zero;
    // The unit axes: entry 2k is the positive and 2k+1 the negative axis k
    // (0 = x, 1 = y).
    static const KRVec2f s_axis[4];

private:
    // The length, computed in double so that tiny or huge components neither
    // underflow nor overflow while squared.
    double preciseLength() const {
        const double dx = x;
        const double dy = y;
        return std::sqrt(dx * dx + dy * dy);
    }
};

constexpr KRVec2f operator*(float s, const KRVec2f& v) { return v * s; }

// Constant-initialised: usable from any static initialiser.
inline constexpr KRVec2f KRVec2f::s_zero{0.0f, 0.0f};
inline constexpr KRVec2f KRVec2f::s_axis[4] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};

static_assert(sizeof(KRVec2f) == 2 * sizeof(float), "KRVec2f is two packed floats");
