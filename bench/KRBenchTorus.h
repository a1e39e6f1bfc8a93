/*
 * Lays the vertices out row by row, then joins each grid cell into two triangles whose indices
 * wrap in both directions, so the surface closes without duplicate vertices; the caller owns the
 * returned mesh.
 */
#pragma once

#include "KRArray.h"
#include "KRMesh.h"
#include "KRVec3f.h"

#include <cmath>
#include <memory>

// The tori the remesher benchmarks run their parts on.
namespace KRBenchTorus {

// A triangle torus of along x around vertices around the z axis, faces
// outwards.
inline std::unique_ptr<KRMesh> torus(int along, int around, double major, double minor) {
    KRArray<KRVec3f> positions;
    positions.reserve(static_cast<long long>(along) * around);
    for (int j = 0; j < around; ++j) {
        const double b = 2 * M_PI * j / around;
        for (int i = 0; i < along; ++i) {
            const double a = 2 * M_PI * i / along;
            // Distance from the z axis, from major + minor at b = 0 down to major - minor at b =
            // pi, so major must exceed minor to keep the tube off the axis.
            const double d = major + minor * std::cos(b);
            positions.push_back(KRVec3f(static_cast<float>(d * std::cos(a)), static_cast<float>(d * std::sin(a)),
                                        static_cast<float>(minor * std::sin(b))));
        }
    }
    // Matches the push order above, i running fastest. With along 4 and around 3, id(4, 2) wraps
    // to 8, the first vertex of the last row.
    const auto id = [&](int i, int j) { return (j % around) * along + (i % along); };
    KRArray<int> corners;
    corners.reserve(6LL * along * around);
    for (int j = 0; j < around; ++j) {
        for (int i = 0; i < along; ++i) {
            // At i = j = 0 a step in i heads towards +y and one in j towards +z, so this order
            // gives a normal along +x, away from the tube.
            for (const int k : {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i, j + 1)}) {
                corners.push_back(k);
            }
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapTriangles(corners);
    return mesh;
}

}  // namespace KRBenchTorus
