#pragma once

class KRColor3f;
class KRColor3ub;
class KRColor4f;

// An RGBA colour of four bytes, r, g, b then a, in that order in memory and
// in files (alpha 255 = opaque). Plain value type. Constructed without values
// it is opaque black (0, 0, 0, 255), the colour arrays of it grow with.
//
// Float channels become bytes by the float-to-byte rule of KRColorChannel:
// the low 8 bits of the integer part of x * 255, no rounding, no clamping.
class KRColor4ub {
public:
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 255;

    constexpr KRColor4ub() = default;
    constexpr KRColor4ub(unsigned char rv, unsigned char gv, unsigned char bv, unsigned char av)
        : r(rv), g(gv), b(bv), a(av) {}

    constexpr void set(unsigned char rv, unsigned char gv, unsigned char bv, unsigned char av) {
        r = rv;
        g = gv;
        b = bv;
        a = av;
    }

    // All four channels from the floats.
    void setRGBA(const KRColor4f& c);
    // r, g and b copied, a given.
    void setRGBA(const KRColor3ub& c, unsigned char alpha);
    // r, g and b from the floats, a given.
    void setRGBA(const KRColor3f& c, unsigned char alpha);
    // r, g, b and a from the floats.
    void setRGBA(const KRColor3f& c, float alpha);
    // All four channels from the floats, alpha included (as setRGBA).
    void setRGB(const KRColor4f& c);
    // r, g and b copied; alpha kept.
    void setRGB(const KRColor3ub& c);
    // r, g and b from the floats; alpha kept.
    void setRGB(const KRColor3f& c);

    // Exact comparisons, channel by channel, alpha included.
    constexpr bool operator==(const KRColor4ub& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const KRColor4ub& o) const { return !(*this == o); }

    // Opaque named colours. s_DARKGRAY, s_LIGHTGRAY and s_PINK are opaque
    // black: existing files and callers hold these values.
    static const KRColor4ub s_BLACK;
    static const KRColor4ub s_WHITE;
    static const KRColor4ub s_RED;
    static const KRColor4ub s_GREEN;
    static const KRColor4ub s_BLUE;
    static const KRColor4ub s_CYAN;
    static const KRColor4ub s_YELLOW;
    static const KRColor4ub s_DARKGRAY;
    static const KRColor4ub s_GRAY;
    static const KRColor4ub s_LIGHTGRAY;
    static const KRColor4ub s_MAGENTA;
    static const KRColor4ub s_ORANGE;
    static const KRColor4ub s_PINK;
};

static_assert(sizeof(KRColor4ub) == 4, "KRColor4ub is four packed bytes");

// Constant-initialised, so usable from any static initialiser.
inline constexpr KRColor4ub KRColor4ub::s_BLACK{0, 0, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_WHITE{255, 255, 255, 255};
inline constexpr KRColor4ub KRColor4ub::s_RED{255, 0, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_GREEN{0, 255, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_BLUE{0, 0, 255, 255};
inline constexpr KRColor4ub KRColor4ub::s_CYAN{0, 255, 255, 255};
inline constexpr KRColor4ub KRColor4ub::s_YELLOW{255, 255, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_DARKGRAY{0, 0, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_GRAY{122, 122, 122, 255};
inline constexpr KRColor4ub KRColor4ub::s_LIGHTGRAY{0, 0, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_MAGENTA{255, 0, 255, 255};
inline constexpr KRColor4ub KRColor4ub::s_ORANGE{255, 127, 0, 255};
inline constexpr KRColor4ub KRColor4ub::s_PINK{0, 0, 0, 255};
