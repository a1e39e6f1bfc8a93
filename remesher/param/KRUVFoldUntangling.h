#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRUVUntangler.h"

#include <functional>

struct ARA_SubMeshData;

// The fold repair of a part's integer-grid map, between its mixed-integer
// solve and the writing of its UVs. It first casts to the nearest integer
// every unknown that a flagged variable's replace equation names and the
// rounding left continuous (a junction's coordinate the elimination
// expressed through a seam coordinate would stay off the grid).
//
// Where the rounding cast a singular vertex or a seam translation a fraction
// of a cell away from where the relaxed solve had it, the least-squares
// solution drags the vertex but barely its neighbours, and the UV triangles
// around it turn over (a fold) or lose their area. Such folds are untangled
// (KRUVUntangler) in a region of rings around them: the unknowns of the
// region move, while everything the rounding fixed stays (the integer
// unknowns, and every unknown that an integer variable's replace equation
// names), so singular vertices stay on their grid points and seams keep
// their grid maps; the vertices of constrained edges (curves, hard edges,
// followed borders, the symmetry plane) stay too. A fold that does not come undone is tried again in a
// larger region, and last with the integer unknowns of its triangles cast
// again where the untangled map puts them; the map is never left with more
// folded triangles than the solve gave.
class KRUVFoldUntangling {
public:
    struct Settings {
        // The first region reaches this many rings of vertices around a
        // fold; each retry doubles it, up to maxRings.
        int firstRings = 2;
        int maxRings = 8;
        // A region whose energy would cover more triangles is not tried.
        int maxTriangles = 60000;
        // The work of all regions (descent iterations times triangles) stops
        // at this many times the part's triangles: a part folded all over
        // (a rounding gone wrong at high genus) is not worth minutes.
        int workPerTriangle = 150;
        KRUVUntangler::Settings untangler;
        // Asked before every region: false stops the untangling where it
        // is (an abort). May be empty.
        std::function<bool()> keepGoing;
    };

    struct Report {
        // Triangles turned against the part's majority, or flat, in the UVs
        // as they are written (single precision).
        int foldedBefore = 0;
        int foldedAfter = 0;
        int regions = 0;
    };

    // solution holds the solver's value of every unknown of the part's
    // system (varToUnknown, unknownToVar and the replace equations still
    // set); integerUnknowns lists the unknowns the rounding fixed, and
    // integerSteps, when not empty, the rounding step of each (a cast
    // again lands on a multiple of it).
    static Report untangle(ARA_SubMeshData& part, const KRArray<int>& integerUnknowns,
                           const KRArray<double>& integerSteps, KRArray<double>& solution, const Settings& settings);
};
