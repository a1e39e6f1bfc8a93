#include "remesher/param/KRDeviationFlow.h"

// LEMON's SmartDigraph pushes a default-built node or arc record whose
// fields its constructor leaves unset and fills them right after the push;
// g++ 12 sees the copy of the unset record and warns, though no unset field
// is ever read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

typedef lemon::SmartDigraph Graph;
typedef lemon::NetworkSimplex<Graph, long long, long long> Simplex;

// One run of an arc's cost away from its base as an arc of the network:
// up to `capacity` units (unbounded when negative) at `unitCost` each, more
// flow forward, less flow backward (from head to tail).
struct Piece {
    int arc;
    long long capacity;
    double unitCost;
    bool backward;
};

void addPieces(int arc, const KRDeviationCost& cost, KRArray<Piece>& pieces) {
    KRArray<KRDeviationCost::Run> up;
    KRArray<KRDeviationCost::Run> down;
    cost.runs(up, down);
    for (const KRDeviationCost::Run& run : up) {
        pieces.push_back({arc, run.units, run.unitCost, false});
    }
    for (const KRDeviationCost::Run& run : down) {
        pieces.push_back({arc, run.units, run.unitCost, true});
    }
}

}  // namespace

KRDeviationFlow::KRDeviationFlow(int nodeCount) : m_nodeCount(nodeCount), m_supplies(nodeCount, 0) {}

int KRDeviationFlow::addArc(int tail, int head, const KRDeviationCost& cost) {
    m_arcs.push_back({tail, head, cost});
    return static_cast<int>(m_arcs.size() - 1);
}

void KRDeviationFlow::addSupply(int node, long long amount) { m_supplies[node] += amount; }

bool KRDeviationFlow::solve(KRArray<int>& flows, KRArray<double>* marginals) const {
    flows.clear();
    flows.resize(m_arcs.size(), 0);
    Graph graph;
    graph.reserveNode(m_nodeCount);
    for (int i = 0; i < m_nodeCount; ++i) {
        graph.addNode();
    }
    // The bases are sent up front; the pieces carry what comes on top or is
    // taken back.
    KRArray<long long> supplies = m_supplies;
    long long supplySum = 0;
    for (const long long supply : supplies) {
        supplySum += supply;
    }
    if (supplySum != 0) {
        return false;
    }
    KRArray<Piece> pieces;
    pieces.reserve(4 * m_arcs.size());
    KRArray<long long> bases(m_arcs.size());
    double largestWeight = 0.0;
    for (long long a = 0; a < m_arcs.size(); ++a) {
        const Arc& arc = m_arcs[a];
        bases[a] = arc.cost.base();
        supplies[arc.tail] -= bases[a];
        supplies[arc.head] += bases[a];
        addPieces(static_cast<int>(a), arc.cost, pieces);
        largestWeight = std::max(largestWeight, arc.cost.totalWeight());
    }
    graph.reserveArc(static_cast<int>(pieces.size()));
    for (const Piece& piece : pieces) {
        const Arc& arc = m_arcs[piece.arc];
        const int from = piece.backward ? arc.head : arc.tail;
        const int to = piece.backward ? arc.tail : arc.head;
        graph.addArc(graph.nodeFromId(from), graph.nodeFromId(to));
    }
    Graph::ArcMap<long long> capacities(graph);
    Graph::ArcMap<long long> costs(graph);
    const double costScale = largestWeight > 0.0 ? kCostScale / largestWeight : 0.0;
    for (long long p = 0; p < pieces.size(); ++p) {
        const Graph::Arc arc = graph.arcFromId(static_cast<int>(p));
        capacities[arc] = pieces[p].capacity < 0 ? std::numeric_limits<long long>::max() : pieces[p].capacity;
        costs[arc] = std::llround(pieces[p].unitCost * costScale);
    }
    Graph::NodeMap<long long> nodeSupplies(graph);
    for (int i = 0; i < m_nodeCount; ++i) {
        nodeSupplies[graph.nodeFromId(i)] = supplies[i];
    }
    Simplex simplex(graph);
    simplex.upperMap(capacities).costMap(costs).supplyMap(nodeSupplies);
    if (simplex.run() != Simplex::OPTIMAL) {
        return false;
    }
    for (long long a = 0; a < m_arcs.size(); ++a) {
        flows[a] = static_cast<int>(bases[a]);
    }
    for (long long p = 0; p < pieces.size(); ++p) {
        const int moved = static_cast<int>(simplex.flow(graph.arcFromId(static_cast<int>(p))));
        flows[pieces[p].arc] += pieces[p].backward ? -moved : moved;
    }
    if (marginals) {
        // The simplex's potentials are the duals' negatives, in scaled costs.
        marginals->resize(m_nodeCount);
        for (int i = 0; i < m_nodeCount; ++i) {
            (*marginals)[i] =
                costScale > 0.0 ? -static_cast<double>(simplex.potential(graph.nodeFromId(i))) / costScale : 0.0;
        }
    }
    return true;
}
