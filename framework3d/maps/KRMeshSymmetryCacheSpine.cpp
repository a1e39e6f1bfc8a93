// The spine of a topological symmetry: the chain of elements lying on the
// mirror plane (edges along it, faces it cuts, edges it crosses), walked from
// one start edge both ways.

#include "framework3d/maps/KRMeshSymmetryCache.h"

#include "framework/math/KRBBox3f.h"
#include "framework3d/maps/KRCornerCycle.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cmath>

namespace {

// The tolerance for calling two coordinates equal is the diameter of the mesh's bounding box
// divided by this. A mesh 10 units across gives 0.02, so the test scales with the model.
constexpr float kAlignmentDivisor = 500.0f;
constexpr float kExemptAxisShare = 0.05f;

KRTopoItem makeItem(KRTopoItemType type, int index) {
    KRTopoItem item;
    item.type = type;
    item.index = index;
    return item;
}

// The unit normal of a face at one corner, from the two sides that meet
// there (zero for a degenerate corner).
KRVec3f cornerNormal(const KRMesh& mesh, const KRCornerCycle& cycle, int c) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRVec3f& at = p[cycle.vertex(c)];
    const KRVec3f n = (p[cycle.vertex(cycle.next(c))] - at).cross(p[cycle.vertex(cycle.prev(c))] - at);
    return n.normalized();
}

// The normal of an edge: the sum of the normals at both ends of each of its
// uses, normalised; zero for an edge with more than two uses.
KRVec3f getEdgeNormal(const KRMesh& mesh, int e) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    if (e < 0 || e >= topo.numEdges || topo.e2c.getBlocSize(e) > 2) {
        return KRVec3f::s_zero;
    }
    const KRCornerCycle cycle(mesh, topo);
    KRVec3f sum;
    for (int c : topo.e2c.getBloc(e)) {
        // A use c runs from corner c to the next one, so these are its two ends. An inner edge
        // sums four corner normals, a border edge two. Two faces folded flat onto each other
        // cancel out, which leaves no usable direction.
        sum += cornerNormal(mesh, cycle, c) + cornerNormal(mesh, cycle, cycle.next(c));
    }
    return sum.normalized();
}

// One direction of the spine walk (see calcRoopFromEdge). The walk is a
// small state machine: A at a vertex reached along an edge on the plane, B at
// a vertex reached through a face the plane cuts, C on an edge the plane
// crosses. Every step appends two items and marks the element it leaves
// through, so no walk can use an element twice.
class KRSpineWalk {
public:
    // Faces beside the spine, split by the order in which the turn around a vertex meets them. The
    // walk from the other end of the start edge meets the two sides in the opposite order, so its
    // caller hands in the arrays swapped.
    struct Sides {
        KRBoolArray& first;
        KRBoolArray& second;
    };
    // These refer to the cache's own flags, which outlive a walk: the backward walk sees what the
    // forward one used, and later walks from other start edges stop at elements already taken.
    struct Marks {
        KRBoolArray& spineEdges;
        KRBoolArray& crossedEdges;
        KRBoolArray& crossedFaces;
    };

    KRSpineWalk(const KRMesh& mesh, KRArray<KRTopoItem>& items, Sides sides, Marks marks, int& switches, int axis,
                float maxAngle)
        : m_mesh(mesh),
          m_topo(*mesh.getTopoCache(true)),
          m_cycle(mesh, m_topo),
          m_items(items),
          m_sides(sides),
          m_marks(marks),
          m_switches(switches),
          m_axis(axis),
          m_maxAngle(maxAngle) {}

    void run(int e0, bool forward);

private:
    enum class Kind { alongEdge, throughFace, acrossEdge, stopped };
    // Which fields hold depends on the kind: alongEdge sets vertex and edge, throughFace vertex
    // and corner, acrossEdge edge and corner. The corner belongs to the face just cut and names
    // the vertex or side the plane left it through.
    struct State {
        Kind kind = Kind::stopped;
        int vertex = -1;
        int edge = -1;
        int corner = -1;
    };

    const KRVec3f& pos(int v) const { return m_mesh.getPositions()[v]; }
    int otherEnd(int e, int v) const {
        const int a = m_topo.edges[2LL * e];
        return a == v ? m_topo.edges[2LL * e + 1] : a;
    }
    // Around an inner vertex the turn comes back to its first edge: four faces give four corners
    // and five edges, the last equal to the first. At a border it ends on another edge, and no
    // element lies opposite.
    bool isClosedFan() const {
        return m_fanEdges.size() == m_fanCorners.size() + 1 && m_fanEdges.back() == m_fanEdges.front();
    }

    State stepAlongEdge(const State& at);
    State stepThroughFace(const State& at);
    State stepAcrossEdge(const State& at);
    State crossFace(int c, bool countsSwitch);
    State leaveThroughVertex(int f, int out, bool countsSwitch);
    State leaveThroughEdge(int f, int out, bool countsSwitch);
    State leaveAlongEdge(int e, int v, bool countsSwitch);
    void append(KRTopoItem first, KRTopoItem second);
    void addSideFaces();

    KRVec3f itemPoint(const KRTopoItem& item) const;
    // False (items emptied) when the last step bends the spine too much.
    bool staysStraight();
    void updateAlignment(int e);

    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_topo;
    KRCornerCycle m_cycle;
    KRArray<KRTopoItem>& m_items;
    Sides m_sides;
    Marks m_marks;
    int& m_switches;
    int m_axis;
    float m_maxAngle;
    float m_eps = 0.0f;
    // m_aligned[k] holds while each edge walked along has both ends at the same coordinate k,
    // within m_eps. A lost flag is not set again; m_numAligned counts those left.
    bool m_aligned[3] = {false, false, false};
    int m_numAligned = 0;
    KRVec3f m_normal;
    KRArray<int> m_fanCorners;
    KRArray<int> m_fanEdges;
};

void KRSpineWalk::run(int e0, bool forward) {
    m_switches = 0;
    const int a = m_topo.edges[2LL * e0];
    const int b = m_topo.edges[2LL * e0 + 1];
    const int v = forward ? a : b;
    m_items.push_back(makeItem(kKRTopoItemEdge, e0));
    m_items.push_back(makeItem(kKRTopoItemVertex, v));
    // Marked before the first step, so a closed spine that comes round to its start edge stops
    // there.
    m_marks.spineEdges.setBit(e0);
    KRBBox3f box;
    box.add(m_mesh.getPositions());
    m_eps = box.getDiameter() / kAlignmentDivisor;
    for (int k = 0; k < 3; ++k) {
        m_aligned[k] = std::fabs(pos(a)[k] - pos(b)[k]) < m_eps;
        m_numAligned += m_aligned[k] ? 1 : 0;
    }
    State state{Kind::alongEdge, v, e0, -1};
    while (state.kind != Kind::stopped) {
        switch (state.kind) {
            case Kind::alongEdge:
                state = stepAlongEdge(state);
                break;
            case Kind::throughFace:
                state = stepThroughFace(state);
                break;
            default:
                state = stepAcrossEdge(state);
                break;
        }
        // A rejected step has emptied the list, but the marks stay set, so the automatic search
        // does not start again from an edge this walk ran along.
        if (state.kind != Kind::stopped && !staysStraight()) {
            state.kind = Kind::stopped;
        }
    }
}

void KRSpineWalk::append(KRTopoItem first, KRTopoItem second) {
    m_items.push_back(first);
    m_items.push_back(second);
}

// Takes the fan from both ends inwards: with four corners, 0 and 1 go to the first side, 3 and 2
// to the second. With five, corner 2 is left out, as its face is the one the plane cuts.
void KRSpineWalk::addSideFaces() {
    const long long n = m_fanCorners.size();
    for (long long k = 0; k < n / 2; ++k) {
        m_sides.first.setBit(m_cycle.face(m_fanCorners[k]));
        m_sides.second.setBit(m_cycle.face(m_fanCorners[n - 1 - k]));
    }
}

KRSpineWalk::State KRSpineWalk::leaveAlongEdge(int e, int v, bool countsSwitch) {
    if (e < 0 || m_marks.spineEdges.getBit(e)) {
        return State{};
    }
    m_marks.spineEdges.setBit(e);
    const int next = otherEnd(e, v);
    append(makeItem(kKRTopoItemEdge, e), makeItem(kKRTopoItemVertex, next));
    // A switch is a change between running along edges and cutting through faces.
    // computeTopologicalSymmetry_StartingFromEdge rejects a spine with too many of them.
    m_switches += countsSwitch ? 1 : 0;
    return State{Kind::alongEdge, next, e, -1};
}

// The plane leaves the cut face f through the vertex of corner out, or
// through the edge of corner out, which it then crosses.
KRSpineWalk::State KRSpineWalk::leaveThroughVertex(int f, int out, bool countsSwitch) {
    m_marks.crossedFaces.setBit(f);
    append(makeItem(kKRTopoItemFace, f), makeItem(kKRTopoItemVertex, m_cycle.vertex(out)));
    m_switches += countsSwitch ? 1 : 0;
    return State{Kind::throughFace, m_cycle.vertex(out), -1, out};
}

KRSpineWalk::State KRSpineWalk::leaveThroughEdge(int f, int out, bool countsSwitch) {
    const int x = m_topo.fae[out];
    // Tested before anything is marked, so a stop here leaves the face and the item list as they
    // were.
    if (x < 0 || m_marks.crossedEdges.getBit(x)) {
        return State{};
    }
    m_marks.crossedFaces.setBit(f);
    m_marks.crossedEdges.setBit(x);
    append(makeItem(kKRTopoItemFace, f), makeItem(kKRTopoItemEdge, x));
    m_switches += countsSwitch ? 1 : 0;
    return State{Kind::acrossEdge, -1, x, out};
}

// The plane goes on through the face of corner c, from c's vertex: out
// through the opposite vertex of an even face, through the opposite side of
// an odd one.
KRSpineWalk::State KRSpineWalk::crossFace(int c, bool countsSwitch) {
    const int f = m_cycle.face(c);
    if (m_marks.crossedFaces.getBit(f)) {
        return State{};
    }
    const int s = m_cycle.sideCount(f);
    // For a quad entered at corner 0, out is corner 2, whose vertex lies opposite. For a triangle
    // it is corner 1, whose side runs from corner 1 to corner 2 and faces corner 0.
    const int out = m_cycle.stepOn(c, s / 2);
    return s % 2 == 0 ? leaveThroughVertex(f, out, countsSwitch) : leaveThroughEdge(f, out, countsSwitch);
}

KRSpineWalk::State KRSpineWalk::stepAlongEdge(const State& at) {
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromEdge(m_fanCorners, m_fanEdges, m_mesh, at.vertex,
                                                                      at.edge, true, true);
    if (m_fanCorners.empty() && m_topo.e2c.getBlocSize(at.edge) == 1) {
        // A border edge allows a start from one sense only.
        KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromEdge(m_fanCorners, m_fanEdges, m_mesh, at.vertex,
                                                                          at.edge, false, true);
    }
    const long long n = m_fanCorners.size();
    if (n == 0) {
        return State{};
    }
    if (!isClosedFan()) {
        // At a border the spine ends. On the first step, when the list holds just the start pair,
        // the faces met go to the first side, so a start edge with both ends on borders can still
        // give the growth faces to begin with.
        if (m_items.size() == 2) {
            for (int c : m_fanCorners) {
                m_sides.first.setBit(m_cycle.face(c));
            }
        }
        return State{};
    }
    addSideFaces();
    // With four corners, edge 2 lies opposite edge 0, along which the walk came, and the spine
    // goes on along it. With five, no edge is opposite and the plane enters the face of corner 2,
    // with two corners on either side.
    if (n % 2 == 0) {
        return leaveAlongEdge(m_fanEdges[(n + 1) / 2], at.vertex, false);
    }
    return crossFace(m_fanCorners[n / 2], true);
}

KRSpineWalk::State KRSpineWalk::stepThroughFace(const State& at) {
    bool reverse = true;
    KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertexFromCorner(m_fanCorners, m_fanEdges, m_mesh, at.corner,
                                                                        reverse, true);
    const long long n = m_fanCorners.size();
    if (n == 0 || !isClosedFan()) {
        return State{};
    }
    // This turn starts with the face just cut, so the parity works the other way round. With four
    // corners, corner 2 is opposite corner 0 and its face is cut next. With five, edge 3 has
    // corners 1 and 2 on one side, 3 and 4 on the other, and the spine runs along it.
    if (n % 2 == 0) {
        return crossFace(m_fanCorners[n / 2], false);
    }
    return leaveAlongEdge(m_fanEdges[(n + 1) / 2], at.vertex, true);
}

KRSpineWalk::State KRSpineWalk::stepAcrossEdge(const State& at) {
    // A border edge ends the spine, and so does an edge with three or more uses, where no single
    // face lies across.
    if (m_topo.e2c.getBlocSize(at.edge) != 2) {
        return State{};
    }
    const int first = m_topo.e2c.items[m_topo.e2c.offsets[at.edge]];
    const int second = m_topo.e2c.items[m_topo.e2c.offsets[at.edge] + 1];
    if (first != at.corner && second != at.corner) {
        return State{};
    }
    const int d = first == at.corner ? second : first;
    const int g = m_cycle.face(d);
    if (m_marks.crossedFaces.getBit(g)) {
        return State{};
    }
    // Entered through a side: an odd face is left through the vertex facing
    // that side, an even one through the opposite side.
    const int s = m_cycle.sideCount(g);
    // The side entered runs from corner d to the next. In a triangle the vertex facing it is 3 / 2
    // + 1 = 2 steps on; in a quad the opposite side begins 4 / 2 = 2 steps on.
    if (s % 2 == 1) {
        return leaveThroughVertex(g, m_cycle.stepOn(d, s / 2 + 1), false);
    }
    return leaveThroughEdge(g, m_cycle.stepOn(d, s / 2), false);
}

KRVec3f KRSpineWalk::itemPoint(const KRTopoItem& item) const {
    if (item.type == kKRTopoItemVertex) {
        return pos(item.index);
    }
    if (item.type == kKRTopoItemEdge) {
        return (pos(m_topo.edges[2LL * item.index]) + pos(m_topo.edges[2LL * item.index + 1])) * 0.5f;
    }
    KRVec3f sum;
    const int start = m_cycle.faceStart(item.index);
    const int end = m_cycle.faceEnd(item.index);
    for (int c = start; c < end; ++c) {
        sum += pos(m_cycle.vertex(c));
    }
    return sum / static_cast<float>(end - start);
}

void KRSpineWalk::updateAlignment(int e) {
    const KRVec3f& a = pos(m_topo.edges[2LL * e]);
    const KRVec3f& b = pos(m_topo.edges[2LL * e + 1]);
    for (int k = 0; k < 3; ++k) {
        if (m_aligned[k] && std::fabs(a[k] - b[k]) >= m_eps) {
            m_aligned[k] = false;
            --m_numAligned;
        }
    }
}

// Compares the directions of the last two steps, seen along the local
// surface normal: a spine that lies in one coordinate plane, or runs across
// the searched axis, is not checked.
bool KRSpineWalk::staysStraight() {
    const long long n = m_items.size();
    if (n <= 3) {
        return true;
    }
    const KRTopoItem& prevFirst = m_items[n - 4];
    const KRTopoItem& prevSecond = m_items[n - 3];
    const KRTopoItem& newFirst = m_items[n - 2];
    const KRTopoItem& newSecond = m_items[n - 1];
    if (newFirst.type == kKRTopoItemEdge && m_numAligned > 0) {
        updateAlignment(newFirst.index);
    }
    if (m_numAligned > 0) {
        return true;
    }
    KRVec3f p;
    const KRVec3f q = itemPoint(prevSecond);
    // An edge on the plane is followed by the vertex it leads to, so p is its far end and the step
    // spans the whole edge. After a cut face, p is the face's centre and the earlier normal is
    // kept.
    if (prevFirst.type == kKRTopoItemEdge) {
        p = pos(otherEnd(prevFirst.index, prevSecond.index));
        m_normal = getEdgeNormal(m_mesh, prevFirst.index);
    } else {
        p = itemPoint(prevFirst);
        if (m_normal == KRVec3f::s_zero && prevSecond.type == kKRTopoItemEdge) {
            m_normal = getEdgeNormal(m_mesh, prevSecond.index);
        }
    }
    const KRVec3f r = itemPoint(newSecond);
    if (m_normal == KRVec3f::s_zero && newSecond.type == kKRTopoItemEdge) {
        m_normal = getEdgeNormal(m_mesh, newSecond.index);
    }
    KRVec3f d1 = q - p;
    KRVec3f d2 = r - q;
    // Without a normal or a valid axis the step is accepted. A start edge given by the user comes
    // with axis -1, so its spine is not checked for bends.
    if (m_normal == KRVec3f::s_zero || m_axis < 0 || m_axis > 2) {
        return true;
    }
    // A step counts as running across the axis when its part along the axis is under 5% of its
    // length: below 0.1 for a step of length 2. Both steps must pass, or the turn between them is
    // measured.
    const bool exempt1 = std::fabs(d1[m_axis]) < kExemptAxisShare * d1.length();
    const bool exempt2 = std::fabs(d2[m_axis]) < kExemptAxisShare * d2.length();
    if (exempt1 && exempt2) {
        return true;
    }
    // Removing the part along the normal leaves the turn within the surface, so a spine that
    // follows a curved shape up and down is not taken for bent.
    d1.makeOrthogonalTo(m_normal);
    d2.makeOrthogonalTo(m_normal);
    const double lengths = static_cast<double>(d1.length()) * static_cast<double>(d2.length());
    double angle = 0.0;
    if (lengths != 0.0) {
        // The absolute value gives the angle between lines, from 0 to a right angle. Steps (1,0,0)
        // and (1,1,0) with a normal along z give 1 / 1.414, about 0.785 radians. Rounding can push
        // the quotient past 1, where acos is undefined, so such values count as straight.
        const double cosine = std::fabs(static_cast<double>(d1.dot(d2))) / lengths;
        angle = cosine < 1.0 ? std::acos(cosine) : 0.0;
    }
    if (angle > m_maxAngle) {
        m_items.clear();
        return false;
    }
    return true;
}

// Flags that already have the right size keep their bits, so marks gather over many walks.
// Clearing them takes an explicit assign, as in computeSymmetry_GrowingFromCentralSpine.
void sizeFlags(KRBoolArray& flags, long long n) {
    if (flags.size() != n) {
        flags.assign(n, false);
    }
}

}  // namespace

void KRMeshSymmetryCache::prepareWorkFlags() {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    sizeFlags(m_spineEdgeFlags, topo.numEdges);
    sizeFlags(m_crossedEdgeFlags, topo.numEdges);
    sizeFlags(m_crossedFaceFlags, mesh->getNumFaces());
}

// Fills three lists, one per axis, with possible start edges. An edge goes to the first axis that
// accepts it, so each call offers it for one axis at most.
void KRMeshSymmetryCache::findEdgesWithinProbaScope(const ProbaScope& scope, KRArray<int>* lists) {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    prepareWorkFlags();
    KRBBox3f box;
    box.add(mesh->getPositions());
    const int numEdges = topo.numEdges;
    for (int k = 0; k < 3; ++k) {
        lists[k].clear();
        lists[k].reserve(numEdges / 50);
    }
    int firstAxis = 0;
    int lastAxis = 2;
    if (m_userMode == kMirroredMeshMode) {
        firstAxis = m_inputSymmetryPlaneAxis;
        lastAxis = m_inputSymmetryPlaneAxis;
        if (firstAxis < 0 || firstAxis > 2) {
            return;
        }
    }
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    for (int e = 0; e < numEdges; ++e) {
        if (m_spineEdgeFlags.getBit(e)) {
            continue;
        }
        const KRVec3f& a = p[topo.edges[2LL * e]];
        const KRVec3f& b = p[topo.edges[2LL * e + 1]];
        const KRVec3f d = (b - a).normalized();
        for (int k = firstAxis; k <= lastAxis; ++k) {
            const float extent = box.m_max[k] - box.m_min[k];
            // The division below needs a positive extent; the negated comparison skips a NaN
            // extent along with a flat one.
            if (std::fabs(d[k]) > scope.maxAxisComponent || !(extent > 0.0f)) {
                continue;
            }
            const float mid = 0.5f * (box.m_max[k] + box.m_min[k]);
            const float offset = std::max(std::fabs(a[k] - mid), std::fabs(b[k] - mid)) / (0.5f * extent);
            if (offset > scope.maxOffset) {
                continue;
            }
            // With d[k] = 0.1 and offset 0.2 the score is 0.7 * 0.9 + 0.3 * 0.8 = 0.87, so
            // direction weighs more than position. The lower bound is excluded and the upper
            // included, so scopes that meet at a bound do not share an edge.
            const float score = 0.7f * (1.0f - std::fabs(d[k])) + 0.3f * (1.0f - offset);
            if (score > scope.lowerScore && score <= scope.upperScore) {
                lists[k].push_back(e);
                break;
            }
        }
    }
}

// Appends to items, which should come in empty because the walk looks back over the list. The side
// flags are sized but not cleared, which lets the two walks of one spine add to the same arrays.
void KRMeshSymmetryCache::calcRoopFromEdge(KRArray<KRTopoItem>& items, KRBoolArray& firstSide, KRBoolArray& secondSide,
                                           int& switches, int edge, int axis, bool forward) {
    switches = 0;
    if (mesh == nullptr) {
        return;
    }
    prepareWorkFlags();
    if (edge < 0 || edge >= m_spineEdgeFlags.size()) {
        return;
    }
    sizeFlags(firstSide, mesh->getNumFaces());
    sizeFlags(secondSide, mesh->getNumFaces());
    KRSpineWalk walk(*mesh, items, KRSpineWalk::Sides{firstSide, secondSide},
                     KRSpineWalk::Marks{m_spineEdgeFlags, m_crossedEdgeFlags, m_crossedFaceFlags}, switches, axis,
                     m_spineMaxAngle);
    walk.run(edge, forward);
}

void KRMeshSymmetryCache::computeCentralSpine_StartingFromEdge(int edge, int axis, KRArray<KRTopoItem>& spine,
                                                               KRBoolArray& sideFaces, int& switches) {
    spine.clear();
    switches = 0;
    if (mesh == nullptr) {
        return;
    }
    const long long numFaces = mesh->getNumFaces();
    sideFaces.assign(numFaces, false);
    KRBoolArray otherSide(static_cast<int>(numFaces), false);
    int forwardSwitches = 0;
    int backwardSwitches = 0;
    KRArray<KRTopoItem> backward;
    calcRoopFromEdge(spine, sideFaces, otherSide, forwardSwitches, edge, axis, true);
    calcRoopFromEdge(backward, otherSide, sideFaces, backwardSwitches, edge, axis, false);
    if (spine.empty() && backward.empty()) {
        return;
    }
    if (spine.empty()) {
        spine.swap(backward);
    } else {
        // Both walks start with the start edge: the forward one is reversed in
        // front of the backward one, keeping the (element, vertex) pairs.
        spine.pop_back();
        // Take forward e0, a, e1, v1 and backward e0, b, e2, v2. With v1 already dropped, the
        // reversal gives e1, a, e0; dropping e0 leaves e1, a; appending gives e1, a, e0, b, e2,
        // v2, with the start edge in it once.
        std::reverse(spine.begin(), spine.end());
        spine.pop_back();
        spine.push_back(backward);
    }
    // Two walks without a switch give -1, which passes the caller's upper limit just as 0 does.
    switches = forwardSwitches + backwardSwitches - 1;
}
