/*
 * Finds a shortest vertex chain along mesh edges between two curve points and turns it into path
 * points. The entry function picks the edge weights and runs a search object, which plants seeds
 * and goals, spreads lengths from the seeds, links the goals to what was reached and then reads
 * the chain off the predecessors. Those stages share the length, predecessor and bound state that
 * each run resets, and they must go in that order, since each relies on what the ones before have
 * left. The entry function then expresses each vertex as an edge with a parameter.
 */
#include "algo/curves/KRCurvOnMeshEdgePath.h"

#include "algo/curves/KRCurvTracePositions.h"
#include "framework/app/KRUABIndexList.h"
#include "framework/math/KRIndexedSort.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// The marks are all negative, so a predecessor entry of zero or more is a vertex index and one
// below zero means that no other vertex is linked.
constexpr int kNotReached = -1;
constexpr int kSeed = -2;
constexpr int kGoal = -3;

template <typename Adapter, typename Position>
class KREdgePathSearch {
public:
    KREdgePathSearch(const KRMeshTopoCache& cache, const KRStaticArray<const Position>& positions,
                     const Adapter& adapter, const KRArray<float>* edgeLengths)
        : m_cache(cache), m_positions(positions), m_adapter(adapter), m_edgeLengths(edgeLengths) {}

    // The vertex chain from the previous item's chosen goal to a seed; false
    // when no goal was reached.
    bool run(KRArray<int>& path, const KRTopoItem& previousItem, const KRVec3f& previous, const KRTopoItem& currentItem,
             const KRVec3f& current) {
        const int count = static_cast<int>(m_positions.size());
        m_previous = previous;
        // Every length starts at this bound, so an unreached vertex compares like one whose best
        // path is already too long. Positions 1.5 apart give a bound of 30.
        m_bound = 20.0f * previous.distance(current);
        m_dist.clear();
        m_dist.resize(count, m_bound);
        m_pred.clear();
        m_pred.resize(count, kNotReached);
        m_work.init(count);
        plantSeeds(currentItem, current);
        plantGoals(previousItem);
        propagate();
        reachGoals();
        const int goal = chooseGoal();
        return goal != -1 && followPredecessors(path, goal, previousItem.type != kKRTopoItemVertex);
    }

private:
    KRVec3f position(int v) const { return krTracedPosition(m_positions, v); }
    int otherEnd(int e, int v) const {
        return m_cache.edges[2 * e] == v ? m_cache.edges[2 * e + 1] : m_cache.edges[2 * e];
    }

    float weight(int e) const {
        if (m_edgeLengths != nullptr) {
            return (*m_edgeLengths)[e];
        }
        return position(m_cache.edges[2 * e]).distance(position(m_cache.edges[2 * e + 1]));
    }

    void itemVertices(KRArray<int>& out, const KRTopoItem& item) const {
        out.clear();
        if (item.type == kKRTopoItemVertex) {
            out.push_back(item.index);
        } else if (item.type == kKRTopoItemEdge) {
            out.push_back(m_cache.edges[2 * item.index]);
            out.push_back(m_cache.edges[2 * item.index + 1]);
        } else if (item.type == kKRTopoItemFace) {
            for (int c = m_adapter.faceStart(item.index); c < m_adapter.faceEnd(item.index); ++c) {
                out.push_back(m_adapter.vertex(c));
            }
        }
    }

    void plantSeeds(const KRTopoItem& item, const KRVec3f& current) {
        itemVertices(m_scratch, item);
        for (int v : m_scratch) {
            m_pred[v] = kSeed;
            // The seed starts with the leg from the current position to the vertex, which is zero
            // when the item is that vertex, so lengths include the way from the point itself.
            m_dist[v] = item.type == kKRTopoItemVertex ? 0.0f : position(v).distance(current);
            m_work.pushFIFO(v);
        }
    }

    void plantGoals(const KRTopoItem& item) {
        itemVertices(m_goals, item);
        for (int g : m_goals) {
            m_pred[g] = kGoal;
        }
    }

    // Neighbours nearer to the previous position are relaxed first, so that
    // the bound tightens early.
    void propagate() {
        for (int u = m_work.pop(); u != -1; u = m_work.pop()) {
            const KRStaticArray<const int> around = m_cache.v2e.getBloc(u);
            m_keys.clear();
            for (int e : around) {
                m_keys.push_back(position(otherEnd(e, u)).squaredDistance(m_previous));
            }
            indexedSort(m_order, static_cast<int>(around.size()), m_keys.data(), KRBasicComparator<float>());
            for (int k : m_order) {
                relax(around[k], u);
            }
        }
    }

    void relax(int e, int u) {
        const int w = otherEnd(e, u);
        const float nd = weight(e) + m_dist[u];
        // A goal is not linked or queued here, so paths do not run on through it; its length sets
        // the bound, and reachGoals links it once the queue is empty.
        if (m_pred[w] == kGoal) {
            m_bound = nd;
            return;
        }
        // The negated form also rejects a NaN length.
        if (!(nd < m_dist[w] && nd < m_bound)) {
            return;
        }
        m_dist[w] = nd;
        m_pred[w] = u;
        // The straight distance is the least that can remain to the previous position. With a
        // bound of 20, a length of 12 and 9 still to go, the vertex keeps its length but is not
        // queued.
        if (nd + position(w).distance(m_previous) < m_bound) {
            m_work.pushFIFO(w);
        }
    }

    void reachGoals() {
        for (int g : m_goals) {
            for (int e : m_cache.v2e.getBloc(g)) {
                const int w = otherEnd(e, g);
                // A seed passes this test and counts as reached with its starting length. A goal
                // linked earlier in this loop also passes, so it can serve as the way to a later
                // goal.
                if (m_pred[w] == kNotReached || m_pred[w] == kGoal) {
                    continue;
                }
                const float nd = weight(e) + m_dist[w];
                if (nd < m_dist[g]) {
                    m_dist[g] = nd;
                    m_pred[g] = w;
                }
            }
        }
    }

    int chooseGoal() const {
        if (m_goals.size() == 1) {
            // A lone goal is returned even when nothing reached it; its mark is then still
            // negative and followPredecessors fails on it.
            return m_goals[0];
        }
        int chosen = -1;
        float best = 0.0f;
        for (int g : m_goals) {
            if (m_pred[g] < 0) {
                continue;
            }
            // The leg from the goal to the previous position is part of the way, so the goal with
            // the shortest own path need not win: 5 plus a leg of 4 loses to 7 plus a leg of 1.
            const float score = position(g).distance(m_previous) + m_dist[g];
            if (chosen == -1 || score < best) {
                chosen = g;
                best = score;
            }
        }
        return chosen;
    }

    // A chain longer than the vertex count means a predecessor cycle.
    bool followPredecessors(KRArray<int>& path, int goal, bool goalIsFirstPoint) const {
        path.clear();
        // The links lead from the goal to a seed, which is the forward direction of the curve. If
        // goal 7 links to 4 and 4 to seed 2, the path is 7, 4, 2, or 4, 2 when the goal is the
        // previous point itself and is left out.
        if (goalIsFirstPoint) {
            path.push_back(goal);
        }
        for (int u = goal;;) {
            const int p = m_pred[u];
            if (p == kSeed) {
                return true;
            }
            if (p < 0 || path.size() >= m_positions.size()) {
                path.clear();
                return false;
            }
            path.push_back(p);
            u = p;
        }
    }

    const KRMeshTopoCache& m_cache;
    const KRStaticArray<const Position>& m_positions;
    const Adapter& m_adapter;
    const KRArray<float>* m_edgeLengths;
    KRVec3f m_previous;
    float m_bound = 0.0f;
    KRArray<float> m_dist;
    KRArray<int> m_pred;
    KRUABIndexList m_work;
    KRArray<int> m_goals;
    KRArray<int> m_scratch;
    KRArray<float> m_keys;
    KRArray<int> m_order;
};

// The edge lengths that weigh a 3D search; null for a UV search, and for a
// topology whose mesh cannot give one length per edge.
template <typename Position>
const KRArray<float>* searchEdgeLengths(const KRMeshTopology& topology, int numEdges) {
    if (__isVec2f__<Position>()) {
        return nullptr;
    }
    const KRMesh* mesh = topology.getMesh3D();
    if (mesh == nullptr) {
        return nullptr;
    }
    const KRArray<float>& lengths = mesh->getCentersCache(true)->getEdgeLengths();
    // Lengths are looked up by the topology's edge index, so a different count makes them
    // unusable.
    return lengths.size() == numEdges ? &lengths : nullptr;
}

}  // namespace

template <typename Adapter, typename Position>
bool findPathToNextPoint_Dijkstra(KRArray<int>& edges, KRArray<float>& params, KRArray<KRVec3f>& positions,
                                  KRArray<int>& faces, const KRTopoItem& previousItem, const KRVec3f& previous,
                                  const KRTopoItem& currentItem, const KRVec3f& current, const KRMeshTopology& topology,
                                  KRStaticArray<const Position> vertexPositions, const Adapter& adapter) {
    edges.clear();
    params.clear();
    positions.clear();
    faces.clear();
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const KRArray<float>* lengths = searchEdgeLengths<Position>(topology, cache.numEdges);
    if (!__isVec2f__<Position>() && lengths == nullptr) {
        return false;
    }
    KREdgePathSearch<Adapter, Position> search(cache, vertexPositions, adapter, lengths);
    KRArray<int> path;
    if (!search.run(path, previousItem, previous, currentItem, current)) {
        return false;
    }
    for (int v : path) {
        int edge = -1;
        double t = 0.0;
        // A vertex that cannot be expressed by an edge voids the whole path, so the four arrays
        // either describe every vertex or are empty.
        if (!defineVtxAsEdgAndT(&edge, &t, v, cache.v2e, cache.edges)) {
            edges.clear();
            params.clear();
            positions.clear();
            faces.clear();
            return false;
        }
        edges.push_back(edge);
        params.push_back(static_cast<float>(t));
        positions.push_back(krTracedPosition(vertexPositions, v));
        faces.push_back(-1);
    }
    // From a point inside a face the path starts across that face to one of
    // its vertices, not along an edge.
    if (previousItem.type == kKRTopoItemFace && !faces.empty()) {
        faces[0] = previousItem.index;
    }
    return true;
}

// The template is defined in this source file, so callers can link against the adapter and
// position pairs instantiated here; a new pair needs its own line.
#define KR_EDGE_PATH_INSTANCE(Adapter, Position)                                                             \
    template bool findPathToNextPoint_Dijkstra<Adapter, Position>(                                           \
        KRArray<int>&, KRArray<float>&, KRArray<KRVec3f>&, KRArray<int>&, const KRTopoItem&, const KRVec3f&, \
        const KRTopoItem&, const KRVec3f&, const KRMeshTopology&, KRStaticArray<const Position>, const Adapter&);
KR_EDGE_PATH_INSTANCE(KRTriMeshTopoAdapter, KRVec3f)
KR_EDGE_PATH_INSTANCE(KRTriMeshTopoAdapter, KRVec2f)
KR_EDGE_PATH_INSTANCE(KRQuadMeshTopoAdapter, KRVec3f)
KR_EDGE_PATH_INSTANCE(KRQuadMeshTopoAdapter, KRVec2f)
KR_EDGE_PATH_INSTANCE(KRMeshTopoAdapter, KRVec3f)
KR_EDGE_PATH_INSTANCE(KRMeshTopoAdapter, KRVec2f)
#undef KR_EDGE_PATH_INSTANCE
