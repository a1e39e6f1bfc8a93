/*
 * Implements copying, exchanging, emptying and opening of a polyline, acting on its points and
 * closed flag alone.
 */
#include "framework3d/mesh/KRPolyline.h"

#include <utility>

KR_TYPED_DEFINE(KRPolyline, KR3DShape);

KRPolyline::KRPolyline(const KRPolyline& other)
    : KRTyped(other), KR3DShape(), points(other.points), closed(other.closed) {}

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
    // Closed points A, B, C become the open chain A, B, C, A. An empty polyline has no point to
    // repeat and only loses the flag.
    if (!points.empty()) {
        points.push_back(points.front());
    }
    return true;
}
