#pragma once

#include "framework/core/KRArray.h"

#include <cmath>

// The square grid the benchmarks generate their large meshes from: side x
// side quads over (side + 1)^2 vertices numbered row by row, each quad split
// into two triangles.
namespace KRBenchGrid {

// The side of a grid of about `triangles` triangles.
inline int sideFor(long long triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

inline KRArray<int> triangleCorners(int side) {
    KRArray<int> corners;
    corners.reserve(6LL * side * side);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const int v = row * (side + 1) + column;
            for (int c : {v, v + 1, v + side + 2, v, v + side + 2, v + side + 1}) {
                corners.push_back(c);
            }
        }
    }
    return corners;
}

}  // namespace KRBenchGrid
