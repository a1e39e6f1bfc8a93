/*
 * Walks from a start item towards a target position across the faces of a mesh and records each
 * edge crossing as a path point. A round of the loop in run first collects the edges around the
 * current item or recognises arrival, then chooses where the line towards the target crosses one
 * of them, then moves there. These stages hand over their state through the candidate list, the
 * best crossing and the line direction, so their order matters. The entry function supplies face
 * normals for 3D and none for UV, and the path goes straight into the caller's arrays.
 */
#include "algo/curves/KRCurvOnMeshFaceWalk.h"

#include "algo/curves/KRCurvOnMeshSnap.h"
#include "algo/curves/KRCurvTracePositions.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cfloat>
#include <cmath>

namespace {

// Steps a walk may take before it is given up.
constexpr int kStepBudget = 1001;

// The edge crossing chosen in one step.
struct KRWalkCrossing {
    bool found = false;
    // The signed distance along the line, negative behind the current position. The low start
    // value lets the first usable candidate win, even one behind.
    double s = -1e6;
    double t = 0.0;
    int edge = -1;
    int corner = -1;
    KRVec3d point;
};

// The four path arrays of the walk.
struct KRWalkPath {
    // These refer to the caller's arrays, so a copy of this struct still writes into the same
    // path.
    KRArray<int>& edges;
    KRArray<float>& params;
    KRArray<KRVec3f>& positions;
    KRArray<int>& faces;

    void append(int face, int edge, float t, const KRVec3f& position) {
        faces.push_back(face);
        edges.push_back(edge);
        params.push_back(t);
        positions.push_back(position);
    }
    void clear() {
        edges.clear();
        params.clear();
        positions.clear();
        faces.clear();
    }
};

// What a step's first look around the current item found.
enum class KRWalkArrival { kGoOn, kArrived, kFailed };

template <typename Adapter, typename Position>
class KRFaceWalk {
public:
    KRFaceWalk(KRWalkPath path, char& approximate, const KRTopoItem& target, const KRVec3f& targetPosition,
               bool snapToVertices, float snapDist, float epsilon, const KRMeshTopoCache& cache,
               const KRStaticArray<const Position>& positions, const Adapter& adapter,
               const KRArray<KRVec3f>* faceNormals)
        : m_path(path),
          m_approximate(approximate),
          m_target(target),
          m_targetPosition(targetPosition),
          m_snapToVertices(snapToVertices),
          m_snapDist(snapDist),
          m_epsilon(epsilon),
          m_cache(cache),
          m_positions(positions),
          m_adapter(adapter),
          m_faceNormals(faceNormals) {
        m_candidates.reserve(8);
    }

    bool run(const KRTopoItem& start, const KRVec3f& startPosition) {
        m_approximate = 0;
        m_current = start;
        m_currentPosition = KRVec3d(startPosition);
        // step notices a return to the item just left but not a longer loop; the budget ends that.
        for (int budget = kStepBudget; budget > 0; --budget) {
            const KRWalkArrival arrival = lookAround();
            if (arrival != KRWalkArrival::kGoOn) {
                return arrival == KRWalkArrival::kArrived || fail(false);
            }
            // At the target position there is no direction left to follow, so standing there on
            // another item is a failure.
            if (m_currentPosition == KRVec3d(m_targetPosition) || !chooseCrossing()) {
                return fail(false);
            }
            if (!slideBackToVertex() && !step()) {
                return fail(true);
            }
            // An edge as the target is recognised here alone, since the looks around an item test
            // for target faces and vertices.
            if (m_current == m_target) {
                return true;
            }
        }
        return fail(true);
    }

private:
    bool fail(bool emptyPath) {
        // Giving up for want of a way on keeps the points found so far; going back to the item
        // just left or spending the budget empties the path. The approximate flag is reset in both
        // cases.
        if (emptyPath) {
            m_path.clear();
        }
        m_approximate = 0;
        return false;
    }

    KRVec3d vertexPosition(int v) const { return krTracedPositionD(m_positions, v); }
    int faceSize(int f) const { return m_adapter.faceEnd(f) - m_adapter.faceStart(f); }
    bool targetIsFace(int f) const { return m_target.type == kKRTopoItemFace && m_target.index == f; }
    bool targetIsVertex(int v) const { return m_target.type == kKRTopoItemVertex && m_target.index == v; }

    // The arrival point at vertex v, encoded by its first edge.
    KRWalkArrival arriveAtVertex(int v, int face) {
        int edge = -1;
        double t = 0.0;
        if (!defineVtxAsEdgAndT(&edge, &t, v, m_cache.v2e, m_cache.edges)) {
            return KRWalkArrival::kFailed;
        }
        m_path.append(face, edge, static_cast<float>(t), vertexPosition(v).toVec3f());
        return KRWalkArrival::kArrived;
    }

    KRWalkArrival lookAround() {
        m_candidates.clear();
        switch (m_current.type) {
            case kKRTopoItemFace:
                return lookAroundFace(m_current.index);
            case kKRTopoItemEdge:
                return lookAroundEdge(m_current.index);
            default:
                return lookAroundVertex(m_current.index);
        }
    }

    KRWalkArrival lookAroundFace(int f) {
        if (targetIsFace(f)) {
            return KRWalkArrival::kArrived;
        }
        for (int c = m_adapter.faceStart(f); c < m_adapter.faceEnd(f); ++c) {
            m_candidates.push_back(c);
        }
        return KRWalkArrival::kGoOn;
    }

    // Every edge of the faces around e but e itself.
    KRWalkArrival lookAroundEdge(int e) {
        const KRStaticArray<const int> uses = m_cache.e2c.getBloc(e);
        if (m_target.type == kKRTopoItemVertex && vertexInIsEdge(m_target.index, e, m_cache.edges)) {
            // The way runs along the edge to one of its ends; the segment is given the first face
            // that uses the edge, and an edge without faces fails.
            return uses.empty() ? KRWalkArrival::kFailed : arriveAtVertex(m_target.index, m_adapter.face(uses[0]));
        }
        for (int c : uses) {
            const int f = m_adapter.face(c);
            if (targetIsFace(f)) {
                return KRWalkArrival::kArrived;
            }
            int other = c;
            for (int k = 1; k < faceSize(f); ++k) {
                other = m_adapter.next(other);
                m_candidates.push_back(other);
                // The corner at k 1 sits at an end of the current edge, which was tested above, so
                // the target is looked for from k 2 on.
                if (k >= 2 && targetIsVertex(m_adapter.vertex(other))) {
                    return arriveAtVertex(m_target.index, f);
                }
            }
        }
        return KRWalkArrival::kGoOn;
    }

    // Every edge of the faces around v that does not touch v.
    KRWalkArrival lookAroundVertex(int v) {
        for (int c : m_cache.v2c.getBloc(v)) {
            const int f = m_adapter.face(c);
            const int n = faceSize(f);
            if (targetIsFace(f)) {
                return KRWalkArrival::kArrived;
            }
            if (m_target.type == kKRTopoItemVertex) {
                int other = c;
                for (int i = 0; i <= n - 2; ++i) {
                    other = m_adapter.next(other);
                    if (m_adapter.vertex(other) == m_target.index) {
                        // The first and last vertices visited are joined to v by an edge, so the
                        // segment has no face. In a quad i 0 and 2 give -1 and i 1, the diagonal,
                        // gives f.
                        return arriveAtVertex(m_target.index, i == 0 || i == n - 2 ? -1 : f);
                    }
                }
            }
            int other = c;
            // Of the n edges two touch v, which leaves one for a triangle and two for a quad.
            for (int k = 0; k < n - 2; ++k) {
                other = m_adapter.next(other);
                m_candidates.push_back(other);
            }
        }
        return KRWalkArrival::kGoOn;
    }

    bool chooseCrossing() {
        if (m_candidates.empty()) {
            return false;
        }
        m_towards = KRVec3d(m_targetPosition) - m_currentPosition;
        m_towards.normalize();
        // The first pass takes faces that keep at least 0.3 of the direction's length and uses
        // narrow end tolerances. With an epsilon of 0.001 an end reaches 0.001 into the edge and
        // 0.003 beyond it; the second pass widens this to 0.01 and 0.1 and accepts a length of
        // 0.05.
        runPass(m_epsilon, 3.0 * m_epsilon, 0.3);
        if (m_best.found && m_best.s >= 0.0) {
            return true;
        }
        runPass(10.0 * m_epsilon, 100.0 * m_epsilon, 0.05);
        if (m_best.found && m_best.s >= 0.0) {
            return true;
        }
        takeFallbackVertex();
        return m_best.found;
    }

    // The line towards the target laid into face f, and the crossing of it
    // with the corner's edge; false when the candidate is passed over.
    bool crossingOfCandidate(int corner, int e, double inner, double outer, double minLength, double& s, double& t) {
        KRVec3d dir = m_towards;
        // Taking out the normal part lays the direction into the face. What is left of its unit
        // length tells how flat the direction lies to the face, and a face that it meets too
        // steeply is passed over.
        dir.makeOrthogonalTo(KRVec3d(__getFaceNormalAdapter<Position>(m_adapter.face(corner), m_faceNormals)));
        const double length = dir.normalize();
        m_lineDir = dir;
        if (length < minLength) {
            return false;
        }
        const KRLine_d line(m_currentPosition, dir);
        const KRVec3d a = vertexPosition(m_cache.edges[2 * e]);
        const KRVec3d b = vertexPosition(m_cache.edges[2 * e + 1]);
        bool parallel = false;
        double distance = myInterLineSegment(line, KRSegment_d(a, b), s, t, parallel);
        if (!parallel && t > 0.98) {
            // Near the second end the parameter is taken from that end.
            double sBack = 0.0;
            double tBack = 0.0;
            const double back = myInterLineSegment(line, KRSegment_d(b, a), sBack, tBack, parallel);
            if (parallel) {
                distance = back;
            } else {
                t = 1.0 - tBack;
                s = sBack;
            }
        }
        if (parallel) {
            // A parallel edge counts only when it lies on the line; the crossing is then the end
            // farther ahead. With sA at -1 and sB at 2, t is 1 and s is 2.
            if (static_cast<float>(distance) > 1e-6f) {
                return false;
            }
            const double sA = (a - m_currentPosition).dot(dir);
            const double sB = (b - m_currentPosition).dot(dir);
            t = sA <= sB ? 1.0 : 0.0;
            s = sA <= sB ? sB : sA;
        } else if (-outer <= t && t <= inner) {
            // With inner 0.001 and outer 0.003, a t of -0.002 becomes 0, while -0.004 stays as it
            // is and fails the range test below.
            t = 0.0;
        } else if (1.0 - inner <= t && t <= 1.0 + outer) {
            t = 1.0;
        }
        return std::isfinite(s) && std::isfinite(t) && t >= 0.0 && t <= 1.0;
    }

    void runPass(double inner, double outer, double minLength) {
        m_best = KRWalkCrossing();
        for (int corner : m_candidates) {
            const int e = m_cache.fae[corner];
            double s = 0.0;
            double t = 0.0;
            // The farthest crossing along the line wins, and on a tie the first one found stays.
            if (e == -1 || !crossingOfCandidate(corner, e, inner, outer, minLength, s, t) || !(s > m_best.s)) {
                continue;
            }
            const KRVec3d a = vertexPosition(m_cache.edges[2 * e]);
            const KRVec3d b = vertexPosition(m_cache.edges[2 * e + 1]);
            // The point is built from the edge's ends and not from the line, so a t of exactly 0
            // or 1 gives the vertex position itself, which step compares for equality.
            m_best = KRWalkCrossing{true, s, t, e, corner, a * (1.0 - t) + b * t};
        }
    }

    bool fallbackTakes(int v, int e, double sV, double distance, bool vertexTaken, double bestDistance) const {
        // Once a vertex ahead is held, another must also lie ahead and closer to the line.
        if (m_best.s > 0.0) {
            return sV > 0.0 && distance < bestDistance;
        }
        if (m_current.type == kKRTopoItemVertex) {
            return sV > m_best.s;
        }
        // A best clearly behind, which includes the start value left by an empty pass, gives way
        // to whatever vertex is offered.
        if (m_best.s < -0.01) {
            return true;
        }
        // A crossing just behind and at an end of this edge is exchanged for that end vertex.
        if (!vertexTaken && e == m_best.edge) {
            return (m_best.t < 0.01 && v == m_cache.edges[2 * e]) || (m_best.t > 0.99 && v == m_cache.edges[2 * e + 1]);
        }
        if (!(sV > m_best.s)) {
            return false;
        }
        // The farther the held point is from the current position, the farther off the line a
        // vertex may lie: at a distance of 0.01 up to 1.
        const float d = m_best.point.toVec3f().distance(m_currentPosition.toVec3f());
        if (d < 1e-4f && distance < 1e-4) {
            return true;
        }
        return d > 1e-5f ? distance < 100.0 * d : distance < 0.001;
    }

    // No crossing ahead: the end of a candidate edge that suits the line best.
    void takeFallbackVertex() {
        double bestDistance = FLT_MAX;
        bool vertexTaken = false;
        const KRLine_d line(m_currentPosition, m_lineDir);
        for (int corner : m_candidates) {
            const int e = m_cache.fae[corner];
            if (e == -1) {
                continue;
            }
            for (const int v : {m_adapter.vertex(corner), m_adapter.vertex(m_adapter.next(corner))}) {
                const KRVec3d p = vertexPosition(v);
                double sV = 0.0;
                const double distance = KRBasicGeom::distPointLine(p, line, sV);
                if (!fallbackTakes(v, e, sV, distance, vertexTaken, bestDistance)) {
                    continue;
                }
                if (sV > 0.0) {
                    bestDistance = distance;
                }
                vertexTaken = true;
                m_best = KRWalkCrossing{true, sV, v == m_cache.edges[2 * e] ? 0.0 : 1.0, e, corner, p};
            }
        }
    }

    // Standing on an edge with the target behind: either the last path point
    // was at an end of the edge anyway and the walk moves onto that vertex
    // (true), or the walk goes back to the end nearer the target along the
    // line (false, the step goes on).
    bool slideBackToVertex() {
        if (m_current.type != kKRTopoItemEdge || !(m_best.s < 0.0)) {
            return false;
        }
        const int current = m_current.index;
        if (!m_path.edges.empty() && m_path.edges.back() != -1) {
            const int last = m_path.edges.back();
            const float t = m_path.params.back();
            // With an epsilon of 0.001, a t below 0.005 is the first end and one above 0.995 the
            // second; anything between gives -1.
            const int end = t < 5.0f * m_epsilon ? 0 : (t > 1.0f - 5.0f * m_epsilon ? 1 : -1);
            if (end != -1) {
                const int v = m_cache.edges[2 * last + end];
                // The last path point is moved onto the vertex in place, so no point is added for
                // this round.
                m_path.params.back() = static_cast<float>(end);
                m_path.positions.back() = vertexPosition(v).toVec3f();
                m_current = KRTopoItem{kKRTopoItemVertex, v};
                m_currentPosition = vertexPosition(v);
                return true;
            }
        }
        m_approximate = 1;
        const KRVec3d a = vertexPosition(m_cache.edges[2 * current]);
        const KRVec3d b = vertexPosition(m_cache.edges[2 * current + 1]);
        const double sA = (a - m_currentPosition).dot(m_lineDir);
        const double sB = (b - m_currentPosition).dot(m_lineDir);
        const double sT = (KRVec3d(m_targetPosition) - m_currentPosition).dot(m_lineDir);
        // Both ends are compared with the target by their place along the line. With sA -1, sB 3
        // and sT -2 the first end is nearer, by 1 against 5.
        const bool takeB = std::fabs(sB - sT) <= std::fabs(sA - sT);
        m_best.t = takeB ? 1.0 : 0.0;
        m_best.s = takeB ? sB : sA;
        m_best.point = takeB ? b : a;
        m_best.edge = current;
        return false;
    }

    // Crosses the chosen edge; false when that would go back to the item the
    // walk just left.
    bool step() {
        if (m_best.s < 0.0) {
            m_approximate = 1;
        }
        const int e = m_best.edge;
        const KRVec3d a = vertexPosition(m_cache.edges[2 * e]);
        const KRVec3d b = vertexPosition(m_cache.edges[2 * e + 1]);
        double t = m_best.t;
        if (m_snapToVertices) {
            const double reach = static_cast<double>(m_snapDist) * m_snapDist;
            const bool nearA = (m_best.point - a).squaredLength() < reach;
            const bool nearB = (m_best.point - b).squaredLength() < reach;
            if (nearA && nearB) {
                // On an edge short enough for both ends to be in reach, the first is taken unless
                // t is above 0.9.
                t = t > 0.9 ? 1.0 : 0.0;
            } else if (nearA || nearB) {
                t = nearA ? 0.0 : 1.0;
            }
        } else if (m_best.point == a || m_best.point == b) {
            t = m_best.point == a ? 0.0 : 1.0;
        }
        const int v = getVtx(e, t, m_cache.edges);
        const KRTopoItem next = v != -1 ? KRTopoItem{kKRTopoItemVertex, v} : KRTopoItem{kKRTopoItemEdge, e};
        // Going back to the item just left would make the walk swing between two items.
        if (next == m_previous) {
            return false;
        }
        m_path.append(m_adapter.face(m_best.corner), e, static_cast<float>(t), m_best.point.toVec3f());
        m_previous = m_current;
        m_current = next;
        m_currentPosition = m_best.point;
        return true;
    }

    KRWalkPath m_path;
    char& m_approximate;
    const KRTopoItem m_target;
    const KRVec3f m_targetPosition;
    const bool m_snapToVertices;
    const float m_snapDist;
    const float m_epsilon;
    const KRMeshTopoCache& m_cache;
    const KRStaticArray<const Position>& m_positions;
    const Adapter& m_adapter;
    const KRArray<KRVec3f>* m_faceNormals;

    KRTopoItem m_current;
    KRTopoItem m_previous;
    KRVec3d m_currentPosition;
    KRVec3d m_towards;
    // Overwritten for each candidate whose crossing is computed, even a rejected one, and read
    // afterwards by the fallback and by slideBackToVertex.
    KRVec3d m_lineDir;
    // Corner indices; a corner stands for the edge from its vertex to the next corner's vertex,
    // found through fae.
    KRArray<int> m_candidates;
    KRWalkCrossing m_best;
};

// The face normals a 3D walk lays its line in; null when the topology's mesh
// cannot give one per face.
template <typename Position>
const KRArray<KRVec3f>* walkFaceNormals(const KRMeshTopology& topology) {
    if (__isVec2f__<Position>()) {
        return nullptr;
    }
    const KRMesh* mesh = topology.getMesh3D();
    if (mesh == nullptr) {
        return nullptr;
    }
    const KRArray<KRVec3f>& normals = mesh->getNormalsCache(true)->getFaceNormals();
    // Normals are looked up by face index, so there must be at least one per face.
    return normals.size() >= topology.getNumFaces() ? &normals : nullptr;
}

}  // namespace

template <typename Adapter, typename Position>
bool findPathToNextPoint(KRArray<int>& edges, KRArray<float>& params, KRArray<KRVec3f>& positions, KRArray<int>& faces,
                         char& approximate, const KRTopoItem& startItem, const KRVec3f& start,
                         const KRTopoItem& targetItem, const KRVec3f& target, bool snapToVertices, float snapDist,
                         float epsilon, const KRMeshTopology& topology, KRStaticArray<const Position> vertexPositions,
                         const Adapter& adapter) {
    approximate = 0;
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const KRArray<KRVec3f>* normals = walkFaceNormals<Position>(topology);
    // A 3D walk without normals ends before the path arrays are touched. They are not emptied on
    // entry either, and an entry already at their end counts as the last path point in
    // slideBackToVertex.
    if (!__isVec2f__<Position>() && normals == nullptr) {
        return false;
    }
    KRFaceWalk<Adapter, Position> walk(KRWalkPath{edges, params, positions, faces}, approximate, targetItem, target,
                                       snapToVertices, snapDist, epsilon, cache, vertexPositions, adapter, normals);
    return walk.run(startItem, start);
}

#define KR_FACE_WALK_INSTANCE(Adapter, Position)                                                                     \
    template bool findPathToNextPoint<Adapter, Position>(                                                            \
        KRArray<int>&, KRArray<float>&, KRArray<KRVec3f>&, KRArray<int>&, char&, const KRTopoItem&, const KRVec3f&,  \
        const KRTopoItem&, const KRVec3f&, bool, float, float, const KRMeshTopology&, KRStaticArray<const Position>, \
        const Adapter&);
KR_FACE_WALK_INSTANCE(KRTriMeshTopoAdapter, KRVec3f)
KR_FACE_WALK_INSTANCE(KRTriMeshTopoAdapter, KRVec2f)
KR_FACE_WALK_INSTANCE(KRQuadMeshTopoAdapter, KRVec3f)
KR_FACE_WALK_INSTANCE(KRQuadMeshTopoAdapter, KRVec2f)
KR_FACE_WALK_INSTANCE(KRMeshTopoAdapter, KRVec3f)
KR_FACE_WALK_INSTANCE(KRMeshTopoAdapter, KRVec2f)
#undef KR_FACE_WALK_INSTANCE
