#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRDeviationCost.h"

// An integer flow on a directed graph whose arcs each want a flow near
// ideal values: arc a carries an integer x_a at least its cost's minimum
// and costs its deviation cost; every node sends out as much as it takes in
// plus its supply. The flow of least total cost is found by LEMON's network
// simplex: each arc carries its cost's base up front and becomes parallel
// arcs of constant unit cost, forward for the units above the base and
// backward for those below, so that the costs stay convex and the optimum
// integral.
//
// Costs are scaled to integers (the network simplex works on integers only):
// the largest total weight of an arc becomes kCostScale, so weights below a
// kCostScale-th of it count as nothing.
class KRDeviationFlow {
public:
    static constexpr double kCostScale = 1.0e7;

    explicit KRDeviationFlow(int nodeCount);

    // Adds an arc from tail to head and answers its index.
    int addArc(int tail, int head, const KRDeviationCost& cost);
    // The node sends `amount` more than it takes in (takes in more when
    // negative).
    void addSupply(int node, long long amount);

    // The flow of least cost into flows (one value per arc); false when no
    // flow meets the minimum flows and the supplies (also when the supplies
    // do not add up to zero). With marginals, also what one unit more of a
    // node's supply (taken back elsewhere) adds to the least cost at the
    // least, per node: the optimum's dual values, in cost units. A change
    // of supplies costs their sum over the changes or more.
    bool solve(KRArray<int>& flows, KRArray<double>* marginals = nullptr) const;

private:
    struct Arc {
        int tail;
        int head;
        KRDeviationCost cost;
    };
    int m_nodeCount;
    KRArray<Arc> m_arcs;
    KRArray<long long> m_supplies;
};
