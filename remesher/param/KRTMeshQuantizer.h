#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

// One arc of a T-mesh: a stretch of a face side between two T-mesh vertices.
struct KRTMeshQuantizationArc {
    // Its length in the relaxed map, in grid units (>= 0).
    double idealLength;
    // What a unit of deviation from idealLength costs (> 0).
    double weight;
    // The least integer length it may have: 1 where collapsing it would put
    // two things the relaxed map keeps apart on one grid line, else 0.
    int minLength;
};

// A face of a T-mesh: a rectangle of the map whose sides each hold a chain
// of arcs (indices into the problem's arcs), sides 0 to 3 counter-clockwise
// in the face's own frame. A rectangle's opposite sides are equally long:
// the lengths on side 0 add up to those on side 2, side 1 to side 3.
struct KRTMeshQuantizationFace {
    KRArray<int> sides[4];
};

// An arc lies on one side of each of its one or two faces (border arcs on
// one face).
struct KRTMeshQuantizationProblem {
    KRArray<KRTMeshQuantizationArc> arcs;
    KRArray<KRTMeshQuantizationFace> faces;
};

// Integer arc lengths for a T-mesh: the non-negative integers x >= minLength
// of least sum weight * |x - idealLength| under the faces' constraints.
//
// Each face gives two constraints, one per pair of opposite sides; an arc
// adds its length to one side pair of each of its faces and takes it from
// the other's where the faces' frames agree along it, so the constraints
// are the conservation laws of a flow: arcs are the flow's edges, side pairs
// its nodes, and a border arc ends at a free node. Where a seam turns the
// frame by a half turn (or a quarter turn the other way) the arc adds to
// both ends or takes from both: the flow is bi-directed. A side pair with
// one arc on each side makes its two arcs one length: such chains are
// joined into single edges first (a grid of plain faces shrinks to its rows
// and columns). Where the side
// pairs can be labelled so that no arc does (no cycle of the graph holds an
// odd number of such arcs) it is an ordinary minimum-cost flow, solved
// exactly. Otherwise the relaxation on the graph's double cover (every side
// pair twice, once per sign) gives half-integral lengths and a lower bound;
// the half-integral arcs are made integral by holding a few arcs that
// break every odd cycle and solving the rest as an ordinary flow. The held
// lengths are then changed one or two at a time (an odd cycle against
// another or against the border), each change verified by the flow and
// ranked by its marginal costs, and the held arcs freed in turn. The
// lengths are a feasible integer solution; optimal when the relaxation was
// integral, and on small problems found optimal in every case tried, but
// with no proof of it in general.
class KRTMeshQuantizer {
public:
    // lengths gets one integer per arc. False, with the reason in whyNot,
    // for a malformed problem (an index out of range, an arc on more than two
    // sides, a value out of its range), for minimum lengths that no solution
    // meets, and when no integer solution was found near the relaxation.
    bool solve(const KRTMeshQuantizationProblem& problem, KRArray<int>& lengths, KRStringC& whyNot);
};
