#include "remesher/param/KRTMeshSidePairGraph.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

typedef KRTMeshSidePairGraph::Edge Edge;

// Ideal lengths past this many grid units are taken for a caller's fault:
// the lengths are ints, and no part is that many quads across.
constexpr double kLargestIdealLength = 1.0e7;

bool checkArcs(const KRTMeshQuantizationProblem& problem, KRStringC& whyNot) {
    for (long long a = 0; a < problem.arcs.size(); ++a) {
        const KRTMeshQuantizationArc& arc = problem.arcs[a];
        const bool idealOk =
            std::isfinite(arc.idealLength) && arc.idealLength >= 0.0 && arc.idealLength <= kLargestIdealLength;
        if (!idealOk || !std::isfinite(arc.weight) || arc.weight <= 0.0 || arc.minLength < 0 ||
            arc.minLength > kLargestIdealLength) {
            whyNot.printf("arc %lld has an ideal length, weight or minimum length out of range", a);
            return false;
        }
    }
    return true;
}

bool addEnds(const KRTMeshQuantizationProblem& problem, KRTMeshSidePairGraph& graph, KRStringC& whyNot) {
    graph.nodeCount = static_cast<int>(2 * problem.faces.size());
    graph.edges.resize(problem.arcs.size());
    for (long long f = 0; f < problem.faces.size(); ++f) {
        for (int side = 0; side < 4; ++side) {
            for (const int a : problem.faces[f].sides[side]) {
                if (a < 0 || a >= problem.arcs.size()) {
                    whyNot.printf("face %lld names arc %d, which does not exist", f, a);
                    return false;
                }
                Edge& edge = graph.edges[a];
                if (edge.endCount == 2) {
                    whyNot.printf("arc %d lies on more than two face sides", a);
                    return false;
                }
                edge.ends[edge.endCount++] = {static_cast<int>(2 * f + (side & 1)), side < 2 ? 1 : -1};
            }
        }
    }
    for (long long a = 0; a < problem.arcs.size(); ++a) {
        graph.edges[a].cost.add(problem.arcs[a].idealLength, problem.arcs[a].weight);
        graph.edges[a].cost.raiseMinimum(problem.arcs[a].minLength);
    }
    return true;
}

// The ends at a node: how many, and the first two (edge and end index).
struct NodeEnds {
    int count = 0;
    int edges[2];
    int slots[2];
};

// Removes end `slot` of edge, keeping its other end first.
void dropEnd(Edge& edge, int slot) {
    if (slot == 0) {
        edge.ends[0] = edge.ends[1];
    }
    --edge.endCount;
}

class SignedUnionFind {
public:
    explicit SignedUnionFind(int count) : m_parents(count), m_parities(count, 1) {
        for (int i = 0; i < count; ++i) {
            m_parents[i] = i;
        }
    }

    // The root of node and the node's flip relative to it.
    std::pair<int, int> find(int node) {
        int parity = 1;
        int root = node;
        while (m_parents[root] != root) {
            parity *= m_parities[root];
            root = m_parents[root];
        }
        // Path compression: every node on the way points at the root.
        int walk = node;
        int walkParity = parity;
        while (m_parents[walk] != root) {
            const int next = m_parents[walk];
            const int nextParity = walkParity * m_parities[walk];
            m_parents[walk] = root;
            m_parities[walk] = walkParity;
            walk = next;
            walkParity = nextParity;
        }
        return {root, parity};
    }

    // Asks flip(u) * flip(v) == parity; false where the kept edges already
    // say otherwise.
    bool join(int u, int v, int parity) {
        const std::pair<int, int> ru = find(u);
        const std::pair<int, int> rv = find(v);
        if (ru.first == rv.first) {
            return ru.second * rv.second == parity;
        }
        m_parents[rv.first] = ru.first;
        m_parities[rv.first] = parity * ru.second * rv.second;
        return true;
    }

private:
    KRArray<int> m_parents;
    KRArray<int> m_parities;
};

}  // namespace

bool KRTMeshSidePairGraph::Labelling::anyCut() const {
    return std::any_of(cut.begin(), cut.end(), [](char c) { return c != 0; });
}

bool KRTMeshSidePairGraph::build(const KRTMeshQuantizationProblem& problem, KRStringC& whyNot) {
    return checkArcs(problem, whyNot) && addEnds(problem, *this, whyNot);
}

KRTMeshSidePairGraph KRTMeshSidePairGraph::joinedChains(KRArray<int>& edgeOfArc) const {
    const KRTMeshSidePairGraph& graph = *this;
    KRTMeshSidePairGraph joined = graph;
    KRArray<NodeEnds> nodeEnds(graph.nodeCount);
    for (long long e = 0; e < graph.edges.size(); ++e) {
        for (int i = 0; i < graph.edges[e].endCount; ++i) {
            NodeEnds& at = nodeEnds[graph.edges[e].ends[i].node];
            if (at.count < 2) {
                at.edges[at.count] = static_cast<int>(e);
                at.slots[at.count] = i;
            }
            ++at.count;
        }
    }
    // Each edge's representative; an edge's ends never change index while
    // it stands for itself, and a joined edge's moved ends are found by node.
    KRArray<int> into(graph.edges.size());
    for (long long e = 0; e < into.size(); ++e) {
        into[e] = static_cast<int>(e);
    }
    const auto find = [&into](int e) {
        while (into[e] != e) {
            e = into[e] = into[into[e]];
        }
        return e;
    };
    for (int v = 0; v < graph.nodeCount; ++v) {
        const NodeEnds& at = nodeEnds[v];
        if (at.count != 2 || at.edges[0] == at.edges[1] ||
            graph.edges[at.edges[0]].ends[at.slots[0]].sign == graph.edges[at.edges[1]].ends[at.slots[1]].sign) {
            continue;
        }
        const int keep = find(at.edges[0]);
        const int gone = find(at.edges[1]);
        if (keep == gone) {
            continue;
        }
        Edge& kept = joined.edges[keep];
        Edge& dropped = joined.edges[gone];
        dropEnd(kept, kept.ends[0].node == v ? 0 : 1);
        dropEnd(dropped, dropped.ends[0].node == v ? 0 : 1);
        for (int i = 0; i < dropped.endCount; ++i) {
            kept.ends[kept.endCount++] = dropped.ends[i];
        }
        kept.cost.add(dropped.cost);
        into[gone] = keep;
    }
    KRTMeshSidePairGraph compact;
    compact.nodeCount = graph.nodeCount;
    KRArray<int> newIndex(graph.edges.size(), -1);
    for (long long e = 0; e < graph.edges.size(); ++e) {
        if (find(static_cast<int>(e)) == e) {
            newIndex[e] = static_cast<int>(compact.edges.size());
            compact.edges.push_back(joined.edges[e]);
        }
    }
    edgeOfArc.resize(graph.edges.size());
    for (long long e = 0; e < graph.edges.size(); ++e) {
        edgeOfArc[e] = newIndex[find(static_cast<int>(e))];
    }
    return compact;
}

KRTMeshSidePairGraph::Labelling KRTMeshSidePairGraph::label(const KRArray<int>& order) const {
    const KRTMeshSidePairGraph& graph = *this;
    SignedUnionFind unionFind(graph.nodeCount);
    Labelling orientation;
    orientation.cut.resize(graph.edges.size(), 0);
    for (const int e : order) {
        const Edge& edge = graph.edges[e];
        if (edge.isFree() || edge.endCount < 2) {
            continue;
        }
        // A loop adding to its pair twice is odd by itself.
        const bool kept = !edge.isLoop() &&
                          unionFind.join(edge.ends[0].node, edge.ends[1].node, -edge.ends[0].sign * edge.ends[1].sign);
        orientation.cut[e] = kept ? 0 : 1;
    }
    orientation.flips.resize(graph.nodeCount);
    orientation.components.resize(graph.nodeCount);
    for (int v = 0; v < graph.nodeCount; ++v) {
        const std::pair<int, int> root = unionFind.find(v);
        orientation.components[v] = root.first;
        orientation.flips[v] = root.second;
    }
    orientation.reachesFree.resize(graph.nodeCount, 0);
    for (const Edge& edge : graph.edges) {
        if (edge.endCount == 1) {
            orientation.reachesFree[orientation.components[edge.ends[0].node]] = 1;
        }
    }
    return orientation;
}

double KRTMeshSidePairGraph::cost(const KRArray<int>& lengths) const {
    double total = 0.0;
    for (long long e = 0; e < lengths.size(); ++e) {
        total += edges[e].cost.value(lengths[e]);
    }
    return total;
}
