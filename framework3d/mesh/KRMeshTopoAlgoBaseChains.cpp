// Edge chains: connected edge groups, chains through vertices of two listed
// edges, and the graph of chains and their end nodes.

#include "framework/app/KRUABIndexList.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

// The end of edge e that is not v (v itself for an edge whose ends are both v).
int otherEnd(const KRArray<int>& edgeVertices, int e, int v) {
    // v must be one of the two ends of e: for an unrelated vertex the first end is returned
    // without notice.
    const int a = edgeVertices[2 * e];
    return a == v ? edgeVertices[2 * e + 1] : a;
}

// The item count becomes the start of the next block, so block b covers items from offsets[b] up
// to offsets[b + 1]. Closing without having pushed an item makes an empty block.
void closeBloc(KRArrayByBlocs<int>& blocs) { blocs.offsets.push_back(static_cast<int>(blocs.items.size())); }

// One run of the chain split; its members are the working state the split
// keeps between its steps.
class ChainSplit {
public:
    // When the caller gives an array for the vertex counts, m_count refers to it directly and the
    // split works in it. It then holds, after the run, the number of distinct listed edges at each
    // vertex, except that vertices made breaks read 3.
    ChainSplit(KRArrayByBlocs<int>& chainEdges, KRArrayByBlocs<int>& chainVertices, const KRMeshTopology& topology,
               KRMeshTopoAlgoBase::GroupConnectedEdgesDatas& datas)
        : m_chainEdges(chainEdges),
          m_chainVertices(chainVertices),
          m_topology(topology),
          m_cache(krValidTopoCache(topology)),
          m_datas(datas),
          m_count(datas.outVertexEdgeCount != nullptr ? *datas.outVertexEdgeCount : m_localCount) {}

    // The steps build on each other: counts decide which vertices are ends and junctions, and
    // breaks alter those counts before any chain is walked. The list must not be empty, because
    // the classification may read the first touched vertex.
    void run(const KRArray<int>& edges) {
        reserve(edges.size());
        countEdges(edges);
        classifyTouchedVertices();
        addBreakVertices();
        // Copied before the walks because chooseStart pops m_ends as it goes. The ends come first,
        // then the junctions with the break vertices among them.
        if (m_datas.outNodeVertices != nullptr) {
            *m_datas.outNodeVertices = m_ends;
            m_datas.outNodeVertices->push_back(m_junctions);
        }
        // In first-in-first-out mode the queue starts empty and is fed by walk with the junctions
        // it arrives at, so chains spread outwards from the ends.
        if (!m_datas.startsFirstInFirstOut) {
            queueJunctions();
        }
        int start = -1;
        // A start whose edges are all taken adds no chain, so the edge count tells when the work
        // is done, not the number of starts used.
        while (m_chainEdgeCount < m_targetCount && chooseStart(start)) {
            walk(start);
        }
    }

private:
    void reserve(long long listed) {
        m_chainEdges.items.reserve(listed);
        m_chainVertices.items.reserve(static_cast<long long>(listed * 1.2));
        m_chainEdges.offsets.reserve(10);
        m_chainVertices.offsets.reserve(10);
        m_touched.reserve(static_cast<long long>(listed * 1.3));
    }

    void countEdges(const KRArray<int>& edges) {
        m_count.clear();
        m_count.resize(m_topology.getNumVertices(), 0);
        m_edgeFlags.assign(m_cache.numEdges, false);
        m_targetCount = edges.size();
        for (int e : edges) {
            // A repeated edge is counted once and lowers the target: for the list 4, 7, 4 the
            // target is 2. Otherwise the main loop would wait for an edge that cannot come.
            if (m_edgeFlags.getBit(e)) {
                --m_targetCount;
                continue;
            }
            m_edgeFlags.setBit(e);
            // An edge whose two ends are the same vertex adds 2 to that vertex.
            touch(m_cache.edges[2 * e]);
            touch(m_cache.edges[2 * e + 1]);
        }
    }

    // Records each vertex once, at its first edge, so that the classification visits only touched
    // vertices and in the order of the list.
    void touch(int v) {
        if (m_count[v] == 0) {
            m_touched.push_back(v);
        }
        ++m_count[v];
    }

    void classifyTouchedVertices() {
        for (int v : m_touched) {
            if (m_count[v] > 2) {
                m_junctions.push_back(v);
            } else if (m_count[v] == 1) {
                m_ends.push_back(v);
            }
        }
        // Only closed loops: the first vertex of the first listed edge starts one.
        if (m_junctions.empty() && m_ends.empty()) {
            // This vertex keeps its count of 2, so the walk goes round the loop and ends where it
            // began. Further loops are started from their lowest remaining edge.
            m_junctions.push_back(m_touched[0]);
        }
    }

    void addBreakVertices() {
        if (m_datas.breakVertices != nullptr) {
            for (int v : *m_datas.breakVertices) {
                makeBreak(v);
            }
        }
        if (!m_datas.breakAtBorderVertices) {
            return;
        }
        if ((m_cache.flags & KRMeshTopoCache::kBorderVerticesFlag) == 0) {
            m_cache.updateBorderVertices();
        }
        for (int v : m_cache.borderVertices) {
            makeBreak(v);
        }
    }

    void makeBreak(int v) {
        // Only a vertex that chains would pass through needs a break. Raising its count to 3 makes
        // walk stop there, and also makes a second request for the same vertex fail this test, so
        // it is not added again.
        if (v >= 0 && v < m_count.size() && m_count[v] == 2) {
            m_count[v] = 3;
            m_junctions.push_back(v);
        }
    }

    // A junction is a start once per chain that can leave it besides the one
    // that arrives there.
    void queueCopies(int v) {
        // A count of 4 gives 3 copies, a count of 2 gives 1. The minimum of one means that
        // queueing a non-empty junction list yields at least one start, which chooseStart relies
        // on.
        const int copies = std::max(1, m_count[v] - 1);
        for (int i = 0; i < copies; ++i) {
            m_starts.push_back(v);
        }
    }

    void queueJunctions() {
        for (int v : m_junctions) {
            queueCopies(v);
        }
    }

    // Starts are taken in order of preference: open ends, queued junctions, all junctions once
    // more, and last an end of any edge still flagged. The last step picks up closed loops that
    // have neither an end nor a junction.
    bool chooseStart(int& start) {
        if (!m_ends.empty()) {
            start = m_ends.back();
            m_ends.pop_back();
            return true;
        }
        if (m_starts.size() > m_readPos) {
            start = m_datas.startsFirstInFirstOut ? takeFirstStart() : takeLastStart();
            return true;
        }
        if (!m_junctionsRequeued && !m_junctions.empty()) {
            m_junctionsRequeued = true;
            queueJunctions();
            // The read position moves past this entry in both modes. When starts are taken from
            // the back, the popping stops once only this used entry is left.
            start = m_starts[m_readPos++];
            return true;
        }
        return startAtLowestRemainingEdge(start);
    }

    int takeFirstStart() {
        const int start = m_starts[m_readPos++];
        // Used entries are erased in batches, since each erase shifts the rest of the queue. The
        // read position must go back to 0 together with the erase.
        if (m_readPos > 30) {
            m_starts.erase(m_starts.begin(), m_starts.begin() + m_readPos);
            m_readPos = 0;
        }
        return start;
    }

    int takeLastStart() {
        const int start = m_starts.back();
        m_starts.pop_back();
        return start;
    }

    bool startAtLowestRemainingEdge(int& start) {
        // Flags are only cleared during the walks, so the search can resume at the last hit. It
        // does not skip past it, because the walk may have left its start by another edge and this
        // one may still be flagged.
        m_lowestEdge = m_edgeFlags.findFirst(true, m_lowestEdge);
        if (m_lowestEdge < 0) {
            return false;
        }
        start = m_cache.edges[2 * m_lowestEdge];
        return true;
    }

    // The order of the edges in the vertex's block decides which chain leaves a junction first.
    int firstFlaggedEdge(int v) const {
        for (int e : m_cache.v2e.getBloc(v)) {
            if (m_edgeFlags.getBit(e)) {
                return e;
            }
        }
        return -1;
    }

    // Follows the chain from start through vertices of count 2. A chain that
    // runs out of edges at a vertex of count 2 (back at the start of a loop,
    // or at a vertex whose other edge an earlier chain took) ends at that
    // vertex, so that its vertex block holds all k + 1 vertices.
    void walk(int start) {
        // For edges (0,1) and (1,2) the counts are 1, 2, 1 and the last end, 2, is taken first.
        // The walk passes vertex 1 and stops at 0, giving edges 1, 0 and vertices 2, 1, 0.
        int t = start;
        bool open = false;
        while (true) {
            const int e = firstFlaggedEdge(t);
            if (e < 0) {
                // If no edge was taken from this start, nothing was appended and no empty block
                // may be closed.
                if (open) {
                    m_chainVertices.items.push_back(t);
                    closeChain();
                }
                return;
            }
            // Cleared before moving on, so that the search at the next vertex does not turn back
            // along the same edge.
            m_edgeFlags.clearBit(e);
            m_chainEdges.items.push_back(e);
            m_chainVertices.items.push_back(t);
            ++m_chainEdgeCount;
            open = true;
            const int w = otherEnd(m_cache.edges, e, t);
            if (m_count[w] == 2) {
                t = w;
                continue;
            }
            m_chainVertices.items.push_back(w);
            closeChain();
            // The counts are not lowered as edges are used, so a junction reached several times is
            // queued each time. Spare copies do no harm, as their walks find no flagged edge.
            if (m_datas.startsFirstInFirstOut && m_count[w] > 2) {
                queueCopies(w);
            }
            return;
        }
    }

    // Both lists are closed together, so that block b of each describes the same chain.
    void closeChain() {
        closeBloc(m_chainEdges);
        closeBloc(m_chainVertices);
    }

    KRArrayByBlocs<int>& m_chainEdges;
    KRArrayByBlocs<int>& m_chainVertices;
    const KRMeshTopology& m_topology;
    const KRMeshTopoCache& m_cache;
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas& m_datas;
    KRArray<int> m_localCount;
    KRArray<int>& m_count;
    // Set for the listed edges that no chain has taken yet.
    KRBoolArray m_edgeFlags;
    KRArray<int> m_touched;
    KRArray<int> m_ends;
    KRArray<int> m_junctions;
    KRArray<int> m_starts;
    // Entries of m_starts before this position are already used.
    long long m_readPos = 0;
    long long m_targetCount = 0;
    long long m_chainEdgeCount = 0;
    long long m_lowestEdge = 0;
    bool m_junctionsRequeued = false;
};

// The first (last) vertex of chain b, -1 for an empty block.
int chainEnd(const KRArrayByBlocs<int>& chainVertices, long long b, bool last) {
    // An empty block has no entry of its own; reading one would give a vertex of a neighbouring
    // chain or run outside the items.
    if (chainVertices.getBlocSize(b) == 0) {
        return -1;
    }
    return last ? chainVertices.items[chainVertices.offsets[b + 1] - 1] : chainVertices.items[chainVertices.offsets[b]];
}

int nodeOf(const KRArray<int>& vertexToNode, int v) { return v < 0 ? -1 : vertexToNode[v]; }

}  // namespace

void KRMeshTopoAlgoBase::groupConnectedEdges(KRArrayByBlocs<int>& groups, const KRArray<int>& edges,
                                             const KRTopology& topology, const KRBoolArray* stopVertices,
                                             KRBoolArray* candidateEdges) {
    groups.clear();
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    if (meshTopology == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*meshTopology);
    KRBoolArray localCandidates;
    if (candidateEdges == nullptr) {
        localCandidates.assign(cache.numEdges, false);
        localCandidates.set(edges.size(), edges.data(), false);
    }
    // Flags given by the caller are worked on in place: they decide which edges the walk may take,
    // and the bit of each grouped edge is cleared.
    KRBoolArray& candidates = candidateEdges != nullptr ? *candidateEdges : localCandidates;
    groups.items.reserve(edges.size());
    groups.offsets.reserve(20);

    auto isStop = [stopVertices](int v) { return stopVertices != nullptr && krBitOrFalse(*stopVertices, v); };
    // Clearing the flag at the moment an edge is appended keeps it from being appended again from
    // its other end.
    auto take = [&](int e) {
        candidates.clearBit(e);
        groups.items.push_back(e);
    };
    KRUABIndexList work(static_cast<int>(cache.v2e.getNumBlocs()));
    long long seedPos = 0;
    while (groups.items.size() < edges.size()) {
        // Edges already taken by an earlier group are skipped. The position only moves forward, so
        // the list is scanned once in total.
        while (seedPos < edges.size() && !krBitOrFalse(candidates, edges[seedPos])) {
            ++seedPos;
        }
        if (seedPos == edges.size()) {
            break;
        }
        const int seed = edges[seedPos];
        const int first = cache.edges[2 * seed];
        if (isStop(first)) {
            // A stop vertex is not expanded: the seed edge itself starts the
            // group, so that the same seed is not chosen again.
            take(seed);
            work.pushFILO(otherEnd(cache.edges, seed, first));
        } else {
            work.pushFILO(first);
        }
        for (int v = work.pop(); v != -1; v = work.pop()) {
            // Stop vertices are reached but not crossed: two edges that meet only at a stop vertex
            // fall into different groups. If both ends of a seed are stops, its group is that
            // single edge.
            if (isStop(v)) {
                continue;
            }
            for (int e : cache.v2e.getBloc(v)) {
                if (krBitOrFalse(candidates, e)) {
                    take(e);
                    work.pushFILO(otherEnd(cache.edges, e, v));
                }
            }
        }
        closeBloc(groups);
    }
}

void KRMeshTopoAlgoBase::groupConnectedEdges_ManifoldBlocs(KRArrayByBlocs<int>& chainEdges,
                                                           KRArrayByBlocs<int>& chainVertices,
                                                           const KRArray<int>& edges, const KRTopology& topology,
                                                           GroupConnectedEdgesDatas& datas) {
    chainEdges.clear();
    chainVertices.clear();
    const KRMeshTopology* meshTopology = krAsMeshTopology(topology);
    // ChainSplit needs at least one edge, so an empty list is turned away here, with both outputs
    // already cleared.
    if (edges.empty() || meshTopology == nullptr) {
        return;
    }
    ChainSplit(chainEdges, chainVertices, *meshTopology, datas).run(edges);
}

bool KRMeshTopoAlgoBase::computeMetaEdgesConnectivity(KRArrayByBlocs<int>& nodeChains, KRArray<int>& nodeVertices,
                                                      const KRArrayByBlocs<int>& chainVertices, int vertexCount,
                                                      ComputeMetaEdgeConnectivityDatas& datas) {
    const long long chainCount = chainVertices.getNumBlocs();
    KRArray<int>* chainEndNodes = datas.outChainEndNodes;
    if (chainEndNodes != nullptr) {
        chainEndNodes->clear();
        chainEndNodes->reserve(2 * chainCount);
    }
    KRArray<int> localMap;
    KRArray<int>& vertexToNode = datas.vertexToNode != nullptr ? *datas.vertexToNode : localMap;
    vertexToNode.resize(vertexCount, 0);
    // Marks the chain ends as having no node yet. This must come before the given nodes are
    // numbered, or it would wipe out their indices.
    for (long long b = 0; b < chainCount; ++b) {
        for (bool last : {false, true}) {
            const int v = chainEnd(chainVertices, b, last);
            if (v >= 0) {
                vertexToNode[v] = -1;
            }
        }
    }

    const long long givenNodes = nodeVertices.size();
    if (givenNodes > 0) {
        for (long long j = 0; j < givenNodes; ++j) {
            vertexToNode[nodeVertices[j]] = static_cast<int>(j);
        }
    } else {
        nodeVertices.reserve(static_cast<long long>(chainCount * 1.5));
    }
    // With given nodes and no request to add more, ends that are not among them keep -1 and are
    // left out of the incidence lists.
    if (givenNodes == 0 || datas.addChainEndsAsNodes) {
        for (long long b = 0; b < chainCount; ++b) {
            for (bool last : {false, true}) {
                const int v = chainEnd(chainVertices, b, last);
                if (v >= 0 && vertexToNode[v] == -1) {
                    vertexToNode[v] = static_cast<int>(nodeVertices.size());
                    nodeVertices.push_back(v);
                }
            }
        }
    }
    datas.addedNodeCount = static_cast<int>(nodeVertices.size() - givenNodes);

    // Incidence lists by counting, then one placement pass.
    const long long nodeCount = nodeVertices.size();
    // Counts go one place further than their node so that the running sum turns them into block
    // starts: counts 2 and 2 are stored as 0, 2, 2 and become 0, 2, 4.
    nodeChains.offsets.clear();
    nodeChains.offsets.resize(nodeCount + 1, 0);
    for (long long b = 0; b < chainCount; ++b) {
        const int a = nodeOf(vertexToNode, chainEnd(chainVertices, b, false));
        const int z = nodeOf(vertexToNode, chainEnd(chainVertices, b, true));
        // A closed chain has the same node at both ends and is counted, and later listed, twice
        // there.
        for (int node : {a, z}) {
            if (node != -1) {
                ++nodeChains.offsets[node + 1];
            }
        }
        // Two entries are written per chain, even when they are -1, so the nodes of chain b are
        // found at 2b and 2b + 1.
        if (chainEndNodes != nullptr) {
            chainEndNodes->push_back(a);
            chainEndNodes->push_back(z);
        }
    }
    for (long long n = 0; n < nodeCount; ++n) {
        nodeChains.offsets[n + 1] += nodeChains.offsets[n];
    }
    nodeChains.items.clear();
    nodeChains.items.resize(nodeChains.offsets[nodeCount], 0);
    // A copy of the block starts serves as the next free place of each node, leaving the offsets
    // intact.
    KRArray<int> cursor(nodeChains.offsets);
    // This pass must skip exactly the ends the counting pass skipped, or a node's entries would
    // spill into the next block. Chains appear in ascending order within each node.
    for (long long b = 0; b < chainCount; ++b) {
        for (bool last : {false, true}) {
            const int node = nodeOf(vertexToNode, chainEnd(chainVertices, b, last));
            if (node != -1) {
                nodeChains.items[cursor[node]++] = static_cast<int>(b);
            }
        }
    }
    return true;
}
