#pragma once

class KRColor3f;
class KRColor4f;
class KRColor4ub;

// An RGB colour of three bytes, r, g then b, each 0 to 255. Plain value type
// with no other field: an array of KRColor3ub holds three bytes per colour.
// Constructed without values it is black.
//
// Hue, saturation and lightness here are in degrees [0, 360) and percents
// [0, 100], computed in single precision.
class KRColor3ub {
public:
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;

    constexpr KRColor3ub() = default;
    constexpr KRColor3ub(unsigned char rv, unsigned char gv, unsigned char bv) : r(rv), g(gv), b(bv) {}

    constexpr void set(unsigned char rv, unsigned char gv, unsigned char bv) {
        r = rv;
        g = gv;
        b = bv;
    }

    // Each channel becomes the low 8 bits of the integer part of the float
    // channel times 255 (no rounding, no clamping: 0.5 gives 127, 1.5 gives
    // 126, -0.1 gives 231; NaN gives 0).
    void setRGB(const KRColor3f& c);
    // Copies r, g and b; the alpha is dropped.
    void setRGB(const KRColor4ub& c);
    // As the float RGB form; the alpha is dropped.
    void setRGB(const KRColor4f& c);

    // Hue in degrees [0, 360), saturation and lightness in percents. A grey
    // gives hue 0 and saturation 0.
    void getHSL(float& hue, float& saturation, float& lightness) const;
    // The colour of the given hue (degrees, any value: it is brought into one
    // turn), saturation and lightness (percents); each channel is truncated
    // to a byte as setRGB does.
    void setHSL(float hue, float saturation, float lightness);

    // Exact comparisons, channel by channel.
    constexpr bool operator==(const KRColor3ub& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const KRColor3ub& o) const { return !(*this == o); }

    static const KRColor3ub s_BLACK;
    static const KRColor3ub s_WHITE;
    static const KRColor3ub s_RED;
    static const KRColor3ub s_GREEN;
    static const KRColor3ub s_BLUE;
    static const KRColor3ub s_CYAN;
    static const KRColor3ub s_MAGENTA;
    static const KRColor3ub s_YELLOW;
    static const KRColor3ub s_ORANGE;
    static const KRColor3ub s_GRAY;
};

static_assert(sizeof(KRColor3ub) == 3, "KRColor3ub is three packed bytes");

// Constant-initialised, so usable from any static initialiser.
inline constexpr KRColor3ub KRColor3ub::s_BLACK{0, 0, 0};
inline constexpr KRColor3ub KRColor3ub::s_WHITE{255, 255, 255};
inline constexpr KRColor3ub KRColor3ub::s_RED{255, 0, 0};
inline constexpr KRColor3ub KRColor3ub::s_GREEN{0, 255, 0};
inline constexpr KRColor3ub KRColor3ub::s_BLUE{0, 0, 255};
inline constexpr KRColor3ub KRColor3ub::s_CYAN{0, 255, 255};
inline constexpr KRColor3ub KRColor3ub::s_MAGENTA{255, 0, 255};
inline constexpr KRColor3ub KRColor3ub::s_YELLOW{255, 255, 0};
inline constexpr KRColor3ub KRColor3ub::s_ORANGE{255, 128, 0};
inline constexpr KRColor3ub KRColor3ub::s_GRAY{122, 122, 122};
