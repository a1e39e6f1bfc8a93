/*
 * Puts a curve point that stands inside a face onto a nearby corner or edge, and finds where a
 * line between two such points meets an edge. snapItem scans corners before edges, so a vertex is
 * preferred to the edges around it. The edge crossing lifts positions to double precision and goes
 * through the line-segment kernel, which relies on the line-line kernel and turns its length along
 * the segment into a fraction. Nothing is kept between calls: results leave through reference
 * arguments.
 */
#include "algo/curves/KRCurvOnMeshSnap.h"

#include "algo/curves/KRCurvTracePositions.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"

#include <algorithm>
#include <cmath>

namespace {

// The last corner of the face whose vertex lies within reach, -1 when none.
template <typename Adapter, typename Position>
int lastVertexWithinReach(const KRVec3f& position, int face, const Adapter& adapter, const KRArray<int>& cornerVertices,
                          const KRStaticArray<const Position>& positions, float sqrSnapDist) {
    int snapped = -1;
    for (int c = adapter.faceStart(face); c < adapter.faceEnd(face); ++c) {
        const int v = cornerVertices[c];
        // The test is strict, so a reach of 0 snaps nothing. A later hit replaces a nearer one:
        // squared distances 0.01 and then 0.04 with a squared reach of 0.09 return the second
        // corner.
        if (sqrSnapDist > position.squaredDistance(krTracedPosition(positions, v))) {
            snapped = v;
        }
    }
    return snapped;
}

// The last edge of the face whose line lies within reach, with the foot of the
// position on it; -1 when none.
template <typename Adapter, typename Position>
int lastEdgeWithinReach(KRVec3f& foot, const KRVec3f& position, int face, const Adapter& adapter,
                        const KRStaticArray<const Position>& positions, const KRArray<int>& edgeVertices,
                        const KRArray<int>& cornerEdges, float sqrSnapDist) {
    int snapped = -1;
    for (int c = adapter.faceStart(face); c < adapter.faceEnd(face); ++c) {
        const int e = cornerEdges[c];
        // A corner without an edge would otherwise read edgeVertices at index -2.
        if (e == -1) {
            continue;
        }
        const KRVec3f a = krTracedPosition(positions, edgeVertices[2 * e]);
        const KRVec3f b = krTracedPosition(positions, edgeVertices[2 * e + 1]);
        KRVec3f onLine;
        // The distance is to the whole line through a and b, not to the segment between them, so
        // the foot may lie past an end of the edge.
        const float d2 = KRBasicGeom::sqrDistPointLine(position, KRLine(a, KRBasicGeom::unitZeroRule(b - a)), onLine);
        if (sqrSnapDist > d2) {
            snapped = e;
            // Written only along with snapped, so the foot means something only when the result is
            // not -1.
            foot = onLine;
        }
    }
    return snapped;
}

}  // namespace

template <typename Adapter, typename Position>
void snapItem(KRTopoItem& item, KRVec3f& position, Adapter adapter, const KRArray<int>& cornerVertices,
              const KRStaticArray<const Position>& positions, const KRArray<int>& edgeVertices,
              const KRArray<int>& cornerEdges, bool snapToVertices, float sqrSnapDist) {
    if (item.type != kKRTopoItemFace) {
        return;
    }
    const int face = item.index;
    if (snapToVertices) {
        const int v = lastVertexWithinReach(position, face, adapter, cornerVertices, positions, sqrSnapDist);
        if (v != -1) {
            item = KRTopoItem{kKRTopoItemVertex, v};
            // Item and position change together; a vertex item with the old position would leave
            // the curve point off its vertex.
            position = krTracedPosition(positions, v);
            return;
        }
    }
    KRVec3f foot;
    const int e = lastEdgeWithinReach(foot, position, face, adapter, positions, edgeVertices, cornerEdges, sqrSnapDist);
    if (e == -1) {
        return;
    }
    position = foot;
    item = KRTopoItem{kKRTopoItemEdge, e};
    // Without vertex snapping the edge stands as the result, even with the foot right at one of
    // its ends.
    if (!snapToVertices) {
        return;
    }
    int v = -1;
    for (int end = 0; end < 2; ++end) {
        const int candidate = edgeVertices[2 * e + end];
        // Measured from the foot, so an end the first scan missed can still be taken. With a reach
        // of 0.1, a position 0.08 off the edge whose foot is 0.08 from the end has squared
        // distance 0.0128 against 0.01 and misses; the foot has 0.0064 and snaps.
        if (sqrSnapDist > foot.squaredDistance(krTracedPosition(positions, candidate))) {
            v = candidate;
        }
    }
    if (v != -1) {
        item = KRTopoItem{kKRTopoItemVertex, v};
        position = krTracedPosition(positions, v);
    }
}

template <typename Position>
bool getEdgeIntersectForAdjFaces(KRVec3f& crossing, double& t, int edge, const KRVec3f& from, const KRVec3f& to,
                                 const KRArray<int>& edgeVertices, const KRStaticArray<const Position>& positions) {
    const KRVec3d a = krTracedPositionD(positions, edgeVertices[2 * edge]);
    const KRVec3d b = krTracedPositionD(positions, edgeVertices[2 * edge + 1]);
    const double edgeLength = (b - a).length();
    // A zero-length edge has no crossing to offer; the caller joins the points
    // by a path instead.
    if (!(edgeLength > 0.0)) {
        return false;
    }
    KRVec3d dir = KRVec3d(to) - KRVec3d(from);
    // The kernels take unit directions, as their dot product serves directly as the cosine.
    dir.normalize();
    double s = 0.0;
    double u = 0.0;
    bool parallel = false;
    // The line runs both ways without end and s is not read afterwards, so a crossing behind
    // `from` or beyond `to` is returned too.
    const double distance = myInterLineSegment(KRLine_d(KRVec3d(from), dir), KRSegment_d(a, b), s, u, parallel);
    if (parallel) {
        if (distance > 1e-4) {
            return false;
        }
        // The kernel leaves u at 0 for parallel lines; this replaces it by the middle. For an edge
        // from (0,0,0) to (4,0,0) it is 2 / 4 = 0.5.
        u = std::min(1.0, ((a + b) * 0.5 - a).length() / edgeLength);
    }
    if (!std::isfinite(u)) {
        return false;
    }
    // The outputs are first written here, so a false return leaves both crossing and t as the
    // caller had them.
    t = u;
    const KRVec3f af = a.toVec3f();
    const KRVec3f bf = b.toVec3f();
    const float tf = static_cast<float>(u);
    crossing = af * (1.0f - tf) + bf * tf;
    return true;
}

double myInterLineLine(const KRLine_d& l1, const KRLine_d& l2, double& s1, double& s2, bool& parallel) {
    const KRVec3d w = l2.m_point - l1.m_point;
    // Solves for the two points whose joining vector is perpendicular to both directions. For the
    // x axis and a line from (3,-2,0) along +Y: c = 0, den = -1, e1 = 3, e2 = -2, giving s1 = 3
    // and s2 = 2.
    if (l1.m_dir.cross(l2.m_dir).length() >= 1e-5) {
        const float c = static_cast<float>(l1.m_dir.dot(l2.m_dir));
        const float den = -1.0f - (-c) * c;
        // Needed besides the cross product test: at an angle of 1e-4 the cosine, about 1 - 5e-9,
        // rounds to 1 in single precision, den becomes 0 and the lines are handled as parallel.
        if (den != 0.0f) {
            const float e1 = static_cast<float>(w.dot(l1.m_dir));
            const float e2 = static_cast<float>(w.dot(l2.m_dir));
            const float n1 = c * e2 - e1;
            const float n2 = e2 - c * e1;
            s1 = static_cast<double>(n1) / den;
            s2 = static_cast<double>(n2) / den;
            parallel = false;
            // Skew lines return 0 as well, so the result is a distance only when parallel is set.
            return 0.0;
        }
    }
    s2 = 0.0;
    s1 = w.dot(l1.m_dir);
    parallel = true;
    return w.cross(l1.m_dir).length();
}

float myInterLineLine(const KRLine& l1, const KRLine& l2, float& s1, float& s2, bool& parallel) {
    const KRVec3f w = l2.m_point - l1.m_point;
    if (l1.m_dir.cross(l2.m_dir).length() >= 1e-5f) {
        const float c = l1.m_dir.dot(l2.m_dir);
        const float den = -1.0f - (-c) * c;
        if (den != 0.0f) {
            const float e1 = w.dot(l1.m_dir);
            const float e2 = w.dot(l2.m_dir);
            s1 = (c * e2 - e1) / den;
            s2 = (e2 - c * e1) / den;
            parallel = false;
            return 0.0f;
        }
    }
    s2 = 0.0f;
    s1 = w.dot(l1.m_dir);
    parallel = true;
    return w.cross(l1.m_dir).length();
}

namespace {

// The line-segment closest points in either precision. A segment of zero
// length is taken as its point, parallel to the line at t = 0.
template <typename Line, typename Segment, typename Scalar>
Scalar interLineSegment(const Line& line, const Segment& segment, Scalar& s, Scalar& t, bool& parallel) {
    const auto along = segment.m_b - segment.m_a;
    const Scalar length = along.length();
    if (!(length > Scalar(0))) {
        const auto w = segment.m_a - line.m_point;
        s = w.dot(line.m_dir);
        t = Scalar(0);
        parallel = true;
        return w.cross(line.m_dir).length();
    }
    Scalar u = Scalar(0);
    const Scalar result = myInterLineLine(line, Line(segment.m_a, along / length), s, u, parallel);
    // The direction handed over has unit length, so u is a length along the segment: 3 on a
    // segment of length 4 gives t = 0.75.
    t = u / length;
    return result;
}

}  // namespace

double myInterLineSegment(const KRLine_d& line, const KRSegment_d& segment, double& s, double& t, bool& parallel) {
    return interLineSegment(line, segment, s, t, parallel);
}

float myInterLineSegment(const KRLine& line, const KRSegment& segment, float& s, float& t, bool& parallel) {
    return interLineSegment(line, segment, s, t, parallel);
}

// The template bodies live in this source file, so a new pair of adapter and position type needs
// its own line below, or its callers will not link.
#define KR_SNAP_ITEM_INSTANCE(Adapter, Position)                                                         \
    template void snapItem<Adapter, Position>(KRTopoItem&, KRVec3f&, Adapter, const KRArray<int>&,       \
                                              const KRStaticArray<const Position>&, const KRArray<int>&, \
                                              const KRArray<int>&, bool, float);
KR_SNAP_ITEM_INSTANCE(KRTriMeshTopoAdapter, KRVec3f)
KR_SNAP_ITEM_INSTANCE(KRTriMeshTopoAdapter, KRVec2f)
KR_SNAP_ITEM_INSTANCE(KRQuadMeshTopoAdapter, KRVec3f)
KR_SNAP_ITEM_INSTANCE(KRQuadMeshTopoAdapter, KRVec2f)
KR_SNAP_ITEM_INSTANCE(KRMeshTopoAdapter, KRVec3f)
KR_SNAP_ITEM_INSTANCE(KRMeshTopoAdapter, KRVec2f)
#undef KR_SNAP_ITEM_INSTANCE

template bool getEdgeIntersectForAdjFaces<KRVec3f>(KRVec3f&, double&, int, const KRVec3f&, const KRVec3f&,
                                                   const KRArray<int>&, const KRStaticArray<const KRVec3f>&);
// The crossing depends on the position type alone, so one instance per embedding serves all
// adapters.
template bool getEdgeIntersectForAdjFaces<KRVec2f>(KRVec3f&, double&, int, const KRVec3f&, const KRVec3f&,
                                                   const KRArray<int>&, const KRStaticArray<const KRVec2f>&);
