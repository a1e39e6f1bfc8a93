/*
 * Follows one grid line from a start node, triangle by triangle, until the moving coordinate has
 * changed by one or has come back to its start value, and returns the node standing there. run
 * repeats three steps: find where the line leaves the triangle, check whether a stop value lies
 * before that exit, and otherwise cross into the neighbour. The position lives in m_state, which a
 * crossing replaces as a whole, while m_rotation keeps the state from which a turn around a vertex
 * began. Finished walks are stored as links on the nodes, so a later walk can be answered without
 * tracing.
 */
#include "remesher/meshing/KRGridWalk.h"

#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRGridDirServer.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"

#include <cmath>

namespace {

// A line that misses every admitted edge by less than this (in UV units) is
// taken through the nearer end: it only happens after a seam whose charts do
// not match to the last bit.
constexpr double kMissTolerance = 5e-5;
// Both limits apply to the same step counter, and the kind of edge being crossed picks which one
// counts. A walk of 1200 steps may still cross uncut edges but is stopped at its next seam.
constexpr int kMaxStepsWithoutSeam = 5001;
constexpr int kMaxStepsAcrossSeams = 1000;

// Zero also stands for a value that is not a number.
int signOf(double value) { return value > 0.0 ? 1 : (value < 0.0 ? -1 : 0); }

// Coordinate 1 decreasing gives 1 + 2 = 3, which is -V.
int directionOf(int coord, bool increasing) { return coord + (increasing ? 0 : 2); }

// The weights are applied in double and each coordinate is rounded to float once, at the end.
KRVec3f combine(const KRVec3f& a, double wa, const KRVec3f& b, double wb, const KRVec3f& c, double wc) {
    return KRVec3f(static_cast<float>(a.x * wa + b.x * wb + c.x * wc),
                   static_cast<float>(a.y * wa + b.y * wb + c.y * wc),
                   static_cast<float>(a.z * wa + b.z * wb + c.z * wc));
}

KRVec3f lerp(const KRVec3f& a, const KRVec3f& b, double t) { return combine(a, 1.0 - t, b, t, b, 0.0); }

double cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

}  // namespace

// The size of the node list is noted so that arrive can tell whether it grew during this walk.
KRGridWalk::KRGridWalk(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, VertexNode* start, int dir, int triangle,
                       const KRVec2f& uv, bool firstStepFromSeed)
    : m_algo(algo),
      m_part(part),
      m_view(part),
      m_start(start),
      m_startDir(dir),
      m_startTriangle(triangle),
      m_startUV(uv),
      m_firstStepFromSeed(firstStepFromSeed),
      m_startIsSeed(start->isSeed()),
      m_startVertex(start->isSeed() ? start->refItem.index : -1),
      m_frozenCountAtStart(part.vertexNodes.size()) {}

int KRGridWalk::run(Arrival& out) {
    // This comes before the range checks because getMatchingDir handles a negative triangle
    // itself.
    if (takeCachedLink(out)) {
        return kArrived;
    }
    if (m_startTriangle < 0 || m_startTriangle >= m_view.triangleCount() || m_startDir < 0 || m_startDir > 3) {
        return kDegenerate;
    }
    initState(m_startUV);
    if (!std::isfinite(m_state.s0) || !std::isfinite(m_state.fixed)) {
        return kDegenerate;
    }
    for (;;) {
        if (!m_view.hasFiniteUVs(m_state.triangle)) {
            return kNoExit;
        }
        const KRGridLineCrossings lines = currentLines();
        Exit exit;
        int code = findExit(lines, exit);
        // isTurningAtEntry is false once the rotation has switched, so one turn is reversed at
        // most once and the loop cannot swing back and forth.
        if (code == kNoExit && isTurningAtEntry()) {
            // The turn around the vertex went the wrong way round: the line
            // only grazes this triangle (along an edge behind the walker).
            code = turnTheOtherWay(m_rotation.vertex);
            if (code != kArrived) {
                return code;
            }
            continue;
        }
        if (code != kArrived) {
            return code;
        }
        // A walk leaving a seed must get away from it. An exit at the seed's own vertex, or one
        // that makes no progress from the start, would lead back to the same place.
        if (m_firstStepFromSeed && (exit.corner >= 0 ? m_view.vertexOf(m_state.triangle, exit.corner) == m_startVertex
                                                     : m_state.atStart && exit.fromEntry == 0)) {
            return kDegenerate;
        }
        double target = 0.0;
        bool sameValue = false;
        bool inRange = false;
        if (chooseStopValue(lines, exit, target, sameValue, inRange)) {
            return arrive(lines, exit, target, sameValue, out);
        }
        if (!inRange) {
            return kOutOfRange;
        }
        // The real movement replaces the assumed one: with dir 0 and an exit below the entry,
        // travelDir becomes 2. An exit at the entry itself changes nothing, so the walk still
        // counts as being at its start.
        if (exit.fromEntry != 0) {
            m_state.atStart = false;
            m_state.travelDir = directionOf(KRGridDir::movingCoord(m_state.dir), exit.fromEntry > 0);
        }
        code = cross(exit);
        if (code != kArrived) {
            return code;
        }
    }
}

bool KRGridWalk::takeCachedLink(Arrival& out) {
    // A seed's directions depend on the triangle it leaves through, so its walks are traced anew;
    // recordLinks likewise stores no forward link for one.
    if (!m_algo.extractionOptions.tracingReuseLinks || m_startIsSeed) {
        return false;
    }
    int own = 0;
    // Links are indexed by direction in the chart of the node's own triangle, which may differ
    // from the triangle this walk starts in.
    if (!KRGridDirServer::getMatchingDir(m_part, own, m_start->triangle, m_start->refItem, m_startDir,
                                         m_startTriangle)) {
        return false;
    }
    const VertexNodeLinks& links = m_start->links;
    if (links.target[own] == nullptr) {
        return false;
    }
    out.node = links.target[own];
    out.dir = links.arrivalDir[own];
    out.triangle = links.arrivalTriangle[own];
    out.uv = links.arrivalUV[own];
    out.sameValue = links.sameValue[own] != 0;
    return true;
}

void KRGridWalk::initState(const KRVec2f& uv) {
    m_state = State();
    m_state.triangle = m_startTriangle;
    m_state.dir = m_startDir;
    // Direction 3 from (2, 5) moves v, so s0 is 5 and the line is u = 2.
    m_state.s0 = uv[KRGridDir::movingCoord(m_startDir)];
    m_state.fixed = uv[KRGridDir::fixedCoord(m_startDir)];
    m_state.entryValue = m_state.s0;
    // A seed has no known direction of travel until it has moved; -1 makes findExit weigh both
    // sides.
    m_state.travelDir = m_startIsSeed ? -1 : m_startDir;
    int corner = -1;
    if (m_startIsSeed) {
        corner = m_view.localCornerOf(m_startTriangle, m_startVertex);
        // Edges corner and corner + 2 are the two that touch the vertex, so the opposite edge is
        // the one left as an exit.
        if (corner >= 0) {
            // A seed leaves its vertex into the triangle: never along the
            // triangle's own edges at the vertex.
            m_state.excluded[corner] = true;
            m_state.excluded[(corner + 2) % 3] = true;
        }
    } else {
        // An exact UV match is needed for the start to count as a corner. When corners coincide,
        // the first one is used.
        for (int k = 0; k < 3 && corner < 0; ++k) {
            corner = m_view.uvOf(m_startTriangle, k) == uv ? k : -1;
        }
    }
    if (corner >= 0) {
        m_state.entry = Entry::corner;
        m_state.entryIndex = corner;
    }
}

KRGridLineCrossings KRGridWalk::currentLines() const {
    const KRVec2f corners[3] = {m_view.uvOf(m_state.triangle, 0), m_view.uvOf(m_state.triangle, 1),
                                m_view.uvOf(m_state.triangle, 2)};
    return KRGridLineCrossings(corners, KRGridDir::movingCoord(m_state.dir), m_state.fixed);
}

// Positive when the crossing lies at a larger moving coordinate than the entry. From a start or a
// corner the sign is exact; from an edge it is the sign of a difference of computed values.
int KRGridWalk::compareWithEntry(const KRGridLineCrossings& lines,
                                 const KRGridLineCrossings::Crossing& crossing) const {
    switch (m_state.entry) {
        case Entry::start:
            return lines.compare(crossing, m_state.s0);
        case Entry::corner:
            return lines.compare(crossing, lines.movingOf(m_state.entryIndex));
        default:
            return signOf(crossing.value - m_state.entryValue);
    }
}

// The operands are the other way round from compareWithEntry: positive means that the entry is
// beyond the value.
int KRGridWalk::compareEntryWith(const KRGridLineCrossings& lines, double value) const {
    switch (m_state.entry) {
        case Entry::start:
            return signOf(m_state.s0 - value);
        case Entry::corner:
            return lines.compareCorner(m_state.entryIndex, value);
        default: {
            // The entry edge's crossing, exact against the value: across an
            // uncut edge it is the crossing the previous triangle compared.
            KRGridLineCrossings::Crossing entry;
            if (lines.crossEdge(m_state.entryIndex, entry, kMissTolerance)) {
                return lines.compare(entry, value);
            }
            return signOf(m_state.entryValue - value);
        }
    }
}

int KRGridWalk::findExit(const KRGridLineCrossings& lines, Exit& exit) const {
    KRGridLineCrossings::Crossing candidates[3];
    int signs[3] = {0, 0, 0};
    int count = 0;
    // The tolerant pass runs only when the exact one finds no edge at all, so a near miss never
    // competes with a true crossing.
    for (const double tolerance : {0.0, kMissTolerance}) {
        for (int k = 0; k < 3; ++k) {
            if (!m_state.excluded[k] && lines.crossEdge(k, candidates[count], tolerance)) {
                ++count;
            }
        }
        if (count > 0) {
            break;
        }
    }
    if (count == 0) {
        return kNoExit;
    }
    const double entryValue = m_state.entry == Entry::corner ? lines.movingOf(m_state.entryIndex) : m_state.entryValue;
    for (int i = 0; i < count; ++i) {
        signs[i] = compareWithEntry(lines, candidates[i]);
        // The exact test says this crossing is at the entry, so it takes the entry's value.
        // Otherwise rounding could give it a small distance and upset the choice of the farthest.
        if (signs[i] == 0 && m_state.entry != Entry::edge) {
            candidates[i].value = entryValue;
        }
    }
    // The farthest candidate on the side `want` of the entry (with strict,
    // only those strictly on it); a later edge wins a tie.
    auto farthestOn = [&](int want, bool strict) {
        int best = -1;
        for (int i = 0; i < count; ++i) {
            const bool onSide = strict ? signs[i] == want : signs[i] * want >= 0;
            if (onSide && (best < 0 || candidates[i].value * want >= candidates[best].value * want)) {
                best = i;
            }
        }
        return best;
    };
    // Used when no direction is settled. With the entry at 2.0 and candidates at 2.3 and 1.5 the
    // second wins, 0.5 against 0.3; an equal distance goes to the one ahead.
    auto fartherOfBoth = [&]() {
        const int ahead = farthestOn(1, false);
        const int behind = farthestOn(-1, false);
        if (ahead < 0 || behind < 0) {
            return ahead < 0 ? behind : ahead;
        }
        return std::fabs(candidates[ahead].value - entryValue) >= std::fabs(candidates[behind].value - entryValue)
                   ? ahead
                   : behind;
    };
    int pick = -1;
    // At the start the requested direction decides. A crossing at the entry itself is admitted, so
    // a node on a corner or an edge can pass into the next triangle without progress.
    if (m_state.atStart && !m_startIsSeed) {
        pick = farthestOn(KRGridDir::isIncreasing(m_state.dir) ? 1 : -1, false);
    } else if (m_state.entry == Entry::corner && m_state.travelDir >= 0) {
        // At a corner the walker goes on the way it moves: a line that does
        // not enter this triangle forwards meets the corner again.
        pick = farthestOn(KRGridDir::isIncreasing(m_state.travelDir) ? 1 : -1, true);
        // With nothing strictly ahead, a crossing at the corner itself is picked, which makes the
        // walk turn around that vertex into the next triangle.
        for (int i = 0; i < count && pick < 0; ++i) {
            pick = signs[i] == 0 ? i : -1;
        }
        pick = pick >= 0 ? pick : fartherOfBoth();
    } else {
        pick = fartherOfBoth();
    }
    if (pick < 0) {
        return kNoExit;
    }
    exit.crossing = candidates[pick];
    exit.fromEntry = signs[pick];
    // A crossing inside an edge may still round to a corner's UV in float. It is then treated as
    // that corner, so cross turns around the vertex instead of passing the edge.
    exit.corner = exit.crossing.corner >= 0 ? exit.crossing.corner : lines.cornerAt(lines.pointAt(exit.crossing.value));
    return kArrived;
}

bool KRGridWalk::chooseStopValue(const KRGridLineCrossings& lines, const Exit& exit, double& target, bool& sameValue,
                                 bool& inRange) const {
    const double s0 = m_state.s0;
    const double up = s0 + 1.0;
    const double down = s0 - 1.0;
    // e0 and x0 place the entry and the exit relative to s0. A value is reached when it lies after
    // the entry and not after the exit, whichever way the walk runs.
    const int e0 = compareEntryWith(lines, s0);
    const int x0 = lines.compare(exit.crossing, s0);
    sameValue = false;
    // Coming back through s0 is tested first, as it ends the walk before either neighbour value.
    // Merely starting at s0 does not count, except in a triangle with coincident corners, where
    // entry and exit can both sit on it.
    if ((e0 < 0 && x0 >= 0) || (e0 > 0 && x0 <= 0) || (e0 == 0 && x0 == 0 && lines.hasCoincidentCorners())) {
        target = s0;
        sameValue = true;
        return true;
    }
    const int xUp = lines.compare(exit.crossing, up);
    // With s0 = 3, an entry at 3.4 and an exit at 4.2, up is 4 and lies between them, so the walk
    // stops at 4. An exit exactly on the value also stops it, wherever the entry is.
    if ((compareEntryWith(lines, up) < 0 && xUp >= 0) || xUp == 0) {
        target = up;
        return true;
    }
    const int xDown = lines.compare(exit.crossing, down);
    if ((compareEntryWith(lines, down) > 0 && xDown <= 0) || xDown == 0) {
        target = down;
        return true;
    }
    // No stop value was passed, so the exit must still lie within one unit of s0. Anything beyond
    // means the walk has lost its line, and run gives up.
    inRange = xDown >= 0 && xUp <= 0;
    return false;
}

void KRGridWalk::collectFrozenBorderNode(const Exit& exit) {
    if (!m_part.collectFrozenBorderNodes || exit.corner < 0 || m_part.fbVtxFlags == nullptr) {
        return;
    }
    const int vertex = m_view.vertexOf(m_state.triangle, exit.corner);
    if (m_part.fbVtxFlags[vertex] != 1) {
        return;
    }
    auto liesOnIt = [vertex](const VertexNode* node) {
        return node->refItem.type == kKRTopoItemVertex && node->refItem.index == vertex;
    };
    // A turn around a vertex comes through here once per triangle with the same corner, so the
    // node added last is checked to keep the vertex from being listed repeatedly.
    if ((!m_part.vertexNodes.empty() && liesOnIt(m_part.vertexNodes.back())) || liesOnIt(m_start)) {
        return;
    }
    m_part.vertexNodes.push_back(KRVertexNodeServer::pushNewVertexNode_ForFreezeBorder(
        m_part, m_state.triangle, vertex, m_view.position(vertex), m_view.uvOf(m_state.triangle, exit.corner)));
}

int KRGridWalk::cross(const Exit& exit) {
    // The step is counted and the border node collected before the move, because both the corner
    // index and its UV belong to the triangle being left.
    ++m_steps;
    collectFrozenBorderNode(exit);
    int code = kArrived;
    if (exit.corner < 0) {
        // Passing through the inside of an edge ends any turn, so a later visit to the same vertex
        // begins a new one.
        m_rotation.vertex = -1;
        code = crossEdge(exit.crossing.edge, exit, -1);
    } else {
        code = cornerRotation(exit, m_view.vertexOf(m_state.triangle, exit.corner));
    }
    if (code == kUncrossableEdge) {
        // The mark stays on the start node, so it outlasts this walk.
        m_start->flags |= VertexNode::kWalkBlocked;
    }
    return code;
}

int KRGridWalk::cornerRotation(const Exit& exit, int vertex) {
    // A turn goes on only when the triangle was entered at the vertex it is being left through.
    // Any other corner exit starts a new rotation and saves the state to come back to.
    const bool turning = m_rotation.vertex == vertex && m_state.entry == Entry::corner &&
                         m_view.vertexOf(m_state.triangle, m_state.entryIndex) == vertex;
    if (!turning) {
        m_rotation = Rotation();
        m_rotation.vertex = vertex;
        m_rotation.origin = m_state;
        m_rotation.originCorner = exit.corner;
    } else {
        ++m_rotation.turns;
        const int fanSize = static_cast<int>(m_view.cornersAround(vertex).size());
        // Reaching the first triangle again means no triangle around the vertex lets the line out.
        // The bound on turns covers a fan that never returns there.
        if (m_state.triangle == m_rotation.origin.triangle || m_rotation.turns > fanSize + 2) {
            return kLooping;
        }
    }
    // For corner 0 this is edge 0 in the first sense and edge 2 in the other, the two edges that
    // meet at the vertex.
    const int localEdge = m_rotation.sense > 0 ? exit.corner : (exit.corner + 2) % 3;
    const int code = crossEdge(localEdge, exit, vertex);
    // After a switch both senses have been tried, so a second border is final.
    if (code != kUncrossableEdge || m_rotation.switched) {
        return code;
    }
    // A border ended the turn: turn the other way from where it started.
    return turnTheOtherWay(vertex);
}

bool KRGridWalk::isTurningAtEntry() const {
    return m_rotation.vertex >= 0 && !m_rotation.switched && m_state.entry == Entry::corner &&
           m_view.vertexOf(m_state.triangle, m_state.entryIndex) == m_rotation.vertex;
}

int KRGridWalk::turnTheOtherWay(int vertex) {
    m_rotation.switched = true;
    m_rotation.sense = -1;
    m_rotation.turns = 0;
    // The state must be restored before currentLines is called, since that reads the triangle,
    // direction and line from m_state. The step counter is not part of the state and keeps
    // running, so the limits still hold.
    m_state = m_rotation.origin;
    Exit originExit;
    originExit.corner = m_rotation.originCorner;
    originExit.crossing.value = currentLines().movingOf(m_rotation.originCorner);
    return crossEdge((m_rotation.originCorner + 2) % 3, originExit, vertex);
}

// vertex is -1 when the line passes through the inside of the edge, and the pivot when the walk
// turns around a corner. m_state is written only at the very end, so a failure code leaves it as
// it was.
int KRGridWalk::crossEdge(int localEdge, const Exit& exit, int vertex) {
    const int triangle = m_state.triangle;
    const int across = m_view.triangleAcross(triangle, localEdge);
    if (across < 0) {
        return kUncrossableEdge;
    }
    // Going straight back where the walk came from would repeat forever. A turn around a vertex
    // may do so, because reversing it can lead through the triangle it was entered from.
    if (vertex < 0 && across == m_state.previous) {
        return kLooping;
    }
    const bool uncut = m_view.isUncutEdge(triangle, localEdge);
    if (uncut ? m_steps >= kMaxStepsWithoutSeam : m_steps > kMaxStepsAcrossSeams) {
        return kLooping;
    }
    const int a = m_view.vertexOf(triangle, localEdge);
    const int b = m_view.vertexOf(triangle, (localEdge + 1) % 3);
    const int acrossA = m_view.localCornerOf(across, a);
    const int acrossB = m_view.localCornerOf(across, b);
    if (acrossA < 0 || acrossB < 0) {
        return kDegenerate;
    }
    // Neighbours of the same orientation run the shared edge in opposite ways, so it starts at b's
    // corner there. With b at corner 0 and a at corner 1 it is edge 0; otherwise it starts at a's
    // corner.
    const int acrossEdge = (acrossB + 1) % 3 == acrossA ? acrossB : acrossA;
    const double x = exit.crossing.value;
    State next = m_state;
    next.previous = triangle;
    next.triangle = across;
    next.excluded[0] = next.excluded[1] = next.excluded[2] = false;
    // The edge just crossed is barred as an exit, or the line would leave at once by the way it
    // came in.
    next.excluded[acrossEdge] = true;
    double entryValue = x;
    if (!uncut) {
        // The chart changes at a seam, so directions, line and start value are all re-expressed. A
        // direction of 0 with a jump of 1 becomes 3, and an unknown travel direction stays -1.
        const int jump = m_view.jumpFrom(triangle, m_view.edgeOf(triangle, localEdge));
        next.dir = KRGridDir::wrap(m_state.dir - jump);
        next.travelDir = m_state.travelDir >= 0 ? KRGridDir::wrap(m_state.travelDir - jump) : -1;
        const KRVec2f& uvA = m_view.uvOf(across, acrossA);
        const KRVec2f& uvB = m_view.uvOf(across, acrossB);
        const double t = exit.crossing.t;
        // At a vertex its own UV in the new chart is used. Elsewhere the point is interpolated
        // with t, which runs from a to b as in the triangle being left.
        KRVec2f point = vertex >= 0 ? m_view.uvOf(across, m_view.localCornerOf(across, vertex))
                                    : KRVec2f(static_cast<float>(uvA.x + (uvB.x - static_cast<double>(uvA.x)) * t),
                                              static_cast<float>(uvA.y + (uvB.y - static_cast<double>(uvA.y)) * t));
        const double moved = point[KRGridDir::movingCoord(next.dir)];
        // The distance covered so far must survive the change of chart. With s0 = 3 and x = 3.4
        // the progress is 0.4: a crossing at 7.4 in the same sense gives 7, and one at 6.6 in the
        // reversed sense gives 6.6 + 0.4 = 7.
        const double progress = x - m_state.s0;
        const bool senseChanged = KRGridDir::isIncreasing(m_state.dir) != KRGridDir::isIncreasing(next.dir);
        next.s0 = std::round(senseChanged ? moved + progress : moved - progress);
        // Rounding puts the line back on a whole number, so small differences between the two
        // charts do not add up over many seams.
        next.fixed = std::round(point[KRGridDir::fixedCoord(next.dir)]);
        entryValue = moved;
    }
    if (vertex >= 0) {
        next.entry = Entry::corner;
        next.entryIndex = m_view.localCornerOf(across, vertex);
        next.entryValue = m_view.uvOf(across, next.entryIndex)[KRGridDir::movingCoord(next.dir)];
    } else if (m_state.atStart && m_state.entry == Entry::start) {
        next.entryValue = next.s0;
    } else {
        next.entry = Entry::edge;
        next.entryIndex = acrossEdge;
        next.entryValue = entryValue;
    }
    m_state = next;
    return kArrived;
}

// dir names the requested line, but the walk may run along it in the other sense. Direction 0 with
// an exit below the entry leaves as 2; with no movement dir is kept.
int KRGridWalk::outgoingDir(int fromEntry) const {
    int dir = m_state.dir;
    if (fromEntry < 0 && dir < 2) {
        dir += 2;
    } else if (fromEntry > 0 && dir >= 2) {
        dir -= 2;
    }
    return dir;
}

int KRGridWalk::arrive(const KRGridLineCrossings& lines, const Exit& exit, double target, bool sameValue,
                       Arrival& out) {
    const KRVec2f uv = lines.pointAt(target);
    const int corner = lines.cornerAt(uv);
    // A corner also lies on two edges, so the edge is looked up only when the point is not a
    // corner.
    const int edge = corner < 0 ? lines.edgeThrough(uv) : -1;
    KRVec3f position;
    if (!arrivalPosition(uv, corner, edge, exit, position)) {
        return kDegenerate;
    }
    VertexNode* node = findOrCreateNode(uv, position, corner, edge, exit);
    out.node = node;
    out.dir = outgoingDir(exit.fromEntry);
    out.triangle = m_state.triangle;
    out.uv = uv;
    out.sameValue = sameValue;
    int dirThere = 0;
    // The arrival is given in the chart of the node's own triangle where that can be worked out,
    // with direction, triangle and UV changed together. Otherwise all three stay in the triangle
    // where the walk ended.
    if (!node->isSeed() && node->triangle != m_state.triangle &&
        KRGridDirServer::getMatchingDir(m_part, dirThere, node->triangle, node->refItem, out.dir, m_state.triangle)) {
        out.dir = dirThere;
        out.triangle = node->triangle;
        out.uv = node->uv;
    }
    // A cached link skips cross and so collects no border nodes. A walk during which the list grew
    // is therefore not stored and will be traced again.
    if (m_part.vertexNodes.size() == m_frozenCountAtStart) {
        recordLinks(out);
    }
    return kArrived;
}

bool KRGridWalk::arrivalPosition(const KRVec2f& uv, int corner, int edge, const Exit& exit, KRVec3f& position) const {
    if (corner >= 0) {
        // A vertex without a finite position has no fallback: the node
        // would carry it into the output.
        position = m_view.position(m_view.vertexOf(m_state.triangle, corner));
        return position.isFinite();
    }
    // From here the ways are tried from the most exact to the roughest, and a result that is not
    // finite passes on to the next.
    if (edge >= 0) {
        position = edgePosition(edge, uv);
        if (position.isFinite()) {
            return true;
        }
    }
    if (barycentricPosition(uv, position)) {
        return true;
    }
    position = fallbackPosition(uv, exit);
    return position.isFinite();
}

KRVec3f KRGridWalk::edgePosition(int localEdge, const KRVec2f& uv) const {
    // Measured from the edge's lower vertex, so that both triangles of an
    // uncut edge compute the very same point.
    int a = m_view.vertexOf(m_state.triangle, localEdge);
    int b = m_view.vertexOf(m_state.triangle, (localEdge + 1) % 3);
    KRVec2f uvA = m_view.uvOf(m_state.triangle, localEdge);
    KRVec2f uvB = m_view.uvOf(m_state.triangle, (localEdge + 1) % 3);
    if (a > b) {
        std::swap(a, b);
        std::swap(uvA, uvB);
    }
    const double dx = static_cast<double>(uvB.x) - uvA.x;
    const double dy = static_cast<double>(uvB.y) - uvA.y;
    // The UV point is projected onto the edge. From (0, 0) to (4, 2), the point (2, 1) gives (8 +
    // 2) / 20 = 0.5. edgeThrough does not return edges of zero length, so the divisor is not zero.
    const double t =
        ((uv.x - static_cast<double>(uvA.x)) * dx + (uv.y - static_cast<double>(uvA.y)) * dy) / (dx * dx + dy * dy);
    return lerp(m_view.position(a), m_view.position(b), t);
}

bool KRGridWalk::barycentricPosition(const KRVec2f& uv, KRVec3f& position) const {
    const int t = m_state.triangle;
    const KRVec2f& p0 = m_view.uvOf(t, 0);
    const KRVec2f& p1 = m_view.uvOf(t, 1);
    const KRVec2f& p2 = m_view.uvOf(t, 2);
    const double e1x = static_cast<double>(p1.x) - p0.x;
    const double e1y = static_cast<double>(p1.y) - p0.y;
    const double e2x = static_cast<double>(p2.x) - p0.x;
    const double e2y = static_cast<double>(p2.y) - p0.y;
    const double qx = static_cast<double>(uv.x) - p0.x;
    const double qy = static_cast<double>(uv.y) - p0.y;
    // A triangle with no UV area is not tested for: dividing by zero makes the position not
    // finite, and the check at the end reports that.
    const double area = cross2(e1x, e1y, e2x, e2y);
    // l1 and l2 are the weights of corners 1 and 2. For corners (0, 0), (2, 0), (0, 2) and the
    // point (1, 0), the area term is 4, l1 is 2 / 4 = 0.5 and l2 is 0.
    const double l1 = cross2(qx, qy, e2x, e2y) / area;
    const double l2 = cross2(e1x, e1y, qx, qy) / area;
    position = combine(m_view.position(m_view.vertexOf(t, 0)), 1.0 - l1 - l2, m_view.position(m_view.vertexOf(t, 1)),
                       l1, m_view.position(m_view.vertexOf(t, 2)), l2);
    return position.isFinite();
}

KRVec3f KRGridWalk::fallbackPosition(const KRVec2f& uv, const Exit& exit) const {
    const int t = m_state.triangle;
    if (exit.corner >= 0) {
        return m_view.position(m_view.vertexOf(t, exit.corner));
    }
    const KRVec2f p[3] = {m_view.uvOf(t, 0), m_view.uvOf(t, 1), m_view.uvOf(t, 2)};
    // With all corners on one UV point there is no edge to measure along, so the centre of the 3D
    // triangle is used. Past this test the longest edge has a length above zero.
    if (p[0] == p[1] && p[1] == p[2]) {
        return combine(m_view.position(m_view.vertexOf(t, 0)), 1.0 / 3.0, m_view.position(m_view.vertexOf(t, 1)),
                       1.0 / 3.0, m_view.position(m_view.vertexOf(t, 2)), 1.0 / 3.0);
    }
    int longest = 0;
    for (int k = 1; k < 3; ++k) {
        if (p[k].squaredDistance(p[(k + 1) % 3]) > p[longest].squaredDistance(p[(longest + 1) % 3])) {
            longest = k;
        }
    }
    // The share of the longest edge's UV length is carried over to its 3D ends, so a point one
    // third along in UV lands one third along in space.
    const double length = p[longest].distance(p[(longest + 1) % 3]);
    return lerp(m_view.position(m_view.vertexOf(t, longest)), m_view.position(m_view.vertexOf(t, (longest + 1) % 3)),
                uv.distance(p[longest]) / length);
}

// Reuses a node standing at the same place, so that lines meeting there share it, and creates one
// otherwise. The mesh vertex or edge is worked out first because both the search filter and the
// new node's reference need it.
VertexNode* KRGridWalk::findOrCreateNode(const KRVec2f& uv, const KRVec3f& position, int corner, int edge,
                                         const Exit& exit) {
    const int triangle = m_state.triangle;
    const int vertex = corner >= 0 ? m_view.vertexOf(triangle, corner) : -1;
    const int meshEdge = edge >= 0 ? m_view.edgeOf(triangle, edge) : -1;
    const KRMeshingPartView& view = m_view;
    // A node found by position must stand at the same element: a node of
    // another triangle only when the point is on an element they share.
    const KRVertexNodeServer::NodeFilter sameElement = [&](const VertexNode& node) {
        if (node.triangle == triangle) {
            return true;
        }
        if (vertex >= 0) {
            return (node.refItem.type == kKRTopoItemVertex && node.refItem.index == vertex) ||
                   (node.triangle >= 0 && view.localCornerOf(node.triangle, vertex) >= 0);
        }
        if (meshEdge >= 0) {
            if (node.refItem.type == kKRTopoItemEdge && node.refItem.index == meshEdge) {
                return true;
            }
            for (int k = 0; k < 3 && node.triangle >= 0; ++k) {
                if (view.edgeOf(node.triangle, k) == meshEdge) {
                    return true;
                }
            }
        }
        return false;
    };
    // A point on a vertex or edge may already have a node made from a neighbouring triangle, so
    // the search is asked to look wider than this one.
    const bool widen = vertex >= 0 || meshEdge >= 0 || exit.corner >= 0;
    if (VertexNode* found = KRVertexNodeServer::findExistingVertexNode(m_part, triangle, exit.crossing.edge, position,
                                                                       widen, m_part.snapTolerance, sameElement)) {
        return found;
    }
    VertexNode* node = KRVertexNodeServer::pushNewVertexNode(m_part, triangle, position, uv);
    // The element is already known exactly for a vertex or an edge and is written directly. Only a
    // point inside the triangle is left to be snapped by tolerance.
    if (vertex >= 0) {
        node->refItem.type = kKRTopoItemVertex;
        node->refItem.index = vertex;
        node->flags |= m_view.hasBorderEdge(vertex) ? VertexNode::kOnPartBorder : 0;
    } else if (meshEdge >= 0) {
        node->refItem.type = kKRTopoItemEdge;
        node->refItem.index = meshEdge;
        node->flags |= m_view.isBorderEdge(meshEdge) ? VertexNode::kOnPartBorder : 0;
    } else {
        KRVertexNodeServer::snapVertexNodeOnTopoItems(m_part, node,
                                                      KRMeshingBlockServer::getCurrentTriangleAreas(m_part));
    }
    return node;
}

void KRGridWalk::recordLinks(const Arrival& out) {
    int own = 0;
    if (!m_startIsSeed &&
        KRGridDirServer::getMatchingDir(m_part, own, m_start->triangle, m_start->refItem, m_startDir,
                                        m_startTriangle) &&
        m_start->links.target[own] == nullptr) {
        VertexNodeLinks& links = m_start->links;
        links.target[own] = out.node;
        links.arrivalDir[own] = static_cast<char>(out.dir);
        links.arrivalTriangle[own] = out.triangle;
        links.arrivalUV[own] = out.uv;
        links.sameValue[own] = out.sameValue ? 1 : 0;
    }
    VertexNode* target = out.node;
    // The way back is stored as well: leaving the target against the arrival direction leads to
    // the start. Seeds get no link, and a walk ending at its own start needs no second one.
    if (target->isSeed() || target == m_start ||
        !KRGridDirServer::getMatchingDir(m_part, own, target->triangle, target->refItem, KRGridDir::opposite(out.dir),
                                         out.triangle) ||
        target->links.target[own] != nullptr) {
        return;
    }
    VertexNodeLinks& links = target->links;
    links.target[own] = m_start;
    // Someone arriving from the target moves against the direction this walk set out in, and meets
    // the start in the triangle and at the UV it began with.
    links.arrivalDir[own] = static_cast<char>(KRGridDir::opposite(m_startDir));
    links.arrivalTriangle[own] = m_startTriangle;
    links.arrivalUV[own] = m_startUV;
    links.sameValue[own] = out.sameValue ? 1 : 0;
}
