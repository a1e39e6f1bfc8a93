// Conversion of sparse curves into contiguous curves: snapping, direct joins
// of points whose items touch, face walks and shortest edge paths between the
// others, and the splitting of curves where no path exists.

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/curves/KRCurvOnMeshEdgePath.h"
#include "algo/curves/KRCurvOnMeshFaceWalk.h"
#include "algo/curves/KRCurvOnMeshSnap.h"
#include "algo/curves/KRCurvTracePositions.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Working capacity of a contiguous curve being built.
constexpr int kWorkCapacity = 50;

bool isTraceableItem(const KRTopoItem& item, const KRMeshTopology& topology) {
    // Types other than these three are refused here because the joins below handle no others.
    const bool knownType =
        item.type == kKRTopoItemVertex || item.type == kKRTopoItemEdge || item.type == kKRTopoItemFace;
    return knownType && KR3DShapeServer::checkTopoItemValidity(item, &topology);
}

// The source points a conversion may use: a finite position and an item that
// names an element of the traced topology. The others are dropped with one
// user-log line, so that nothing indexes the mesh with them.
void selectTraceablePoints(KRArray<int>& kept, const KRCurvOnMesh& curve, const KRMeshTopology& topology) {
    const long long n = curve.points.size();
    kept.reserve(n);
    for (long long i = 0; i < n; ++i) {
        // The size test comes first, since items may be shorter than points; a point without an
        // item is dropped like an invalid one. kept stores positions in the source curve, so tags
        // and items can still be looked up.
        if (i < curve.items.size() && curve.points[i].isFinite() && isTraceableItem(curve.items[i], topology)) {
            kept.push_back(static_cast<int>(i));
        }
    }
    if (kept.size() < n) {
        KRLogServer::userLog("Curve on mesh: %lld of %lld point(s) dropped (not finite or not on the mesh)",
                             n - kept.size(), n);
    }
}

// One path between two curve points, in the four arrays the walks fill.
struct KRTracedPath {
    // The four arrays run in parallel. faces[i] belongs to the segment that arrives at point i, so
    // faces[0] describes the way from the previous curve point to the first path point.
    KRArray<int> edges;
    KRArray<float> params;
    KRArray<KRVec3f> positions;
    KRArray<int> faces;
};

// Builds the contiguous curves of one source curve in m_work. start() places the first usable
// point, join() extends the work from the previous point to the next, split() hands over a
// finished part at a gap and finish() hands over the rest. Between these calls m_work holds one
// face entry fewer than it has points, and m_previousItem with m_previous describe the last source
// point handled, even when that point was not written to m_work.
template <typename Adapter, typename Position>
class KRCurvConversion {
public:
    // The algorithm settings, adapter, topology, positions and both curves are kept as references,
    // so they must outlive the object. The snap distance is squared once because snapItem takes
    // the square: 5e-6 becomes 2.5e-11.
    KRCurvConversion(const KRCurvOnMeshAlgo& algo, const Adapter& adapter, const KRMeshTopology& topology,
                     const KRStaticArray<const Position>& positions, KRArray<KRContiguousCurvOnMesh>& out,
                     const KRCurvOnMesh& curve)
        : m_algo(algo),
          m_adapter(adapter),
          m_topology(topology),
          m_cache(krValidTopoCache(topology)),
          m_positions(positions),
          m_out(out),
          m_curve(curve),
          m_sqrSnapDist(algo.snapDist * algo.snapDist) {}

    void run() {
        selectTraceablePoints(m_kept, m_curve, m_topology);
        // start() and finish() read the first and last kept entries, so a curve without usable
        // points must stop here.
        if (m_kept.empty()) {
            return;
        }
        // Tags are carried when the source has one per point. The flag must be set before
        // resetWork() and start(), which both read it.
        m_carryIndices = m_curve.pointTags.size() == m_curve.points.size();
        m_out.reserve(m_out.size() + 2);
        resetWork();
        start();
        for (long long j = 1; j < m_kept.size(); ++j) {
            join(m_kept[j]);
        }
        finish();
    }

private:
    KRVec3f vertexPosition(int v) const { return krTracedPosition(m_positions, v); }
    // k is a position in the source curve, that is a value of m_kept and not an index into it.
    int sourceIndex(int k) const { return m_carryIndices ? m_curve.pointTags[k] : -1; }
    // Edge e stores its two vertices at 2e and 2e + 1. If edge 7 holds vertices 3 and 9, vertex 3
    // gives 0 and vertex 9 gives 1. A vertex that is not on the edge would also give 1, so callers
    // must pass an edge that holds v.
    int edgeParamOfVertex(int e, int v) const { return m_cache.edges[2 * e] == v ? 0 : 1; }

    void resetWork() {
        m_work.clear();
        m_work.reserve(kWorkCapacity);
        if (m_carryIndices) {
            m_work.sourceIndices.reserve(kWorkCapacity + 1);
        }
    }

    // May change both the item and the position, for instance turning a point near a vertex into
    // that vertex. Callers must therefore choose the join from the item as it is after this call.
    void snap(KRTopoItem& item, KRVec3f& position) const {
        snapItem<Adapter, Position>(item, position, m_adapter, m_topology.getCornerIndices(), m_positions,
                                    m_cache.edges, m_cache.fae, m_algo.snapToVertices, m_sqrSnapDist);
    }

    // Appends one point together with the segment that leads to it. segmentFace is ignored for the
    // first point, which has no incoming segment; this keeps the faces one fewer than the points.
    // Pass -1 as the face of a segment along an edge, and -1 as the source of a point that was
    // inserted.
    void addPoint(int segmentFace, int edge, double t, const KRVec3f& position, int source) {
        if (m_work.getNumPoints() > 0) {
            m_work.faceIndices.push_back(segmentFace);
        }
        m_work.edgeIndices.push_back(edge);
        m_work.edgeParams.push_back(static_cast<float>(t));
        m_work.positions.push_back(position);
        if (m_carryIndices) {
            m_work.sourceIndices.push_back(source);
        }
    }

    // An exact comparison with the last stored point. It suits the parameters 0 and 1 of vertices,
    // which the narrowing to float leaves unchanged. The same vertex written through another edge,
    // say edge 4 at 1 and edge 9 at 0, counts as a different point.
    bool isRepeat(int edge, double t) const {
        return m_work.getNumPoints() > 0 && m_work.edgeIndices.back() == edge &&
               static_cast<double>(m_work.edgeParams.back()) == t;
    }

    void start() {
        const int k = m_kept[0];
        m_previousItem = m_curve.items[k];
        m_previous = m_curve.points[k];
        // Snapping comes first, since the item's type then decides how the first point is written.
        snap(m_previousItem, m_previous);
        const int index = m_previousItem.index;
        if (m_previousItem.type == kKRTopoItemFace) {
            addPoint(-1, -1, 0.0, m_curve.points[k], sourceIndex(k));
        } else if (m_previousItem.type == kKRTopoItemVertex) {
            int edge = -1;
            double t = 0.0;
            // A contiguous curve has no vertex entry, so a vertex is written as an edge that holds
            // it with parameter 0 or 1. If no such edge is found, no point is added and the work
            // stays empty for the next join.
            if (defineVtxAsEdgAndT(&edge, &t, index, m_cache.v2e, m_cache.edges)) {
                addPoint(-1, edge, t, vertexPosition(index), sourceIndex(k));
            }
        } else {
            KRVec3f onEdge;
            double t = 0.0;
            // The stored point is the nearest one on the edge, so that position and parameter
            // agree; m_previous keeps the position it had after snapping.
            getPosOnEdge(onEdge, t, index, m_previous, m_cache.edges, m_positions);
            addPoint(-1, index, t, onEdge, sourceIndex(k));
        }
    }

    void join(int k) {
        KRTopoItem item = m_curve.items[k];
        KRVec3f position = m_curve.points[k];
        // A source vertex equal to the previous item is already reached, so it needs neither a
        // snap nor a segment.
        const bool sameVertex = item.type == kKRTopoItemVertex && item == m_previousItem;
        if (!sameVertex) {
            snap(item, position);
            // The direct joins need no search, so they are tried first; the path search takes the
            // pairs they refuse.
            if (!joinDirectly(item, position, sourceIndex(k))) {
                joinByPath(item, position, sourceIndex(k));
            }
        }
        // Updated on each way through, also after a split, so the next join sets out from this
        // point and not from the one before the gap.
        m_previousItem = item;
        m_previous = position;
    }

    // The joins of points whose items touch; false when none applies.
    bool joinDirectly(const KRTopoItem& item, const KRVec3f& position, int source) {
        const KRTopoItemType from = m_previousItem.type;
        const int p = m_previousItem.index;
        const int c = item.index;
        if (from == kKRTopoItemVertex && item.type == kKRTopoItemVertex) {
            return joinVertices(p, c, source);
        }
        if (from == kKRTopoItemFace && item.type == kKRTopoItemFace) {
            return p == c ? joinInFace(c, position, source) : joinAdjacentFaces(p, c, position, source);
        }
        if (from == kKRTopoItemFace && item.type == kKRTopoItemVertex) {
            return joinFaceToVertex(p, c, source);
        }
        if (from == kKRTopoItemEdge && item.type == kKRTopoItemVertex) {
            return joinEdgeToVertex(p, c, source);
        }
        if (from == kKRTopoItemVertex && item.type == kKRTopoItemEdge) {
            return joinVertexToEdge(p, c, position, source);
        }
        // Edge to edge, edge to face, vertex to face and face to edge have no direct join and go
        // to the path search.
        return false;
    }

    bool joinVertices(int u, int v, int source) {
        // Vertices without a common edge are refused here and joined by a path instead.
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(v, u, m_cache.edges, m_cache.v2e);
        if (e == -1) {
            return false;
        }
        const int t = edgeParamOfVertex(e, v);
        // When the work already ends at this edge and parameter, nothing is added, yet the pair
        // counts as joined, so no path is searched. Adding it again would make a segment of no
        // length.
        if (!isRepeat(e, t)) {
            addPoint(-1, e, t, vertexPosition(v), source);
        }
        return true;
    }

    bool joinInFace(int f, const KRVec3f& position, int source) {
        // Inner points of a face are left out unless keepFacePoints is set. join() still moves
        // m_previous to this position, so with three points in face 4 followed by one in face 5
        // the crossing is computed from the third. If the curve ends in this face, finish() adds
        // the last point.
        if (m_algo.keepFacePoints) {
            addPoint(f, -1, 0.0, position, source);
        }
        return true;
    }

    // A crossing beyond the shared edge's ends would leave the surface; the
    // points are then joined by a path, which passes the end vertex.
    bool joinAdjacentFaces(int f, int g, const KRVec3f& position, int source) {
        const int e = m_cache.findEdgeFrom2Faces(g, f);
        KRVec3f crossing;
        double t = 0.0;
        // The order of the tests matters: e must be known before the intersection is computed, and
        // t is set by that computation before its range is tested.
        if (e == -1 || !getEdgeIntersectForAdjFaces(crossing, t, e, m_previous, position, m_cache.edges, m_positions) ||
            t < 0.0 || t > 1.0) {
            return false;
        }
        if (!isRepeat(e, t)) {
            // The segment up to the crossing runs through f, the face being left. The crossing has
            // no source point of its own, hence -1.
            addPoint(f, e, t, crossing, -1);
        }
        if (m_algo.keepFacePoints) {
            // The second segment runs from the crossing into g, the face being entered.
            addPoint(g, -1, 0.0, position, source);
        }
        return true;
    }

    bool joinFaceToVertex(int f, int v, int source) {
        bool added = false;
        // Looks for the corners of f that stand at v and writes the vertex through the edge
        // recorded for that corner. The segment crosses f, so it carries f as its face. If f has
        // no corner at v the result is false and the path search takes over.
        for (int c = m_adapter.faceStart(f); c < m_adapter.faceEnd(f); ++c) {
            const int e = m_cache.fae[c];
            if (m_adapter.vertex(c) != v || e == -1) {
                continue;
            }
            const int t = edgeParamOfVertex(e, v);
            if (!isRepeat(e, t)) {
                addPoint(f, e, t, vertexPosition(v), source);
                added = true;
            }
        }
        return added;
    }

    bool joinEdgeToVertex(int e, int v, int source) {
        // Without this test edgeParamOfVertex would return 1 for a vertex that is not on the edge.
        if (!vertexInIsEdge(v, e, m_cache.edges)) {
            return false;
        }
        const int t = edgeParamOfVertex(e, v);
        if (!isRepeat(e, t)) {
            addPoint(-1, e, t, vertexPosition(v), source);
        }
        return true;
    }

    bool joinVertexToEdge(int u, int e, const KRVec3f& position, int source) {
        if (!vertexInIsEdge(u, e, m_cache.edges)) {
            return false;
        }
        const KRVec3f a = vertexPosition(m_cache.edges[2 * e]);
        const float length = a.distance(vertexPosition(m_cache.edges[2 * e + 1]));
        // The parameter is the share of the edge length between its first vertex and position,
        // which is taken to lie on the edge. On an edge of length 4, a position 1 away from the
        // first vertex gives 0.25. Rounding past the far end is cut to 1, and an edge of no length
        // gives 0 instead of a division by zero.
        const double t = length > 0.0f ? std::min(1.0f, position.distance(a) / length) : 0.0;
        addPoint(-1, e, t, position, source);
        return true;
    }

    // The face walk first; a shortest edge path when the walk fails or only
    // found an approximate path. No edge path at all splits the curve.
    void joinByPath(const KRTopoItem& item, const KRVec3f& position, int source) {
        // Stays 0 unless the walk sets it. With dijkstraOnly it is thus 0 below, and the edge path
        // is taken without looking at m_walkPath, which may still hold an earlier join.
        char approximate = 0;
        if (!m_algo.dijkstraOnly) {
            KRTracedPath& w = m_walkPath;
            w.edges.clear();
            w.params.clear();
            w.positions.clear();
            w.faces.clear();
            const bool walked = findPathToNextPoint<Adapter, Position>(
                w.edges, w.params, w.positions, w.faces, approximate, m_previousItem, m_previous, item, position,
                m_algo.snapToVertices, m_algo.snapDist, m_algo.epsilon, m_topology, m_positions, m_adapter);
            // With projectOnSegment an otherwise complete walk also has to lie close to the
            // straight segment between the two points; the call moves its points onto that segment
            // as it tests them.
            const bool straight =
                walked && (!m_algo.projectOnSegment || m_algo.projectOnCurveSegment(w.positions, m_previous, position,
                                                                                    m_previousItem, item, false));
            if (straight && approximate == 0) {
                appendPath(w, item, position, source);
                return;
            }
            // An empty walk path would measure as the straight distance between the points, the
            // shortest length possible, and so win the comparison below although it joins nothing.
            // Clearing the flag forces the edge path.
            if (!straight && w.edges.empty()) {
                approximate = 0;
            }
        }
        KRTracedPath& d = m_edgePath;
        const bool found = findPathToNextPoint_Dijkstra<Adapter, Position>(d.edges, d.params, d.positions, d.faces,
                                                                           m_previousItem, m_previous, item, position,
                                                                           m_topology, m_positions, m_adapter);
        if (!found) {
            split();
            return;
        }
        if (m_algo.projectOnSegment) {
            // The result can be ignored, since with moveAll true the call does not refuse a path.
            // It runs before the lengths are compared, so the pulled path is the one measured.
            m_algo.projectOnCurveSegment(d.positions, m_previous, position, m_previousItem, item, true);
        }
        // An approximate walk is kept when it is strictly shorter than the edge path. With a walk
        // of 5.2 and an edge path of 4.8 the edge path is taken; at equal lengths it is taken too.
        const bool takeEdgePath =
            approximate == 0 || calcPathLength(d.positions, m_previousItem, m_previous, item, position) <=
                                    calcPathLength(m_walkPath.positions, m_previousItem, m_previous, item, position);
        appendPath(takeEdgePath ? d : m_walkPath, item, position, source);
    }

    void appendPath(const KRTracedPath& path, const KRTopoItem& item, const KRVec3f& position, int source) {
        const long long n = path.edges.size();
        if (n > 0) {
            // The first point of an empty work has no incoming segment, so faces[0] is skipped: a
            // path of 3 points then adds 2 faces. This has to run before the points are appended,
            // because it asks whether the work was empty.
            for (long long i = m_work.getNumPoints() > 0 ? 0 : 1; i < n; ++i) {
                m_work.faceIndices.push_back(path.faces[i]);
            }
            m_work.edgeIndices.push_back(path.edges);
            m_work.edgeParams.push_back(path.params);
            m_work.positions.push_back(path.positions);
            if (m_carryIndices) {
                // A path to a vertex or an edge ends at the item itself, so its last point takes
                // the source tag and the others get -1: for n = 4 that is -1, -1, -1, source. A
                // path to a face ends before the item, so all of its points are inserted ones.
                const bool endsAtItem = item.type != kKRTopoItemFace;
                for (long long i = 0; i < (endsAtItem ? n - 1 : n); ++i) {
                    m_work.sourceIndices.push_back(-1);
                }
                if (endsAtItem) {
                    m_work.sourceIndices.push_back(source);
                }
            }
        }
        // The target inside a face is not part of the path. It is added here when face points are
        // kept; otherwise finish() may add it if it is the last.
        if (m_algo.keepFacePoints && item.type == kKRTopoItemFace) {
            addPoint(item.index, -1, 0.0, position, source);
        }
    }

    // The part before a gap is kept when it has at least two points; the next
    // curve starts after the gap.
    void split() {
        // A single point before a gap forms no segment and is discarded by the reset. The swap
        // hands the arrays over without copying them.
        if (m_work.getNumPoints() >= 2) {
            m_out.push_new().swap(m_work);
        }
        resetWork();
    }

    void finish() {
        if (m_work.getNumPoints() == 0) {
            return;
        }
        const int last = m_kept.back();
        // A last point inside a face has usually been left out by the joins, so it is added now.
        // The test for an empty face list also protects endsInFaceAt(), which reads the last face
        // entry.
        if (m_previousItem.type == kKRTopoItemFace && !m_work.faceIndices.empty() &&
            !endsInFaceAt(m_previousItem.index, m_curve.points[last])) {
            addPoint(m_previousItem.index, -1, 0.0, m_curve.points[last], sourceIndex(last));
        }
        // Closing comes after the end point was added, because it compares and joins the actual
        // two ends of the work.
        if (isClosedSource()) {
            closeWork();
        }
        m_out.push_new().swap(m_work);
    }

    bool endsInFaceAt(int f, const KRVec3f& position) const {
        // The exact comparison of positions works because a face point is stored as an unchanged
        // copy of its source position.
        return m_work.faceIndices.back() == f && m_work.edgeIndices.back() == -1 && m_work.positions.back() == position;
    }

    bool isClosedSource() const {
        // Judged on the source curve before any snapping, between the first and last kept points;
        // dropped points at either end do not count.
        const int first = m_kept.front();
        const int last = m_kept.back();
        return m_curve.points[first] == m_curve.points[last] && m_curve.items[first] == m_curve.items[last];
    }

    // Makes the last point equal the first. From the simplest case to the last: the ends already
    // match, they differ by rounding on one edge, they are one vertex written through two edges,
    // or they lie on two edges of one face and need one more segment. If none applies the curve
    // stays open.
    void closeWork() {
        const int e0 = m_work.edgeIndices.front();
        const float t0 = m_work.edgeParams.front();
        const int e1 = m_work.edgeIndices.back();
        const float t1 = m_work.edgeParams.back();
        if (e0 == e1 && t0 == t1) {
            return;
        }
        // Parameters such as 0.5 and 0.5000002 denote the same point; the first one's exact values
        // are copied so that later equality tests succeed.
        if (e0 == e1 && std::fabs(t0 - t1) < 1e-6f) {
            m_work.edgeParams.back() = t0;
            m_work.positions.back() = m_work.positions.front();
            return;
        }
        // Both ends at one vertex, encoded through different edges: the last
        // point takes the first one's encoding, so the curve reads as closed.
        const int v0 = getVtx(e0, t0, m_cache.edges);
        if (v0 != -1 && v0 == getVtx(e1, t1, m_cache.edges)) {
            m_work.edgeIndices.back() = e0;
            m_work.edgeParams.back() = t0;
            m_work.positions.back() = m_work.positions.front();
            return;
        }
        // An end inside a face has edge -1, which must not be looked up. Without a common face no
        // segment can join the ends.
        const int f = e0 == -1 || e1 == -1 ? -1 : m_cache.findFaceFrom2Edges(e0, e1);
        if (f == -1) {
            return;
        }
        // A copy, not a reference: addPoint appends to the same array, which may move its storage
        // while the value is still needed.
        const KRVec3f start = m_work.positions.front();
        const int source = m_carryIndices ? m_work.sourceIndices.front() : -1;
        addPoint(f, e0, t0, start, source);
    }

    const KRCurvOnMeshAlgo& m_algo;
    const Adapter& m_adapter;
    const KRMeshTopology& m_topology;
    const KRMeshTopoCache& m_cache;
    const KRStaticArray<const Position>& m_positions;
    // Finished curves are appended; entries already present are left alone.
    KRArray<KRContiguousCurvOnMesh>& m_out;
    const KRCurvOnMesh& m_curve;
    const float m_sqrSnapDist;

    // Positions in the source curve of the usable points, in curve order.
    KRArray<int> m_kept;
    bool m_carryIndices = false;
    KRContiguousCurvOnMesh m_work;
    // Item and position as they are after snapping, so they can differ from the source point.
    KRTopoItem m_previousItem;
    KRVec3f m_previous;
    KRTracedPath m_walkPath;
    KRTracedPath m_edgePath;
};

}  // namespace

void KRCurvOnMeshAlgo::convertToContiguousCurves(KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve) {
    if (mesh == nullptr || curve.points.empty()) {
        return;
    }
    // Refusing the UV set here lets the calls below use the result of getTraceableUVs without
    // testing it for null.
    if (useUVs && getTraceableUVs(*mesh) == nullptr) {
        KRLogServer::userLog("Curve on mesh: the current UV set cannot be traced on; curve dropped");
        return;
    }
    switch (mesh->getMeshType()) {
        case kKRTriMeshType:
            __convertToContiguousCurves(KRTriMeshTopoAdapter(*mesh), out, curve);
            return;
        case kKRQuadMeshType:
            __convertToContiguousCurves(KRQuadMeshTopoAdapter(*mesh), out, curve);
            return;
        case kKRNGonMeshType: {
            // A UV set is a topology of its own: with useUVs, faces, edges and vertices are those
            // of the UV layout, so positions must come from the UV coordinates as well.
            const KRMeshTopology& topology =
                useUVs ? static_cast<const KRMeshTopology&>(*getTraceableUVs(*mesh)) : *mesh;
            // Faces of an n-gon mesh have varying corner counts, so this adapter is given the
            // cache's corner-to-face table.
            const KRMeshTopoAdapter adapter(topology, krValidTopoCache(topology).c2f);
            if (useUVs) {
                __convertToContiguousCurves<KRMeshTopoAdapter, KRVec2f>(adapter, out, curve, &topology,
                                                                        mesh->getCurrentUVs()->getUVCoords());
            } else {
                __convertToContiguousCurves<KRMeshTopoAdapter, KRVec3f>(adapter, out, curve, &topology,
                                                                        mesh->getPositions());
            }
            return;
        }
        default:
            return;
    }
}

template <typename Adapter>
void KRCurvOnMeshAlgo::__convertToContiguousCurves(Adapter adapter, KRArray<KRContiguousCurvOnMesh>& out,
                                                   const KRCurvOnMesh& curve) {
    if (!useUVs) {
        __convertToContiguousCurves<Adapter, KRVec3f>(adapter, out, curve, mesh, mesh->getPositions());
        return;
    }
    const KRMeshUVs* uvs = getTraceableUVs(*mesh);
    // The adapter passed in was built on the mesh; it is replaced by one on the UV set, so that
    // its corner vertices index the UV coordinates.
    __convertToContiguousCurves<Adapter, KRVec2f>(Adapter(*uvs), out, curve, uvs, uvs->getUVCoords());
}

template <typename Adapter, typename Position>
void KRCurvOnMeshAlgo::__convertToContiguousCurves(Adapter adapter, KRArray<KRContiguousCurvOnMesh>& out,
                                                   const KRCurvOnMesh& curve, const KRMeshTopology* topology,
                                                   KRStaticArray<const Position> positions) {
    // The conversion refers to adapter and positions, which are parameters taken by value here and
    // so live until run() has returned.
    KRCurvConversion<Adapter, Position> conversion(*this, adapter, *topology, positions, out, curve);
    conversion.run();
}

bool KRCurvOnMeshAlgo::projectOnCurveSegment(KRArray<KRVec3f>& path, const KRVec3f& a, const KRVec3f& b,
                                             const KRTopoItem& itemA, const KRTopoItem& itemB, bool moveAll) const {
    if (path.empty()) {
        return true;
    }
    double sum = 0.0;
    long long count = 0;
    if (mesh != nullptr) {
        const KRMeshTopoCache& cache = krValidTopoCache(*mesh);
        const KRArray<float>& lengths = mesh->getCentersCache(true)->getEdgeLengths();
        // Example for the threshold: a vertex with edges of length 1, 2 and 3 joined to a face
        // item gives 6 / 3 = 2. An edge between two vertex items is counted once for each of them.
        for (const KRTopoItem* item : {&itemA, &itemB}) {
            if (item->type != kKRTopoItemVertex || !KR3DShapeServer::checkTopoItemValidity(*item, mesh)) {
                continue;
            }
            for (int e : cache.v2e.getBloc(item->index)) {
                sum += lengths[e];
                ++count;
            }
        }
    }
    // With no vertex item the threshold is 0: moveAll false then refuses any point off the
    // segment, and moveAll true moves nothing.
    const float threshold = count > 0 ? static_cast<float>(sum / count) : 0.0f;
    const KRSegment segment(a, b);
    for (KRVec3f& p : path) {
        KRVec3f nearest;
        float t = 0.0f;
        const float distance = KRBasicGeom::distPointSegment(p, segment, t, nearest);
        if (!moveAll && distance > threshold) {
            // Points handled before this one keep their new positions, so a refused path may be
            // partly moved.
            return false;
        }
        // A point whose nearest point is an end of the segment lies beyond
        // it: pulled there, a point inside an edge would stand on the curve
        // point itself, and the cut would make a second vertex there, joined
        // to the first by an edge of no length.
        const bool beyondAnEnd = !(t > 0.0f && t < 1.0f);
        // With moveAll false the test above has already limited the distance; with moveAll true
        // farther points are skipped here and the path is still accepted.
        if ((!moveAll || distance < threshold) && !beyondAnEnd) {
            p = nearest;
        }
    }
    return true;
}

namespace {

template <typename Position>
void positionOnEdge(KRVec3f& position, double& t, int edge, const KRVec3f& point, const KRArray<int>& edgeVertices,
                    const KRStaticArray<const Position>& positions) {
    const KRVec3f a = krTracedPosition(positions, edgeVertices[2 * edge]);
    const KRVec3f b = krTracedPosition(positions, edgeVertices[2 * edge + 1]);
    // UV positions lie in the plane z = 0, so the point's z is dropped to keep it out of the
    // distance.
    const KRVec3f p = __isVec2f__<Position>() ? KRVec3f(point.x, point.y, 0.0f) : point;
    const KRVec3f along = b - a;
    const float squaredLength = along.squaredLength();
    // The projection of p onto the edge as a share of its length. For a = (0,0,0), b = (4,0,0) and
    // p = (1,2,0) this is 4 / 16 = 0.25, and the position becomes (1,0,0). An edge of no length
    // gives 0.
    t = squaredLength > 0.0f ? static_cast<double>((p - a).dot(along)) / squaredLength : 0.0;
    // Written as a negation so that a NaN also ends at a. At both ends the vertex position is
    // copied and not interpolated, so it matches the mesh exactly.
    if (!(t > 0.0)) {
        t = 0.0;
        position = a;
    } else if (t > 1.0) {
        t = 1.0;
        position = b;
    } else {
        const float tf = static_cast<float>(t);
        position = a * (1.0f - tf) + b * tf;
    }
}

}  // namespace

void getPosOnEdge(KRVec3f& position, double& t, int edge, const KRVec3f& point, const KRArray<int>& edgeVertices,
                  const KRStaticArray<const KRVec3f>& positions) {
    positionOnEdge(position, t, edge, point, edgeVertices, positions);
}

void getPosOnEdge(KRVec3f& position, double& t, int edge, const KRVec3f& point, const KRArray<int>& edgeVertices,
                  const KRStaticArray<const KRVec2f>& positions) {
    positionOnEdge(position, t, edge, point, edgeVertices, positions);
}

float calcPathLength(const KRArray<KRVec3f>& path, const KRTopoItem&, const KRVec3f& from, const KRTopoItem& toItem,
                     const KRVec3f& to) {
    if (path.empty()) {
        // Without path points the length is the straight distance, whatever the type of toItem.
        return from.distance(to);
    }
    float length = from.distance(path[0]);
    for (long long i = 0; i + 1 < path.size(); ++i) {
        length += path[i].distance(path[i + 1]);
    }
    // For from (0,0,0), path (1,0,0), (3,0,0) and to (3,0,4) the sum so far is 3. A face or edge
    // target adds the last leg of 4, giving 7; a vertex target leaves it at 3.
    if (toItem.type != kKRTopoItemVertex) {
        length += to.distance(path.back());
    }
    return length;
}
