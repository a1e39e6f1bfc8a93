#include "remesher/param/KRDeviationFlow.h"

#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

typedef lemon::SmartDigraph Graph;
typedef lemon::NetworkSimplex<Graph, long long, long long> Simplex;

// One linear piece of an arc's cost away from its base: up to `capacity`
// units (unbounded when negative) at `slope` each, more flow forward, less
// flow backward (a piece from head to tail).
struct Piece {
    int arc;
    long long capacity;
    double slope;
    bool backward;
};

// The integer nearest the ideal, or the least flow where that is above: the
// base from which every unit more or less costs something.
long long baseOf(double ideal, int minFlow) { return std::max<long long>(minFlow, std::llround(ideal)); }

// The pieces of x -> weight * |x - ideal| over the integers x >= minFlow,
// counted from the base up and down: the first unit either way costs what
// it takes across the ideal, the others the weight each. The costs grow
// away from the base, so the pieces fill in order and every cost is at
// least zero: a flow near its ideal everywhere needs little moving.
void addPieces(int arc, double ideal, double weight, int minFlow, KRArray<Piece>& pieces) {
    const long long base = baseOf(ideal, minFlow);
    const double distance = std::fabs(static_cast<double>(base) - ideal);
    // The base is at most half a unit from the ideal (or above it): one unit
    // more is past the ideal, and so is one unit less where there is room.
    pieces.push_back({arc, 1, weight * (base + 1 - ideal - distance), false});
    pieces.push_back({arc, -1, weight, false});
    const long long room = base - minFlow;
    if (room > 0) {
        pieces.push_back({arc, 1, weight * (ideal - base + 1 - distance), true});
    }
    if (room > 1) {
        pieces.push_back({arc, room - 1, weight, true});
    }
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
    double largestWeight = 0.0;
    for (long long a = 0; a < m_arcs.size(); ++a) {
        const Arc& arc = m_arcs[a];
        const long long base = baseOf(arc.ideal, arc.minFlow);
        supplies[arc.tail] -= base;
        supplies[arc.head] += base;
        addPieces(static_cast<int>(a), arc.ideal, arc.weight, arc.minFlow, pieces);
        largestWeight = std::max(largestWeight, arc.weight);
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
        flows[a] = static_cast<int>(baseOf(m_arcs[a].ideal, m_arcs[a].minFlow));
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
