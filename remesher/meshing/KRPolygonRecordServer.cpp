/*
 * Turns closed loops of grid nodes into polygons of node ids, appended to the part's polygon
 * store. A traced loop is first numbered and its directions marked, then nodes joined by a step
 * without progress may be merged, and last the loop is recorded whole, cut at its spikes or cut
 * into quads. The order matters: marking needs lists that still match position by position, and
 * merging compares ids that numbering has set. Separate helpers queue the collapse of thin quads
 * and look for a polygon already recorded from the same seeds.
 */
#include "remesher/meshing/KRPolygonRecordServer.h"

#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3d.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRGridDirServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <cmath>
#include <limits>

namespace {

enum class Keep { neither, first, second };

bool liesOnVertex(const VertexNode& node) { return node.refItem.type == kKRTopoItemVertex; }
bool liesOnEdge(const VertexNode& node) { return node.refItem.type == kKRTopoItemEdge; }

bool liesOnCurveEdge(const ARA_SubMeshData& part, const VertexNode& node) {
    const KRBoolArray& flags = part.refEdgOnInterpCurves;
    return liesOnEdge(node) && node.refItem.index >= 0 && node.refItem.index < flags.size() &&
           flags.getBit(node.refItem.index);
}

// The curve chain of the edge the node lies on, -1 off curve edges.
int curveChainOf(const ARA_SubMeshData& part, const VertexNode& node) {
    if (!liesOnCurveEdge(part, node) || node.refItem.index >= part.refEdgChainIndex.size()) {
        return -1;
    }
    return part.refEdgChainIndex[node.refItem.index];
}

// Without the frozen flags or the mesh positions no vertex counts as frozen; the position count is
// the bound for reading the flags.
bool liesOnFrozenVertex(const ARA_SubMeshData& part, const VertexNode& node) {
    if (part.fbVtxFlags == nullptr || !liesOnVertex(node) || part.partMeshPositions == nullptr) {
        return false;
    }
    const int vertex = node.refItem.index;
    return vertex >= 0 && vertex < part.partMeshPositions->size() && part.fbVtxFlags[vertex] == 1;
}

// The lower id wins, unless the first node is a seed and the second lies on
// a curve edge, or the first is the tip of a spike at the loop start.
Keep byId(const ARA_SubMeshData& part, const KRArray<VertexNode*>& nodes, long long k) {
    const VertexNode& a = *nodes[k];
    const VertexNode& b = *nodes[(k + 1) % nodes.size()];
    const long long n = nodes.size();
    // Node 0 is a tip when both its cyclic neighbours are one node, as in ids 9, 4, 6, 4. Dropping
    // it keeps the node the side left from and came back to.
    const bool spikeTipAtStart = k == 0 && n >= 3 && nodes[1] == nodes[n - 1];
    if ((a.isSeed() && liesOnCurveEdge(part, b)) || spikeTipAtStart) {
        return Keep::second;
    }
    return a.id < b.id ? Keep::first : Keep::second;
}

// Which of the two nodes of a zero-progress step survives: frozen border
// vertices and curve edges keep their nodes.
Keep chooseKept(const ARA_SubMeshData& part, const KRArray<VertexNode*>& nodes, long long k) {
    const VertexNode& a = *nodes[k];
    const VertexNode& b = *nodes[(k + 1) % nodes.size()];
    // Two curves crossing one grid point keep one node each: merging them
    // would pull one curve onto the other.
    const int aChain = curveChainOf(part, a);
    const int bChain = curveChainOf(part, b);
    if (aChain >= 0 && bChain >= 0 && aChain != bChain) {
        return Keep::neither;
    }
    if (part.fbVtxFlags == nullptr) {
        return byId(part, nodes, k);
    }
    const bool aFrozen = liesOnFrozenVertex(part, a);
    const bool bFrozen = liesOnFrozenVertex(part, b);
    if (liesOnVertex(a) && liesOnVertex(b)) {
        if (aFrozen && bFrozen) {
            return Keep::neither;
        }
        return bFrozen ? Keep::second : byId(part, nodes, k);
    }
    // A frozen vertex wins over a node on a plain edge, but a node on a curve edge must stay as
    // well, and then nothing is merged.
    if (aFrozen && liesOnEdge(b)) {
        return liesOnCurveEdge(part, b) ? Keep::neither : Keep::first;
    }
    if (!liesOnVertex(a) && bFrozen) {
        return liesOnCurveEdge(part, a) ? Keep::neither : Keep::second;
    }
    return byId(part, nodes, k);
}

int countFrozenBorderNodes(const KRArray<VertexNode*>& nodes) {
    int count = 0;
    for (const VertexNode* node : nodes) {
        count += node->hasFlag(VertexNode::kFrozenBorder) ? 1 : 0;
    }
    return count;
}

// The first position i whose node is also the node at i + 2: a side walked
// out and straight back. -1 when there is none.
long long findSpike(const KRArray<VertexNode*>& nodes) {
    const long long n = nodes.size();
    for (long long i = 0; i < n; ++i) {
        // The index wraps: in a loop of 7, i = 5 compares positions 5 and 0, and the tip is
        // position 6. Loops of one or two nodes would match themselves, so callers pass longer
        // ones.
        if (nodes[i] == nodes[(i + 2) % n]) {
            return i;
        }
    }
    return -1;
}

void removePositions(KRArray<VertexNode*>& nodes, long long a, long long b) {
    KRBoolArray marks(static_cast<int>(nodes.size()), false);
    marks.setBit(a);
    marks.setBit(b);
    KRPolygonRecordServer::CYCLIC_RMV_VERTEXNODES(nodes, marks);
}

double squaredDistance(const KRVec3f& a, const KRVec3f& b) { return KRVec3d(a).squaredDistance(KRVec3d(b)); }

}  // namespace

// The offsets hold one entry more than there are polygons: a quad and then a triangle put into an
// empty store give 0, 4, 7.
void KRPolygonRecordServer::recordIds(ARA_SubMeshData& part, const KRArray<int>& ids) {
    KRArrayByBlocs<int>& store = *part.tracedPolygons;
    if (store.offsets.empty()) {
        store.offsets.push_back(0);
    }
    store.items.push_back(ids);
    store.offsets.push_back(static_cast<int>(store.items.size()));
}

void KRPolygonRecordServer::numberAndMarkTraced(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes,
                                                const KRArray<int>& directions, const KRArray<int>& triangles) {
    for (long long k = 0; k < nodes.size(); ++k) {
        VertexNode& node = *nodes[k];
        // A node shared with an earlier loop keeps its id, so that neighbouring polygons name the
        // same vertex.
        if (node.id == -1) {
            node.id = part.triNodeChains->takeNextId();
        }
        int own = 0;
        // Seeds have no chart of their own to mark. For other nodes the direction, given in the
        // chart of triangles[k], is matched to one of the node's own chart before its bit is set.
        if (!node.isSeed() && k < directions.size() && k < triangles.size() &&
            KRGridDirServer::getMatchingDir(part, own, node.triangle, node.refItem, directions[k], triangles[k])) {
            node.markTraced(own);
        }
    }
}

void KRPolygonRecordServer::mergeZeroProgressSteps(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes,
                                                   KRArray<int>& triangles, KRArray<char>& sameValue) {
    long long k = 0;
    while (k < nodes.size() && nodes.size() >= 2 && sameValue.size() == nodes.size()) {
        if (sameValue[k] == 0) {
            ++k;
            continue;
        }
        const long long next = (k + 1) % nodes.size();
        // The same node twice in a row needs no choice: its second entry goes, and no merged id is
        // set.
        const Keep keep = nodes[k] == nodes[next] ? Keep::first : chooseKept(part, nodes, k);
        if (keep == Keep::neither) {
            ++k;
            continue;
        }
        VertexNode* kept = keep == Keep::first ? nodes[k] : nodes[next];
        VertexNode* dropped = keep == Keep::first ? nodes[next] : nodes[k];
        if (kept != dropped) {
            // Passing on the polygon id resolves earlier merges: a kept node already merged into 7
            // hands on 7, not its own id.
            dropped->mergedId = kept->polygonId();
        }
        // The merged step's flag goes; the kept node leaves by the step that
        // left the dropped one.
        const long long droppedAt = keep == Keep::first ? next : k;
        // With flags 1, 0, 1 at k = 0, dropping position 1 first copies its 0 to position 0, and
        // the erase leaves 0, 1. Dropping position 0 needs no copy, as the erase alone leaves 0,
        // 1.
        if (droppedAt == next) {
            sameValue[k] = sameValue[next];
        }
        sameValue.erase(sameValue.begin() + droppedAt);
        nodes.erase(nodes.begin() + droppedAt);
        if (droppedAt < triangles.size()) {
            triangles.erase(triangles.begin() + droppedAt);
        }
        // Happens when the last step wraps and position 0 is erased, which shifts the current node
        // down by one. Without a skip k stays on the survivor, whose new step is tested next.
        if (droppedAt < k) {
            --k;
        }
    }
}

void KRPolygonRecordServer::ADD_POLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes, KRArray<int>& directions,
                                     KRArray<int>& triangles, KRArray<char>& sameValue) {
    // Must come before the merge, which erases nodes without touching directions.
    numberAndMarkTraced(part, nodes, directions, triangles);
    directions.clear();
    if (part.algo == nullptr || part.algo->extractionOptions.addPolyEdgeLinks) {
        mergeZeroProgressSteps(part, nodes, triangles, sameValue);
    }
    sameValue.clear();
    recordLoop(part, nodes);
}

void KRPolygonRecordServer::recordLoop(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes) {
    if (nodes.size() <= 2) {
        return;
    }
    // Frozen border nodes do not count towards the size: seven nodes, three of them frozen, go to
    // the store as one polygon.
    if (nodes.size() - countFrozenBorderNodes(nodes) <= 4) {
        BASIC_ADD_POLY(part, nodes);
        return;
    }
    while (nodes.size() > 5) {
        const long long i = findSpike(nodes);
        const long long n = nodes.size();
        if (i < 0) {
            BASIC_ADD_POLY_USING_QUADS_ONLY(part, nodes);
            return;
        }
        // Dropping the tip and the repeated entry leaves exactly four nodes for one quad. The
        // general cut below would leave only two of the six.
        if (n == 6) {
            removePositions(nodes, (i + 1) % 6, (i + 2) % 6);
            CYCLIC_ADD_POLY(part, nodes, 0, 3, nullptr);
            return;
        }
        KRBoolArray marks;
        // The tip, at i + 1, becomes a corner of two quads, one on each side. With n = 8 and i = 2
        // they take positions 3 to 6 and 0 to 3; the inner ones, 4, 5, 1 and 2, are marked, and 0,
        // 3, 6, 7 remain. Removal waits for both quads, since both count positions in the uncut
        // loop.
        CYCLIC_ADD_POLY(part, nodes, static_cast<int>(i + 1), static_cast<int>(i + 4), &marks);
        CYCLIC_ADD_POLY(part, nodes, static_cast<int>(i - 2 + n), static_cast<int>(i + 1), &marks);
        CYCLIC_RMV_VERTEXNODES(nodes, marks);
        if (nodes.size() - countFrozenBorderNodes(nodes) <= 4) {
            BASIC_ADD_POLY(part, nodes);
            return;
        }
    }
    // Only a loop of five nodes, none frozen, gets here; with finite positions it gives a quad and
    // a triangle.
    BASIC_ADD_POLY_USING_QUADS_ONLY(part, nodes);
}

void KRPolygonRecordServer::BASIC_ADD_POLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes) {
    const long long n = nodes.size();
    KRArray<int> ids;
    ids.reserve(n);
    for (const VertexNode* node : nodes) {
        ids.push_back(node->polygonId());
    }
    // Polygon ids are compared, not pointers, so two nodes merged into one id count as equal. Ids
    // 3, 7, 3, 9 are turned down at i = 0 and nothing is stored; in a triangle this covers every
    // pair.
    for (long long i = 0; i < n; ++i) {
        if (ids[(i + 2) % n] == ids[i]) {
            return;
        }
    }
    recordIds(part, ids);
}

void KRPolygonRecordServer::CYCLIC_ADD_POLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes, int from, int to,
                                            KRBoolArray* marks) {
    const int n = static_cast<int>(nodes.size());
    if (n == 0) {
        return;
    }
    // Adding n brings negative positions into range: with n = 8, the range -1 to 2 records 7, 0,
    // 1, 2 and marks 0 and 1.
    const int first = ((from % n) + n) % n;
    const int last = ((to % n) + n) % n;
    KRArray<int> ids;
    for (int i = first;; i = (i + 1) % n) {
        ids.push_back(nodes[i]->polygonId());
        if (marks != nullptr && i != first && i != last) {
            if (i >= marks->size()) {
                marks->resize(n, false);
            }
            marks->setBit(i);
        }
        if (i == last) {
            break;
        }
    }
    recordIds(part, ids);
}

// Compacts in place; positions beyond the end of marks count as unmarked. Only the entries go,
// since the nodes belong to their triangle chains.
void KRPolygonRecordServer::CYCLIC_RMV_VERTEXNODES(KRArray<VertexNode*>& nodes, const KRBoolArray& marks) {
    long long kept = 0;
    for (long long i = 0; i < nodes.size(); ++i) {
        if (i < marks.size() && marks.getBit(i)) {
            continue;
        }
        nodes[kept++] = nodes[i];
    }
    nodes.resize(kept);
}

void KRPolygonRecordServer::BASIC_ADD_POLY_USING_QUADS_ONLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes) {
    KRArray<int> loop;
    KRArray<KRVec3f> positions;
    loop.reserve(nodes.size());
    positions.reserve(nodes.size());
    for (const VertexNode* node : nodes) {
        loop.push_back(node->polygonId());
        positions.push_back(node->position);
    }
    KRArray<int> quads;
    buildQuadsFromNGon_Tricotage(quads, loop, positions);
    for (long long q = 0; q + 3 < quads.size(); q += 4) {
        recordIds(part, KRArray<int>(quads.begin() + q, quads.begin() + q + 4));
    }
    // By now loop holds what the cuts left. When no cut could be chosen it still has more than
    // four entries and is recorded as it stands.
    recordIds(part, loop);
}

int KRPolygonRecordServer::buildQuadsFromNGon_Tricotage(KRArray<int>& quads, KRArray<int>& loop,
                                                        KRArray<KRVec3f>& positions) {
    quads.clear();
    quads.reserve(2 * loop.size());
    while (loop.size() > 4) {
        const long long n = loop.size();
        long long best = -1;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (long long i = 0; i < n; ++i) {
            const double d = squaredDistance(positions[i], positions[(i + 3) % n]);
            // Sides of infinite or NaN length are passed over, and among equal lengths the
            // earliest start stays.
            if (std::isfinite(d) && (best < 0 || d < bestDistance)) {
                best = i;
                bestDistance = d;
            }
        }
        if (best < 0) {
            return 0;
        }
        for (long long j = 0; j < 4; ++j) {
            quads.push_back(loop[(best + j) % n]);
        }
        // The two entries between the ends of the closing side leave the loop: ids 0 to 6 cut at 0
        // give the quad 0, 1, 2, 3 and leave 0, 3, 4, 5, 6.
        const long long a = (best + 1) % n;
        const long long b = (best + 2) % n;
        const long long later = a > b ? a : b;
        const long long earlier = a > b ? b : a;
        // The higher index goes first, as erasing the lower one would shift it. At the wrap a is
        // the higher: n = 6 and best = 4 give 5 and 0.
        loop.erase(loop.begin() + later);
        loop.erase(loop.begin() + earlier);
        positions.erase(positions.begin() + later);
        positions.erase(positions.begin() + earlier);
    }
    return 1;
}

int KRPolygonRecordServer::closeQuadByTargetWeld(KRArray<int>& weldCorners, KRArray<int>& weldTargets,
                                                 const KRArray<int>& quad,
                                                 const KRStaticArray<const KRVec3f>& positions,
                                                 const KRArrayByBlocs<int>& vertexCorners, float maxSquaredLength) {
    if (quad.size() != 4) {
        return 0;
    }
    const double d02 = squaredDistance(positions[quad[0]], positions[quad[2]]);
    const double d13 = squaredDistance(positions[quad[1]], positions[quad[3]]);
    int from = -1;
    int target = -1;
    // A ninth of the squared length is a third of the length: 1 against 16 passes, 4 against 16
    // does not. Equal diagonals, both zero included, queue nothing.
    if (d02 < d13 / 9.0 && d02 < maxSquaredLength) {
        from = quad[0];
        target = quad[2];
    } else if (d13 < d02 / 9.0 && d13 < maxSquaredLength) {
        from = quad[1];
        target = quad[3];
    } else {
        return 0;
    }
    for (const int corner : vertexCorners.getBloc(from)) {
        weldCorners.push_back(corner);
        weldTargets.push_back(target);
    }
    return 1;
}

bool KRPolygonRecordServer::searchExistingFace(const ARA_SubMeshData& part, const KRArray<VertexNode*>& nodes) {
    const KRArrayByBlocs<int>& store = *part.tracedPolygons;
    for (long long p = 0; p < store.getNumBlocs(); ++p) {
        if (store.getBlocSize(p) != nodes.size()) {
            continue;
        }
        const KRStaticArray<const int> polygon = store.getBloc(p);
        bool same = true;
        // Comparison starts at position 0, so the same loop begun at another node is no match.
        // Reaching a node that is not a seed ends the whole search.
        for (long long k = 0; k < nodes.size() && same; ++k) {
            if (!nodes[k]->isSeed()) {
                return false;
            }
            same = polygon[k] == nodes[k]->id;
        }
        if (same) {
            return true;
        }
    }
    return false;
}
