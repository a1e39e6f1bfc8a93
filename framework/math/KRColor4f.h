#pragma once

// An RGBA colour of four floats, r, g, b then a, each 0 to 1 by convention
// (alpha 1 = opaque; nothing clamps them). Plain value type. Constructed
// without values it is transparent black (all zero).
class KRColor4f {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr KRColor4f() = default;
    constexpr KRColor4f(float rv, float gv, float bv, float av) : r(rv), g(gv), b(bv), a(av) {}

    constexpr void set(float rv, float gv, float bv, float av) {
        r = rv;
        g = gv;
        b = bv;
        a = av;
    }

    // Exact comparisons, channel by channel.
    constexpr bool operator==(const KRColor4f& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const KRColor4f& o) const { return !(*this == o); }
};

static_assert(sizeof(KRColor4f) == 4 * sizeof(float), "KRColor4f is four packed floats");
