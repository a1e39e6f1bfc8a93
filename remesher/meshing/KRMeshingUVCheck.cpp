#include "remesher/meshing/KRMeshingUVCheck.h"

#include "framework/core/KRArrayServer.h"
#include "framework/core/KRLogServer.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRExactGeomServer.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRMeshingPartView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// p turned by k quarter turns counter-clockwise, in double.
void turned(const KRVec2f& p, int k, double& x, double& y) {
    const double u = p.x;
    const double v = p.y;
    switch (KRGridDir::wrap(k)) {
        case 1:
            x = -v;
            y = u;
            break;
        case 2:
            x = -u;
            y = -v;
            break;
        case 3:
            x = v;
            y = -u;
            break;
        default:
            x = u;
            y = v;
            break;
    }
}

// Equal up to the rounding of the solve's double values into float UVs: a
// few units in the last place of the larger magnitude.
bool sameUpToFloatRounding(double a, double b, double magnitude) {
    const double tolerance = 16.0 * std::numeric_limits<float>::epsilon() * (1.0 + magnitude);
    return std::fabs(a - b) <= tolerance;
}

// The chart of the triangle across, seen from triangle, is this chart turned
// back by the edge's jump and moved by a whole translation.
bool seamMatches(const KRMeshingPartView& view, int triangle, int k) {
    const int across = view.triangleAcross(triangle, k);
    const int jump = view.jumpFrom(triangle, view.edgeOf(triangle, k));
    double tx = 0.0;
    double ty = 0.0;
    for (int end = 0; end < 2; ++end) {
        const int corner = (k + end) % 3;
        const KRVec2f& here = view.uvOf(triangle, corner);
        const KRVec2f& there = view.uvOf(across, view.localCornerOf(across, view.vertexOf(triangle, corner)));
        double x = 0.0;
        double y = 0.0;
        turned(here, -jump, x, y);
        const double dx = there.x - x;
        const double dy = there.y - y;
        if (end == 0) {
            tx = dx;
            ty = dy;
        }
        const double magnitude =
            std::max({std::fabs(x), std::fabs(y), std::fabs(double(there.x)), std::fabs(double(there.y))});
        if (!sameUpToFloatRounding(dx, tx, magnitude) || !sameUpToFloatRounding(dy, ty, magnitude) ||
            !sameUpToFloatRounding(dx, std::round(dx), magnitude) ||
            !sameUpToFloatRounding(dy, std::round(dy), magnitude)) {
            return false;
        }
    }
    return true;
}

}  // namespace

KRMeshingUVCheck::Report KRMeshingUVCheck::check(const ARA_SubMeshData& part) {
    Report report;
    const KRMeshingPartView view(part);
    int reversed = 0;
    int direct = 0;
    for (int t = 0; t < view.triangleCount(); ++t) {
        if (!view.hasFiniteUVs(t)) {
            ++report.nonFiniteUVs;
            continue;
        }
        const int orientation = KRExactGeomServer::orient2d(view.uvOf(t, 0), view.uvOf(t, 1), view.uvOf(t, 2));
        reversed += orientation < 0 ? 1 : 0;
        direct += orientation > 0 ? 1 : 0;
        report.flatTriangles += orientation == 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k) {
            const int edge = view.edgeOf(t, k);
            const bool seen = edge >= 0 && view.firstTriangleOf(edge) == t;
            if (!seen || view.triangleAcross(t, k) < 0 || view.isUncutEdge(t, k) || seamMatches(view, t, k)) {
                continue;
            }
            if (KRArrayServer::isTagged(part.openSeamEdges, edge)) {
                ++report.openSeamEdges;
            } else {
                ++report.mismatchedSeamEdges;
            }
        }
    }
    // A chart mirrored as a whole is traced as well as a direct one: only the
    // triangles folded against the others are flipped.
    report.flippedTriangles = reversed < direct ? reversed : direct;
    for (const int vertex : part.singularVertices) {
        if (vertex < 0 || vertex >= view.vertexCount()) {
            continue;
        }
        bool onGrid = true;
        for (const int corner : view.cornersAround(vertex)) {
            onGrid = onGrid && KRGridDir::isGridPoint(view.uvOf(corner / 3, corner % 3));
        }
        report.offGridSingularVertices += onGrid ? 0 : 1;
    }
    return report;
}

KRMeshingUVCheck::Report KRMeshingUVCheck::checkAndLog(const ARA_SubMeshData& part) {
    const Report report = check(part);
    if (report.anyFinding()) {
        KRLogServer::userLog(
            "Quad extraction, part %d: UVs with %d non-finite, %d flipped and %d flat triangle(s), %d singular "
            "vertex(es) off the grid, %d seam edge(s) whose charts do not match, %d seam edge(s) left open at poles "
            "and partial-pole cuts",
            part.partIndex, report.nonFiniteUVs, report.flippedTriangles, report.flatTriangles,
            report.offGridSingularVertices, report.mismatchedSeamEdges, report.openSeamEdges);
    }
    return report;
}
