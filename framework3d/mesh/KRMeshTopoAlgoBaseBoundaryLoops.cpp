// Boundary loops: the closed chains of border edges around charts, walked in
// the winding direction of the faces and cut at pinch vertices.

#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <type_traits>

namespace {

enum class LoopWalkEnd {
    kClosed,
    // A non-manifold edge was met: no loop can be told there.
    kNonManifoldEdge,
    // A corner without an edge was met while turning around a vertex.
    kNoEdgeAfterTurning,
    // The corner following a loop edge has no edge.
    kNoEdge,
    // The turn around a vertex stepped off it or took more steps than the
    // vertex has corners: the faces around it are not consistently oriented,
    // and the loop would not follow its edges.
    kTurnLeavesVertex,
};

void closeBloc(KRArrayByBlocs<int>& blocs) { blocs.offsets.push_back(static_cast<int>(blocs.items.size())); }

// Cuts the entries of the unfinished loop back to the end of the last block.
void dropOpenLoop(KRArrayByBlocs<int>& blocs) { blocs.items.resize(blocs.offsets.back()); }

// The chart of border edge e (the chart of its use's face); -1 for an edge
// that is not a border edge or a face without a chart entry.
template <typename Adapter>
int chartOfBorderEdge(const Adapter& adapter, const KRMeshTopoCache& cache, const KRArray<int>& chartOfFace, int e) {
    if (cache.e2c.getBlocSize(e) != 1) {
        return -1;
    }
    const int face = adapter.face(cache.e2c.items[cache.e2c.offsets[e]]);
    return face < chartOfFace.size() ? chartOfFace[face] : -1;
}

// Appends the loop that starts at border edge startEdge: for each of its
// edges the vertex it starts from and the edge. consume(e) is told every edge
// appended. Nothing is closed or dropped here.
template <typename Adapter, typename Consume>
LoopWalkEnd walkBorderLoop(const Adapter& adapter, const KRMeshTopoCache& cache, int startEdge,
                           KRArrayByBlocs<int>& loopVertices, KRArrayByBlocs<int>& loopEdges, Consume consume) {
    int current = cache.e2c.items[cache.e2c.offsets[startEdge]];
    loopVertices.items.push_back(adapter.vertex(current));
    loopEdges.items.push_back(startEdge);
    consume(startEdge);
    while (true) {
        // Turn around the end vertex of the current edge, face after face,
        // until an edge that is not interior.
        int n = adapter.next(current);
        int e = cache.fae[n];
        const int v = adapter.vertex(n);
        const int maxTurns = krBlocSizeOrZero(cache.v2c, v);
        int turns = 0;
        while (e != -1 && cache.e2c.getBlocSize(e) == 2) {
            n = adapter.next(krOtherUseOfEdge(cache, e, n));
            e = cache.fae[n];
            if (adapter.vertex(n) != v || ++turns > maxTurns) {
                return LoopWalkEnd::kTurnLeavesVertex;
            }
        }
        if (e == -1) {
            return turns == 0 ? LoopWalkEnd::kNoEdge : LoopWalkEnd::kNoEdgeAfterTurning;
        }
        if (e == startEdge) {
            return LoopWalkEnd::kClosed;
        }
        if (cache.e2c.getBlocSize(e) > 2) {
            return LoopWalkEnd::kNonManifoldEdge;
        }
        loopVertices.items.push_back(adapter.vertex(n));
        loopEdges.items.push_back(e);
        consume(e);
        current = n;
    }
}

// Cuts the last loop of the lists at its pinch vertices (vertices with more
// than two border edges of the chart) into loops that each start at a pinch
// vertex and pass through it once.
//
// The loop is read from its first pinch visit on, wrapping past its end. The
// pinch visits still open form a stack; a visit of a vertex already open
// there closes the loop run since that earlier visit, which leaves the stack.
// Nested touches are thus cut out innermost first, the outer loop closes over
// them, and visits in crossing order (a, b, a, b) give closed loops as well.
// Every entry of the loop goes into exactly one of the loops made.
template <typename Adapter>
void splitButterflyLastLoop(const Adapter& adapter, const KRMeshTopoCache& cache, KRArrayByBlocs<int>& loopVertices,
                            KRArrayByBlocs<int>& loopEdges, const KRArray<int>& chartOfFace, int chart,
                            const KRBoolArray& borderEdges) {
    const long long last = loopVertices.getNumBlocs() - 1;
    const int begin = loopVertices.offsets[last];
    const int length = loopVertices.offsets[last + 1] - begin;
    auto isPinch = [&](int v) {
        int count = 0;
        for (int e : cache.v2e.getBloc(v)) {
            if (krBitOrFalse(borderEdges, e) && chartOfBorderEdge(adapter, cache, chartOfFace, e) == chart) {
                ++count;
            }
        }
        return count > 2;
    };
    KRArray<int> cutPositions;
    KRArray<int> cutIds;
    KRArray<int> pinchVertices;
    for (int i = 0; i < length; ++i) {
        const int v = loopVertices.items[begin + i];
        if (!isPinch(v)) {
            continue;
        }
        long long id = KRStaticArray<const int>(pinchVertices).find(v);
        if (id < 0) {
            id = pinchVertices.size();
            pinchVertices.push_back(v);
        }
        cutPositions.push_back(i);
        cutIds.push_back(static_cast<int>(id));
    }
    if (cutPositions.empty()) {
        return;
    }

    const KRArray<int> vertices(loopVertices.items.begin() + begin, loopVertices.items.end());
    const KRArray<int> edges(loopEdges.items.begin() + begin, loopEdges.items.end());
    loopVertices.items.resize(begin);
    loopEdges.items.resize(begin);
    loopVertices.offsets.pop_back();
    loopEdges.offsets.pop_back();

    const long long cutCount = cutPositions.size();
    // Segment s runs from cut s up to the next cut, the last one wrapping.
    auto appendSegment = [&](long long s) {
        const int to = s + 1 < cutCount ? cutPositions[s + 1] : length + cutPositions[0];
        for (int k = cutPositions[s]; k < to; ++k) {
            loopVertices.items.push_back(vertices[k % length]);
            loopEdges.items.push_back(edges[k % length]);
        }
    };
    KRArray<int> openAt(pinchVertices.size(), -1);
    KRArray<int> open;
    auto closeLoopFrom = [&](long long k) {
        for (long long j = k; j < open.size(); ++j) {
            appendSegment(open[j]);
            openAt[cutIds[open[j]]] = -1;
        }
        open.resize(k);
        closeBloc(loopVertices);
        closeBloc(loopEdges);
    };
    for (long long q = 0; q < cutCount; ++q) {
        const int id = cutIds[q];
        if (openAt[id] != -1) {
            closeLoopFrom(openAt[id]);
        }
        openAt[id] = static_cast<int>(open.size());
        open.push_back(static_cast<int>(q));
    }
    // The first open visit is of the first cut's vertex, where the loop
    // closes after wrapping.
    closeLoopFrom(0);
}

template <typename Adapter>
void oneChartLoops(const Adapter& adapter, const KRMeshTopoCache& cache, KRArrayByBlocs<int>& loopVertices,
                   KRArrayByBlocs<int>& loopEdges, const KRArray<int>& chartOfFace, int chart, bool split) {
    KRBoolArray border;
    border.assign(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (cache.e2c.getBlocSize(e) == 1 && chartOfBorderEdge(adapter, cache, chartOfFace, e) == chart) {
            border.setBit(e);
        }
    }
    // The cut needs the border flags before consumption.
    KRBoolArray working;
    if (split) {
        working = border;
    } else {
        working.swap(border);
    }
    auto consume = [&working](int e) { working.clearBit(e); };
    long long start = 0;
    while ((start = working.findFirst(true, start)) >= 0) {
        const LoopWalkEnd end =
            walkBorderLoop(adapter, cache, static_cast<int>(start), loopVertices, loopEdges, consume);
        if (end != LoopWalkEnd::kClosed) {
            dropOpenLoop(loopVertices);
            dropOpenLoop(loopEdges);
            if (end == LoopWalkEnd::kNoEdge) {
                return;
            }
            continue;
        }
        closeBloc(loopVertices);
        closeBloc(loopEdges);
        if (split) {
            splitButterflyLastLoop(adapter, cache, loopVertices, loopEdges, chartOfFace, chart, border);
        }
    }
}

// The loops of every chart, each chart's search for its next start edge
// moving forward over the border flags.
template <typename Adapter>
class ChartsLoops {
public:
    ChartsLoops(const Adapter& adapter, const KRMeshTopoCache& cache, const KRArray<int>& chartIdByFace, int chartCount,
                bool split)
        : m_adapter(adapter),
          m_cache(cache),
          m_chartIdByFace(chartIdByFace),
          m_split(split),
          m_firstBorderEdge(chartCount, -1),
          m_remaining(chartCount, 0) {}

    void run(KRArray<KRArrayByBlocs<int>>& vertexLoops, KRArray<KRArrayByBlocs<int>>& edgeLoops) {
        const int chartCount = static_cast<int>(m_firstBorderEdge.size());
        vertexLoops.resize(chartCount);
        edgeLoops.resize(chartCount);
        prepare();
        for (int c = 0; c < chartCount; ++c) {
            vertexLoops[c].clear();
            edgeLoops[c].clear();
            loopsOfChart(c, vertexLoops[c], edgeLoops[c]);
        }
    }

private:
    void prepare() {
        const int chartCount = static_cast<int>(m_firstBorderEdge.size());
        m_border.assign(m_cache.numEdges, false);
        for (int e = 0; e < m_cache.numEdges; ++e) {
            if (m_cache.e2c.getBlocSize(e) != 1) {
                continue;
            }
            m_border.setBit(e);
            const int c = chartOfBorderEdge(m_adapter, m_cache, m_chartIdByFace, e);
            if (c < 0 || c >= chartCount) {
                continue;
            }
            ++m_remaining[c];
            if (m_firstBorderEdge[c] == -1) {
                m_firstBorderEdge[c] = e;
            }
        }
        if (m_split) {
            m_working = m_border;
        } else {
            m_working.swap(m_border);
        }
    }

    void loopsOfChart(int c, KRArrayByBlocs<int>& vertexLoops, KRArrayByBlocs<int>& edgeLoops) {
        auto consume = [this, c](int e) {
            if (m_working.getBit(e)) {
                m_working.clearBit(e);
                --m_remaining[c];
            }
        };
        long long search = 0;
        for (int start = m_firstBorderEdge[c]; start >= 0; start = nextStart(c, search)) {
            const LoopWalkEnd end = walkBorderLoop(m_adapter, m_cache, start, vertexLoops, edgeLoops, consume);
            if (end == LoopWalkEnd::kClosed) {
                closeBloc(vertexLoops);
                closeBloc(edgeLoops);
                if (m_split) {
                    splitButterflyLastLoop(m_adapter, m_cache, vertexLoops, edgeLoops, m_chartIdByFace, c, m_border);
                }
            } else {
                dropOpenLoop(vertexLoops);
                dropOpenLoop(edgeLoops);
                if (end == LoopWalkEnd::kNoEdge) {
                    return;
                }
            }
            if (m_remaining[c] == 0) {
                return;
            }
        }
    }

    int nextStart(int c, long long& search) const {
        for (long long e = m_working.findFirst(true, search); e >= 0; e = m_working.findFirst(true, search)) {
            search = e + 1;
            if (chartOfBorderEdge(m_adapter, m_cache, m_chartIdByFace, static_cast<int>(e)) == c) {
                return static_cast<int>(e);
            }
        }
        return -1;
    }

    const Adapter& m_adapter;
    const KRMeshTopoCache& m_cache;
    const KRArray<int>& m_chartIdByFace;
    const bool m_split;
    KRArray<int> m_firstBorderEdge;
    KRArray<int> m_remaining;
    KRBoolArray m_border;
    KRBoolArray m_working;
};

}  // namespace

void KRMeshTopoAlgoBase::computeOneChartBoundaryLoops(KRArrayByBlocs<int>& loopVertices, KRArrayByBlocs<int>& loopEdges,
                                                      const KRArray<int>& chartOfFace, int chart,
                                                      const KRMeshTopology& topology, bool splitButterflyLoops) {
    loopVertices.clear();
    loopEdges.clear();
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        oneChartLoops(adapter, cache, loopVertices, loopEdges, chartOfFace, chart, splitButterflyLoops);
    });
}

void KRMeshTopoAlgoBase::computeChartsBoundaryLoops(KRArray<KRArrayByBlocs<int>>& vertexLoops,
                                                    KRArray<KRArrayByBlocs<int>>& edgeLoops,
                                                    const KRArray<int>& chartIdByFace, int chartCount,
                                                    const KRMeshTopology& topology, bool splitButterflies) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        ChartsLoops<std::decay_t<decltype(adapter)>>(adapter, cache, chartIdByFace, chartCount, splitButterflies)
            .run(vertexLoops, edgeLoops);
    });
}
