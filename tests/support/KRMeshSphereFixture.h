/*
 * Fills a mesh given by the caller with a closed triangle sphere, positions first and faces
 * second. Both passes rely on one numbering: vertex 0 is the north pole, the rings follow from
 * north to south, and the south pole comes last. The index helper restates that push order as a
 * formula, so the two must change together.
 */
#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <cmath>

// A triangulated latitude-longitude sphere centred on the origin, for tests
// and benchmarks of the caches: rings latitude bands and segments meridians
// give 2 + (rings - 1) x segments vertices and 2 x segments x (rings - 1)
// outward triangles (a fan at each pole, two triangles per inner cell).
namespace KRMeshSphereFixture {

// Valid for ring 1 to rings - 1, since the poles lie outside the formula. The modulo closes the
// ring: with 8 segments, ring 2 and segment 8 give 1 + 8 + 0 = 9, the same vertex as segment 0.
inline int sphereVertex(int ring, int segment, int segments) { return 1 + (ring - 1) * segments + segment % segments; }

// Needs rings >= 2 and segments >= 3; with rings = 1 the polar fans would index ring vertices that
// were never pushed.
inline void fillSphere(KRMesh& mesh, int rings, int segments, float radius) {
    const double pi = 3.141592653589793;
    KRArray<KRVec3f>& positions = mesh.getVerticesArrayForModif_internal();
    positions.clear();
    positions.reserve(2LL + static_cast<long long>(rings - 1) * segments);
    positions.push_back(KRVec3f(0, 0, radius));
    for (int ring = 1; ring < rings; ++ring) {
        const double theta = pi * ring / rings;
        for (int segment = 0; segment < segments; ++segment) {
            const double phi = 2.0 * pi * segment / segments;
            positions.push_back(KRVec3f(static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
                                        static_cast<float>(radius * std::sin(theta) * std::sin(phi)),
                                        static_cast<float>(radius * std::cos(theta))));
        }
    }
    positions.push_back(KRVec3f(0, 0, -radius));
    mesh.refreshPositionsView();
    const int south = static_cast<int>(positions.size()) - 1;
    KRArray<int> corners;
    corners.reserve(6LL * segments * (rings - 1));
    const auto triangle = [&corners](int a, int b, int c) {
        corners.push_back(a);
        corners.push_back(b);
        corners.push_back(c);
    };
    for (int s = 0; s < segments; ++s) {
        triangle(0, sphereVertex(1, s, segments), sphereVertex(1, s + 1, segments));
    }
    for (int ring = 1; ring + 1 < rings; ++ring) {
        for (int s = 0; s < segments; ++s) {
            const int a = sphereVertex(ring, s, segments);
            const int b = sphereVertex(ring + 1, s, segments);
            const int c = sphereVertex(ring + 1, s + 1, segments);
            const int d = sphereVertex(ring, s + 1, segments);
            triangle(a, b, c);
            triangle(a, c, d);
        }
    }
    for (int s = 0; s < segments; ++s) {
        // The ring runs backwards compared with the north fan, which turns these triangles away
        // from the centre.
        triangle(south, sphereVertex(rings - 1, s + 1, segments), sphereVertex(rings - 1, s, segments));
    }
    mesh.swapTriangles(corners);
}

}  // namespace KRMeshSphereFixture
