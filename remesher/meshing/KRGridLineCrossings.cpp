/*
 * Intersects one grid line with the edges of one UV triangle and answers on which side of a given
 * value the crossing lies. The corners and the line are fixed at construction, and the other
 * methods only read them. crossEdge fills a Crossing, which compare then takes together with its
 * edge or corner index, so a Crossing must be used with the object that produced it.
 */
#include "remesher/meshing/KRGridLineCrossings.h"

#include "remesher/meshing/KRExactGeomServer.h"

#include <cmath>

KRGridLineCrossings::KRGridLineCrossings(const KRVec2f corners[3], int movingCoord, double fixedValue)
    : m_corners{corners[0], corners[1], corners[2]}, m_moving(movingCoord), m_fixed(fixedValue) {}

// The float coordinates widen to double without loss, so this comparison has no rounding.
int KRGridLineCrossings::sideOf(int k) const {
    const double f = fixedOf(k);
    return f > m_fixed ? 1 : (f < m_fixed ? -1 : 0);
}

bool KRGridLineCrossings::runsAlong(int k) const { return sideOf(k) == 0 && sideOf((k + 1) % 3) == 0; }

bool KRGridLineCrossings::crossEdge(int k, Crossing& out, double tolerance) const {
    const int next = (k + 1) % 3;
    const int sa = sideOf(k);
    const int sb = sideOf(next);
    if (sa == 0 && sb == 0) {
        return false;
    }
    out.edge = k;
    out.corner = -1;
    // A corner on the line supplies its own coordinate, with no interpolation that could shift it.
    if (sa == 0 || sb == 0) {
        out.corner = sa == 0 ? k : next;
        out.t = sa == 0 ? 0.0 : 1.0;
        out.value = movingOf(out.corner);
        return true;
    }
    if (sa != sb) {
        // The ends lie strictly on opposite sides, so the divisor is not zero. For a line at 2 and
        // ends at 1 and 4, t is 1/3, and moving coordinates 0 and 6 give the value 2.
        out.t = (m_fixed - fixedOf(k)) / (fixedOf(next) - fixedOf(k));
        out.value = movingOf(k) + (movingOf(next) - movingOf(k)) * out.t;
        return std::isfinite(out.value);
    }
    const double da = std::fabs(fixedOf(k) - m_fixed);
    const double db = std::fabs(fixedOf(next) - m_fixed);
    // Distances are not negative, so the default tolerance of 0 rejects here.
    if (!(std::fmin(da, db) < tolerance)) {
        return false;
    }
    out.corner = da <= db ? k : next;
    out.t = da <= db ? 0.0 : 1.0;
    out.value = movingOf(out.corner);
    return true;
}

int KRGridLineCrossings::compareCorner(int k, double value) const {
    const double m = movingOf(k);
    return m > value ? 1 : (m < value ? -1 : 0);
}

int KRGridLineCrossings::compare(const Crossing& crossing, double value) const {
    if (crossing.corner >= 0) {
        return compareCorner(crossing.corner, value);
    }
    const KRVec2f& a = m_corners[crossing.edge];
    const KRVec2f& b = m_corners[(crossing.edge + 1) % 3];
    // With q = (value, line) in (moving, fixed) coordinates and x the
    // crossing: orient(a, b, q) = (b.fixed - a.fixed) (x - value).
    const int orientation = KRExactGeomServer::orient2d(movingCoordOf(a), fixedCoordOf(a), movingCoordOf(b),
                                                        fixedCoordOf(b), value, m_fixed);
    return fixedCoordOf(b) > fixedCoordOf(a) ? orientation : -orientation;
}

int KRGridLineCrossings::cornerAt(const KRVec2f& p) const {
    for (int k = 0; k < 3; ++k) {
        if (m_corners[k] == p) {
            return k;
        }
    }
    return -1;
}

bool KRGridLineCrossings::hasCoincidentCorners() const {
    return m_corners[0] == m_corners[1] || m_corners[1] == m_corners[2] || m_corners[2] == m_corners[0];
}

int KRGridLineCrossings::edgeThrough(const KRVec2f& p) const {
    for (int k = 0; k < 3; ++k) {
        // An edge of zero length would give orientation 0 for any p, so it is skipped. The test is
        // on the whole line through the edge, hence the need for p to be in the triangle.
        if (KRExactGeomServer::orient2d(m_corners[k], m_corners[(k + 1) % 3], p) == 0 &&
            m_corners[k] != m_corners[(k + 1) % 3]) {
            return k;
        }
    }
    return -1;
}

KRVec2f KRGridLineCrossings::pointAt(double value) const {
    const float moving = static_cast<float>(value);
    const float fixed = static_cast<float>(m_fixed);
    return m_moving == 0 ? KRVec2f(moving, fixed) : KRVec2f(fixed, moving);
}
