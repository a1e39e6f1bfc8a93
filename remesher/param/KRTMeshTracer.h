#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec2d.h"

// The T-mesh of a relaxed seamless map (a motorcycle graph): from each
// singular vertex, along each iso-line leaving it (its separatrices),
// triangle after triangle and across seams with their grid rotations, until
// the trace meets a singular vertex or an earlier trace. The traces cut the
// surface into rectangles whose sides are chains of arcs; an integer length
// per arc that keeps opposite sides equal is a consistent quantization of
// the map.
//
// Only closed triangle meshes are traced. A trace may cross folded UV
// triangles, but no singular vertex may touch one and no two traces may
// meet in one: their order round a node is read in the UV frame. Anything
// else (a border, a trace that does not end, a face that is not a
// rectangle, a decomposition whose Euler characteristic is not the
// surface's) answers false with the reason.
class KRTMeshTracer {
public:
    // The map: per corner its mesh vertex and its UV, per UV its coordinates
    // in grid units.
    struct Map {
        const KRArray<int>* corners = nullptr;
        const KRArray<int>* uvCorners = nullptr;
        const KRArray<KRVec2d>* uvs = nullptr;
        const KRArray<int>* singularVertices = nullptr;
    };

    // A seam a trace crosses: the UVs of one mesh vertex of the crossed edge
    // on the side left and on the side entered, and the grid rotation (in
    // quarter turns) from the first side's frame to the second's.
    struct SeamCrossing {
        double at = 0.0;
        int fromUV = -1;
        int toUV = -1;
        int rotation = 0;
    };

    // Where an arc ends: a singular vertex (its UV in the triangle the arc
    // leaves or enters it by) or a T-node (a point on another trace).
    struct End {
        int node = -1;
        int uv = -1;
        int triangle = -1;
    };

    // A piece of a trace between two nodes, in grid units; dir is its
    // direction (0 +u, 1 +v, 2 -u, 3 -v) in the frame of its first
    // triangle, and the seams it crosses are in order.
    struct Arc {
        End from;
        End to;
        int dir = 0;
        double length = 0.0;
        KRArray<SeamCrossing> seams;
    };

    struct Node {
        // The mesh vertex of a singular node, -1 for a T-node.
        int vertex = -1;
        // A T-node's position in the frame of its triangle.
        KRVec2d uv;
    };

    // Sides 0..3 counter-clockwise, each a chain of arcs.
    struct Face {
        KRArray<int> sides[4];
    };

    struct Result {
        KRArray<Node> nodes;
        KRArray<Arc> arcs;
        KRArray<Face> faces;
    };

    static bool trace(const Map& map, Result& out, KRStringC& whyNot);
};
