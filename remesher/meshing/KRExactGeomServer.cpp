#include "remesher/meshing/KRExactGeomServer.h"

// The only unit of the quad extraction that includes CGAL: its headers are
// large. The kernel's predicates are filtered: a rounded evaluation is used
// when its sign is certain, an exact one otherwise.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
}  // namespace

int KRExactGeomServer::orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || !std::isfinite(cx) ||
        !std::isfinite(cy)) {
        return 0;
    }
    switch (CGAL::orientation(Point(ax, ay), Point(bx, by), Point(cx, cy))) {
        case CGAL::LEFT_TURN:
            return 1;
        case CGAL::RIGHT_TURN:
            return -1;
        default:
            return 0;
    }
}

int KRExactGeomServer::orient2d(const KRVec2f& a, const KRVec2f& b, const KRVec2f& c) {
    return orient2d(a.x, a.y, b.x, b.y, c.x, c.y);
}
