/*
 * Finds close pairs of singular vertices with opposite quarter-turn index and removes both by
 * editing the period jumps along an edge path between them. A bounded shortest-path search from
 * each index-1 vertex gathers candidate partners; the candidates are sorted, and each pair whose
 * ends are both still free is searched again to get its path. The jump edits accumulate over all
 * accepted pairs, then one linear solve refits the field angles of the triangles around all the
 * paths together. The search keeps its marks between calls, so a path has to be read before the
 * reset and the reset has to come before the next search.
 */
#include "remesher/core/KRSingularityCancelling.h"

#include "framework/math/KRLinearSolver.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoCurv.h"
#include "remesher/core/KRCrossFieldServer.h"
#include "remesher/core/KRCurvatureDirAlgo.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

namespace {

// Indices count quarter turns modulo 4, so 3 stands for one quarter turn the other way: lowering 1
// by one gives 0, and raising 3 by one gives 4, which is 0 again.
constexpr int kPlusQuarter = 1;
constexpr int kMinusQuarter = 3;
// A triangle whose weight is at or below this gets no data term in the solve.
constexpr double kMinDataWeight = 2e-6;

struct CandidatePair {
    double distance;
    int plus;
    int minus;
    // Ties in distance fall back to the vertex numbers, so the order in which pairs are taken does
    // not depend on how the sort treats equal elements.
    bool operator<(const CandidatePair& o) const {
        if (distance != o.distance) {
            return distance < o.distance;
        }
        return plus != o.plus ? plus < o.plus : minus < o.minus;
    }
};

// Bounded shortest edge paths over the vertices a path may use: interior
// vertices that lie on no curve, and that are not singular unless they end
// the path.
class PathSearch {
public:
    PathSearch(const KRMesh& mesh, const KRBoolArray& usable, const KRBoolArray& singular)
        : m_topo(*mesh.getTopoCache(true)),
          m_positions(mesh.getPositions()),
          m_usable(usable),
          m_singular(singular),
          m_distance(mesh.getNumVertices(), -1.0),
          m_viaEdge(mesh.getNumVertices(), -1) {}

    // Settles the vertices within radius of source, nearest first, calling
    // reached(vertex, distance) for every singular vertex met; stops early
    // when reached answers true. Returns the vertices touched, whose marks
    // reset() clears.
    void run(int source, double radius, const std::function<bool(int, double)>& reached) {
        using Entry = std::pair<double, int>;
        // With std::greater the queue yields the smallest distance first. A vertex can be queued
        // several times, since a shorter way to it pushes a new entry and leaves the old one in
        // place.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        touch(source, 0.0, -1);
        queue.push(Entry(0.0, source));
        while (!queue.empty()) {
            const Entry top = queue.top();
            queue.pop();
            const int v = top.second;
            // An entry longer than the recorded distance was superseded by a shorter way and is
            // dropped.
            if (top.first > m_distance[v]) {
                continue;
            }
            // A singular vertex is reported but not expanded, so it can end a path and never lies
            // inside one. The source is exempt because it is singular itself and would otherwise
            // stop the search at once.
            if (v != source && m_singular.getBit(v)) {
                if (reached(v, top.first)) {
                    return;
                }
                continue;
            }
            for (const int e : m_topo.v2e.getBloc(v)) {
                if (m_topo.e2c.getBlocSize(e) != 2) {
                    continue;
                }
                const int w = m_topo.edges[2 * e] == v ? m_topo.edges[2 * e + 1] : m_topo.edges[2 * e];
                if (!m_usable.getBit(w)) {
                    continue;
                }
                const double d = top.first + m_positions[v].distance(m_positions[w]);
                // A length of exactly the radius is still accepted. A negative distance marks a
                // vertex not yet touched; among equally long ways the first one found is kept.
                if (d > radius || (m_distance[w] >= 0.0 && m_distance[w] <= d)) {
                    continue;
                }
                touch(w, d, e);
                queue.push(Entry(d, w));
            }
        }
    }

    // The edges from the source to vertex, source end first.
    void pathTo(int vertex, KRArray<int>& edges) const {
        edges.clear();
        // The source has no incoming edge, which ends the walk. An untouched vertex has none
        // either and gives an empty path.
        for (int v = vertex; m_viaEdge[v] >= 0;) {
            const int e = m_viaEdge[v];
            edges.push_back(e);
            v = m_topo.edges[2 * e] == v ? m_topo.edges[2 * e + 1] : m_topo.edges[2 * e];
        }
        std::reverse(edges.begin(), edges.end());
    }

    // Clears just the vertices the last search touched, so many short searches on a large mesh
    // stay cheap. Without it, old distances would make the next search reject longer ways from its
    // own source.
    void reset() {
        for (const int v : m_touched) {
            m_distance[v] = -1.0;
            m_viaEdge[v] = -1;
        }
        m_touched.clear();
    }

    const KRArray<int>& touched() const { return m_touched; }

private:
    void touch(int v, double d, int e) {
        // Tested before the distance is overwritten, so that a vertex whose distance improves
        // later is listed once.
        if (m_distance[v] < 0.0) {
            m_touched.push_back(v);
        }
        m_distance[v] = d;
        m_viaEdge[v] = e;
    }

    const KRMeshTopoCache& m_topo;
    const KRStaticArray<KRVec3f>& m_positions;
    // The two bit arrays are held by reference and must outlive the search.
    const KRBoolArray& m_usable;
    const KRBoolArray& m_singular;
    KRArray<double> m_distance;
    KRArray<int> m_viaEdge;
    KRArray<int> m_touched;
};

// Interior vertices on no curve: every edge has two faces.
KRBoolArray usableVertices(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int V = mesh.getNumVertices();
    KRBoolArray usable(V, false);
    for (int v = 0; v < V; ++v) {
        // A vertex without edges starts as not interior, since the loop below would otherwise
        // leave it usable.
        bool interior = topo.v2e.getBlocSize(v) > 0;
        for (const int e : topo.v2e.getBloc(v)) {
            interior = interior && topo.e2c.getBlocSize(e) == 2;
        }
        if (interior) {
            usable.setBit(v);
        }
    }
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (curve == nullptr) {
            continue;
        }
        for (const KRTopoItem& item : curve->partItems(part)) {
            if (item.index >= 0 && item.index < V) {
                usable.clearBit(item.index);
            }
        }
    }
    return usable;
}

// The period jump of every path edge changes so that the index at the path's
// first vertex drops by a quarter turn and the one at its last vertex rises
// by one: an edge met from x to y in its first face shifts y's quarter-turn
// sum by the change and x's by its opposite.
void shiftJumpsAlong(ARA_SubMeshData& part, int from, const KRArray<int>& path) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<int>& corners = mesh.getCornerIndices();
    int v = from;
    for (const int e : path) {
        const int c = topo.e2c.getBloc(e)[0];
        const int tail = corners[c];
        // The sign follows whether the path runs along the edge's direction in its first face. On
        // a path a, b, c the sums change by -1 at a, by +1 and -1 at b, and by +1 at c, so b keeps
        // its index. Paths of different pairs may share an edge; their changes then add up.
        part.edgePeriodJumps[e] += tail == v ? 1 : -1;
        v = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
    }
}

// The triangles within radius of the path vertices.
void regionAround(const KRMesh& mesh, const KRArray<int>& pathVertices, double radius, KRBoolArray& region) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    KRArray<double> distance(mesh.getNumVertices(), -1.0);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    // All path vertices start at distance zero, so one sweep measures the distance to the nearest
    // of them. A vertex listed twice is merely expanded twice.
    for (const int v : pathVertices) {
        distance[v] = 0.0;
        queue.push(Entry(0.0, v));
    }
    while (!queue.empty()) {
        const Entry top = queue.top();
        queue.pop();
        const int v = top.second;
        if (top.first > distance[v]) {
            continue;
        }
        // A triangle joins the region as soon as one of its corners is within the radius. Corners
        // are stored three per triangle, so c / 3 is the triangle.
        for (const int c : topo.v2c.getBloc(v)) {
            region.setBit(c / 3);
        }
        for (const int e : topo.v2e.getBloc(v)) {
            const int w = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
            const double d = top.first + p[v].distance(p[w]);
            if (d <= radius && (distance[w] < 0.0 || d < distance[w])) {
                distance[w] = d;
                queue.push(Entry(d, w));
            }
        }
    }
}

// Solves the field angles of the region's triangles with every jump as it
// now stands, the other triangles held: the smoothness term of each edge and
// the data term of each triangle that has one, its branch kept.
bool resolveAngles(ARA_SubMeshData& part, const KRBoolArray& region, const KRSingularityCancelling::Settings& s) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<float>& weights = part.curvatureDirAlgo->bestData.triWeights;
    const int T = mesh.getNumCorners() / 3;
    // Maps a triangle to its row in the system; -1 marks a triangle held at its present angle.
    KRArray<int> unknownOf(T, -1);
    KRArray<int> triangleOf;
    for (int t = 0; t < T; ++t) {
        if (region.getBit(t)) {
            unknownOf[t] = static_cast<int>(triangleOf.size());
            triangleOf.push_back(t);
        }
    }
    const int N = static_cast<int>(triangleOf.size());
    if (N == 0) {
        return true;
    }
    KRSparseMatrixDyn<double> matrix;
    matrix.lines.resize(N);
    matrix.nRows = N;
    matrix.nCols = N;
    matrix.rowMajor = true;
    matrix.triangleKind = 0;
    KRArray<double> rhs(N, 0.0);
    const double w = s.edgeWeight;
    const double q = KRCrossFieldServer::kQuarterTurnF;
    // Each row sets the derivative of the weighted squared error to zero for one triangle. An edge
    // with faces A and B asks for angle(A) - angle(B) = gap.
    for (int u = 0; u < N; ++u) {
        const int t = triangleOf[u];
        KRSparseVectorDyn<double>& line = matrix.lines[u];
        double diagonal = 0.0;
        for (int j = 0; j < 3; ++j) {
            const int e = topo.fae[3 * t + j];
            int A = -1;
            int B = -1;
            if (e < 0 || !KRCrossFieldServer::edgeFaces(topo.e2c, e, A, B)) {
                continue;
            }
            const int o = A == t ? B : A;
            // An unknown neighbour gets a matrix cell. A held one is a known number and moves to
            // the right-hand side, which ties the region to the field around it.
            if (unknownOf[o] >= 0) {
                line.cells.push_back(KRIndexAndValueCell<double>(unknownOf[o], -w));
            } else {
                rhs[u] += w * part.triFieldAngles[o];
            }
            // One more period jump lowers the wanted difference by a quarter turn. The gap enters
            // with opposite signs in the rows of A and B, as both describe the same edge.
            const double gap = part.adjRefDirAngles[e] - q * part.edgePeriodJumps[e];
            rhs[u] += t == A ? w * gap : -w * gap;
            diagonal += w;
        }
        const double weight = t < weights.size() ? weights[t] : 0.0;
        if (weight > kMinDataWeight && t < part.triTargetAngles.size()) {
            // With the default settings a weight of 600 is used as it is, a weight of 30 counts as
            // 1, and a weight of 0 was already excluded above.
            const double dataWeight = weight >= s.trustedWeight ? weight : s.weakDataWeight;
            const double target = part.triTargetAngles[t];
            // The target direction is equivalent under quarter turns, so the copy nearest the
            // current angle is used. An angle of target + 1.9 q gives branch 2 and pulls towards
            // target + 2 q, not back by almost two quarter turns.
            const double branch = std::round((part.triFieldAngles[t] - target) / q);
            diagonal += dataWeight;
            rhs[u] += dataWeight * (target + q * branch);
        }
        // Without an edge term or a data term the row would be all zero and the matrix singular;
        // this row makes the triangle keep its angle.
        if (diagonal == 0.0) {
            diagonal = 1.0;
            rhs[u] = part.triFieldAngles[t];
        }
        line.cells.push_back(KRIndexAndValueCell<double>(u, diagonal));
        line.reorderAndAddAfterSomePush();
    }
    matrix.symmetric = true;
    KRLinearSolver solver;
    KRArray<double> x;
    if (!solver.solveWithCHOLMOD(x, matrix, rhs) || x.size() != N) {
        return false;
    }
    // The whole solution is checked before the first angle is written, so a failed solve leaves
    // the angles untouched.
    for (int u = 0; u < N; ++u) {
        if (!std::isfinite(x[u])) {
            return false;
        }
    }
    for (int u = 0; u < N; ++u) {
        part.triFieldAngles[triangleOf[u]] = static_cast<float>(x[u]);
    }
    return true;
}

}  // namespace

int KRSingularityCancelling::cancelClosePairs(ARA_SubMeshData& part, const Settings& s) {
    const KRMesh* mesh = part.inputRefMesh;
    const double radius = s.spacing * s.cellSize;
    // Written as a negated comparison so that a NaN radius is refused too.
    if (mesh == nullptr || !(radius > 0.0) || part.curvatureDirAlgo == nullptr) {
        return 0;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const int T = mesh->getNumCorners() / 3;
    // The arrays are indexed by edge and by triangle below, so their sizes must match this mesh.
    if (part.edgePeriodJumps.size() != topo.numEdges || part.triFieldAngles.size() != T ||
        part.adjRefDirAngles.size() != topo.numEdges || part.triTargetAngles.size() != T) {
        return 0;
    }
    const int V = mesh->getNumVertices();
    KRBoolArray singular(V, false);
    KRArray<int> indexOf(V, -1);
    for (int i = 0; i < part.singularVertices.size(); ++i) {
        const int v = part.singularVertices[i];
        if (v >= 0 && v < V) {
            singular.setBit(v);
            // A vertex with a non-zero flag gets -1: it cannot be paired, but its singular bit
            // still keeps paths from running through it.
            indexOf[v] = part.singularVertexFlags[i] == 0 ? part.singularVertexIndex[i] : -1;
        }
    }
    const KRBoolArray usable = usableVertices(part);
    PathSearch search(*mesh, usable, singular);
    KRArray<CandidatePair> candidates;
    for (const int v : part.singularVertices) {
        if (v < 0 || v >= V || indexOf[v] != kPlusQuarter || !usable.getBit(v)) {
            continue;
        }
        // The callback answers false to go on past the nearest partner, because that one may be
        // taken by a closer pair.
        search.run(v, radius, [&](int w, double d) {
            if (indexOf[w] == kMinusQuarter && usable.getBit(w)) {
                candidates.push_back(CandidatePair{d, v, w});
            }
            return false;
        });
        search.reset();
    }
    std::sort(candidates.begin(), candidates.end());
    KRBoolArray paired(V, false);
    KRArray<int> path;
    KRArray<int> pathVertices;
    // Copied before the first shift, so that a failed solve can undo the changes of all pairs at
    // once.
    KRArray<int> previousJumps = part.edgePeriodJumps;
    int cancelled = 0;
    for (const CandidatePair& pair : candidates) {
        // With candidates (a, x) at 0.3, (a, y) at 0.4 and (b, y) at 0.6, the first is taken, the
        // second skipped because a is used, and the third taken.
        if (paired.getBit(pair.plus) || paired.getBit(pair.minus)) {
            continue;
        }
        bool found = false;
        // The earlier marks were cleared, so the path is searched again, this time stopping at the
        // partner.
        search.run(pair.plus, radius, [&](int w, double) {
            found = w == pair.minus;
            return found;
        });
        if (found) {
            search.pathTo(pair.minus, path);
            shiftJumpsAlong(part, pair.plus, path);
            int v = pair.plus;
            pathVertices.push_back(v);
            for (const int e : path) {
                v = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
                pathVertices.push_back(v);
            }
            paired.setBit(pair.plus);
            paired.setBit(pair.minus);
            ++cancelled;
        }
        search.reset();
    }
    if (cancelled == 0) {
        return 0;
    }
    KRBoolArray region(T, false);
    // The region reaches at least one cell even when spacing is below 1: cell size 2 with spacing
    // 0.5 pairs within 1 but solves within 2.
    regionAround(*mesh, pathVertices, std::max(radius, s.cellSize), region);
    const KRArray<float> previousAngles = part.triFieldAngles;
    // The new jumps fit only the newly solved angles. Kept with the old ones, they would leave a
    // quarter-turn step across the path edges, so both are put back together.
    if (!resolveAngles(part, region, s)) {
        part.edgePeriodJumps.swap(previousJumps);
        part.triFieldAngles = previousAngles;
        return 0;
    }
    return cancelled;
}
