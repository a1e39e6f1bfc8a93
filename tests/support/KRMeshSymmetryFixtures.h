#pragma once

#include "framework/math/KRMatrix4f.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Meshes with a known mirror symmetry (or none) for the symmetry tests. Every
// builder returns a new mesh outside any scene.
namespace KRMeshSymmetryFixtures {

// A curved patch of quads over x in [-halfColumns, halfColumns] and y in
// [0, rows], symmetric about x = 0 with a column of edges on the plane.
// Vertex (column c, row r) is r * (2 * halfColumns + 1) + c, columns counted
// from x = -halfColumns. With noise, every coordinate moves by a
// deterministic amount of at most noise (type 1). With an even number of rows
// the connectivity also mirrors across the middle row (the positions do not):
// tests that want x = 0 as the only topological plane take an odd number.
std::unique_ptr<KRMesh> makeSymmetricGrid(int halfColumns, int rows, float noise = 0.0f);
// The index of the vertex of the grid above at column c (x = c - halfColumns)
// and row r.
int gridVertex(int halfColumns, int column, int row);
// The box [0, 2]^3 with 2 x 2 quads on each side: closed, symmetric about
// x = 1, y = 1 and z = 1, with rings of edges on each plane (type 1).
std::unique_ptr<KRMesh> makeSubdividedBox();
// The 2 x 3 grid above with z raised by bend x^3: the faces keep the mirror
// connectivity, the positions no longer mirror.
std::unique_ptr<KRMesh> makeBentStrip(float bend);
// Four triangles symmetric about x = 0: the edge 0-1 lies on the plane, the
// plane cuts triangle 2 through vertex 1, crosses the edge 2-3 and leaves
// triangle 3 through vertex 4 (type 2). Vertices 2 and 3 mirror each other.
std::unique_ptr<KRMesh> makeCutTriangles();
// A small triangle patch without any mirror symmetry (type 2).
std::unique_ptr<KRMesh> makeAsymmetricPatch();
// Every position p becomes transform * p.
void transformMesh(KRMesh& mesh, const KRMatrix4f& transform);

}  // namespace KRMeshSymmetryFixtures
