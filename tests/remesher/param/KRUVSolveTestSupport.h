#pragma once

#include "KRUVCutTestSupport.h"

#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <cmath>

// Parts cut into disks and parametrized, and the checks of their UVs: the
// integer grid, the seams' grid maps and the orientation of the UV
// triangles.
namespace KRUVSolveTestSupport {

using KRCrossFieldTestSupport::PartRun;

// The UV solve's rounding rounds handed to the remesher's UV rounding
// handler, as in a run.
inline void useUVRoundingHandler(PartRun& run) { run.algo.uvRoundingHandler = true; }

// A planar part's field set by hand along +x in every triangle: a uniform
// cross field without period jumps or singular vertices.
inline void setUniformPlanarField(PartRun& run) {
    KRUVCutTestSupport::setFlatField(run);
    ARA_SubMeshData& part = *run.part;
    for (int t = 0; t < part.triFieldAngles.size(); ++t) {
        const KRVec3f X(1.0f, 0.0f, 0.0f);
        part.triFieldAngles[t] = KRUVCutTestSupport::fieldAngleAlong(part, t, X);
    }
}

inline const KRArray<KRVec2f>& uvCoords(const PartRun& run) { return run.mesh().getCurrentUVs()->getUVCoords(); }

inline KRVec2f cornerUV(const PartRun& run, int c) {
    return uvCoords(run)[run.mesh().getCurrentUVs()->getCornerIndices()[c]];
}

inline double signedUVArea(const PartRun& run, int t) {
    const KRVec2f a = cornerUV(run, 3 * t);
    const KRVec2f b = cornerUV(run, 3 * t + 1);
    const KRVec2f c = cornerUV(run, 3 * t + 2);
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// UV triangles whose orientation differs from the majority, or that are
// degenerate.
inline int flippedTriangles(const PartRun& run) {
    const int T = run.mesh().getNumCorners() / 3;
    int positive = 0;
    int negative = 0;
    for (int t = 0; t < T; ++t) {
        const double a = signedUVArea(run, t);
        positive += a > 1e-9 ? 1 : 0;
        negative += a < -1e-9 ? 1 : 0;
    }
    return T - std::max(positive, negative);
}

inline KRVec2f rotated(const KRVec2f& d, int r) {
    switch (((r % 4) + 4) % 4) {
        case 1:
            return KRVec2f(-d.y, d.x);
        case 2:
            return KRVec2f(-d.x, -d.y);
        case 3:
            return KRVec2f(d.y, -d.x);
        default:
            return d;
    }
}

inline bool nearInteger(double x, double tolerance) { return std::fabs(x - std::round(x)) <= tolerance; }

// Across every cut edge with two uses, the UVs of the second side are the
// first side's turned by the edge's grad-U jump (either sense) plus an
// integer translation; the number of edges that fail. checked counts the
// edges tested; the edges set in skipped, when given, are not tested.
inline int seamMismatches(const PartRun& run, double tolerance, int* checked = nullptr,
                          const KRBoolArray* skipped = nullptr) {
    const KRMesh& mesh = run.mesh();
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<int>& corners = mesh.getCornerIndices();
    int failures = 0;
    for (int e = 0; e < topo.numEdges; ++e) {
        if (topo.e2c.getBlocSize(e) != 2 || !run.part->cutEdges.getBit(e) ||
            (skipped != nullptr && e < skipped->size() && skipped->getBit(e))) {
            continue;
        }
        const int c0 = topo.e2c.getBloc(e)[0];
        const int c1 = topo.e2c.getBloc(e)[1];
        const auto uvAt = [&](int c, int v) {
            const int next = 3 * (c / 3) + (c + 1) % 3;
            return corners[c] == v ? cornerUV(run, c) : cornerUV(run, next);
        };
        const int p = topo.edges[2 * e];
        const int q = topo.edges[2 * e + 1];
        const int jump = run.part->edgeJumpsForGradU[e];
        bool matched = false;
        for (const int r : {jump, -jump}) {
            const KRVec2f tp = uvAt(c1, p) - rotated(uvAt(c0, p), r);
            const KRVec2f tq = uvAt(c1, q) - rotated(uvAt(c0, q), r);
            matched = matched || (std::fabs(tp.x - tq.x) <= tolerance && std::fabs(tp.y - tq.y) <= tolerance &&
                                  nearInteger(tp.x, tolerance) && nearInteger(tp.y, tolerance));
        }
        failures += matched ? 0 : 1;
        if (checked != nullptr) {
            ++*checked;
        }
    }
    return failures;
}

}  // namespace KRUVSolveTestSupport
