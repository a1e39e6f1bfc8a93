#pragma once

// A 2D vector of signed 32-bit integers (grid cells, integer UV corners).
// Plain value type: two ints, x then y, nothing else.
//
// Arithmetic follows int rules: callers keep sums and products inside the
// int range. dot() and squaredLength() answer 64-bit values so that they do
// not overflow for any pair of int components.
class KRVec2i {
public:
    int x = 0;
    int y = 0;

    constexpr KRVec2i() = default;
    constexpr KRVec2i(int xv, int yv) : x(xv), y(yv) {}

    constexpr void set(int xv, int yv) {
        x = xv;
        y = yv;
    }

    // Component i (0 = x, anything else = y).
    constexpr int& operator[](int i) { return i == 0 ? x : y; }
    constexpr const int& operator[](int i) const { return i == 0 ? x : y; }

    constexpr KRVec2i operator+(const KRVec2i& b) const { return KRVec2i(x + b.x, y + b.y); }
    constexpr KRVec2i operator-(const KRVec2i& b) const { return KRVec2i(x - b.x, y - b.y); }
    constexpr KRVec2i operator-() const { return KRVec2i(-x, -y); }
    constexpr KRVec2i operator*(int s) const { return KRVec2i(x * s, y * s); }
    constexpr KRVec2i& operator+=(const KRVec2i& b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    constexpr KRVec2i& operator-=(const KRVec2i& b) {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    constexpr KRVec2i& operator*=(int s) {
        x *= s;
        y *= s;
        return *this;
    }

    constexpr bool operator==(const KRVec2i& b) const { return x == b.x && y == b.y; }
    constexpr bool operator!=(const KRVec2i& b) const { return !(*this == b); }
    // Lexicographic order: x first, then y.
    constexpr bool operator<(const KRVec2i& b) const { return x < b.x || (x == b.x && y < b.y); }

    constexpr long long dot(const KRVec2i& b) const {
        return static_cast<long long>(x) * b.x + static_cast<long long>(y) * b.y;
    }
    constexpr long long squaredLength() const { return dot(*this); }
};

constexpr KRVec2i operator*(int s, const KRVec2i& v) { return v * s; }

static_assert(sizeof(KRVec2i) == 2 * sizeof(int), "KRVec2i is two packed ints");
