#pragma once

struct ARA_SubMeshData;

// Cancels pairs of singular vertices of opposite quarter-turn index (one of
// index 1, one of index 3) that lie closer than a grid cell. The integer grid
// cannot hold two such singularities apart: cast onto grid points they land
// on one point or on neighbours, and the grid folds between them. The field
// turns a quarter less around the one and a quarter more around the other
// when the period jump of every edge of a path between them changes by one,
// which leaves the index of every other vertex as it was; the field angles
// around the path are then solved again with the new jumps, so that the
// field stays smooth where the two turned.
//
// Pairs are taken nearest first, each vertex in one pair at most; a path
// runs over interior edges between vertices that are neither on the part
// border nor on a curve, and meets no other singular vertex.
class KRSingularityCancelling {
public:
    struct Settings {
        // The grid cell's edge length in model units; nothing cancels when it
        // is not positive.
        double cellSize = 0.0;
        // Pairs closer than spacing x cellSize (edge-path length) cancel.
        double spacing = 1.0;
        // The smoothness weight of an edge and the data weight of a
        // triangle whose direction is not trusted, as the field's own solve
        // has them.
        double edgeWeight = 200.0;
        double weakDataWeight = 1.0;
        // Weights from the local field at or above this are trusted
        // directions.
        double trustedWeight = 500.0;
    };

    // The number of pairs cancelled. The part's edgePeriodJumps and
    // triFieldAngles change; its singular vertex lists do not (the caller
    // rebuilds them). A part without a field, or whose re-solve fails,
    // keeps its jumps and angles and answers 0.
    static int cancelClosePairs(ARA_SubMeshData& part, const Settings& settings);
};
