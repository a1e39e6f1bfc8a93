#include "framework/math/KRVec2f.h"

namespace {

// Snaps v onto its integer part when it lies less than eps beyond it.
// Values outside the int range (and NaN) have no integer part to snap to.
void snapComponent(float& v, float eps) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) {
        return;
    }
    const float t = static_cast<float>(static_cast<int>(v));
    const float d = v - t;
    if (-eps < d && d < eps) {
        v = t;
    }
}

}  // namespace

void KRVec2f::snapToIntegerValues(float eps) {
    snapComponent(x, eps);
    snapComponent(y, eps);
}
