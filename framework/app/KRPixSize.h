#pragma once

// The size of an image or of a pixel rectangle: a width and a height in
// pixels. Plain value type of two signed 32-bit ints; 0 by 0 when built
// without values. Nothing forbids negative values here: the operations that
// take a size say how they read them.
class KRPixSize {
public:
    int width = 0;
    int height = 0;

    constexpr KRPixSize() = default;
    constexpr KRPixSize(int w, int h) : width(w), height(h) {}

    constexpr void set(int w, int h) {
        width = w;
        height = h;
    }

    constexpr bool operator==(const KRPixSize& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const KRPixSize& o) const { return !(*this == o); }
};

static_assert(sizeof(KRPixSize) == 2 * sizeof(int), "KRPixSize is two packed ints");
