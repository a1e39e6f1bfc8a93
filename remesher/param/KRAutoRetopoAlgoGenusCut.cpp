// The loops that open the handles a tree cut leaves: the complement of a dual
// spanning tree over the UV topology, without its dangling branches and with
// its zigzags straightened. The dual tree crosses edges near the existing cut
// for free, so the loops stay away from it, and crosses constrained edges
// last, so the loops run along borders and curves where they can.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRArrayServer.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopology.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRUVCutServer.h"

#include <limits>

namespace {

// Finds the cut loops in stages that share one numbering of edges and triangles. GenusSearch grows
// a forest over the triangles and records each one's parent, buildDualSpanningTreeEdgeFlags turns
// the parents into flags on the edges the forest did not cross, and pruning and straightening then
// shrink those flags in place while keeping one array of vertex degrees in step. The free edges
// and constrained chains must be set before the search runs, since it reads them as it walks. A
// second entry point searches and flags in a single walk and ends with the same pruning.
constexpr float kUnreached = std::numeric_limits<float>::max();
// A swap can put into the cut an edge numbered below the current one, which the sweep has already
// gone past, so a further pass gives it its turn.
constexpr int kStraighteningPasses = 3;

// The working data of one genus-reduction search over the UV topology.
struct GenusSearch {
    // Parents start at -1 and distances at the largest float, so the first path to a triangle
    // counts as shorter.
    explicit GenusSearch(const KRMeshTopoCache& cache) : topo(&cache) {
        const int E = cache.numEdges;
        const int corners = static_cast<int>(cache.fae.size());
        blocked.resize(E, false);
        constrained.resize(E, false);
        chainOfEdge.resize(E, -1);
        pending.reserve(E / 10);
        inPending.resize(corners, false);
        triDist.resize(corners / 3, kUnreached);
        triParent.resize(corners / 3, -1);
        queue.init(corners / 3);
    }

    const KRMeshTopoCache* topo = nullptr;
    // A set bit opens the edge to the search at no cost. It is tested before the constrained bit,
    // so an edge with both is free.
    KRBoolArray blocked;
    KRBoolArray constrained;
    // The index into chainLength, or -1 for an edge in no chain.
    KRArray<int> chainOfEdge;
    KRArray<int> chainLength;
    KRArray<float> triDist;
    // A root holds its own index, so reached() is true for it as well.
    KRArray<int> triParent;
    KRUABIndexList queue;
    // Corners rather than edges, so that corner / 3 still tells from which side the constrained
    // edge was met.
    KRArray<int> pending;
    // A triangle that gets a shorter distance is queued again and meets the same constrained edges
    // again; this bit keeps the corner from being listed twice, and has to be cleared when the
    // corner leaves the list.
    KRBoolArray inPending;

    int otherTri(int corner) const { return KRUVCutServer::otherFace(topo->e2c, topo->fae[corner], corner / 3); }
    bool reached(int t) const { return triParent[t] >= 0; }
    void reach(int t, int parent, float dist) {
        triParent[t] = parent;
        triDist[t] = dist;
    }
    void addPending(int corner) {
        if (!inPending.getBit(corner)) {
            inPending.setBit(corner);
            pending.push_back(corner);
        }
    }
    // Every UV edge around a UV border vertex whose vertex is not singular
    // is crossed for free.
    void blockAroundUVBorder(const ARA_SubMeshData& part, const KRArray<int>& uvToVertex, int vertexCount);
    void setConstrainedChains(const KRArray<int>& constrainedList, const KRMeshUVs& uvs);
    // The 0-1 search from every root in turn.
    void run();
    void grow();
    // Crosses the longest constrained chain that the pending corners reach;
    // false when no pending corner can be crossed.
    bool crossPendingChain();
};

// A border vertex frees the whole fan of edges around it, so the search slips along the existing
// cut and those edges tend to drop out of the complement. Around a singular vertex the edges keep
// their cost, unless their other end frees them, which leaves the loops a way to join the cut
// there.
void GenusSearch::blockAroundUVBorder(const ARA_SubMeshData& part, const KRArray<int>& uvToVertex, int vertexCount) {
    KRBoolArray singular(vertexCount, false);
    for (const int v : part.singularVertices) {
        if (v >= 0 && v < vertexCount) {
            singular.setBit(v);
        }
    }
    topo->updateBorderVertices();
    for (const int uv : topo->borderVertices) {
        const int v = uv < uvToVertex.size() ? uvToVertex[uv] : -1;
        if (KRArrayServer::isTagged(singular, v)) {
            continue;
        }
        for (const int e : topo->v2e.getBloc(uv)) {
            blocked.setBit(e);
        }
    }
}

// Chain numbers start at 0 and index chainLength, so this expects a fresh search: a second call
// would append lengths while the numbers began again at 0. Edges the grouping does not return keep
// -1, and crossPendingChain passes over them.
void GenusSearch::setConstrainedChains(const KRArray<int>& constrainedList, const KRMeshUVs& uvs) {
    for (const int e : constrainedList) {
        constrained.setBit(e);
    }
    KRArrayByBlocs<int> chainEdges;
    KRArrayByBlocs<int> chainVertices;
    KRMeshTopoAlgo::GroupConnectedEdgesDatas options;
    KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(chainEdges, chainVertices, constrainedList, uvs, options);
    for (int chain = 0; chain < chainEdges.getNumBlocs(); ++chain) {
        chainLength.push_back(static_cast<int>(chainEdges.getBlocSize(chain)));
        for (const int e : chainEdges.getBloc(chain)) {
            chainOfEdge[e] = chain;
        }
    }
}

// Ordinary edges are exhausted first, then one constrained edge is crossed and the ground behind
// it is grown before another is considered. Each crossing reaches a new triangle, so the inner
// loop ends.
void GenusSearch::run() {
    for (int root = 0; root < triParent.size(); ++root) {
        if (reached(root)) {
            continue;
        }
        reach(root, root, 0.0f);
        queue.pushFIFO(root);
        do {
            grow();
        } while (!pending.empty() && crossPendingChain());
    }
}

// Free crossings go to the front of the queue and unit-cost ones to the back, which serves
// triangles by distance without sorting. From a triangle at distance 2, a free edge hands on 2 and
// is served next, while an ordinary edge hands on 3 and waits.
void GenusSearch::grow() {
    for (int t = queue.pop(); t >= 0; t = queue.pop()) {
        for (int c = 3 * t; c < 3 * t + 3; ++c) {
            const int e = topo->fae[c];
            const int n = e >= 0 ? KRUVCutServer::otherFace(topo->e2c, e, t) : -1;
            if (n < 0) {
                continue;
            }
            if (blocked.getBit(e)) {
                // The strict test stops two triangles joined by a free edge from handing the same
                // distance back and forth. A triangle already reached can still change parent
                // here.
                if (triDist[t] < triDist[n]) {
                    reach(n, t, triDist[t]);
                    queue.pushFILO(n);
                }
            } else if (constrained.getBit(e)) {
                // The triangle beyond may yet be reached by a way round the chain, so the edge is
                // only noted for later.
                if (!reached(n)) {
                    addPending(c);
                }
            } else if (triDist[t] + 1.0f < triDist[n]) {
                reach(n, t, triDist[t] + 1.0f);
                queue.pushFIFO(n);
            }
        }
    }
}

// Crosses a single edge of the chosen chain. Growth then spreads behind it, and where it reaches
// the far triangles the chain's other edges stay uncrossed and so remain in the cut. With chains
// of 5 and 12 edges pending, the one of 12 is opened first, and the growth behind it may come
// round to the far side of the other and spare it any crossing. Equal lengths keep the one met
// first.
bool GenusSearch::crossPendingChain() {
    int chosen = -1;
    for (const int c : pending) {
        const int chain = chainOfEdge[topo->fae[c]];
        const int n = otherTri(c);
        if (chain >= 0 && n >= 0 && !reached(n) && (chosen < 0 || chainLength[chain] > chainLength[chosen])) {
            chosen = chain;
        }
    }
    // The corners left face reached triangles or belong to no chain. Their bits go with them, so
    // the next root starts with an empty list.
    if (chosen < 0) {
        for (const int c : pending) {
            inPending.clearBit(c);
        }
        pending.clear();
        return false;
    }
    bool crossed = false;
    for (const int c : pending) {
        const int n = otherTri(c);
        if (!crossed && chainOfEdge[topo->fae[c]] == chosen && n >= 0 && !reached(n)) {
            // The distance is read now rather than when the corner was listed, so a shorter path
            // found in between counts.
            reach(n, c / 3, triDist[c / 3] + 1.0f);
            queue.pushFIFO(n);
            crossed = true;
        }
    }
    KRArray<int> kept;
    for (const int c : pending) {
        const int n = otherTri(c);
        if (n >= 0 && !reached(n)) {
            kept.push_back(c);
        } else {
            inPending.clearBit(c);
        }
    }
    pending.swap(kept);
    return true;
}

// The UV edges of the triangles of the mirrored half.
KRArray<int> skippedTriangleEdges(const ARA_SubMeshData& part, const KRMeshTopoCache& topo) {
    // An edge between two skipped triangles is listed twice, which is harmless because the caller
    // only sets or clears bits with it.
    KRArray<int> out;
    const long long T = topo.fae.size() / 3;
    for (int t = 0; t < T && t < part.symmetrySkipTris.size(); ++t) {
        if (!part.symmetrySkipTris.getBit(t)) {
            continue;
        }
        for (int c = 3 * t; c < 3 * t + 3; ++c) {
            if (topo.fae[c] >= 0) {
                out.push_back(topo.fae[c]);
            }
        }
    }
    return out;
}

// The number of cut edges at each vertex.
void cutDegrees(KRArray<int>& degree, const KRBoolArray& cut, const KRMeshTopoCache& topo, int vertexCount) {
    degree.clear();
    degree.resize(vertexCount, 0);
    for (int e = 0; e < topo.numEdges && e < cut.size(); ++e) {
        if (cut.getBit(e)) {
            ++degree[topo.edges[2 * e]];
            ++degree[topo.edges[2 * e + 1]];
        }
    }
}

// Peels the cut from its free ends inwards. On a branch a-b-c-d whose end d lies on a loop, the
// degrees are 1, 2, 2, 3: removing a-b makes b a free end, then c, and d drops to 2 and stops the
// peeling. Border vertices are never queued, so a path that ends on the border stays whole.
void pruneDanglingBranches(KRBoolArray& cut, KRArray<int>& degree, const KRMeshTopoCache& topo) {
    KRUABIndexList queue(static_cast<int>(degree.size()));
    for (int v = 0; v < degree.size(); ++v) {
        if (degree[v] == 1 && !KRUVCutServer::isBorderVertex(topo, v)) {
            queue.pushFIFO(v);
        }
    }
    for (int v = queue.pop(); v >= 0; v = queue.pop()) {
        // Both ends of a lone edge are queued; the first one popped removes it, and the second
        // finds nothing left.
        if (degree[v] == 0) {
            continue;
        }
        for (const int e : topo.v2e.getBloc(v)) {
            if (!cut.getBit(e)) {
                continue;
            }
            cut.clearBit(e);
            degree[v] = 0;
            const int w = KRUVCutServer::otherEnd(topo.edges, e, v);
            if (--degree[w] == 1 && !KRUVCutServer::isBorderVertex(topo, w)) {
                queue.pushFIFO(w);
            }
            // Degrees only fall, so a queued vertex has at most this one cut edge.
            break;
        }
    }
}

// A path round two sides of a triangle through a vertex of degree 2 takes
// the third side instead. True when something changed.
bool straightenOnce(KRBoolArray& cut, KRArray<int>& degree, const KRMeshTopoCache& topo,
                    const KRArray<int>& cornerToUV) {
    bool changed = false;
    const auto isBorder = [&](int e) { return topo.e2c.getBlocSize(e) == 1; };
    for (int e = 0; e < cut.size(); ++e) {
        if (!cut.getBit(e)) {
            continue;
        }
        for (const int c : topo.e2c.getBloc(e)) {
            // Steps within the triangle: for c = 7, triangle 2, next is 6 + 8 % 3 = 8 and prev is
            // 6 + 9 % 3 = 6.
            const int next = 3 * (c / 3) + (c + 1) % 3;
            const int prev = 3 * (c / 3) + (c + 2) % 3;
            const int e1 = topo.fae[next];
            const int e2 = topo.fae[prev];
            if (e1 < 0 || e2 < 0) {
                continue;
            }
            int v = -1;
            int gone = -1;
            int added = -1;
            if (cut.getBit(e1) && !cut.getBit(e2) && !isBorder(e2)) {
                // The edge of c runs from c to next and the edge of next goes on to prev, so the
                // two cut edges meet at next; in the other case they meet at c.
                v = cornerToUV[next];
                gone = e1;
                added = e2;
            } else if (cut.getBit(e2) && !cut.getBit(e1) && !isBorder(e1)) {
                v = cornerToUV[c];
                gone = e2;
                added = e1;
            } else {
                continue;
            }
            // A third cut edge at v would be left hanging by the shortcut, and a path through a
            // border vertex would lose its contact with the border.
            if (degree[v] != 2 || KRUVCutServer::isBorderVertex(topo, v)) {
                continue;
            }
            cut.clearBit(e);
            cut.clearBit(gone);
            cut.setBit(added);
            // The two outer vertices each lose one cut edge and gain one, so only the degree of v
            // changes.
            degree[v] = 0;
            changed = true;
            // The edge e has left the cut, so its other triangle must not be tried.
            break;
        }
    }
    return changed;
}

// The UV edges of the part's constrained edges, each once, in the order
// the edges give them. Gathered into the one list, each edge's lookup
// searched the whole list for its UV edges: a part of 100,000 border edges
// (a fan's rim) spent seconds here, deaf to a stop.
KRArray<int> constrainedUVEdges(const ARA_SubMeshData& part, const KRMeshUVs& uvs, const KRMeshTopoCache& topo) {
    KRArray<int> list;
    KRBoolArray listed(topo.numEdges, false);
    KRArray<int> ofEdge;
    for (const int e : part.constrainedEdges) {
        ofEdge.clear();
        uvs.getEdgesUVFromEdgeInd(ofEdge, e);
        for (const int uvEdge : ofEdge) {
            if (uvEdge >= listed.size()) {
                listed.resize(uvEdge + 1LL, false);
            }
            if (!listed.getBit(uvEdge)) {
                listed.setBit(uvEdge);
                list.push_back(uvEdge);
            }
        }
    }
    return list;
}

}  // namespace

// The result reaches flags only through the final swap, so an abort leaves the caller's flags as
// they were.
KRPartOutcome KRAutoRetopoAlgo::buildGenusReductionCuttingEdges_NEW(ARA_SubMeshData& part, KRBoolArray& flags,
                                                                    const KRAutoRetopoAlgo_SpanningTree&) {
    KRMesh& mesh = *part.inputRefMesh;
    KRMeshUVs& uvs = KRUVCutServer::partUVs(mesh);
    uvs.takeMeshTypeOfMesh();
    const KRMeshTopoCache& topo = *uvs.getTopoCache(true);
    const bool symmetric = KRUVCutServer::isSymmetricPart(*this, part);
    const KRArray<int> skippedEdges = symmetric ? skippedTriangleEdges(part, topo) : KRArray<int>();
    GenusSearch s(topo);
    s.blockAroundUVBorder(part, uvs.getUVsToVerticesCache(true), mesh.getNumVertices());
    // Being free is not enough to keep these edges out of the cut: a forest cannot cross every
    // edge around a vertex without closing a ring, so the same list is cleared from the cut again
    // below.
    for (const int e : skippedEdges) {
        s.blocked.setBit(e);
    }
    // Has to precede constrainedUVEdges, which reads the list this call updates.
    calcUVs_updateCollectedConstrainedEdges(part);
    s.setConstrainedChains(constrainedUVEdges(part, uvs, topo), uvs);
    s.run();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }

    KRBoolArray cut;
    buildDualSpanningTreeEdgeFlags(cut, topo, s.triParent);
    for (const int e : skippedEdges) {
        cut.clearBit(e);
    }
    KRArray<int> degree;
    cutDegrees(degree, cut, topo, uvs.getNumVertices());
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    pruneDanglingBranches(cut, degree, topo);
    for (int pass = 0; pass < kStraighteningPasses; ++pass) {
        if (!straightenOnce(cut, degree, topo, uvs.getCornerIndices())) {
            break;
        }
    }
    flags.swap(cut);
    return KRPartOutcome::kDone;
}

// Starts with every edge flagged and clears the crossed ones. On a closed torus of 7 vertices, 21
// edges and 14 triangles, the tree crosses 13 edges and leaves 8; a tree over the 7 vertices needs
// 6, so the 2 extra edges close the two loops that survive pruning.
void KRAutoRetopoAlgo::buildDualSpanningTreeEdgeFlags(KRBoolArray& flags, const KRMeshTopoCache& cache,
                                                      const KRArray<int>& faceParents) {
    flags.clearArray();
    flags.resize(cache.numEdges, true);
    for (int f = 0; f < faceParents.size(); ++f) {
        const int p = faceParents[f];
        // A root is its own parent: no dual-tree edge leads to it, and the
        // lookup of a face with itself would answer one of its own edges.
        if (p < 0 || p == f) {
            continue;
        }
        const int e = cache.findEdgeFrom2Faces(f, p);
        if (e >= 0) {
            flags.clearBit(e);
        }
    }
    // A border edge has no triangle beyond it, so no parent link could have cleared it.
    cache.updateBorderAndNMFEdges();
    for (const int e : cache.borderEdges) {
        flags.clearBit(e);
    }
}

// Distances play no part here: the first arrival at a triangle is final, and its edge leaves the
// cut at once. Without both chain arrays every edge counts as unconstrained and the walk is plain
// breadth-first.
int KRAutoRetopoAlgo::buildGenusReductionCuttingEdges(KRBoolArray& flags, const KRMeshTopology& topology,
                                                      const KRArray<int>* chainOfEdge,
                                                      const KRArray<int>* chainLength) {
    const KRMeshTopoCache& topo = *topology.getTopoCache(true);
    const int E = topo.numEdges;
    const int T = topology.getNumCorners() / 3;
    const auto chainOf = [&](int e) {
        return chainOfEdge != nullptr && chainLength != nullptr && e < chainOfEdge->size() ? (*chainOfEdge)[e] : -1;
    };
    KRBoolArray cut(E, true);
    for (int e = 0; e < E; ++e) {
        if (topo.e2c.getBlocSize(e) != 2) {
            cut.clearBit(e);
        }
    }
    KRBoolArray reached(T, false);
    KRUABIndexList queue(T);
    KRArray<int> pending;
    // Marking the triangle as it is queued, not as it is popped, lets it in only once, so no
    // corner can be listed twice in pending.
    const auto cross = [&](int corner, int n) {
        reached.setBit(n);
        cut.clearBit(topo.fae[corner]);
        queue.pushFIFO(n);
    };
    for (int root = 0; root < T; ++root) {
        if (reached.getBit(root)) {
            continue;
        }
        reached.setBit(root);
        queue.pushFIFO(root);
        for (;;) {
            for (int t = queue.pop(); t >= 0; t = queue.pop()) {
                for (int c = 3 * t; c < 3 * t + 3; ++c) {
                    const int e = topo.fae[c];
                    const int n = e >= 0 ? KRUVCutServer::otherFace(topo.e2c, e, t) : -1;
                    if (n < 0 || reached.getBit(n)) {
                        continue;
                    }
                    if (chainOf(e) >= 0) {
                        pending.push_back(c);
                    } else {
                        cross(c, n);
                    }
                }
            }
            int longest = -1;
            for (const int c : pending) {
                const int chain = chainOf(topo.fae[c]);
                const int n = KRUVCutServer::otherFace(topo.e2c, topo.fae[c], c / 3);
                if (!reached.getBit(n) && (longest < 0 || (*chainLength)[chain] > (*chainLength)[longest])) {
                    longest = chain;
                }
            }
            if (longest < 0) {
                pending.clear();
                break;
            }
            KRArray<int> kept;
            // All the pending corners of the longest chain are crossed in this round, unlike in
            // GenusSearch. The reached bit is read afresh for each, so a triangle facing two of
            // them is entered once.
            for (const int c : pending) {
                const int n = KRUVCutServer::otherFace(topo.e2c, topo.fae[c], c / 3);
                if (reached.getBit(n)) {
                    continue;
                }
                if (chainOf(topo.fae[c]) == longest) {
                    cross(c, n);
                } else {
                    kept.push_back(c);
                }
            }
            pending.swap(kept);
        }
    }
    KRArray<int> degree;
    cutDegrees(degree, cut, topo, topology.getNumVertices());
    pruneDanglingBranches(cut, degree, topo);
    flags.swap(cut);
    return 0;
}
