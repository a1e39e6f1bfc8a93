#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "remesher/param/KRDeviationCost.h"
#include "remesher/param/KRTMeshQuantizer.h"

// The graph of a T-mesh quantization problem's constraints: node 2f is the
// pair of sides 0 and 2 of face f, node 2f + 1 that of sides 1 and 3, and
// node 2 * faces the free node where border arcs end. Each edge is one
// length: an arc, or after joinedChains a chain of arcs that the
// constraints make equally long.
class KRTMeshSidePairGraph {
public:
    // One end of an edge at a side pair: +1 where its length counts on side
    // 0 or 1 of the face, -1 on side 2 or 3.
    struct End {
        int node;
        int sign;
    };

    // Border edges have one end (the other is the free node), free edges
    // none: an edge on no side, or on two opposite sides of one face, is
    // bound by nothing. cost sums the deviation costs of its arcs.
    struct Edge {
        End ends[2];
        int endCount = 0;
        KRDeviationCost cost;

        bool isLoop() const { return endCount == 2 && ends[0].node == ends[1].node; }
        bool isFree() const { return endCount == 0 || (isLoop() && ends[0].sign != ends[1].sign); }
    };

    // A labelling of the side pairs (flip -1 swaps the roles of a pair's two
    // sides) under which every edge but the cut ones adds to one end and
    // takes from the other.
    struct Labelling {
        KRArray<int> flips;
        // Per node, the representative of its component; per
        // representative, whether a border edge joins the component to the
        // free node.
        KRArray<int> components;
        KRArray<char> reachesFree;
        KRArray<char> cut;

        // What the edge's length adds to its end's pair under the labelling.
        int coefficient(const End& end) const { return flips[end.node] * end.sign; }
        bool anyCut() const;
    };

    int nodeCount = 0;
    KRArray<Edge> edges;

    // One edge per arc of problem; false, with the reason in whyNot, for an
    // index out of range, an arc on more than two sides or a value out of
    // its range.
    bool build(const KRTMeshQuantizationProblem& problem, KRStringC& whyNot);
    // The graph with every side pair that holds one edge on each side
    // removed: its constraint makes the two edges one length, so they
    // become one edge from the other end of the first to the other end of
    // the second, with their costs summed. A grid's rows and columns of
    // plain faces shrink to single edges. edgeOfArc gets, per edge of
    // this graph, its edge in the new one.
    KRTMeshSidePairGraph joinedChains(KRArray<int>& edgeOfArc) const;
    // Edges taken in the given order, each kept unless it closes a cycle
    // with an odd number of same-sign edges among those kept: the kept edges
    // form a balanced graph, the cut ones break every odd cycle.
    Labelling label(const KRArray<int>& order) const;
    // The sum of the edges' costs at lengths (one per edge).
    double cost(const KRArray<int>& lengths) const;
};
