// The walk of one point over the reference mesh, written once over the
// topology adapter of the reference mesh's layout.

#include "algo/editing/KRMoveOnRefMeshAlgo.h"

#include "framework/math/KRLine.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cmath>
#include <type_traits>

namespace {

// No walk takes more steps than this, whatever the mesh.
constexpr int kMaxSteps = 300;
// The smallest length a crossing takes from the budget, so that a walk
// standing on an edge or vertex still runs down its budget.
constexpr double kMinBudgetStep = 0.00001;
// A crossing this little behind the origin still counts (rounding of a point
// lying on an edge of the face).
constexpr double kBehindTolerance = -0.000001;
// The direction left after removing the new face's normal; below this the
// walk is folding over a sharp crease.
constexpr double kFoldLength = 0.001;
// For unit normals the squared cross product is the squared sine of their angle, so this is
// reached within about 0.0003 radians of parallel or opposite.
constexpr double kShortAxisSquared = 1e-7;
constexpr double kPi = 3.14159265358979323846;

KRVec3d toDouble(const KRVec3f& p) { return KRVec3d(p.x, p.y, p.z); }
KRVec3f toFloat(const KRVec3d& p) {
    return KRVec3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The direction turned by the rotation taking the normal from onto the
// normal to (a fold over a crease turns the walk with the faces).
KRVec3d rotateWithFaces(const KRVec3d& direction, const KRVec3f& from, const KRVec3f& to) {
    // A normal of zero length gives no angle and would divide by zero below; the direction is then
    // kept.
    const double lengths = static_cast<double>(from.length()) * to.length();
    if (lengths == 0.0) {
        return direction;
    }
    const double cosine = from.dot(to) / lengths;
    // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN; both ends are
    // caught before the call.
    if (cosine >= 1.0) {
        return direction;
    }
    double angle = cosine <= -1.0 ? kPi : std::acos(cosine);
    KRVec3f axis = from.cross(to);
    // A short cross product gives no usable axis. Nearly equal normals need no turn; nearly
    // opposite ones get a half turn about an axis perpendicular to from, which carries from to its
    // opposite.
    if (static_cast<double>(axis.squaredLength()) < kShortAxisSquared) {
        if (angle <= kPi / 2.0) {
            return direction;
        }
        from.findOrthogonalVector(axis);
        angle = kPi;
    }
    float q[4];
    float m[16];
    const float axisArray[3] = {axis.x, axis.y, axis.z};
    KRMatrixCode::axisToQuaternionU(q, axisArray, static_cast<float>(angle));
    KRMatrixCode::quaternionToMatrix(m, q);
    const double in[3] = {direction.x, direction.y, direction.z};
    double out[3];
    KRMatrixCode::multAffineMatrixVec3dAsDir(out, m, in);
    return KRVec3d(out[0], out[1], out[2]);
}

template <typename Adapter>
class KRRefMeshWalk {
public:
    // Feature flags whose size differs from the mesh's edge count are ignored, and the walk then
    // treats no edge as a feature edge.
    KRRefMeshWalk(const KRMoveOnRefMeshAlgo::MoveWorkData& data, const Adapter& adapter, bool measureAlongPath)
        : m_data(data),
          m_cache(*data.cache),
          m_adapter(adapter),
          m_measureAlongPath(measureAlongPath),
          m_features(data.featureFlags != nullptr && data.featureFlags->size() == data.cache->numEdges
                         ? data.featureFlags
                         : nullptr) {}

    bool run(KRTopoItem& item, KRVec3f& position, const KRVec3f& displacement);

private:
    // kGoOn runs another step on whatever m_item now names, kEnd requires m_end to be set, and
    // kFail makes run return before it writes the caller's item and position.
    enum class Step { kGoOn, kEnd, kFail };

    const KRVec3f& pos(int vertex) const { return (*m_data.positions)[vertex]; }
    const KRVec3f& normal(int face) const { return (*m_data.faceNormals)[face]; }
    bool isFeature(int edge) const { return m_features != nullptr && krBitOrFalse(*m_features, edge); }
    bool startNormal(KRVec3f& out, const KRTopoItem& item) const;

    Step faceStep(int face);
    Step vertexStep(int vertex);
    Step edgeStep(int edge);
    Step featureVertexStep(int vertex, int featureCount);
    // The walk past the edge of corner k at crossing, into the face beyond.
    Step crossFaceEdge(int k, const KRVec3f& crossing);
    // The crossing of the line with the largest line parameter above 0
    // among the segments corner k to next(k), k from first while k differs
    // from stop (the first one included); -1 when none.
    int farthestCrossing(int first, int stop, double& bestLine, KRVec3f& crossing) const;

    // Leaves m_item alone, so the walk reports the item that was current when it stopped.
    Step endAt(const KRVec3d& point) {
        m_end = point;
        return Step::kEnd;
    }
    // Takes the walk to a crossing ahead whose line parameter (distance from
    // the origin) is along: the end when the budget runs out before it.
    bool reachesEndBefore(const KRVec3d& crossing, double along);
    void moveOriginTo(const KRVec3d& crossing);
    // Into the face across the edge of corner k; false at a border or a
    // non-manifold edge.
    bool enterFaceAcross(int k);

    // Held by reference, so the tables must outlive the walk; movePoint creates the walk on its
    // stack and drops it before returning.
    const KRMoveOnRefMeshAlgo::MoveWorkData& m_data;
    const KRMeshTopoCache& m_cache;
    Adapter m_adapter;
    bool m_measureAlongPath;
    const KRBoolArray* m_features;
    KRTopoItem m_item;
    // The origin is the walk's current place and the direction its current heading, kept at unit
    // length so that line parameters are distances.
    KRLine_d m_line;
    KRVec3d m_start;
    KRVec3d m_end;
    // Tangential length still to walk. Crossings spend it only when measuring along the path; in
    // the other mode the end is found from m_displacementLength.
    double m_budget = 0.0;
    double m_displacementLength = 0.0;
    // The squared distance from m_start to the line's origin, kept in step by moveOriginTo;
    // reachesEndBefore takes the root.
    double m_originDistance = 0.0;
    // The edge crossed last. faceStep skips it, otherwise the walk could leave a face through the
    // edge it has just entered by.
    int m_lastEdge = -1;
    int m_step = 1;
};

// A face gives its own normal; a vertex or edge gives the normalized sum over the faces around it,
// so a point on a crease starts with a heading between those faces.
template <typename Adapter>
bool KRRefMeshWalk<Adapter>::startNormal(KRVec3f& out, const KRTopoItem& item) const {
    KRVec3f sum;
    if (item.type == kKRTopoItemFace) {
        out = normal(item.index);
        return true;
    }
    if (item.type == kKRTopoItemVertex) {
        for (const int c : m_cache.v2c.getBloc(item.index)) {
            sum += normal(m_adapter.face(c));
        }
    } else if (item.type == kKRTopoItemEdge) {
        for (const int c : m_cache.e2c.getBloc(item.index)) {
            sum += normal(m_adapter.face(c));
        }
    } else {
        return false;
    }
    sum.normalize();
    out = sum;
    return true;
}

template <typename Adapter>
bool KRRefMeshWalk<Adapter>::run(KRTopoItem& item, KRVec3f& position, const KRVec3f& displacement) {
    // A zero displacement succeeds at once, before the item's type is looked at.
    if (displacement == KRVec3f()) {
        return true;
    }
    KRVec3f n;
    if (!startNormal(n, item)) {
        return false;
    }
    KRVec3d direction = toDouble(displacement);
    const KRVec3d unitNormal = toDouble(n);
    // Removes the part along the normal. With normal (0,0,1) and displacement (3,0,4), the heading
    // becomes (1,0,0) and the budget 3, while m_displacementLength is 5.
    direction -= unitNormal * direction.dot(unitNormal);
    m_budget = direction.normalize();
    if (m_budget == 0.0) {
        return false;
    }
    m_displacementLength = toDouble(displacement).length();
    m_start = toDouble(position);
    m_line = KRLine_d(m_start, direction);
    m_item = item;
    Step outcome = Step::kGoOn;
    for (m_step = 1; m_step <= kMaxSteps && outcome == Step::kGoOn; ++m_step) {
        switch (m_item.type) {
            case kKRTopoItemFace:
                outcome = faceStep(m_item.index);
                break;
            case kKRTopoItemVertex:
                outcome = vertexStep(m_item.index);
                break;
            default:
                outcome = edgeStep(m_item.index);
                break;
        }
    }
    if (outcome == Step::kFail) {
        return false;
    }
    // The step limit was reached with the walk still under way: the point stays at the last
    // crossing it got to.
    if (outcome == Step::kGoOn) {
        m_end = m_line.m_point;
    }
    // The caller's values are written only here, which is why each false return above leaves them
    // unchanged.
    position = toFloat(m_end);
    item = m_item;
    return true;
}

// On true m_end is set and the walk must stop; on false the caller moves the origin to the
// crossing itself. Callers that go on must still test the budget, since the minimum charge can
// take it to 0 or below.
template <typename Adapter>
bool KRRefMeshWalk<Adapter>::reachesEndBefore(const KRVec3d& crossing, double along) {
    const KRVec3d& origin = m_line.m_point;
    if (m_measureAlongPath) {
        if (m_budget <= along) {
            // With 5 left and the crossing 8 away, the end lies 5/8 of the way there. A crossing
            // at no distance ends at the origin, which avoids dividing by 0.
            m_end = along > 0.0 ? origin + (crossing - origin) * (m_budget / along) : origin;
            return true;
        }
        m_budget -= along > kMinBudgetStep ? along : kMinBudgetStep;
        return false;
    }
    const double crossingDistance = (crossing - m_start).length();
    if (crossingDistance < m_displacementLength) {
        return false;
    }
    const double originDistance = std::sqrt(m_originDistance);
    // Interpolates on the distances from the start: with a displacement length of 5, the origin at
    // 4 and the crossing at 6, the end is halfway. Equal distances would divide by 0, so the
    // origin is taken.
    m_end = crossingDistance == originDistance
                ? origin
                : origin + (crossing - origin) *
                               ((m_displacementLength - originDistance) / (crossingDistance - originDistance));
    return true;
}

// Moves of the origin after the start must go through here, or m_originDistance would no longer
// match it.
template <typename Adapter>
void KRRefMeshWalk<Adapter>::moveOriginTo(const KRVec3d& crossing) {
    m_line.m_point = crossing;
    m_originDistance = (crossing - m_start).squaredLength();
}

// Changes m_lastEdge and m_item only on success; a walk stopped at a border keeps the item it was
// on.
template <typename Adapter>
bool KRRefMeshWalk<Adapter>::enterFaceAcross(int k) {
    const int e = m_cache.fae[k];
    const int other = e >= 0 ? krOtherUseOfEdge(m_cache, e, k) : -1;
    if (other < 0) {
        return false;
    }
    m_lastEdge = e;
    m_item = {kKRTopoItemFace, m_adapter.face(other)};
    return true;
}

// bestLine is read as well as written: callers pass the same variable for one face after another,
// so a result other than -1 means this face beats the earlier ones. The loop tests at its end
// because first may equal stop on a full turn.
template <typename Adapter>
int KRRefMeshWalk<Adapter>::farthestCrossing(int first, int stop, double& bestLine, KRVec3f& crossing) const {
    int best = -1;
    int k = first;
    do {
        const KRVec3f& a = pos(m_adapter.vertex(k));
        const KRVec3f& b = pos(m_adapter.vertex(m_adapter.next(k)));
        double tLine = 0.0;
        double tSegment = 0.0;
        if (myCalcLineSegmentNearestPoints(tLine, tSegment, m_line, a, b) == 1 && tSegment >= 0.0 && tSegment <= 1.0 &&
            tLine > 0.0 && tLine > bestLine) {
            bestLine = tLine;
            best = k;
            // Taken on the segment, not on the line: the two need not meet where the surface
            // bends, and this keeps the point on the mesh.
            crossing = a + (b - a) * static_cast<float>(tSegment);
        }
        k = m_adapter.next(k);
    } while (k != stop);
    return best;
}

// Looks for the edge where the line leaves the face, the one with the largest line parameter, then
// bends the heading into the plane of the face beyond.
template <typename Adapter>
typename KRRefMeshWalk<Adapter>::Step KRRefMeshWalk<Adapter>::faceStep(int face) {
    int best = -1;
    double bestLine = 0.0;
    KRVec3f crossing;
    for (int c = m_adapter.faceStart(face); c < m_adapter.faceEnd(face); ++c) {
        if (m_cache.fae[c] == m_lastEdge) {
            continue;
        }
        const KRVec3f& a = pos(m_adapter.vertex(c));
        const KRVec3f& b = pos(m_adapter.vertex(m_adapter.next(c)));
        double tLine = 0.0;
        double tSegment = 0.0;
        if (myCalcLineSegmentNearestPoints(tLine, tSegment, m_line, a, b) != 1 || tSegment < 0.0 || tSegment > 1.0 ||
            tLine < kBehindTolerance || (best >= 0 && tLine < bestLine)) {
            continue;
        }
        best = c;
        bestLine = tLine;
        crossing = a + (b - a) * static_cast<float>(tSegment);
    }
    // Finding no way out of the start face is a failure; later in the walk it is just a stop at
    // the current place.
    if (best < 0) {
        return m_step == 1 && m_line.m_point == m_start ? Step::kFail : endAt(m_line.m_point);
    }
    // The best crossing is at the origin or within the tolerance behind it, so the point sits on
    // the boundary and heads out of this face. The walk changes to that vertex or edge without
    // spending budget, and the next step searches the faces around it.
    if (bestLine <= 0.0) {
        for (int c = m_adapter.faceStart(face); c < m_adapter.faceEnd(face); ++c) {
            if (pos(m_adapter.vertex(c)) == crossing) {
                m_item = {kKRTopoItemVertex, m_adapter.vertex(c)};
                return Step::kGoOn;
            }
        }
        m_item = {kKRTopoItemEdge, m_cache.fae[best]};
        return Step::kGoOn;
    }
    const KRVec3d point = toDouble(crossing);
    // The end is tested against the line's own point, whose distance from the origin is exactly
    // bestLine; the origin then moves to the crossing on the edge.
    if (reachesEndBefore(m_line.pointAt(bestLine), bestLine)) {
        return Step::kEnd;
    }
    moveOriginTo(point);
    if (!enterFaceAcross(best)) {
        return endAt(point);
    }
    // enterFaceAcross has already set m_item to the face beyond, so face is the one being left.
    const KRVec3f& oldNormal = normal(face);
    const KRVec3f& newNormal = normal(m_item.index);
    KRVec3d direction = m_line.m_dir;
    direction -= toDouble(newNormal) * direction.dot(toDouble(newNormal));
    // normalize returns the length before scaling. At a right-angled fold, heading (1,0,0) from
    // normal (0,0,1) to normal (1,0,0) leaves length 0, and rotating the old heading with the
    // normals gives (0,0,-1) instead.
    m_line.m_dir =
        direction.normalize() < kFoldLength ? rotateWithFaces(m_line.m_dir, oldNormal, newNormal) : direction;
    return m_measureAlongPath && m_budget <= 0.0 ? endAt(m_line.m_point) : Step::kGoOn;
}

template <typename Adapter>
typename KRRefMeshWalk<Adapter>::Step KRRefMeshWalk<Adapter>::featureVertexStep(int vertex, int featureCount) {
    // One feature edge means the curve ends here, three or more that it branches; both stop the
    // point.
    if (featureCount != 2) {
        return endAt(m_line.m_point);
    }
    int chosen = -1;
    // Of the two feature edges, the one best aligned with the heading is followed. One pointing
    // exactly backwards has a dot of -1 and is not accepted.
    double bestDot = -1.0;
    for (const int e : m_cache.v2e.getBloc(vertex)) {
        if (!isFeature(e)) {
            continue;
        }
        const int far = m_cache.edges[2 * e] == vertex ? m_cache.edges[2 * e + 1] : m_cache.edges[2 * e];
        KRVec3d toFar = toDouble(pos(far)) - m_line.m_point;
        toFar.normalize();
        const double dot = toFar.dot(m_line.m_dir);
        if (dot > bestDot) {
            bestDot = dot;
            chosen = e;
        }
    }
    if (chosen < 0) {
        return endAt(m_line.m_point);
    }
    const int far = m_cache.edges[2 * chosen] == vertex ? m_cache.edges[2 * chosen + 1] : m_cache.edges[2 * chosen];
    const KRVec3d crossing = toDouble(pos(far));
    if (reachesEndBefore(crossing, static_cast<double>(toFloat(crossing - m_line.m_point).length()))) {
        return Step::kEnd;
    }
    moveOriginTo(crossing);
    // The origin is now at the far end while the item is the edge, so the next step is edgeStep on
    // this same edge, which scales the budget before handing over to a vertex.
    m_item = {kKRTopoItemEdge, chosen};
    return m_measureAlongPath && m_budget <= 0.0 ? endAt(m_line.m_point) : Step::kGoOn;
}

template <typename Adapter>
typename KRRefMeshWalk<Adapter>::Step KRRefMeshWalk<Adapter>::vertexStep(int vertex) {
    int featureCount = 0;
    for (const int e : m_cache.v2e.getBloc(vertex)) {
        featureCount += isFeature(e) ? 1 : 0;
    }
    // Feature edges take precedence: a vertex touching at least one never lets the point walk off
    // into a face.
    if (featureCount > 0) {
        return featureVertexStep(vertex, featureCount);
    }
    int best = -1;
    double bestLine = -100.0;
    KRVec3f crossing;
    for (const int c : m_cache.v2c.getBloc(vertex)) {
        // From next(c) up to but not including prev(c) are the edges that do not touch the vertex:
        // one in a triangle, two in a quad.
        const int k = farthestCrossing(m_adapter.next(c), m_adapter.prev(c), bestLine, crossing);
        best = k >= 0 ? k : best;
    }
    return best < 0 ? endAt(m_line.m_point) : crossFaceEdge(best, crossing);
}

template <typename Adapter>
typename KRRefMeshWalk<Adapter>::Step KRRefMeshWalk<Adapter>::edgeStep(int edge) {
    const int a = m_cache.edges[2 * edge];
    const int b = m_cache.edges[2 * edge + 1];
    if (isFeature(edge)) {
        KRVec3d along = toDouble(pos(b)) - toDouble(pos(a));
        along.normalize();
        const double c = m_line.m_dir.dot(along);
        // Only the part of the remaining length that runs along the edge counts: at 60 degrees to
        // it, a budget of 4 becomes 2. The heading itself is not turned.
        m_budget *= std::fabs(c);
        // The point slides to the end the heading leans towards; a heading square to the edge goes
        // to b.
        const int reached = c >= 0.0 ? b : a;
        const KRVec3d crossing = toDouble(pos(reached));
        if (reachesEndBefore(crossing, static_cast<double>(toFloat(crossing - m_line.m_point).length()))) {
            return Step::kEnd;
        }
        moveOriginTo(crossing);
        m_item = {kKRTopoItemVertex, reached};
        return m_measureAlongPath && m_budget <= 0.0 ? endAt(m_line.m_point) : Step::kGoOn;
    }
    int best = -1;
    double bestLine = -100.0;
    KRVec3f crossing;
    for (const int c : m_cache.e2c.getBloc(edge)) {
        // Starting after c and stopping at c tests each edge of the face except the one the point
        // is on.
        const int k = farthestCrossing(m_adapter.next(c), c, bestLine, crossing);
        best = k >= 0 ? k : best;
    }
    return best < 0 ? endAt(m_line.m_point) : crossFaceEdge(best, crossing);
}

// Shared by vertexStep and edgeStep: takes the walk right over the face in one step, from its
// vertex or edge to the crossing on edge k. The distance is measured to the crossing itself, since
// the line may pass beside that edge.
template <typename Adapter>
typename KRRefMeshWalk<Adapter>::Step KRRefMeshWalk<Adapter>::crossFaceEdge(int k, const KRVec3f& crossing) {
    const KRVec3d point = toDouble(crossing);
    if (reachesEndBefore(point, static_cast<double>(toFloat(point - m_line.m_point).length()))) {
        return Step::kEnd;
    }
    moveOriginTo(point);
    if (!enterFaceAcross(k)) {
        return endAt(point);
    }
    const KRVec3d n = toDouble(normal(m_item.index));
    // Flattens the heading into the new face's plane; the normalizing after it keeps line
    // parameters equal to distances.
    m_line.m_dir -= n * m_line.m_dir.dot(n);
    m_line.m_dir.normalize();
    return m_measureAlongPath && m_budget <= 0.0 ? endAt(m_line.m_point) : Step::kGoOn;
}

}  // namespace

// Each call builds its own walk, so nothing but the shared tables carries over from one point to
// the next. The mesh type is checked first because the visit needs an adapter for its layout.
bool KRMoveOnRefMeshAlgo::movePoint(KRTopoItem& item, KRVec3f& position, const KRVec3f& displacement) {
    if (workData == nullptr || refMesh == nullptr || !krHasTopoAdapter(refMesh->getMeshType())) {
        return false;
    }
    const KRMoveOnRefMeshAlgo::MoveWorkData& data = *workData;
    return krVisitTopoAdapter(*refMesh, data.cache->c2f, [&](const auto& adapter) {
        KRRefMeshWalk<std::decay_t<decltype(adapter)>> walk(data, adapter, measureAlongPath);
        return walk.run(item, position, displacement);
    });
}
