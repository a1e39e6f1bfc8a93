#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Tube-shaped and curved quad surfaces for the curve tests. Each builder
// returns a new mesh outside any scene; faces are oriented outwards.
namespace KRMeshTubeFixtures {

// A torus of quads around the z axis: around cross-section rings of around
// vertices each (the tube's circle, radius minor), along rings around the
// main circle (radius major). Vertex (ring i, position j) is i around + j;
// every vertex has four edges (type 1).
std::unique_ptr<KRMesh> makeQuadTorus(int along, int around, float major, float minor);
// An open cylinder of quads around the z axis from z = 0 to z = height:
// rows + 1 rings of segments vertices, vertex (ring r, segment s) is
// r segments + s (type 1).
std::unique_ptr<KRMesh> makeQuadCylinder(int segments, int rows, float radius, float height);
// A latitude-longitude sphere centred on the origin: a triangle fan at each
// pole (vertex 0 north, the last vertex south) and quads between the
// rings - 1 latitude rings of segments vertices (type 0).
std::unique_ptr<KRMesh> makeQuadSphere(int segments, int rings, float radius);
// The same vertices with every face of n corners fanned from its first
// corner into n - 2 triangles (type 2).
std::unique_ptr<KRMesh> triangulateFaces(const KRMesh& mesh);
// Two triangles 0 (0,0) 1 (1,0) 2 (0,1) and 3 (3,0) 4 (4,0) 5 (3,1) that
// share nothing: two parts with no path between them (type 2).
std::unique_ptr<KRMesh> makeSeparateTriangles();
// One curved closed surface of each mesh type: a sphere of 12 segments and 8
// rings as n-gons, its triangulation, a torus of 16 x 10 quads.
KRArray<std::unique_ptr<KRMesh>> makeCurvedSurfaces();

// Floats in [0, 1) from a fixed seed, the same on every machine, for tests
// that sample many cases.
class KRTestRandom {
public:
    explicit KRTestRandom(unsigned int seed) : m_state(seed) {}
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24);
    }

private:
    unsigned int m_state;
};

}  // namespace KRMeshTubeFixtures
