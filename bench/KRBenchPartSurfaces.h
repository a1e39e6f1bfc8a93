#pragma once

#include "KRMeshSphereFixture.h"
#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <cmath>
#include <memory>

// The surfaces the remesher benchmarks run their parts on, with the base
// target edge length of four vertex spacings that the reference mesh's
// decimation keeps in a run.
namespace KRBenchPartSurfaces {

constexpr double kMinorRadius = 0.7;
constexpr int kAround = 40;

// A triangle torus of along x around vertices around the z axis, faces
// outwards.
inline std::unique_ptr<KRMesh> torus(int along, int around, double major, double minor) {
    KRArray<KRVec3f> positions;
    positions.reserve(static_cast<long long>(along) * around);
    for (int j = 0; j < around; ++j) {
        const double b = 2 * M_PI * j / around;
        for (int i = 0; i < along; ++i) {
            const double a = 2 * M_PI * i / along;
            const double d = major + minor * std::cos(b);
            positions.push_back(KRVec3f(static_cast<float>(d * std::cos(a)), static_cast<float>(d * std::sin(a)),
                                        static_cast<float>(minor * std::sin(b))));
        }
    }
    const auto id = [&](int i, int j) { return (j % around) * along + (i % along); };
    KRArray<int> corners;
    corners.reserve(6LL * along * around);
    for (int j = 0; j < around; ++j) {
        for (int i = 0; i < along; ++i) {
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

// A torus of about `vertices` vertices: every size shares the tube and the
// vertex spacing, a larger part being a longer tube around a larger circle.
inline std::unique_ptr<KRMesh> torusPart(long long vertices, float& baseTEL) {
    const double spacing = 2 * M_PI * kMinorRadius / kAround;
    const int along = static_cast<int>(vertices / kAround);
    baseTEL = static_cast<float>(4.0 * spacing);
    return torus(along, kAround, along * spacing / (2 * M_PI), kMinorRadius);
}

// A unit latitude-longitude sphere of about `vertices` vertices, twice as
// many segments as rings.
inline std::unique_ptr<KRMesh> spherePart(long long vertices, float& baseTEL) {
    const int rings = static_cast<int>(std::lround(std::sqrt(vertices / 2.0)));
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, rings, 2 * rings, 1.0f);
    baseTEL = static_cast<float>(4.0 * std::sqrt(4 * M_PI / static_cast<double>(vertices)));
    return mesh;
}

}  // namespace KRBenchPartSurfaces
