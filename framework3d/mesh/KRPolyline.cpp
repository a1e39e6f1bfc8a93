#include "KRPolyline.h"

#include <utility>

KR_TYPED_DEFINE(KRPolyline, KR3DShape);

KRPolyline::~KRPolyline() = default;

void KRPolyline::clear() {
    points.clear();
    closed = false;
}

void KRPolyline::swap(KRPolyline& other) {
    points.swap(other.points);
    std::swap(closed, other.closed);
}

void KRPolyline::copy(const KRPolyline& other) {
    if (&other != this) {
        points = other.points;
    }
    closed = other.closed;
}

bool KRPolyline::makeWithoutClosureFlag() {
    if (!closed) {
        return false;
    }
    closed = false;
    if (!points.empty()) {
        const KRVec3f first = points.front();
        points.push_back(first);
    }
    return true;
}
