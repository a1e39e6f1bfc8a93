#include "framework/math/KRVec3d.h"

#include <cmath>

namespace {

// The axis of the component of smallest magnitude, ties going to x, then y.
int smallestAxis(double a, double b, double c) {
    if (a > b) {
        return b > c ? 2 : 1;
    }
    return a > c ? 2 : 0;
}

}  // namespace

void KRVec3d::findOrthogonalVector(KRVec3d& out) const {
    const KRVec3d& e = s_axis[2 * smallestAxis(std::fabs(x), std::fabs(y), std::fabs(z))];
    out = e.cross(*this);
}
