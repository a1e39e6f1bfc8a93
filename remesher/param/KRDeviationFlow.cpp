#include "remesher/param/KRDeviationFlow.h"

#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

typedef lemon::SmartDigraph Graph;
typedef lemon::NetworkSimplex<Graph, long long, long long> Simplex;

// One linear piece of an arc's cost: up to `capacity` units (unbounded when
// negative) at `slope` each.
struct Piece {
    int arc;
    long long capacity;
    double slope;
};

// The pieces of x -> weight * |x - ideal| over the integers x >= minFlow,
// the units counted from minFlow on.
void addPieces(int arc, double ideal, double weight, int minFlow, KRArray<Piece>& pieces) {
    const double floorIdeal = std::floor(ideal);
    const double fraction = ideal - floorIdeal;
    const long long below = static_cast<long long>(floorIdeal) - minFlow;
    if (below > 0) {
        pieces.push_back({arc, below, -weight});
    }
    if (fraction > 0.0 && below >= 0) {
        pieces.push_back({arc, 1, weight * (1.0 - 2.0 * fraction)});
    }
    pieces.push_back({arc, -1, weight});
}

}  // namespace

KRDeviationFlow::KRDeviationFlow(int nodeCount) : m_nodeCount(nodeCount), m_supplies(nodeCount, 0) {}

int KRDeviationFlow::addArc(int tail, int head, double ideal, double weight, int minFlow) {
    m_arcs.push_back({tail, head, ideal, weight, minFlow});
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
    // The minimum flows are sent up front; the pieces carry what comes on top.
    KRArray<long long> supplies = m_supplies;
    long long supplySum = 0;
    for (const long long supply : supplies) {
        supplySum += supply;
    }
    if (supplySum != 0) {
        return false;
    }
    KRArray<Piece> pieces;
    pieces.reserve(3 * m_arcs.size());
    double largestWeight = 0.0;
    for (long long a = 0; a < m_arcs.size(); ++a) {
        const Arc& arc = m_arcs[a];
        supplies[arc.tail] -= arc.minFlow;
        supplies[arc.head] += arc.minFlow;
        addPieces(static_cast<int>(a), arc.ideal, arc.weight, arc.minFlow, pieces);
        largestWeight = std::max(largestWeight, arc.weight);
    }
    graph.reserveArc(static_cast<int>(pieces.size()));
    for (const Piece& piece : pieces) {
        const Arc& arc = m_arcs[piece.arc];
        graph.addArc(graph.nodeFromId(arc.tail), graph.nodeFromId(arc.head));
    }
    Graph::ArcMap<long long> capacities(graph);
    Graph::ArcMap<long long> costs(graph);
    const double costScale = largestWeight > 0.0 ? kCostScale / largestWeight : 0.0;
    for (long long p = 0; p < pieces.size(); ++p) {
        const Graph::Arc arc = graph.arcFromId(static_cast<int>(p));
        capacities[arc] = pieces[p].capacity < 0 ? std::numeric_limits<long long>::max() : pieces[p].capacity;
        costs[arc] = std::llround(pieces[p].slope * costScale);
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
        flows[a] = m_arcs[a].minFlow;
    }
    for (long long p = 0; p < pieces.size(); ++p) {
        flows[pieces[p].arc] += static_cast<int>(simplex.flow(graph.arcFromId(static_cast<int>(p))));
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
