/*
 * Turns the stored geometry of a curve element into plain x, y, z points. getLinePoints hands over
 * a line's points as they are, while tessellate checks a NURBS curve's order, points and knots
 * against each other and then samples it span by span through evaluate. evaluate relies on those
 * checks for its array bounds.
 */
#include "framework3d/io/fbx/KRFbxCurve.h"

#include "framework3d/io/fbx/KRFbxElement.h"

#include <cmath>

namespace {

// Bounds evaluate's stack array; tessellate refuses higher orders before calling it.
constexpr int kMaxOrder = 32;

// de Boor's evaluation of the homogeneous point at u within span k.
void evaluate(const KRArray<double>& points, const KRArray<double>& knots, int order, int span, double u,
              double out[4]) {
    double d[kMaxOrder][4];
    for (int j = 0; j < order; ++j) {
        // Only the order control points ending at index span influence this span.
        const long long i = span - order + 1 + j;
        const double w = points[4 * i + 3];
        for (int c = 0; c < 3; ++c) {
            // Coordinates are multiplied by their weight so that blending is linear; the caller
            // divides the weight out again.
            d[j][c] = points[4 * i + c] * w;
        }
        d[j][3] = w;
    }
    for (int r = 1; r < order; ++r) {
        // Runs downwards because d[j] needs the previous round's d[j - 1], which an upward loop
        // would already have overwritten.
        for (int j = order - 1; j >= r; --j) {
            const long long i = span - order + 1 + j;
            const double denominator = knots[i + order - r] - knots[i];
            const double alpha = denominator != 0.0 ? (u - knots[i]) / denominator : 0.0;
            for (int c = 0; c < 4; ++c) {
                d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
            }
        }
    }
    for (int c = 0; c < 4; ++c) {
        out[c] = d[order - 1][c];
    }
}

}  // namespace

KRFbxCurve::KRFbxCurve(KRFbxScene& scene, KRFbxElement* element) : KRFbxObject(scene, element) {}

bool KRFbxCurve::getLinePoints(KRArray<double>& out) const {
    getElement()->childValue("Points").getDoubles(out);
    if (out.size() % 3 != 0) {
        out.clear();
        return false;
    }
    return true;
}

bool KRFbxCurve::tessellate(int stepsPerSpan, KRArray<double>& out) const {
    out.clear();
    const int order = getElement()->childValue("Order").asInt();
    KRArray<double> points;
    KRArray<double> knots;
    getElement()->childValue("Points").getDoubles(points);
    getElement()->childValue("KnotVector").getDoubles(knots);
    const long long count = points.size() / 4;
    if (order < 2 || order > kMaxOrder || points.size() % 4 != 0 || count < order || knots.size() != count + order ||
        stepsPerSpan < 1) {
        return false;
    }
    for (long long i = 0; i < count; ++i) {
        // A point of weight 0 would drop out of the weighted sums, so it is treated as unweighted.
        if (points[4 * i + 3] == 0.0) {
            points[4 * i + 3] = 1.0;
        }
    }
    for (long long k = order - 1; k < count; ++k) {
        // Repeated knots make an empty span; the negated test also skips NaN knots.
        if (!(knots[k + 1] > knots[k])) {
            continue;
        }
        // A span's end is the next one's first sample, so only the last span adds its own. Order 2
        // with knots 0, 0, 1, 1 and 4 steps gives 5 points, at u = 0, 0.25, 0.5, 0.75 and 1.
        const bool last = k + 1 == count;
        const int samples = last ? stepsPerSpan + 1 : stepsPerSpan;
        for (int s = 0; s < samples; ++s) {
            const double u = knots[k] + (knots[k + 1] - knots[k]) * s / stepsPerSpan;
            double h[4];
            evaluate(points, knots, order, static_cast<int>(k), u, h);
            for (int c = 0; c < 3; ++c) {
                out.push_back(h[3] != 0.0 ? h[c] / h[3] : h[c]);
            }
        }
    }
    // One non-finite coordinate discards the whole curve.
    for (const double value : out) {
        if (!std::isfinite(value)) {
            out.clear();
            return false;
        }
    }
    return !out.empty();
}
