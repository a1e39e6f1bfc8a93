#include "framework/ui/widgets/KRSliderMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The offset that moves a range starting at or below 0 to start at 0.1.
float logShift(float min) { return 0.1f - min; }

// minPix plus the offset, truncated. A value far beyond an unclamped range
// stays far beyond the span without overflowing an int, and a NaN value
// (parameters never clamp NaN) sits at minPix.
int pixelAt(int minPix, float offset) {
    if (std::isnan(offset)) {
        return minPix;
    }
    constexpr float kLimit = static_cast<float>(std::numeric_limits<int>::max() / 2);
    return minPix + static_cast<int>(std::clamp(offset, -kLimit, kLimit));
}

int positiveLogPixel(float value, float min, float max, int minPix, int span) {
    const float t = value <= 0.0f ? 0.0f : 1.0f - std::log10(max / value) / std::log10(max / min);
    return pixelAt(minPix, static_cast<float>(span) * t);
}

float positiveLogValue(float t, float min, float max) {
    return max / std::pow(10.0f, (1.0f - t) * std::log10(max / min));
}

}  // namespace

int valueToPixel(float value, float min, float max, int minPix, int maxPix, bool log) {
    if (min == max) {
        return minPix;
    }
    const int span = maxPix - minPix;
    if (!log) {
        return pixelAt(minPix, (value - min) * static_cast<float>(span) / (max - min));
    }
    if (min > 0.0f) {
        return positiveLogPixel(value, min, max, minPix, span);
    }
    if (value == min) {
        return minPix;
    }
    const float s = logShift(min);
    return positiveLogPixel(value + s, 0.1f, max + s, minPix, span);
}

// A slider narrower than its margins has no span: every pixel stands for min
// rather than for the NaN of 0 / 0.
float pixelToValue(int pix, int minPix, int maxPix, float min, float max, bool log) {
    if (maxPix == minPix) {
        return min;
    }
    const float t = static_cast<float>(pix - minPix) / static_cast<float>(maxPix - minPix);
    if (!log) {
        return min + static_cast<float>(pix - minPix) * (max - min) / static_cast<float>(maxPix - minPix);
    }
    if (min > 0.0f) {
        return positiveLogValue(t, min, max);
    }
    if (pix == minPix) {
        return min;
    }
    const float s = logShift(min);
    const float r = positiveLogValue(t, 0.1f, max + s) - s;
    return r > max ? max : r;
}
