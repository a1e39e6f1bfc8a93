/*
 * Samples tori, cylinders and spheres into meshes whose edges follow the two parameter directions,
 * and can triangulate any of them. Each builder pushes positions in row order, then computes
 * corner indices from the same order, wrapping closed directions with a modulo so that no seam
 * vertex is stored twice. Faces go through two append helpers that keep corners and starts in
 * step, and setMesh of the general fixtures finishes the mesh.
 */
#include "KRMeshTubeFixtures.h"

#include "KRMeshTestFixtures.h"

#include <cmath>

namespace KRMeshTubeFixtures {

namespace {

constexpr double kPi = 3.141592653589793;

// starts must already hold the leading 0. Each call appends the new corner count, the end of this
// face and the start of the next: a triangle followed by a quad gives 0, 3, 7.
void addQuad(KRArray<int>& starts, KRArray<int>& corners, int a, int b, int c, int d) {
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
    corners.push_back(d);
    starts.push_back(static_cast<int>(corners.size()));
}

void addTriangle(KRArray<int>& starts, KRArray<int>& corners, int a, int b, int c) {
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
    starts.push_back(static_cast<int>(corners.size()));
}

}  // namespace

// u runs along the ring in the xy plane and v around the tube, and vertex (i, j) is i * around +
// j. Both directions need at least 3 steps, as fewer would make faces repeat vertices or share the
// same ones.
std::unique_ptr<KRMesh> makeQuadTorus(int along, int around, float major, float minor) {
    KRArray<KRVec3f> positions;
    for (int i = 0; i < along; ++i) {
        const double u = 2.0 * kPi * i / along;
        for (int j = 0; j < around; ++j) {
            const double v = 2.0 * kPi * j / around;
            const double r = major + minor * std::cos(v);
            positions.push_back(KRVec3f(static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                                        static_cast<float>(minor * std::sin(v))));
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int i = 0; i < along; ++i) {
        for (int j = 0; j < around; ++j) {
            const int i1 = (i + 1) % along;
            const int j1 = (j + 1) % around;
            // Stepping along before around makes the quads face out of the tube. For 16 x 10 the
            // last quad is 159, 9, 0, 150, closing both directions at once.
            addQuad(starts, corners, i * around + j, i1 * around + j, i1 * around + j1, i * around + j1);
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRQuadMeshType);
    return mesh;
}

// The ends stay open, so the border is two loops of segments edges. There is one more ring of
// vertices than rows: 8 segments and 2 rows give 24 vertices and 16 quads. rows must be at least
// 1, since the height is divided by it.
std::unique_ptr<KRMesh> makeQuadCylinder(int segments, int rows, float radius, float height) {
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= rows; ++r) {
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * kPi * s / segments;
            positions.push_back(KRVec3f(static_cast<float>(radius * std::cos(phi)),
                                        static_cast<float>(radius * std::sin(phi)), height * r / rows));
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int s1 = (s + 1) % segments;
            addQuad(starts, corners, r * segments + s, r * segments + s1, (r + 1) * segments + s1,
                    (r + 1) * segments + s);
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRQuadMeshType);
    return mesh;
}

// Takes segments before rings, the reverse of fillSphere, but numbers the vertices in the same
// way. Needs rings >= 2. With 12 segments and 8 rings there are 86 vertices and 96 faces, 24 of
// them triangles at the poles.
std::unique_ptr<KRMesh> makeQuadSphere(int segments, int rings, float radius) {
    KRArray<KRVec3f> positions;
    positions.push_back(KRVec3f(0, 0, radius));
    for (int ring = 1; ring < rings; ++ring) {
        const double theta = kPi * ring / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * kPi * s / segments;
            positions.push_back(KRVec3f(static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
                                        static_cast<float>(radius * std::sin(theta) * std::sin(phi)),
                                        static_cast<float>(radius * std::cos(theta))));
        }
    }
    positions.push_back(KRVec3f(0, 0, -radius));
    const int south = static_cast<int>(positions.size()) - 1;
    // Accepts s equal to segments and wraps it to 0, so the loops below can ask for s + 1 without
    // a special case.
    const auto vertex = [segments](int ring, int s) { return 1 + (ring - 1) * segments + s % segments; };
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int s = 0; s < segments; ++s) {
        addTriangle(starts, corners, 0, vertex(1, s), vertex(1, s + 1));
    }
    for (int ring = 1; ring + 1 < rings; ++ring) {
        for (int s = 0; s < segments; ++s) {
            addQuad(starts, corners, vertex(ring, s), vertex(ring + 1, s), vertex(ring + 1, s + 1),
                    vertex(ring, s + 1));
        }
    }
    for (int s = 0; s < segments; ++s) {
        addTriangle(starts, corners, south, vertex(rings - 1, s + 1), vertex(rings - 1, s));
    }
    auto mesh = std::make_unique<KRMesh>();
    // Stays in the n-gon layout because the polar triangles and the quads between them have
    // different corner counts.
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRNGonMeshType);
    return mesh;
}

// Fans each face from its first corner, so n corners give n - 2 triangles and a quad a, b, c, d
// becomes (a, b, c) and (a, c, d). Positions are taken over unchanged, so vertex numbers match the
// source mesh. A flat face should be convex, or its fan would overlap itself.
std::unique_ptr<KRMesh> triangulateFaces(const KRMesh& mesh) {
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> face = mesh.getFaceVertices(f);
        for (long long k = 1; k + 1 < face.size(); ++k) {
            addTriangle(starts, corners, face[0], face[k], face[k + 1]);
        }
    }
    auto triangles = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*triangles, mesh.getVerticesArray(), starts, corners, kKRTriMeshType);
    return triangles;
}

std::unique_ptr<KRMesh> makeSeparateTriangles() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(3, 0, 0), KRVec3f(4, 0, 0), KRVec3f(3, 1, 0)},
        {0, 3, 6}, {0, 1, 2, 3, 4, 5}, kKRTriMeshType);
    return mesh;
}

// The order is part of the result: quad sphere, the same sphere in triangles, quad torus.
KRArray<std::unique_ptr<KRMesh>> makeCurvedSurfaces() {
    KRArray<std::unique_ptr<KRMesh>> surfaces;
    surfaces.push_back(makeQuadSphere(12, 8, 1.0f));
    // Reads the sphere back from slot 0, so it must have been pushed first. The 12 x 8 sphere
    // gives 24 + 2 * 72 = 168 triangles.
    surfaces.push_back(triangulateFaces(*surfaces[0]));
    surfaces.push_back(makeQuadTorus(16, 10, 2.0f, 0.6f));
    return surfaces;
}

}  // namespace KRMeshTubeFixtures
