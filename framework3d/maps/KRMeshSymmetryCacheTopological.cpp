// Topological symmetry: from the spine, faces are paired outwards one ring
// after the other, each face with the face that mirrors it across an edge
// already paired, checking that vertices and edges pair consistently. The
// best growth over many start edges becomes the cache's result.

#include "framework3d/maps/KRMeshSymmetryCache.h"

#include "framework/app/KRUABIndexList.h"
#include "framework3d/maps/KRCornerCycle.h"
#include "framework3d/maps/KRStartingFromEdgeSymmetryResult.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr KRMeshSymmetryCache::ProbaScope kPasses[3] = {
    {0.99f, 1.0f, 0.001f, 1.0f},
    {0.99f, 1.0f, 1.0f, 1.0f},
    {0.99f, 1.0f, 1.0f, 1.0f},
};
// A spine of fewer than 500 items may switch up to 10 times, a longer one once per 50 items. The
// two rules meet at 500, and 1000 items allow 20.
constexpr int kSwitchLimit = 10;
constexpr long long kLongSpine = 500;
constexpr long long kLongSpineSwitchDivisor = 50;
// Shares of the mesh's faces that a growth must exceed to be installed: of 1000 faces, more than
// 500 from the user's edge, more than 700 from an edge the search found.
constexpr double kUserEdgeShare = 0.5;
constexpr double kAutomaticShare = 0.7;
constexpr float kAxisSnap = 0.995f;

// The growth of one result from its spine (see
// computeTopologicalSymmetry_StartingFromEdge). A face is tried from the
// corner through which it was reached; a try that meets a conflict changes
// nothing, and the face may be queued again by a later pairing.
class KRSymmetryGrowth {
public:
    KRSymmetryGrowth(const KRMesh& mesh, KRStartingFromEdgeSymmetryResult& result)
        : m_mesh(mesh), m_topo(*mesh.getTopoCache(true)), m_cycle(mesh, m_topo), m_result(result) {
        const int numFaces = mesh.getNumFaces();
        m_queue.init(numFaces);
        // Holds for each face the corner of the edge it was reached through; -1 until the face is
        // first queued.
        m_entry.resize(numFaces, -1);
    }

    void seed(const KRArray<KRTopoItem>& spine, const KRBoolArray& sideFaces);
    void grow();

private:
    struct PendingPair {
        int a;
        int b;
    };

    int usesOf(int e) const { return static_cast<int>(m_topo.e2c.getBlocSize(e)); }
    int use(int e, int k) const { return m_topo.e2c.items[m_topo.e2c.offsets[e] + k]; }
    // Gives -1 for a border edge, for one with more than two uses, and when c is not a use of e:
    // there is then no single face across.
    int otherUse(int e, int c) const {
        if (usesOf(e) != 2) {
            return -1;
        }
        return use(e, 0) == c ? use(e, 1) : (use(e, 1) == c ? use(e, 0) : -1);
    }
    void setFaceMirror(int f, int g);
    void setEdgeMirror(int e, int m) {
        m_result.symEdges[e] = m;
        m_result.symEdges[m] = e;
    }
    void setVertexMirror(int v, int w) {
        m_result.symVertices[v] = w;
        m_result.symVertices[w] = v;
    }
    // Callers test isQueued first, since a second call would replace the entry corner of a face
    // still waiting.
    void queueFace(int f, int entryCorner) {
        m_entry[f] = entryCorner;
        m_queue.pushFIFO(f);
    }
    // The face g mirroring f across the edge of its entry corner, with d the
    // corner of that mirror edge in g; false when there is none.
    bool findMirrorFace(int f, int& g, int& d) const;
    // The partner a vertex has, or is about to get in this try; -1 for none.
    int partnerOf(int v) const;
    bool notePair(int a, int b);
    bool tryFace(int f);

    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_topo;
    KRCornerCycle m_cycle;
    KRStartingFromEdgeSymmetryResult& m_result;
    KRUABIndexList m_queue;
    KRArray<int> m_entry;
    KRArray<PendingPair> m_vertexPairs;
    KRArray<PendingPair> m_edgePairs;
    KRArray<PendingPair> m_facesToQueue;
};

void KRSymmetryGrowth::setFaceMirror(int f, int g) {
    // Counts faces, not pairs: a face cut by the plane adds 1, a mirrored pair adds 2. A face that
    // already has a partner is not counted again.
    if (m_result.symFaces[f] == -1) {
        m_result.numSymFaces += f == g ? 1 : 2;
    }
    m_result.symFaces[f] = g;
    m_result.symFaces[g] = f;
}

void KRSymmetryGrowth::seed(const KRArray<KRTopoItem>& spine, const KRBoolArray& sideFaces) {
    for (long long k = 0; k + 1 < spine.size(); k += 2) {
        const KRTopoItem& first = spine[k];
        const KRTopoItem& second = spine[k + 1];
        for (const KRTopoItem* item : {&first, &second}) {
            if (item->type == kKRTopoItemFace) {
                setFaceMirror(item->index, item->index);
            }
        }
        if (first.type == kKRTopoItemEdge) {
            const int e = first.index;
            setEdgeMirror(e, e);
            setVertexMirror(m_topo.edges[2LL * e], m_topo.edges[2LL * e]);
            setVertexMirror(m_topo.edges[2LL * e + 1], m_topo.edges[2LL * e + 1]);
            for (int c : m_topo.e2c.getBloc(e)) {
                const int f = m_cycle.face(c);
                // Faces are queued from one side of the spine; those on the other side are then
                // found as their mirrors. The entry corner belongs to the spine edge, whose mirror
                // has just been set, which findMirrorFace needs.
                if (f < sideFaces.size() && sideFaces.getBit(f) && !m_queue.isQueued(f)) {
                    queueFace(f, c);
                    m_result.faceUpFlags.setBit(f);
                }
            }
        }
        if (second.type == kKRTopoItemEdge) {
            // The plane crosses this edge, so the edge is its own mirror while its two ends swap.
            const int x = second.index;
            setEdgeMirror(x, x);
            setVertexMirror(m_topo.edges[2LL * x], m_topo.edges[2LL * x + 1]);
        }
        // The vertex a spine leaves a cut face through lies on the plane; no
        // growth reaches it, since that face is its own mirror.
        if (second.type == kKRTopoItemVertex && m_result.symVertices[second.index] == -1) {
            setVertexMirror(second.index, second.index);
        }
    }
}

bool KRSymmetryGrowth::findMirrorFace(int f, int& g, int& d) const {
    const int c = m_entry[f];
    const int e = c >= 0 ? m_topo.fae[c] : -1;
    if (e < 0 || usesOf(e) != 2) {
        return false;
    }
    const int m = m_result.symEdges[e];
    const int oc = otherUse(e, c);
    if (m == e) {
        d = oc;
    } else {
        if (m < 0 || usesOf(m) != 2) {
            return false;
        }
        // Away from the spine, h is the face f was reached from. The mirror of h lies on one side
        // of edge m, so g is the face on the other side. If neither use of m belongs to that
        // mirror, the pairing does not hold and f is given up for now.
        const int h = m_cycle.face(oc);
        const int mirrorOfH = m_result.symFaces[h];
        if (mirrorOfH < 0) {
            return false;
        }
        if (m_cycle.face(use(m, 0)) == mirrorOfH) {
            d = use(m, 1);
        } else if (m_cycle.face(use(m, 1)) == mirrorOfH) {
            d = use(m, 0);
        } else {
            return false;
        }
    }
    g = m_cycle.face(d);
    // The candidate must still be free, or a face would end up with two partners.
    if (m_result.symFaces[g] != -1) {
        return false;
    }
    return m_mesh.getMeshType() != kKRNGonMeshType || m_cycle.sideCount(g) == m_cycle.sideCount(f);
}

int KRSymmetryGrowth::partnerOf(int v) const {
    if (m_result.symVertices[v] != -1) {
        return m_result.symVertices[v];
    }
    for (const PendingPair& pair : m_vertexPairs) {
        if (pair.a == v) {
            return pair.b;
        }
        if (pair.b == v) {
            return pair.a;
        }
    }
    return -1;
}

bool KRSymmetryGrowth::notePair(int a, int b) {
    // Checked from both ends: with vertex 5 already paired to 9, the pair 5 and 7 is refused in
    // either order. Noting the same pair twice is allowed, and usual, as neighbouring edges of a
    // face share a vertex.
    const int partnerA = partnerOf(a);
    const int partnerB = partnerOf(b);
    if ((partnerA != -1 && partnerA != b) || (partnerB != -1 && partnerB != a)) {
        return false;
    }
    m_vertexPairs.push_back(PendingPair{a, b});
    return true;
}

// One full turn of f forward and of its mirror g backward, pairing what
// faces each other; nothing is written unless the whole turn agrees.
bool KRSymmetryGrowth::tryFace(int f) {
    int g = -1;
    int d = -1;
    if (!findMirrorFace(f, g, d)) {
        return false;
    }
    m_vertexPairs.clear();
    m_edgePairs.clear();
    m_facesToQueue.clear();
    const int c = m_entry[f];
    // The entry edge is already paired, so the turn starts one side after it. A mirror reverses
    // the winding, so g runs backward: for two quads with c and d at corner 0, sides 1, 2, 3 of f
    // meet sides 3, 2, 1 of g. The start of side i therefore faces the end of side j.
    for (int i = m_cycle.next(c), j = m_cycle.prev(d); i != c; i = m_cycle.next(i), j = m_cycle.prev(j)) {
        const int ei = m_topo.fae[i];
        const int ej = m_topo.fae[j];
        if (ei < 0 || ej < 0) {
            return false;
        }
        // An edge paired earlier has to lead to the same mirror. Its ends were paired along with
        // it, so they are not noted again.
        if (m_result.symEdges[ei] != -1) {
            if (m_result.symEdges[ei] != ej) {
                return false;
            }
            continue;
        }
        if (m_result.symEdges[ej] != -1) {
            return false;
        }
        m_edgePairs.push_back(PendingPair{ei, ej});
        if (!notePair(m_cycle.vertex(i), m_cycle.vertex(m_cycle.next(j))) ||
            !notePair(m_cycle.vertex(m_cycle.next(i)), m_cycle.vertex(j))) {
            return false;
        }
        const int across = otherUse(ei, i);
        // The face beyond becomes a candidate, entered through this shared edge. A border, or an
        // edge with more than two uses, stops the growth here. Nothing is queued beyond g, whose
        // neighbours are reached as mirrors.
        if (across >= 0) {
            const int n = m_cycle.face(across);
            if (!m_queue.isQueued(n) && m_result.symFaces[n] == -1) {
                m_facesToQueue.push_back(PendingPair{n, across});
            }
        }
    }
    // The turn has found no conflict, so the maps are written together. Just f is flagged as up,
    // which keeps the two sides apart.
    setFaceMirror(f, g);
    m_result.faceUpFlags.setBit(f);
    for (const PendingPair& pair : m_edgePairs) {
        setEdgeMirror(pair.a, pair.b);
    }
    for (const PendingPair& pair : m_vertexPairs) {
        setVertexMirror(pair.a, pair.b);
    }
    for (const PendingPair& pair : m_facesToQueue) {
        // Tested again because things may have changed since the turn: the face may be g, now
        // paired, if f and g share another edge, or it may have been noted twice, over two edges.
        if (!m_queue.isQueued(pair.a) && m_result.symFaces[pair.a] == -1) {
            queueFace(pair.a, pair.b);
        }
    }
    return true;
}

void KRSymmetryGrowth::grow() {
    while (!m_queue.isEmpty()) {
        const int f = m_queue.pop();
        // A waiting face may have been paired meanwhile as the mirror of another. A failed try
        // needs no handling: faces are queued after a success, so the loop ends once no more pairs
        // form.
        if (m_result.symFaces[f] == -1) {
            tryFace(f);
        }
    }
}

int snappedAxis(const KRVec3f& dir) {
    // Two components of a unit vector cannot both exceed 0.995, so the order of testing does not
    // matter. The sign is ignored: (-0.998, 0.06, 0) gives 0.
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(dir[k]) > kAxisSnap) {
            return k;
        }
    }
    return -1;
}

}  // namespace

// ---- Driver ----

void KRMeshSymmetryCache::computeSymmetry_GrowingFromCentralSpine() {
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const int numFaces = mesh->getNumFaces();
    // Cleared outright, because prepareWorkFlags leaves flags of the right size alone, and marks
    // from an earlier search would hide start edges from this one.
    m_spineEdgeFlags.assign(topo.numEdges, false);
    m_crossedEdgeFlags.assign(topo.numEdges, false);
    m_crossedFaceFlags.assign(numFaces, false);
    KRStartingFromEdgeSymmetryResult best;
    if (m_inputSymSourceEdges.empty() && !m_inputSymSourceVtxCouples.empty()) {
        rebuildSourceEdgesFromCouples();
    }
    const int userEdge = m_inputSymSourceEdges.empty() ? -1 : m_inputSymSourceEdges[0];
    // A valid user edge settles the matter: if its growth is too small, nothing is installed and
    // no search follows. Just the first edge of the list is used.
    if (userEdge >= 0 && userEdge < topo.numEdges) {
        computeTopologicalSymmetry_StartingFromEdge(userEdge, -1, best);
        if (best.numSymFaces > static_cast<int>(numFaces * kUserEdgeShare)) {
            validateSymmetryFromEdgeResult(userEdge, -1, best);
        }
        return;
    }
    int bestEdge = -1;
    int bestAxis = -1;
    searchAutomatically(best, bestEdge, bestAxis);
    if (bestEdge >= 0 && best.numSymFaces > static_cast<int>(numFaces * kAutomaticShare)) {
        validateSymmetryFromEdgeResult(bestEdge, bestAxis, best);
    }
}

// Candidate start edges in three passes, strictest first; every edge a spine
// already walked along is skipped. True when some growth is so good that no
// other could beat it.
bool KRMeshSymmetryCache::searchAutomatically(KRStartingFromEdgeSymmetryResult& best, int& bestEdge, int& bestAxis) {
    const int numFaces = mesh->getNumFaces();
    int bestScore = -1;
    for (const ProbaScope& pass : kPasses) {
        KRArray<int> lists[3];
        findEdgesWithinProbaScope(pass, lists);
        // Longest list first; equal lengths keep the order Z, Y, X.
        int visit[3] = {2, 1, 0};
        for (int i = 1; i < 3; ++i) {
            for (int j = i; j > 0 && lists[visit[j]].size() > lists[visit[j - 1]].size(); --j) {
                std::swap(visit[j], visit[j - 1]);
            }
        }
        for (int k : visit) {
            for (int e : lists[k]) {
                // The list was made before its walks ran, so the spine of an earlier candidate may
                // have marked this edge since.
                if (m_spineEdgeFlags.getBit(e)) {
                    continue;
                }
                KRStartingFromEdgeSymmetryResult current;
                computeTopologicalSymmetry_StartingFromEdge(e, k, current);
                // A start edge whose spine was rejected gets no spine length and is passed over.
                // On equal counts the earlier edge stays.
                if (current.numSymFaces > bestScore && current.spineLength > 0) {
                    best = std::move(current);
                    bestEdge = e;
                    bestAxis = k;
                    bestScore = best.numSymFaces;
                }
                // With 1000 faces and a spine of 40 items, more than 980 paired faces are enough
                // to end the search.
                if (bestEdge >= 0 &&
                    (best.numSymFaces == numFaces || best.numSymFaces > numFaces - best.spineLength / 2)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool KRMeshSymmetryCache::rebuildSourceEdgesFromCouples() {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const int numVertices = mesh->getNumVertices();
    m_inputSymSourceEdges.clear();
    for (long long k = 0; k + 1 < m_inputSymSourceVtxCouples.size(); k += 2) {
        const int a = m_inputSymSourceVtxCouples[k];
        const int b = m_inputSymSourceVtxCouples[k + 1];
        if (a < 0 || b < 0 || a >= numVertices || b >= numVertices) {
            continue;
        }
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
        if (e >= 0) {
            m_inputSymSourceEdges.push_back(e);
        }
    }
    // Three couples are six indices; if two edges were found, 4 differs from 6 and the couples are
    // rewritten from the edges, so that both lists describe the same input.
    if (2 * m_inputSymSourceEdges.size() != m_inputSymSourceVtxCouples.size()) {
        rebuildCouplesFromSourceEdges();
        return false;
    }
    return true;
}

// ---- One growth ----

void KRMeshSymmetryCache::computeTopologicalSymmetry_StartingFromEdge(int edge, int axis,
                                                                      KRStartingFromEdgeSymmetryResult& result) {
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    KRArray<KRTopoItem> spine;
    KRBoolArray sideFaces;
    int switches = 0;
    computeCentralSpine_StartingFromEdge(edge, axis, spine, sideFaces, switches);
    const long long limit = spine.size() < kLongSpine ? kSwitchLimit : spine.size() / kLongSpineSwitchDivisor;
    // This exit leaves result untouched, so the caller has to pass a fresh one, as the driver and
    // the automatic search do.
    if (spine.empty() || switches > limit) {
        return;
    }
    const int numFaces = mesh->getNumFaces();
    result.spineLength = static_cast<int>(spine.size());
    result.numSymFaces = 0;
    result.symFaces.clear();
    result.symFaces.resize(numFaces, -1);
    result.symEdges.clear();
    result.symEdges.resize(topo.numEdges, -1);
    result.symVertices.clear();
    result.symVertices.resize(mesh->getNumVertices(), -1);
    result.faceUpFlags.assign(numFaces, false);
    KRSymmetryGrowth growth(*mesh, result);
    // Seeding gives grow its queue and its first mirrors, so it has to come first. With no flagged
    // face beside a spine edge the queue stays empty and the result holds just the spine.
    growth.seed(spine, sideFaces);
    growth.grow();
}

// ---- Installing a result ----

bool KRMeshSymmetryCache::validateSymmetryFromEdgeResult(int, int axis, KRStartingFromEdgeSymmetryResult& result) {
    m_symVertices.swap(result.symVertices);
    m_symFaces.swap(result.symFaces);
    m_symEdges.swap(result.symEdges);
    m_faceUpFlags.swap(result.faceUpFlags);
    m_symmetryFound = true;
    m_numSymFaces = result.numSymFaces;
    // The maps are installed before this call because the plane is derived from the members, not
    // from result.
    if (deriveSymmetryPlane(axis)) {
        return true;
    }
    setFailureState();
    m_symFaces.clear();
    m_symEdges.clear();
    m_faceUpFlags.clearArray();
    m_numSymVertices = -1;
    m_numSymFaces = -1;
    return false;
}

namespace {

void flagVerticesOfUpFaces(KRBoolArray& vertexUp, const KRMesh& mesh, const KRBoolArray& faceUp) {
    vertexUp.assign(mesh.getNumVertices(), false);
    for (int f = 0; f < faceUp.size(); ++f) {
        if (faceUp.getBit(f)) {
            for (int v : mesh.getFaceVertices(f)) {
                // A vertex on the plane is flagged too when an up face touches it, so a set flag
                // does not prove that the vertex lies off the plane.
                vertexUp.setBit(v);
            }
        }
    }
}

}  // namespace

// The plane of the installed maps: its direction from the pairs of the up
// side, its centre from the vertices on it, or from the pair mid-points when
// no vertex lies on it. Pairs that give no direction give no plane: false.
bool KRMeshSymmetryCache::deriveSymmetryPlane(int axis) {
    flagVerticesOfUpFaces(m_vertexUpFlags, *mesh, m_faceUpFlags);
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    m_numSymVertices = 0;
    KRVec3f onPlaneSum;
    KRVec3f midPointSum;
    KRVec3f direction;
    int numOnPlane = 0;
    int numPairs = 0;
    for (int v = 0; v < m_symVertices.size(); ++v) {
        const int w = m_symVertices[v];
        if (w < 0) {
            continue;
        }
        ++m_numSymVertices;
        if (w == v) {
            onPlaneSum += p[v];
            ++numOnPlane;
            continue;
        }
        // Each pair comes by twice, once from either vertex. Sum and count double together, so the
        // mean is unaffected.
        midPointSum += (p[v] + p[w]) * 0.5f;
        ++numPairs;
        if (m_vertexUpFlags.getBit(v)) {
            // Adding from the up side makes the differences point one way: (2,0,0) paired with
            // (-2,0,0) adds (4,0,0), and adding it from the other vertex as well would cancel it.
            // Distant pairs weigh more, as nothing is normalised yet.
            direction += p[v] - p[w];
        }
    }
    KRVec3f dir;
    // An overflowed or NaN component makes the sum of the three non-finite, and the negated
    // comparison refuses a NaN length as well as zero. Maps in which each vertex mirrors itself
    // end here too.
    if (!std::isfinite(direction.x + direction.y + direction.z) || !(direction.getNormalized(dir) > 0.0f) ||
        dir == KRVec3f::s_zero) {
        return false;
    }
    const int snapped = snappedAxis(dir);
    KRVec3f normal = dir;
    if (snapped >= 0) {
        // The table entry has a fixed direction for each axis and may point against dir, which the
        // test below settles by swapping the sides.
        normal = KRVec3f::s_axis[2 * snapped];
    } else if (axis >= 0 && axis <= 2 && dir[axis] < 0.0f) {
        // Off the coordinate axes, the normal is turned so that its part along the searched axis
        // is not negative. With axis -1 it keeps pointing from the down side to the up side.
        normal = -dir;
    }
    if (dir.dot(normal) < 0.0f) {
        // Up is the side the normal points to: every pair changes sides.
        for (int f = 0; f < m_symFaces.size(); ++f) {
            const int g = m_symFaces[f];
            // Asking for g above f visits each pair once and leaves out unpaired faces and faces
            // that mirror themselves.
            if (g > f && m_faceUpFlags.getBit(f) != m_faceUpFlags.getBit(g)) {
                m_faceUpFlags.toggle(f);
                m_faceUpFlags.toggle(g);
            }
        }
        // The vertex flags are derived from the face flags, so they have to be rebuilt after the
        // swap.
        flagVerticesOfUpFaces(m_vertexUpFlags, *mesh, m_faceUpFlags);
    }
    m_symPlaneAxisIndex = snapped;
    m_symPlaneAxis = normal;
    // The division by numPairs cannot meet zero: a direction was found above, and that takes at
    // least one pair.
    m_symPlaneCenter =
        numOnPlane > 0 ? onPlaneSum / static_cast<float>(numOnPlane) : midPointSum / static_cast<float>(numPairs);
    setPlaneAndMatrices(m_symPlaneAxis, m_symPlaneCenter);
    return true;
}
