#include "remesher/param/KRTMeshQuantizer.h"

#include "remesher/param/KRDeviationFlow.h"
#include "remesher/param/KRTMeshSidePairGraph.h"

#include <algorithm>
#include <cmath>

namespace {

typedef KRTMeshSidePairGraph Graph;
typedef Graph::End End;
typedef Graph::Edge Edge;
typedef Graph::Labelling Orientation;

// Rounds of freeing the held arcs at most: each round can only lower the
// cost, and most problems stop improving after one or two.
constexpr int kImprovementRounds = 4;
// The improvement stops this close to the relaxation's lower bound (a
// fraction of it): what is left is a unit on a few arcs of thousands.
constexpr double kGoodEnough = 1.0e-3;
// Flow solves for the improvement: kSolveWork arcs' worth (a small problem
// gets many, a large one few, its solves being dearer), within these bounds.
constexpr long long kSolveWork = 200000;
constexpr long long kLeastSolves = 4;
constexpr long long kMostSolves = 48;
const char* const kNoSolution = "no lengths meet the minimum lengths under the face constraints";

KRArray<int> naturalOrder(const Graph& graph) {
    KRArray<int> order(graph.edges.size());
    for (long long e = 0; e < order.size(); ++e) {
        order[e] = static_cast<int>(e);
    }
    return order;
}

// The edges that `first` marks, then the others, each group in index order.
KRArray<int> orderPutting(const KRArray<char>& first) {
    KRArray<int> order;
    order.reserve(first.size());
    for (int pass = 1; pass >= 0; --pass) {
        for (long long e = 0; e < first.size(); ++e) {
            if ((first[e] != 0) == (pass == 1)) {
                order.push_back(static_cast<int>(e));
            }
        }
    }
    return order;
}

// The least-cost integer lengths with every cut edge held at its value in
// lengths and the others free: an ordinary flow once the side pairs are
// labelled. False when the held values leave no solution. With marginals,
// the flow's marginal costs per node (the free node last).
bool solveOriented(const Graph& graph, const Orientation& orientation, KRArray<int>& lengths,
                   KRArray<double>* marginals = nullptr) {
    const int freeNode = graph.nodeCount;
    KRDeviationFlow flow(graph.nodeCount + 1);
    KRArray<int> flowArcOfEdge(graph.edges.size(), -1);
    long long heldSupply = 0;
    for (long long e = 0; e < graph.edges.size(); ++e) {
        const Edge& edge = graph.edges[e];
        if (edge.isFree()) {
            continue;
        }
        if (orientation.cut[e]) {
            for (int i = 0; i < edge.endCount; ++i) {
                const long long supply = static_cast<long long>(orientation.coefficient(edge.ends[i])) * lengths[e];
                flow.addSupply(edge.ends[i].node, supply);
                heldSupply += supply;
            }
            continue;
        }
        const int first = orientation.coefficient(edge.ends[0]) < 0 ? 0 : 1;
        const int tail = first < edge.endCount ? edge.ends[first].node : freeNode;
        const int head = 1 - first < edge.endCount ? edge.ends[1 - first].node : freeNode;
        flowArcOfEdge[e] = flow.addArc(tail, head, edge.cost);
    }
    // The free node takes what the held edges leave over in the components
    // that reach it.
    flow.addSupply(freeNode, -heldSupply);
    KRArray<int> flows;
    if (!flow.solve(flows, marginals)) {
        return false;
    }
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (flowArcOfEdge[e] >= 0) {
            lengths[e] = flows[flowArcOfEdge[e]];
        }
    }
    return true;
}

// Cover node of side pair `node` for sign `sign` (the free node has one).
int coverNode(const Graph& graph, const End& end, int sign) {
    return end.node == graph.nodeCount ? 2 * graph.nodeCount : 2 * end.node + (sign > 0 ? 0 : 1);
}

// The relaxation on the double cover: every side pair becomes two nodes,
// one per sign, and every edge two arcs at half the cost, so that the
// bi-directed flow becomes an ordinary one. Its optimum, halved, is a
// half-integral solution (twice it in doubled) whose cost bounds the
// integer optimum from below. False when no flow meets the minimum lengths.
bool solveDoubleCover(const Graph& graph, KRArray<int>& doubled, double& lowerBound) {
    KRDeviationFlow flow(2 * graph.nodeCount + 1);
    KRArray<int> firstArcOfEdge(graph.edges.size(), -1);
    const End freeEnd = {graph.nodeCount, 1};
    for (long long e = 0; e < graph.edges.size(); ++e) {
        const Edge& edge = graph.edges[e];
        if (edge.isFree()) {
            continue;
        }
        const End& u = edge.ends[0];
        const End& v = edge.endCount == 2 ? edge.ends[1] : freeEnd;
        const KRDeviationCost half = edge.cost.scaled(0.5);
        firstArcOfEdge[e] = flow.addArc(coverNode(graph, u, -u.sign), coverNode(graph, v, v.sign), half);
        flow.addArc(coverNode(graph, v, -v.sign), coverNode(graph, u, u.sign), half);
    }
    KRArray<int> flows;
    if (!flow.solve(flows)) {
        return false;
    }
    doubled.clear();
    doubled.resize(graph.edges.size(), 0);
    lowerBound = 0.0;
    for (long long e = 0; e < graph.edges.size(); ++e) {
        const int a = firstArcOfEdge[e];
        const KRDeviationCost& cost = graph.edges[e].cost;
        if (a < 0) {
            // A free edge is at its base in any solution.
            lowerBound += cost.value(cost.base());
            continue;
        }
        doubled[e] = flows[a] + flows[a + 1];
        lowerBound += 0.5 * (cost.value(flows[a]) + cost.value(flows[a + 1]));
    }
    return true;
}

// Integer values for the cut edges around the half-integral solution. An
// integral value is kept; a half-integral one is rounded, up or down as its
// own cost prefers, except that a component that does not reach the free
// node must stay balanced: its cut edges add to their ends as much as they
// did, so as many of them are rounded towards adding as towards taking.
void roundCutEdges(const Graph& graph, const Orientation& orientation, const KRArray<int>& doubled,
                   KRArray<int>& lengths) {
    // Per component, its half-integral cut edges with what rounding towards
    // adding costs more than rounding towards taking.
    KRArray<KRArray<std::pair<double, int>>> halves(graph.nodeCount);
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (!orientation.cut[e] || doubled[e] % 2 == 0) {
            continue;
        }
        const Edge& edge = graph.edges[e];
        const int c = orientation.coefficient(edge.ends[0]);
        const int adding = (doubled[e] + c) / 2;
        const int taking = (doubled[e] - c) / 2;
        const double preference = graph.edges[e].cost.value(adding) - graph.edges[e].cost.value(taking);
        halves[orientation.components[edge.ends[0].node]].push_back({preference, static_cast<int>(e)});
    }
    for (int component = 0; component < graph.nodeCount; ++component) {
        KRArray<std::pair<double, int>>& list = halves[component];
        std::sort(list.begin(), list.end());
        for (long long i = 0; i < list.size(); ++i) {
            const int e = list[i].second;
            const bool add = orientation.reachesFree[component] ? list[i].first < 0.0 : 2 * i < list.size();
            const int c = orientation.coefficient(graph.edges[e].ends[0]);
            lengths[e] = (doubled[e] + (add ? c : -c)) / 2;
        }
    }
}

void setFreeLengths(const Graph& graph, KRArray<int>& lengths) {
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (graph.edges[e].isFree()) {
            lengths[e] = static_cast<int>(graph.edges[e].cost.base());
        }
    }
}

// A change of the held lengths: edge by step and partner by partnerStep,
// which keeps their component balanced, or, in a component that reaches the
// free node, edge alone (partner -1). estimate bounds what it changes the cost by from
// below: the two edges' own costs plus the flow's marginal costs.
struct Move {
    double estimate;
    int edge;
    int step;
    int partner;
    int partnerStep;

    bool operator<(const Move& other) const { return estimate < other.estimate; }
};

// One held edge's change by step: its own cost change plus the flow's
// marginal cost of the supplies it moves (to the free node or, balanced by
// its partner, within its component).
struct HalfMove {
    double estimate;
    int edge;
    int step;

    bool operator<(const HalfMove& other) const { return estimate < other.estimate; }
};

// Per component, the cheapest held-edge changes by direction (adding to
// their ends or taking), each list cut to its kPairWidth best.
constexpr int kPairWidth = 3;

KRArray<Move> movesOf(const Graph& graph, const Orientation& orientation, const KRArray<int>& lengths,
                      const KRArray<double>& marginals, double tolerance) {
    const double freeMarginal = marginals[graph.nodeCount];
    KRArray<KRArray<HalfMove>> adding(graph.nodeCount);
    KRArray<KRArray<HalfMove>> taking(graph.nodeCount);
    KRArray<Move> moves;
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (!orientation.cut[e]) {
            continue;
        }
        const Edge& edge = graph.edges[e];
        const KRDeviationCost& cost = edge.cost;
        const int c = orientation.coefficient(edge.ends[0]);
        const int component = orientation.components[edge.ends[0].node];
        const double ends = marginals[edge.ends[0].node] + marginals[edge.ends[1].node];
        for (const int step : {-1, 1}) {
            if (lengths[e] + step < cost.minimum()) {
                continue;
            }
            const double own = cost.value(lengths[e] + step) - cost.value(lengths[e]);
            const double flow = c * step * ends;
            const HalfMove half = {own + flow, static_cast<int>(e), step};
            if (orientation.reachesFree[component]) {
                const double estimate = half.estimate - 2.0 * c * step * freeMarginal;
                moves.push_back({estimate, half.edge, step, -1, 0});
            }
            (c * step > 0 ? adding : taking)[component].push_back(half);
        }
    }
    for (int component = 0; component < graph.nodeCount; ++component) {
        std::sort(adding[component].begin(), adding[component].end());
        std::sort(taking[component].begin(), taking[component].end());
        const long long addCount = std::min<long long>(kPairWidth, adding[component].size());
        const long long takeCount = std::min<long long>(kPairWidth, taking[component].size());
        for (long long i = 0; i < addCount; ++i) {
            for (long long j = 0; j < takeCount; ++j) {
                const HalfMove& a = adding[component][i];
                const HalfMove& t = taking[component][j];
                if (a.edge != t.edge) {
                    moves.push_back({a.estimate + t.estimate, a.edge, a.step, t.edge, t.step});
                }
            }
        }
    }
    moves.erase(std::remove_if(moves.begin(), moves.end(), [&](const Move& m) { return m.estimate >= -tolerance; }),
                moves.end());
    std::sort(moves.begin(), moves.end());
    return moves;
}

// The improvement's state: the lengths, their cost and the flow's marginal
// costs under the current labelling; the cost it may stop at; the solves it
// has left.
struct Search {
    KRArray<int> lengths;
    KRArray<double> marginals;
    double cost;
    double tolerance;
    double goal;
    long long solvesLeft;

    bool goOn() const { return cost > goal && solvesLeft > 0; }
};

// Solves the flow with candidate's held lengths and keeps the result where
// it costs no more than the current lengths (improved: less).
bool tryLengths(const Graph& graph, const Orientation& orientation, KRArray<int>& candidate, Search& search,
                bool& improved) {
    --search.solvesLeft;
    KRArray<double> marginals;
    if (!solveOriented(graph, orientation, candidate, &marginals)) {
        return false;
    }
    const double cost = graph.cost(candidate);
    if (cost > search.cost + search.tolerance) {
        return false;
    }
    improved = cost < search.cost - search.tolerance;
    search.lengths.swap(candidate);
    search.marginals.swap(marginals);
    search.cost = cost;
    return true;
}

// Changes of the held lengths, each verified by solving the flow anew and
// kept where it lowers the cost, until none is estimated to or the search
// stops. Every change of odd cycles against each other (or against the free
// node) is one of these: the flow carries the rest.
void improveHeld(const Graph& graph, const Orientation& orientation, Search& search) {
    bool improved = true;
    while (improved && search.goOn()) {
        improved = false;
        const KRArray<Move> moves = movesOf(graph, orientation, search.lengths, search.marginals, search.tolerance);
        for (long long m = 0; m < moves.size() && !improved && search.goOn(); ++m) {
            KRArray<int> candidate = search.lengths;
            candidate[moves[m].edge] += moves[m].step;
            if (moves[m].partner >= 0) {
                candidate[moves[m].partner] += moves[m].partnerStep;
            }
            tryLengths(graph, orientation, candidate, search, improved);
        }
    }
}

// Integer lengths from the double cover's half-integral ones: the
// half-integral edges rounded with their components balanced, or, where
// that leaves no solution, held at twice their values (which always has
// one: twice the relaxed solution is an integer solution).
bool firstIntegerLengths(const Graph& graph, const Orientation& orientation, const KRArray<int>& doubled,
                         KRArray<int>& lengths, KRArray<double>& marginals) {
    roundCutEdges(graph, orientation, doubled, lengths);
    if (solveOriented(graph, orientation, lengths, &marginals)) {
        return true;
    }
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (orientation.cut[e]) {
            lengths[e] = doubled[e];
        }
    }
    return solveOriented(graph, orientation, lengths, &marginals);
}

// The bi-directed case: the double cover's half-integral solution made
// integral, then improved by changing the held lengths and by labelling the
// side pairs anew around other held edges while the cost falls.
bool solveBidirected(const Graph& graph, KRArray<int>& lengths, KRStringC& whyNot) {
    KRArray<int> doubled;
    double lowerBound = 0.0;
    if (!solveDoubleCover(graph, doubled, lowerBound)) {
        whyNot = kNoSolution;
        return false;
    }
    KRArray<char> halfIntegral(graph.edges.size(), 0);
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (!graph.edges[e].isFree()) {
            halfIntegral[e] = doubled[e] % 2 != 0 ? 1 : 0;
            lengths[e] = doubled[e] / 2;
        }
    }
    if (std::none_of(halfIntegral.begin(), halfIntegral.end(), [](char c) { return c != 0; })) {
        return true;
    }
    // Half-integral edges go into the labelling first, so that as few as
    // possible are cut and held.
    Orientation orientation = graph.label(orderPutting(halfIntegral));
    KRArray<double> marginals;
    if (!firstIntegerLengths(graph, orientation, doubled, lengths, marginals)) {
        whyNot = "no integer lengths were found near the relaxed ones";
        return false;
    }
    Search search;
    search.lengths.swap(lengths);
    search.marginals.swap(marginals);
    search.cost = graph.cost(search.lengths);
    search.tolerance = 1.0e-9 * (1.0 + std::fabs(lowerBound));
    search.goal = lowerBound + std::max(search.tolerance, kGoodEnough * lowerBound);
    search.solvesLeft = std::clamp(kSolveWork / std::max<long long>(1, graph.edges.size()), kLeastSolves, kMostSolves);
    KRArray<char> held = orientation.cut;
    for (int round = 0; round < kImprovementRounds && search.goOn(); ++round) {
        improveHeld(graph, orientation, search);
        if (!search.goOn()) {
            break;
        }
        // Labelled anew with the held edges first, the held ones are others.
        orientation = graph.label(orderPutting(held));
        KRArray<int> candidate = search.lengths;
        bool improved = false;
        if (!tryLengths(graph, orientation, candidate, search, improved)) {
            break;
        }
        for (long long e = 0; e < held.size(); ++e) {
            held[e] = held[e] || orientation.cut[e] ? 1 : 0;
        }
    }
    lengths.swap(search.lengths);
    return true;
}

}  // namespace

bool KRTMeshQuantizer::solve(const KRTMeshQuantizationProblem& problem, KRArray<int>& lengths, KRStringC& whyNot) {
    lengths.clear();
    whyNot.clear();
    Graph arcs;
    if (!arcs.build(problem, whyNot)) {
        return false;
    }
    KRArray<int> edgeOfArc;
    const Graph graph = arcs.joinedChains(edgeOfArc);
    KRArray<int> edgeLengths(graph.edges.size(), 0);
    setFreeLengths(graph, edgeLengths);
    const Orientation orientation = graph.label(naturalOrder(graph));
    const bool solved = orientation.anyCut() ? solveBidirected(graph, edgeLengths, whyNot)
                                             : solveOriented(graph, orientation, edgeLengths);
    if (!solved) {
        if (whyNot.empty()) {
            whyNot = kNoSolution;
        }
        return false;
    }
    lengths.resize(problem.arcs.size());
    for (long long a = 0; a < lengths.size(); ++a) {
        lengths[a] = edgeLengths[edgeOfArc[a]];
    }
    return true;
}
