#include "framework/math/KRVec3f.h"

#include "framework/core/KRArray.h"
#include "framework/math/KRIndexedSort.h"
#include "framework/math/KRVec3d.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// The axis of the component of smallest magnitude, ties going to x, then y.
int smallestAxis(float a, float b, float c) {
    if (a > b) {
        return b > c ? 2 : 1;
    }
    return a > c ? 2 : 0;
}

}  // namespace

void KRVec3f::findOrthogonalVector(KRVec3f& out) const {
    const KRVec3f& e = s_axis[2 * smallestAxis(std::fabs(x), std::fabs(y), std::fabs(z))];
    out = e.cross(*this);
}

double KRVec3f::angleLineD(const KRVec3f& other) const {
    // In double throughout: the float length of a vector with components
    // beyond 1e19 overflows and would turn the angle into NaN.
    const KRVec3d a(*this);
    const KRVec3d b(other);
    const double p = a.length() * b.length();
    if (p == 0.0) {
        return 0.0;
    }
    double c = a.dot(b) / p;
    if (c < 0.0) {
        c = -c;
    }
    if (c >= 1.0) {
        return 0.0;
    }
    return std::acos(c);
}

void KRVec3f::indexedSort(KRArray<int>& order, const KRArray<KRVec3f>& values, float eps) {
    if (values.size() > INT_MAX) {
        throw std::length_error("KRVec3f::indexedSort: more values than int indices");
    }
    ::indexedSort(order, static_cast<int>(values.size()), values.data(), KRVec3fComp(eps));
}
