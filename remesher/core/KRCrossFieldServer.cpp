#include "remesher/core/KRCrossFieldServer.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/param/KRConstrainedSolverRounding.h"

#include <cmath>

double KRCrossFieldServer::signedAngle(const KRVec3f& a, const KRVec3f& b, const KRVec3f& n) {
    const double ax = a.x, ay = a.y, az = a.z;
    const double bx = b.x, by = b.y, bz = b.z;
    const double lengths = std::sqrt(ax * ax + ay * ay + az * az) * std::sqrt(bx * bx + by * by + bz * bz);
    if (lengths == 0.0) {
        return 0.0;
    }
    const double c = (ax * bx + ay * by + az * bz) / lengths;
    if (c <= -1.0) {
        return M_PI;
    }
    if (c >= 1.0) {
        return 0.0;
    }
    const double alpha = std::acos(c);
    const double turn = (ay * bz - az * by) * n.x + (az * bx - ax * bz) * n.y + (ax * by - ay * bx) * n.z;
    if (turn > 0.0) {
        return alpha;
    }
    const double other = 2.0 * M_PI - alpha;
    return other > M_PI ? other - 2.0 * M_PI : other;
}

int KRCrossFieldServer::roundHalfAwayFromZero(double x) { return static_cast<int>(::roundHalfAwayFromZero(x)); }

int KRCrossFieldServer::roundQuarterTurns(double angle) {
    return roundHalfAwayFromZero(static_cast<float>(angle / (M_PI / 2.0)));
}

KRVec3f KRCrossFieldServer::rotate(const KRVec3f& v, const KRVec3f& axis, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double kx = axis.x, ky = axis.y, kz = axis.z;
    const double vx = v.x, vy = v.y, vz = v.z;
    const double dot = kx * vx + ky * vy + kz * vz;
    const double cx = ky * vz - kz * vy;
    const double cy = kz * vx - kx * vz;
    const double cz = kx * vy - ky * vx;
    return KRVec3f(static_cast<float>(vx * c + cx * s + kx * dot * (1.0 - c)),
                   static_cast<float>(vy * c + cy * s + ky * dot * (1.0 - c)),
                   static_cast<float>(vz * c + cz * s + kz * dot * (1.0 - c)));
}

bool KRCrossFieldServer::edgeFaces(const KRArrayByBlocs<int>& edgeCorners, int edge, int& first, int& second) {
    if (edgeCorners.getBlocSize(edge) != 2) {
        return false;
    }
    first = edgeCorners.items[edgeCorners.offsets[edge]] / 3;
    second = edgeCorners.items[edgeCorners.offsets[edge] + 1] / 3;
    return true;
}

bool KRCrossFieldServer::faceAcrossEdge(const KRMeshTopoCache& topo, int t, int j, int& edge, int& across,
                                        bool& tIsFirst) {
    edge = topo.fae[3 * t + j];
    int A = -1;
    int B = -1;
    if (edge < 0 || !edgeFaces(topo.e2c, edge, A, B) || (A != t && B != t)) {
        return false;
    }
    tIsFirst = A == t;
    across = tIsFirst ? B : A;
    return true;
}
