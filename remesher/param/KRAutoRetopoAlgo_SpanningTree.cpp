/*
 * Links seed vertices and vertex groups by a minimum spanning tree whose links are paths of mesh
 * edges. Regions grow from all seeds at once, each vertex recording its distance, source, root and
 * the edge it was reached by. Where two regions meet, the cheapest crossing edge becomes the
 * proposal for that pair of sources, and proposals that join separate components are kept as meta
 * edges and expanded into paths. The steps pass their results through member arrays, so their
 * order is fixed. Lookups between nodes, mesh edges and meta edges are built by a separate call
 * afterwards.
 */
#include "remesher/param/KRAutoRetopoAlgo_SpanningTree.h"

#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRUnionFind.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/param/KRUVCutServer.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace {

// Larger than any real path cost, so the first finite distance offered to a vertex wins. Vertices
// still at this value have source -1.
constexpr float kUnreached = std::numeric_limits<float>::max();
// Kind of a node made from an input vertex; these are created up front, before any group gets a
// source.
constexpr int kSeedNode = 0;
// Kind of a node made for a group's root vertex, created only once a kept proposal ends there.
constexpr int kGroupNode = 5;

template <typename T>
void freeArray(KRArray<T>& a) {
    KRArray<T>().swap(a);
}

// out: for each of count items, the values of the entries that name it, in
// entry order (a counting sort).
void countingSortByItem(KRArrayByBlocs<int>& out, int count, const KRArray<int>& items, const KRArray<int>& values) {
    // Every item must lie in [0, count), since it indexes the offsets directly. For count 2, items
    // [1, 0, 1] and values [7, 8, 9], the result is offsets [0, 1, 3] and items [8, 7, 9].
    out.offsets.clear();
    out.offsets.resize(count + 1, 0);
    // Counts go one slot to the right, so that the running sum below turns offsets[i] into the
    // start of bloc i.
    for (const int item : items) {
        ++out.offsets[item + 1];
    }
    for (int i = 0; i < count; ++i) {
        out.offsets[i + 1] += out.offsets[i];
    }
    out.items.clear();
    out.items.resize(items.size(), 0);
    // A separate write cursor per bloc, because advancing the offsets themselves would destroy the
    // bloc starts.
    KRArray<int> fill(out.offsets.begin(), out.offsets.end() - 1);
    for (int k = 0; k < items.size(); ++k) {
        out.items[fill[items[k]]++] = values[k];
    }
}

// Packs the pair into one key, a in the high half and b in the low. The unsigned cast stops a
// negative b from spreading its sign into a's half. The pair (1, 2) gives 4294967298.
long long pairKey(int a, int b) { return (static_cast<long long>(a) << 32) | static_cast<unsigned int>(b); }

}  // namespace

KRAutoRetopoAlgo_SpanningTree::KRAutoRetopoAlgo_SpanningTree() { clearOutputs(); }

void KRAutoRetopoAlgo_SpanningTree::setInputVertices(const KRArray<int>& vertices) {
    // Passing the member itself is allowed and changes nothing.
    if (&vertices != &inputVertices) {
        inputVertices = vertices;
    }
}

// The mesh and weights are only pointed to, so they are dropped here and not deleted.
void KRAutoRetopoAlgo_SpanningTree::clearInputs() {
    mesh = nullptr;
    edgeWeights = nullptr;
    inputVertices.clear();
    vertexGroups.clear();
    skipBorderEdges = false;
    blockBorderVertices = false;
}

void KRAutoRetopoAlgo_SpanningTree::clearOutputs() {
    treeEdgeFlags.clearArray();
    vertexDist.clear();
    vertexSource.clear();
    vertexPrevEdge.clear();
    vertexRoot.clear();
    adjSourcePairs.clear();
    adjBestEdge.clear();
    adjCost.clear();
    adjPaths.clear();
    adjMetaEdge.clear();
    metaEdgeNodes.clear();
    metaEdgeCost.clear();
    metaEdgeMeshEdge.clear();
    metaEdgePaths.clear();
    nodeVertex.clear();
    nodeKind.clear();
    nodeSource.clear();
    nodeToMetaEdges.clear();
    vertexToNode.clear();
    edgeToMetaEdges.clear();
}

void KRAutoRetopoAlgo_SpanningTree::clear() {
    clearInputs();
    clearOutputs();
}

void KRAutoRetopoAlgo_SpanningTree::releaseMemory() {
    freeArray(inputVertices);
    treeEdgeFlags.releaseMemory();
    freeArray(vertexDist);
    freeArray(vertexSource);
    freeArray(vertexPrevEdge);
    freeArray(vertexRoot);
    freeArray(adjSourcePairs);
    freeArray(adjBestEdge);
    freeArray(adjCost);
    freeArray(adjPaths);
    freeArray(adjMetaEdge);
    freeArray(metaEdgeNodes);
    freeArray(metaEdgeCost);
    freeArray(metaEdgeMeshEdge);
    freeArray(metaEdgePaths);
    freeArray(nodeVertex);
    freeArray(nodeKind);
    freeArray(nodeSource);
    KRArrayByBlocs<int>().swap(nodeToMetaEdges);
    freeArray(vertexToNode);
}

void KRAutoRetopoAlgo_SpanningTree::computeSpanningTree_MSpT() { computeSpanningTree_MSpT_internal(true); }

// Old results are cleared before the input checks, so a missing mesh or too few weights leaves
// empty outputs and not those of the last run. Clearing also matters for the resizes below, which
// must fill every vertex entry with its start value.
void KRAutoRetopoAlgo_SpanningTree::computeSpanningTree_MSpT_internal(bool) {
    clearOutputs();
    if (mesh == nullptr || edgeWeights == nullptr) {
        return;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    if (edgeWeights->size() < topo->numEdges) {
        return;
    }
    const int V = mesh->getNumVertices();
    vertexDist.resize(V, kUnreached);
    vertexSource.resize(V, -1);
    vertexRoot.resize(V, -1);
    vertexPrevEdge.resize(V, -1);
    const long long nodeReserve = inputVertices.size() + vertexGroups.size() + 3;
    nodeVertex.reserve(nodeReserve);
    nodeKind.reserve(nodeReserve);
    nodeSource.reserve(nodeReserve);

    KRArrayByBlocs<int> joinBlocks;
    KRArray<int> seeds;
    const int inputSourceCount = seedSources(joinBlocks, seeds);
    growRegions(seeds);
    findProposals();
    keepSpanningProposals(joinBlocks, inputSourceCount);

    treeEdgeFlags.resize(topo->numEdges, false);
    metaEdgePaths.resizeBySwap(metaEdgeMeshEdge.size());
    // Proposals that were not kept have meta edge -1 and get no path. Paths may share mesh edges
    // near a common root; the flag is simply set again.
    for (int proposal = 0; proposal < adjMetaEdge.size(); ++proposal) {
        const int m = adjMetaEdge[proposal];
        if (m < 0) {
            continue;
        }
        buildPath(metaEdgePaths[m], proposal);
        for (const int e : metaEdgePaths[m]) {
            treeEdgeFlags.setBit(e);
        }
    }
}

// Numbers the sources: one for each distinct valid input vertex, then at most one for each group.
// Returns the number of input sources, which later tells the two kinds apart. Input vertices must
// come first, because a group claims only vertices that have no source yet.
int KRAutoRetopoAlgo_SpanningTree::seedSources(KRArrayByBlocs<int>& joinBlocks, KRArray<int>& seeds) {
    const int V = static_cast<int>(vertexDist.size());
    int nextSource = 0;
    for (const int v : inputVertices) {
        // Skips out-of-range vertices and repeats. Since a node and a source are added together,
        // the node index of an input source equals its source number, which nodeOfSource relies
        // on.
        if (v < 0 || v >= V || vertexSource[v] >= 0) {
            continue;
        }
        vertexDist[v] = 0.0f;
        vertexSource[v] = nextSource;
        vertexRoot[v] = v;
        nodeVertex.push_back(v);
        nodeKind.push_back(kSeedNode);
        nodeSource.push_back(nextSource);
        seeds.push_back(v);
        ++nextSource;
    }
    const int inputSourceCount = nextSource;
    KRArray<int> block;
    // The group that last listed each source in its block: no search of the
    // block for a source that is already in it.
    KRArray<int> listedByGroup(V + 1, -1);
    for (int g = 0; g < vertexGroups.size(); ++g) {
        const KRStaticArray<int>& group = vertexGroups[g];
        block.clear();
        bool hasUnreached = false;
        for (const int v : group) {
            if (v < 0 || v >= V) {
                continue;
            }
            if (vertexSource[v] < 0) {
                hasUnreached = true;
            } else if (vertexRoot[v] == v && listedByGroup[vertexSource[v]] != g) {
                listedByGroup[vertexSource[v]] = g;
                block.push_back(vertexSource[v]);
            }
        }
        // A block lists sources that count as connected from the start. If a group holds input
        // vertices with sources 0 and 2 plus unclaimed vertices, and the next free source is 5,
        // its block is 0, 2, 5. A group with no claimed vertex needs no block, as its vertices all
        // share one new source.
        if (!block.empty()) {
            if (hasUnreached) {
                // This number is handed to the unclaimed vertices in the loop below, so it must
                // not advance before then.
                block.push_back(nextSource);
            }
            joinBlocks.addBloc(KRStaticArray<const int>(block.begin(), block.end()));
        }
        bool seeded = false;
        for (const int v : group) {
            if (v < 0 || v >= V || vertexSource[v] >= 0) {
                continue;
            }
            vertexDist[v] = 0.0f;
            vertexSource[v] = nextSource;
            vertexRoot[v] = v;
            seeds.push_back(v);
            seeded = true;
        }
        // One step for the whole group, not one for each vertex; a group whose vertices were all
        // claimed uses up no number.
        if (seeded) {
            ++nextSource;
        }
    }
    return inputSourceCount;
}

// An edge with a single corner in e2c is a border edge; such edges are refused only while
// skipBorderEdges is set.
bool KRAutoRetopoAlgo_SpanningTree::isWalkable(int edge) const {
    return !skipBorderEdges || mesh->getTopoCache(false)->e2c.getBlocSize(edge) != 1;
}

// Shortest distances from all seeds together, by repeated relaxation over a FIFO queue. A vertex
// is queued again whenever its distance drops, so a later and cheaper route still reaches its
// neighbours. Weights must not be negative, or a distance could keep falling without end.
void KRAutoRetopoAlgo_SpanningTree::growRegions(const KRArray<int>& seeds) {
    const KRMeshTopoCache* topo = mesh->getTopoCache(false);
    const KRArray<float>& w = *edgeWeights;
    KRBoolArray border;
    if (blockBorderVertices) {
        topo->buildBorderVerticesFlags(border);
    }
    KRUABIndexList queue(static_cast<int>(vertexDist.size()));
    queue.pushFIFO(seeds);
    for (int v = queue.pop(); v >= 0; v = queue.pop()) {
        for (const int e : topo->v2e.getBloc(v)) {
            if (!isWalkable(e)) {
                continue;
            }
            const int other = KRUVCutServer::otherEnd(topo->edges, e, v);
            // Only entering a border vertex is blocked. A seed that lies on the border still
            // spreads inward.
            if (blockBorderVertices && other < border.size() && border.getBit(other)) {
                continue;
            }
            const float d = vertexDist[v] + w[e];
            // The strict comparison keeps the first route found on a tie and lets the queue run
            // dry. The four values change together, so that source, root and previous edge
            // describe the same route.
            if (d < vertexDist[other]) {
                vertexDist[other] = d;
                vertexSource[other] = vertexSource[v];
                vertexRoot[other] = vertexRoot[v];
                vertexPrevEdge[other] = e;
                queue.pushFIFO(other);
            }
        }
    }
}

// Looks for edges whose ends belong to different sources and keeps the cheapest one for each pair.
// It needs the final distances, so it runs after growRegions.
void KRAutoRetopoAlgo_SpanningTree::findProposals() {
    const KRMeshTopoCache* topo = mesh->getTopoCache(false);
    const KRArray<float>& w = *edgeWeights;
    std::unordered_map<long long, int> proposalOfPair;
    for (int e = 0; e < topo->numEdges; ++e) {
        if (!isWalkable(e)) {
            continue;
        }
        const int p = topo->edges[2 * e];
        const int q = topo->edges[2 * e + 1];
        const int a = vertexSource[p];
        const int b = vertexSource[q];
        if (a < 0 || b < 0 || a == b) {
            continue;
        }
        // Length of the whole route from root to root through this edge: end distances 1.5 and 2
        // with an edge weight of 0.5 cost 4.
        const float cost = vertexDist[p] + vertexDist[q] + w[e];
        // Ordering the pair makes a crossing from a to b and one from b to a share a single
        // proposal.
        const auto found = proposalOfPair.find(pairKey(std::min(a, b), std::max(a, b)));
        if (found != proposalOfPair.end()) {
            if (cost < adjCost[found->second]) {
                adjCost[found->second] = cost;
                adjBestEdge[found->second] = e;
            }
            continue;
        }
        proposalOfPair.emplace(pairKey(std::min(a, b), std::max(a, b)), static_cast<int>(adjCost.size()));
        adjSourcePairs.push_back(std::min(a, b));
        adjSourcePairs.push_back(std::max(a, b));
        adjBestEdge.push_back(e);
        adjCost.push_back(cost);
    }
    adjMetaEdge.resize(adjCost.size(), -1);
}

// Kruskal's method: proposals are taken from cheapest to dearest, and one is kept only if its two
// sources are still in different components. Sources with no connecting proposal stay separate, so
// the result can be a forest.
void KRAutoRetopoAlgo_SpanningTree::keepSpanningProposals(const KRArrayByBlocs<int>& joinBlocks, int inputSourceCount) {
    int sourceCount = 0;
    for (const int s : vertexSource) {
        sourceCount = std::max(sourceCount, s + 1);
    }
    for (const int s : joinBlocks.items) {
        sourceCount = std::max(sourceCount, s + 1);
    }
    // Join blocks assign labels in order: a source of two blocks keeps the
    // label of the later one.
    KRArray<int> label(sourceCount, 0);
    std::iota(label.begin(), label.end(), 0);
    for (int b = 0; b < joinBlocks.getNumBlocs(); ++b) {
        const KRStaticArray<const int> block = joinBlocks.getBloc(b);
        // A block always has at least one entry, because seedSources adds only non-empty ones; the
        // dereference depends on that.
        const int smallest = *std::min_element(block.begin(), block.end());
        for (const int s : block) {
            label[s] = smallest;
        }
    }
    KRArray<int> order(adjCost.size(), 0);
    std::iota(order.begin(), order.end(), 0);
    // The stable sort takes equal costs in the order the proposals were found, which keeps the
    // result repeatable.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return adjCost[x] < adjCost[y]; });

    // The component labels: every source starts with the label the join
    // blocks gave it, and merging two components gives all their sources the
    // smaller label.
    KRUnionFind sets(sourceCount);
    KRArray<int> nodeOfVertex(vertexDist.size(), -1);
    for (int n = 0; n < nodeVertex.size(); ++n) {
        nodeOfVertex[nodeVertex[n]] = n;
    }
    for (const int proposal : order) {
        const int a = adjSourcePairs[2 * proposal];
        const int b = adjSourcePairs[2 * proposal + 1];
        // The set is looked up through the label, not the source itself. With a join block 0, 2
        // both labels are 0, so a proposal between those two sources is dropped as already
        // connected.
        const int la = sets.find(label[a]);
        const int lb = sets.find(label[b]);
        if (la == lb) {
            continue;
        }
        sets.join(la, lb);
        const int e = adjBestEdge[proposal];
        const int nodeA = nodeOfSource(a, e, inputSourceCount, nodeOfVertex);
        const int nodeB = nodeOfSource(b, e, inputSourceCount, nodeOfVertex);
        adjMetaEdge[proposal] = static_cast<int>(metaEdgeCost.size());
        metaEdgeNodes.push_back(nodeA);
        metaEdgeNodes.push_back(nodeB);
        metaEdgeCost.push_back(adjCost[proposal]);
        metaEdgeMeshEdge.push_back(e);
    }
}

// Maps a source to its node. An input source is its own node index; a group source can have
// several nodes, one for each root vertex at which a kept proposal ends.
int KRAutoRetopoAlgo_SpanningTree::nodeOfSource(int source, int edge, int inputSourceCount,
                                                KRArray<int>& nodeOfVertex) {
    if (source < inputSourceCount) {
        return source;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(false);
    const int p = topo->edges[2 * edge];
    // Exactly one end of the edge belongs to this source, since a proposal's sources differ.
    const int end = vertexSource[p] == source ? p : topo->edges[2 * edge + 1];
    const int root = vertexRoot[end];
    if (nodeOfVertex[root] < 0) {
        nodeOfVertex[root] = static_cast<int>(nodeVertex.size());
        nodeVertex.push_back(root);
        nodeKind.push_back(kGroupNode);
        nodeSource.push_back(source);
    }
    return nodeOfVertex[root];
}

// Follows the previous edges from v back to its root, giving the edges in that order. A seed has
// no previous edge, so its chain is empty.
void KRAutoRetopoAlgo_SpanningTree::chainToSeed(KRArray<int>& out, int v) const {
    const KRMeshTopoCache* topo = mesh->getTopoCache(false);
    out.clear();
    for (int e = vertexPrevEdge[v]; e >= 0; e = vertexPrevEdge[v]) {
        out.push_back(e);
        v = KRUVCutServer::otherEnd(topo->edges, e, v);
    }
}

// The path runs from the root of the lower-numbered source to the root of the other. If the chains
// back from p and q are [7, 4] and [2], and the crossing edge is 9, the result is [4, 7, 9, 2].
void KRAutoRetopoAlgo_SpanningTree::buildPath(KRArray<int>& path, int proposal) const {
    const KRMeshTopoCache* topo = mesh->getTopoCache(false);
    const int e = adjBestEdge[proposal];
    int p = topo->edges[2 * e];
    int q = topo->edges[2 * e + 1];
    if (vertexSource[q] < vertexSource[p]) {
        std::swap(p, q);
    }
    KRArray<int> tail;
    chainToSeed(path, p);
    std::reverse(path.begin(), path.end());
    path.push_back(e);
    chainToSeed(tail, q);
    path.insert(path.end(), tail.begin(), tail.end());
}

void KRAutoRetopoAlgo_SpanningTree::getPossibleMetaEdge_ConnectingEdgePath(KRArray<int>& path, int proposal) const {
    path.clear();
    if (proposal < 0 || proposal >= adjBestEdge.size()) {
        return;
    }
    buildPath(path, proposal);
}

// Bits are added to whatever the caller's flags already hold, and the array grows as needed. An
// invalid proposal leaves it unchanged.
void KRAutoRetopoAlgo_SpanningTree::getPossibleMetaEdge_ConnectingEdgePath(KRBoolArray& flags, int proposal) const {
    if (proposal < 0 || proposal >= adjBestEdge.size()) {
        return;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(false);
    const int e = adjBestEdge[proposal];
    KRArray<int> half;
    for (const int end : {topo->edges[2 * e], topo->edges[2 * e + 1]}) {
        chainToSeed(half, end);
        for (const int h : half) {
            if (h >= flags.size()) {
                flags.resize(h + 1, false);
            }
            flags.setBit(h);
        }
    }
}

void KRAutoRetopoAlgo_SpanningTree::updatePossibleMetaEdges_ConnectingEdgePath_DEBUG() {
    // The paths are built once and kept until clearOutputs empties them with the other results.
    if (!adjPaths.empty()) {
        return;
    }
    adjPaths.resizeBySwap(adjBestEdge.size());
    for (int proposal = 0; proposal < adjBestEdge.size(); ++proposal) {
        buildPath(adjPaths[proposal], proposal);
    }
}

void KRAutoRetopoAlgo_SpanningTree::buildMetaAdjacencies(bool dropUnusedNodes) {
    nodeToMetaEdges.clear();
    vertexToNode.clear();
    edgeToMetaEdges.clear();
    // Compacts the node arrays to those that a meta edge uses and renumbers the meta edge ends to
    // match. With nodes 0 to 3 and node 1 unused, nodes 2 and 3 become 1 and 2.
    if (dropUnusedNodes) {
        KRArray<int> oldToNew(nodeVertex.size(), -1);
        for (const int n : metaEdgeNodes) {
            oldToNew[n] = 0;
        }
        int kept = 0;
        for (int n = 0; n < oldToNew.size(); ++n) {
            if (oldToNew[n] < 0) {
                continue;
            }
            // The new index never exceeds the old one, so moving entries down in place can't
            // overwrite one that is still to be read.
            oldToNew[n] = kept;
            nodeVertex[kept] = nodeVertex[n];
            nodeKind[kept] = nodeKind[n];
            ++kept;
        }
        nodeVertex.resize(kept, 0);
        nodeKind.resize(kept, 0);
        for (int& n : metaEdgeNodes) {
            n = oldToNew[n];
        }
    }
    const int V = mesh != nullptr ? mesh->getNumVertices() : 0;
    vertexToNode.resize(V, -1);
    for (int n = 0; n < nodeVertex.size(); ++n) {
        if (nodeVertex[n] >= 0 && nodeVertex[n] < V) {
            vertexToNode[nodeVertex[n]] = n;
        }
    }
    // Must follow the compaction, because it groups the meta edges by the renumbered ends.
    buildV2E(nodeToMetaEdges, metaEdgeNodes, static_cast<int>(nodeVertex.size()));
    KRArrayByBlocs<int> paths;
    for (const KRArray<int>& path : metaEdgePaths) {
        paths.addBloc(KRStaticArray<const int>(path.begin(), path.end()));
    }
    const int E = mesh != nullptr ? mesh->getTopoCache(true)->numEdges : 0;
    buildEdgesToMetaEdges(edgeToMetaEdges, E, paths);
}

// Entries 2k and 2k + 1 form pair k, so halving a position gives its pair. Pairs [0, 1, 1, 2] list
// item 0 under pair 0, item 1 under pairs 0 and 1, and item 2 under pair 1.
void KRAutoRetopoAlgo_SpanningTree::buildV2E(KRArrayByBlocs<int>& out, const KRArray<int>& pairs, int count) {
    KRArray<int> pairIndices(pairs.size(), 0);
    for (int k = 0; k < pairs.size(); ++k) {
        pairIndices[k] = k / 2;
    }
    countingSortByItem(out, count, pairs, pairIndices);
}

// Inverts the paths: each path item is tagged with the meta edge it came from, then the tags are
// sorted by mesh edge. An edge shared by two paths lists both.
void KRAutoRetopoAlgo_SpanningTree::buildEdgesToMetaEdges(KRArrayByBlocs<int>& out, int edgeCount,
                                                          const KRArrayByBlocs<int>& metaEdges) {
    KRArray<int> owner(metaEdges.getNumItems(), 0);
    for (int m = 0; m < metaEdges.getNumBlocs(); ++m) {
        for (long long k = metaEdges.getBlocStart(m); k < metaEdges.getBlocStart(m + 1); ++k) {
            owner[k] = m;
        }
    }
    countingSortByItem(out, edgeCount, metaEdges.items, owner);
}

// Gives a half-open range of charts. Chart 4 yields [4, 5), while -1 yields all of them; the
// offsets hold one entry more than there are blocs, hence the minus one.
void KRAutoRetopoAlgo_SpanningTree::_getChartStartEnd(int& start, int& end, int chart,
                                                      const KRMeshChartsCache& charts) {
    if (chart == -1) {
        start = 0;
        end = static_cast<int>(charts.chartsFaceBlocs.offsets.size()) - 1;
        return;
    }
    start = chart;
    end = chart + 1;
}

// Stores the smaller end first, so an edge has the same form whichever way it is given.
void ARA_pushEdge(KRArray<int>& pairs, int a, int b) {
    pairs.push_back(std::min(a, b));
    pairs.push_back(std::max(a, b));
}

// Linear search that accepts either direction and returns the pair's index, not its position: in
// [2, 5, 3, 7], looking for 7 and 3 matches at position 2 and returns 1. Returns -1 if there is no
// match.
int ARA_findEdge(KRArray<int>& pairs, int a, int b) {
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        if ((pairs[i] == a && pairs[i + 1] == b) || (pairs[i] == b && pairs[i + 1] == a)) {
            return i / 2;
        }
    }
    return -1;
}
