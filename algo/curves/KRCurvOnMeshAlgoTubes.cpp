// Curves through the cross-section rings of the parts of a mesh that are
// modelled as quad tubes, ring-shaped or capped by two poles.

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// An edge loop walk appends at most this many edges.
constexpr long long kLoopBudget = 500000;
// A cross-section loop of this many edges is taken whatever its size.
constexpr long long kPreferredSectionEdges = 21;

// Edge loops straight through vertices with exactly four faces around them,
// sharing one flag array, so that a walk stops where it meets an earlier
// loop. Hidden edges and edges that are their own mirror image (when the
// mesh's symmetry is enabled) stop a walk.
class KRRegularEdgeLoops {
public:
    explicit KRRegularEdgeLoops(const KRMesh& mesh) : m_mesh(mesh), m_cache(krValidTopoCache(mesh)) {
        m_visible = mesh.getVisibilityEdgeFlags();
        const KRMeshSymmetryCache* symmetry = mesh.getSymmetryCache(false);
        if (symmetry != nullptr && symmetry->isSymmetryEnabled()) {
            // The mirror table is used only when it has one entry per edge, which keeps the lookup
            // in isStop within range.
            const KRArray<int>& mirror = symmetry->getSymEdgesInd();
            m_mirror = mirror.size() == m_cache.numEdges ? &mirror : nullptr;
        }
    }

    // The loop through start, leaving it by its second vertex; true when at
    // least one edge after start was added or the loop closed.
    bool walk(KRArray<int>& loop, int start) {
        if (start < 0) {
            return false;
        }
        // Allocated by the first walk and kept afterwards, so later walks see the edges of earlier
        // ones.
        if (m_flags.size() == 0) {
            m_flags.resize(m_cache.numEdges, false);
        }
        int vertex = m_cache.edges[2 * start + 1];
        // A start edge that an earlier walk took is not added again, but the walk still goes on
        // from it.
        if (!m_flags.getBit(start)) {
            loop.push_back(start);
            m_flags.setBit(start);
        }
        int current = start;
        for (long long appended = 0; appended < kLoopBudget; ++appended) {
            const int next = oppositeThrough(current, vertex);
            // Being stopped at the very first step gives false, though start is already in the
            // loop. A stop further on gives true with an open loop.
            if (next == -1 || isStop(next)) {
                return appended > 0;
            }
            // Either the walk is back at its own start or it has met an earlier loop; both count
            // as success.
            if (m_flags.getBit(next)) {
                return true;
            }
            loop.push_back(next);
            m_flags.setBit(next);
            // Moves to the far end of the new edge: edge (5,9) entered at 5 continues from 9.
            vertex = m_cache.edges[2 * next] == vertex ? m_cache.edges[2 * next + 1] : m_cache.edges[2 * next];
            current = next;
        }
        return true;
    }

    // The edge opposite e around v when v has four faces; -1 otherwise.
    int oppositeThrough(int e, int v) {
        KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(m_fanCorners, m_fanEdges, m_mesh, v, e, true,
                                                                      true);
        if (m_fanEdges.size() < 3 || m_fanCorners.size() != 4) {
            return -1;
        }
        // The fan begins at e, so the edge two places on lies straight across. Integer division
        // gives index 2 whether the four edges are listed once or with a fifth entry that repeats
        // the first.
        return m_fanEdges[m_fanEdges.size() / 2];
    }

private:
    bool isStop(int e) const {
        // Without a flag array every edge is visible; with one, an edge beyond its end counts as
        // hidden.
        const bool hidden = m_visible != nullptr && !(e < m_visible->size() && m_visible->getBit(e));
        return hidden || (m_mirror != nullptr && (*m_mirror)[e] == e);
    }

    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_cache;
    const KRBoolArray* m_visible = nullptr;
    const KRArray<int>* m_mirror = nullptr;
    KRBoolArray m_flags;
    KRArray<int> m_fanCorners;
    KRArray<int> m_fanEdges;
};

// One call's extraction: the visited vertices persist over all charts.
class KRTubeExtraction {
public:
    // Keeps references to the mesh's cache and positions, so the mesh must not change while charts
    // are being extracted. The leading 0 in offsets lets curve i span offsets[i] to offsets[i+1].
    KRTubeExtraction(KRArrayByBlocs<KRVec3f>& curves, KRArray<float>& radii, KRMesh& mesh)
        : m_curves(curves),
          m_radii(radii),
          m_mesh(mesh),
          m_cache(krValidTopoCache(mesh)),
          m_positions(mesh.getPositions()) {
        m_visited.resize(mesh.getNumVertices(), false);
        if (m_curves.offsets.empty()) {
            m_curves.offsets.push_back(0);
        }
    }

    // True when the chart was accepted as a tube (its curve may still have
    // been dropped for having a single point).
    bool extractChart(const KRArray<int>& vertices) {
        // Remembers where this chart's points begin, so that abandon and close can cut them off
        // again.
        m_blocStart = m_curves.items.size();
        m_radius = 0.0f;
        KRArray<int> poles;
        // No pole means a ring-shaped tube and two poles a capped one. A single pole can't be
        // closed at the other end.
        if (!classify(vertices, poles) || poles.size() == 1) {
            return false;
        }
        KRArray<int> current;
        bool ringShaped = poles.empty();
        if (ringShaped) {
            if (vertices.empty() || !startRingShaped(current, vertices[0])) {
                return abandon();
            }
        } else {
            // A capped tube grows from its first pole. The poles themselves add no point, so the
            // curve runs from the first ring to the last.
            current.push_back(poles[0]);
            m_visited.setBit(poles[0]);
        }
        return growRings(current, ringShaped, poles) ? close() : abandon();
    }

private:
    int valence(int v) const { return krBlocSizeOrZero(m_cache.v2e, v); }

    // Regular vertices have four edges, poles more; a third pole or a vertex
    // with fewer edges (a border) rejects the chart.
    bool classify(const KRArray<int>& vertices, KRArray<int>& poles) const {
        for (int v : vertices) {
            const int n = valence(v);
            if (n < 4) {
                return false;
            }
            if (n > 4) {
                // Two poles are already stored, so this vertex would be the third.
                if (poles.size() == 2) {
                    return false;
                }
                poles.push_back(v);
            }
        }
        return true;
    }

    // Rings A and W: the vertices of two neighbouring cross-section loops.
    bool startRingShaped(KRArray<int>& ringW, int s) {
        KRArray<int> fanCorners;
        KRArray<int> fanEdges;
        KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertex(fanCorners, fanEdges, m_mesh, s, true, -1);
        // An inner vertex of a quad tube has four corners around it, and its closed fan lists five
        // edges.
        if (fanCorners.size() != 4 || fanEdges.size() != 5) {
            return false;
        }
        KRRegularEdgeLoops loops(m_mesh);
        KRArray<int> first;
        KRArray<int> second;
        // Two neighbouring edges of the fan start the two loops that cross at s, one around the
        // tube and one along it.
        if (!loops.walk(first, fanEdges[0]) || !loops.walk(second, fanEdges[1])) {
            return false;
        }
        const bool firstIsSection = isSectionLoop(first, second);
        const KRArray<int>& section = firstIsSection ? first : second;
        const int stepEdge = firstIsSection ? fanEdges[1] : fanEdges[0];
        // The step edge belongs to the lengthwise loop, so its other end w lies on the
        // neighbouring section.
        const int w = m_cache.edges[2 * stepEdge] == s ? m_cache.edges[2 * stepEdge + 1] : m_cache.edges[2 * stepEdge];
        KRArray<int> nextSection;
        // Neighbouring sections of a regular tube have equally many edges; a different count means
        // the loop left the section.
        if (!walkNeighbourSection(loops, nextSection, stepEdge, w) || nextSection.size() != section.size()) {
            return false;
        }
        // Ring A must be collected first. Its vertices are then marked visited, so growth from
        // ring W can only go away from it.
        KRArray<int> ringA;
        collectLoopVertices(ringA, section);
        collectLoopVertices(ringW, nextSection);
        if (ringA.empty() || ringW.empty()) {
            return false;
        }
        m_curves.items.push_back(KRCurvOnMeshAlgo::getSectionCenter(ringA, m_positions));
        m_curves.items.push_back(KRCurvOnMeshAlgo::getSectionCenter(ringW, m_positions));
        return true;
    }

    bool isSectionLoop(const KRArray<int>& first, const KRArray<int>& second) const {
        const bool firstPreferred = first.size() == kPreferredSectionEdges;
        const bool secondPreferred = second.size() == kPreferredSectionEdges;
        // If just one loop has the preferred count, it wins: 21 edges beat 8 even with a larger
        // box. Otherwise the loop with the smaller box is the section, and a tie goes to the
        // first.
        if (firstPreferred != secondPreferred) {
            return firstPreferred;
        }
        return KRCurvOnMeshAlgo::getEdgeLoopBBoxSize(first, m_mesh) <=
               KRCurvOnMeshAlgo::getEdgeLoopBBoxSize(second, m_mesh);
    }

    // The loop through the edge of w's fan that follows the step edge.
    bool walkNeighbourSection(KRRegularEdgeLoops& loops, KRArray<int>& loop, int stepEdge, int w) const {
        KRArray<int> fanCorners;
        KRArray<int> fanEdges;
        KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertex(fanCorners, fanEdges, m_mesh, w, true, -1);
        if (fanCorners.size() != 4 || fanEdges.size() != 5) {
            return false;
        }
        for (int k = 0; k < 4; ++k) {
            if (fanEdges[k] == stepEdge) {
                // The modulo wraps around the four distinct edges: a step edge at index 3 is
                // followed by the one at index 0.
                return loops.walk(loop, fanEdges[(k + 1) % 4]);
            }
        }
        return false;
    }

    // Successive edges share a vertex, and the visited flags keep it from being added twice. A
    // closed loop of 8 edges gives 8 vertices if none was visited before.
    void collectLoopVertices(KRArray<int>& ring, const KRArray<int>& loop) {
        for (int e : loop) {
            for (int end = 0; end < 2; ++end) {
                const int v = m_cache.edges[2 * e + end];
                if (!m_visited.getBit(v)) {
                    m_visited.setBit(v);
                    ring.push_back(v);
                }
            }
        }
    }

    // Grows ring after ring until the tube closes; false abandons the chart.
    // Every ring marks its vertices visited, so the growth ends within the
    // vertex count.
    bool growRings(KRArray<int>& current, bool ringShaped, const KRArray<int>& poles) {
        KRArray<int> next;
        while (true) {
            next.clear();
            // The next ring is made of the unvisited neighbours of the current one. In a regular
            // quad tube each vertex has two neighbours in its own ring and one in the previous
            // ring, all visited, so 8 vertices lead to 8 new ones.
            for (int v : current) {
                for (int e : m_cache.v2e.getBloc(v)) {
                    const int w = m_cache.edges[2 * e] == v ? m_cache.edges[2 * e + 1] : m_cache.edges[2 * e];
                    if (!m_visited.getBit(w)) {
                        m_visited.setBit(w);
                        next.push_back(w);
                    }
                }
            }
            const long long r = current.size();
            const long long n = next.size();
            if (n == r && r > 1) {
                // A pole inside a ring of equal size means the part is not a plain tube.
                if (!allRegular(next)) {
                    return false;
                }
                appendRing(next);
            } else if (n == 1 && r > 1) {
                // The ring shrinks to one vertex at the far cap, which must be the second pole.
                return poles.size() == 2 && next[0] == poles[1];
            } else if (ringShaped && n == 0 && r > 1) {
                // Nothing new ahead means growth has come round to ring A from its other side.
                return true;
            } else if (r == 1 && n > 1) {
                // First step away from a pole: a pole with 8 edges opens into a ring of 8.
                appendRing(next);
            } else {
                // Any other change of size, such as 8 to 12 at a branch, rejects the chart.
                return false;
            }
            current.swap(next);
        }
    }

    bool allRegular(const KRArray<int>& ring) const {
        for (int v : ring) {
            if (valence(v) != 4) {
                return false;
            }
        }
        return true;
    }

    void appendRing(const KRArray<int>& ring) {
        const KRVec3f centre = KRCurvOnMeshAlgo::getSectionCenter(ring, m_positions);
        m_curves.items.push_back(centre);
        // The radius is the largest distance from the centre in the first grown ring of at least
        // three vertices. Rings A and W are added without this method, so a ring-shaped tube with
        // no further ring keeps radius 0.
        if (ring.size() > 2 && m_radius == 0.0f) {
            float farthest = 0.0f;
            for (int v : ring) {
                farthest = std::max(farthest, m_positions[v].squaredDistance(centre));
            }
            m_radius = std::sqrt(farthest);
        }
    }

    // Offsets and radii are extended together, which keeps one radius per curve. With 10 points
    // before the chart and 5 from it, 15 is appended to offsets. A lone point is cut off, yet the
    // chart still counts as accepted.
    bool close() {
        if (m_curves.items.size() - m_blocStart > 1) {
            m_curves.offsets.push_back(static_cast<int>(m_curves.items.size()));
            m_radii.push_back(m_radius);
        } else {
            m_curves.items.resize(m_blocStart);
        }
        return true;
    }

    // Offsets and radii are written only on closing, so cutting the points is enough here. The
    // visited flags stay set.
    bool abandon() {
        m_curves.items.resize(m_blocStart);
        return false;
    }

    KRArrayByBlocs<KRVec3f>& m_curves;
    KRArray<float>& m_radii;
    KRMesh& m_mesh;
    const KRMeshTopoCache& m_cache;
    const KRStaticArray<KRVec3f>& m_positions;
    // Covers the whole mesh and is never reset between charts.
    KRBoolArray m_visited;
    long long m_blocStart = 0;
    float m_radius = 0.0f;
};

}  // namespace

// Appends to curves and radii without clearing them. With removeExtractedParts, the mesh loses the
// faces of every accepted chart, including one whose curve was dropped.
void KRCurvOnMeshAlgo::extractCurvesFromMesh(KRArrayByBlocs<KRVec3f>& curves, KRArray<float>& radii, KRMesh& mesh,
                                             bool removeExtractedParts) {
    const KRMeshChartsCache* charts = mesh.getChartsCache(true);
    const KRArray<KRArray<int>>& chartVertices = charts->getVtxIndicesByCharts();
    curves.offsets.reserve(curves.offsets.size() + 21);
    curves.items.reserve(curves.items.size() + 200);
    radii.reserve(radii.size() + 20);
    KRArray<int> removed;
    if (removeExtractedParts) {
        removed.reserve(400);
    }
    KRTubeExtraction extraction(curves, radii, mesh);
    for (long long c = 0; c < chartVertices.size(); ++c) {
        if (extraction.extractChart(chartVertices[c]) && removeExtractedParts) {
            const KRStaticArray<const int> faces = charts->chartsFaceBlocs.getBloc(c);
            removed.insert(removed.end(), faces.begin(), faces.end());
        }
    }
    if (removeExtractedParts && !removed.empty()) {
        // Faces are removed only after the last chart, because the chart blocs and the
        // extraction's references describe the unchanged mesh.
        mesh.removeFaces(removed, true, true);
    }
}

// Diameter of the box around both ends of each edge. Vertices shared by two edges are added twice,
// which does not alter the box.
float KRCurvOnMeshAlgo::getEdgeLoopBBoxSize(const KRArray<int>& edges, const KRMesh& mesh) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    KRBBox3f box;
    for (int e : edges) {
        box.add(positions[cache.edges[2 * e]]);
        box.add(positions[cache.edges[2 * e + 1]]);
    }
    return box.getDiameter();
}

// Plain average of the positions. The list must not be empty, since its size is the divisor;
// startRingShaped checks this, and growRings passes only rings of two or more vertices.
KRVec3f KRCurvOnMeshAlgo::getSectionCenter(const KRArray<int>& vertices,
                                           const KRStaticArray<const KRVec3f>& positions) {
    KRVec3f sum;
    for (int v : vertices) {
        sum += positions[v];
    }
    return sum * (1.0f / static_cast<float>(vertices.size()));
}
