#pragma once

#include <cmath>

template <typename T>
class KRArray;

// A 3D vector of 32-bit floats: positions, normals, directions.
// Plain value type: three floats, x, y then z, nothing else, so an array of
// KRVec3f is a flat array of float triples. Constructed without values it is
// (0, 0, 0).
class KRVec3f {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr KRVec3f() = default;
    constexpr KRVec3f(float xv, float yv, float zv) : x(xv), y(yv), z(zv) {}

    constexpr void set(float xv, float yv, float zv) {
        x = xv;
        y = yv;
        z = zv;
    }

    // Component i (0 = x, 1 = y, anything else = z).
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr KRVec3f operator+(const KRVec3f& b) const { return KRVec3f(x + b.x, y + b.y, z + b.z); }
    constexpr KRVec3f operator-(const KRVec3f& b) const { return KRVec3f(x - b.x, y - b.y, z - b.z); }
    constexpr KRVec3f operator-() const { return KRVec3f(-x, -y, -z); }
    constexpr KRVec3f operator*(float s) const { return KRVec3f(x * s, y * s, z * s); }
    constexpr KRVec3f operator/(float s) const { return KRVec3f(x / s, y / s, z / s); }
    constexpr KRVec3f& operator+=(const KRVec3f& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr KRVec3f& operator-=(const KRVec3f& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    constexpr KRVec3f& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr KRVec3f& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    // Exact comparisons.
    constexpr bool operator==(const KRVec3f& b) const { return x == b.x && y == b.y && z == b.z; }
    constexpr bool operator!=(const KRVec3f& b) const { return !(*this == b); }
    // Strict lexicographic order without tolerance: x, then y, then z.
    constexpr bool operator<(const KRVec3f& b) const {
        if (x != b.x) {
            return x < b.x;
        }
        if (y != b.y) {
            return y < b.y;
        }
        return z < b.z;
    }

    constexpr float dot(const KRVec3f& b) const { return x * b.x + y * b.y + z * b.z; }
    // Right-handed cross product this x b.
    constexpr KRVec3f cross(const KRVec3f& b) const {
        return KRVec3f(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    constexpr float squaredLength() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(squaredLength()); }
    constexpr float squaredDistance(const KRVec3f& p) const { return (*this - p).squaredLength(); }
    float distance(const KRVec3f& p) const { return (*this - p).length(); }

    // Scales the vector to unit length and returns the length it had. A vector
    // shorter than 1e-24 is left unchanged (the caller tells it by the
    // returned length). A NaN component makes every component NaN.
    float normalize() {
        const double len = preciseLength();
        if (isTiny(len)) {
            return static_cast<float>(len);
        }
        x = static_cast<float>(x / len);
        y = static_cast<float>(y / len);
        z = static_cast<float>(z / len);
        return static_cast<float>(len);
    }
    // The same, scaling to the given length instead of 1.
    float normalize(float length) {
        const double len = preciseLength();
        if (isTiny(len)) {
            return static_cast<float>(len);
        }
        const double factor = static_cast<double>(length) / len;
        x = static_cast<float>(x * factor);
        y = static_cast<float>(y * factor);
        z = static_cast<float>(z * factor);
        return static_cast<float>(len);
    }
    // The unit vector, or (0, 0, 0) when this one is shorter than 1e-24.
    KRVec3f normalized() const {
        KRVec3f out;
        getNormalized(out);
        return out;
    }
    // out = the unit vector, or (0, 0, 0) when this one is shorter than 1e-24;
    // returns the length of this vector.
    float getNormalized(KRVec3f& out) const {
        const double len = preciseLength();
        if (isTiny(len)) {
            out.set(0.0f, 0.0f, 0.0f);
            return static_cast<float>(len);
        }
        out.set(static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len));
        return static_cast<float>(len);
    }

    // No component is infinite or NaN.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    // this -= (this . n) n. n is used as given: with a non-unit n the result
    // is not orthogonal to it. Always true.
    constexpr bool makeOrthogonalTo(const KRVec3f& n) {
        const float h = dot(n);
        x -= h * n.x;
        y -= h * n.y;
        z -= h * n.z;
        return true;
    }
    // out = e x this, where e is the axis of this vector's component of
    // smallest magnitude (ties go to x, then y). out is not normalised: its
    // length is that of this vector's part orthogonal to e; a zero vector
    // gives a zero vector.
    void findOrthogonalVector(KRVec3f& out) const;
    // The unsigned angle in radians, 0 to pi/2, between the lines through the
    // origin along this vector and other. Parallel and anti-parallel vectors,
    // and a zero vector on either side, give 0.
    double angleLineD(const KRVec3f& other) const;

    // order = the indices 0 .. n-1 of values sorted ascending by x, then y,
    // then z, where coordinates closer than eps count as equal, so that
    // positions within eps of each other end up next to each other (in no
    // defined order among themselves). Throws std::length_error when values
    // has more elements than an int index can name.
    static void indexedSort(KRArray<int>& order, const KRArray<KRVec3f>& values, float eps);

    // (0, 0, 0).
    static const KRVec3f s_zero;
    // The unit axes: entry 2k is the positive and 2k+1 the negative axis k
    // (0 = x, 1 = y, 2 = z).
    static const KRVec3f s_axis[6];

private:
    // The length, computed in double so that tiny or huge components neither
    // underflow nor overflow while squared.
    double preciseLength() const {
        const double dx = x;
        const double dy = y;
        const double dz = z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    static bool isTiny(double len) { return len > -1e-24 && len < 1e-24; }
};

constexpr KRVec3f operator*(float s, const KRVec3f& v) { return v * s; }

// Constant-initialised: usable from any static initialiser.
inline constexpr KRVec3f KRVec3f::s_zero{0.0f, 0.0f, 0.0f};
inline constexpr KRVec3f KRVec3f::s_axis[6] = {{1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                               {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f}};

static_assert(sizeof(KRVec3f) == 3 * sizeof(float), "KRVec3f is three packed floats");

// Orders positions ascending by x, then y, then z, with coordinates closer
// than eps counting as equal. With eps > 0 this is not transitive for every
// input; sorts using it must tolerate that (see indexedSort).
struct KRVec3fComp {
    float eps = 0.0f;

    constexpr KRVec3fComp() = default;
    constexpr explicit KRVec3fComp(float e) : eps(e) {}

    constexpr bool operator()(const KRVec3f& a, const KRVec3f& b) const {
        for (int k = 0; k < 3; ++k) {
            const float d = a[k] - b[k];
            if (d < -eps) {
                return true;
            }
            if (d > eps) {
                return false;
            }
        }
        return false;
    }
};
