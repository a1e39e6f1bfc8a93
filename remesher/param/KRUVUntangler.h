#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "remesher/param/KRIndexAndValueCell.h"

#include <functional>

// Untangles a piecewise-linear map of triangles into the plane: moves the
// map's free variables until no triangle is turned over or flat, while every
// coordinate tied to fixed values stays where it is.
//
// Each triangle has a target shape (the edge vectors from its corner 0 to its
// corners 1 and 2 that the map should have, counter-clockwise) and J, the
// linear map from the target triangle onto the mapped one. The energy is the
// barrier of Garanzha et al. ("Foldover-free maps in 50 lines of code",
// 2021): per triangle, weighted by its target area,
//   (1 - areaWeight) |J|^2 / chi(det J) + areaWeight (det J^2 + 1) / chi(det J),
// with chi(d) = (d + sqrt(eps^2 + d^2)) / 2, a smooth stand-in for det J that
// stays positive. It is minimized by limited-memory BFGS for a falling
// sequence of eps: while triangles are turned over eps stays large enough
// for the energy to pull them back, and once none is, eps becomes tiny and
// chi(d) is d itself, the energy an infinite barrier against turning over.
//
// Coordinates are affine in the variables, so seams whose sides are tied by
// a rotation and a translation stay tied: coordinate k (0 x, 1 y) of point p
// is constants[2p + k] plus the sum over bloc 2p + k of terms of
// value x variables[index].
//
// Deterministic: one thread, sums in a fixed order.
class KRUVUntangler {
public:
    struct Settings {
        // The weight of the area term against the shape term.
        double areaWeight = 1.0 / 128.0;
        // Barrier stages (values of eps) at most, and descent iterations at
        // most in each.
        int maxStages = 40;
        int maxIterationsPerStage = 100;
        // The run ends after this many stages in a row that leave as many
        // turned triangles as the best stage before them.
        int maxIdleStages = 4;
        // Updates kept by the limited-memory BFGS.
        int history = 6;
        // Called after every stage (a host hears of a long run); may be empty.
        std::function<void()> progress;
    };

    struct Map {
        // Three point indices per triangle.
        KRArray<int> triangles;
        // Four values per triangle: the target edges from corner 0 to
        // corner 1 (x, y) and to corner 2 (x, y), counter-clockwise; the
        // triangle's weight is their area.
        KRArray<double> targets;
        // Two per point.
        KRArray<double> constants;
        KRArrayByBlocs<KRIndexAndValueCell<double>> terms;
    };

    struct Result {
        // Triangles with det J <= 0 before and after.
        int turnedBefore = 0;
        int turnedAfter = 0;
        // The smallest det J after.
        double minDeterminant = 0.0;
        int stages = 0;
        int iterations = 0;
    };

    // Moves variables (one value per variable the terms name). A map whose
    // triangles are all positive is left as it is. When turned triangles
    // remain, the variables are still those of the last stage, which never
    // has more turned triangles than the start: a stage that would is undone
    // and ends the run. A map with a target of no area, or terms naming a
    // variable outside the array, changes nothing (turnedAfter =
    // turnedBefore).
    static Result untangle(const Map& map, KRArray<double>& variables, const Settings& settings);

    // det J of every triangle for the given variables.
    static void determinants(const Map& map, const KRArray<double>& variables, KRArray<double>& out);
};
