#pragma once

#include "framework/math/KRVec2f.h"

#include <cmath>

// Grid directions in the UV chart of one part triangle: 0 = +U, 1 = +V,
// 2 = -U, 3 = -V. d % 2 is the coordinate that moves, d < 2 the increasing
// sense.
namespace KRGridDir {
constexpr int kPlusU = 0;
constexpr int kPlusV = 1;
constexpr int kMinusU = 2;
constexpr int kMinusV = 3;

inline int movingCoord(int dir) { return dir & 1; }
inline int fixedCoord(int dir) { return 1 - (dir & 1); }
inline bool isIncreasing(int dir) { return dir < 2; }
// d mod 4 in 0..3 for any int.
inline int wrap(int dir) { return ((dir % 4) + 4) % 4; }
inline int opposite(int dir) { return (dir + 2) & 3; }

// Both coordinates are whole numbers: a point of the integer grid.
inline bool isGridPoint(const KRVec2f& uv) {
    return std::isfinite(uv.x) && std::isfinite(uv.y) && uv.x == std::trunc(uv.x) && uv.y == std::trunc(uv.y);
}
}  // namespace KRGridDir
