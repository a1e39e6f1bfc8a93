#pragma once

#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <memory>

// Generated surfaces for the algorithm tests and benchmarks, and the surface
// checks the editing tests run after a repair. Every builder returns a new
// mesh outside any scene.
namespace KRMeshGeneratedSurfaces {

// The boundary of a set of unit voxels in the z = 0 .. 1 slab: rows are the
// y lines of the cell grid, '#' a filled cell, any other character an empty
// one. Outward quads over shared lattice vertices (type 1). A board with k
// holes surrounded by filled cells is a closed surface of genus k.
std::unique_ptr<KRMesh> makeVoxelSlab(const char* const* rows, int rowCount);
// A planar grid of columns x rows unit squares in z = 0, each cut into two
// triangles along the same diagonal: (columns + 1)(rows + 1) vertices,
// 2 columns rows triangles facing +z (type 2). Vertex (c, r) is
// r (columns + 1) + c.
std::unique_ptr<KRMesh> makeTriangleGrid(int columns, int rows, float step);
// The same lattice as quads (type 1).
std::unique_ptr<KRMesh> makeQuadGrid(int columns, int rows, float step);
// The unit square as the triangles (0, 1, 2) and (2, 1, 3), sharing the edge
// 1-2 (type 2).
std::unique_ptr<KRMesh> makeTwoTriangles();

// The vertices of every face in corner order, for comparisons.
KRArray<KRArray<int>> faceVertexLists(const KRMesh& mesh);

// Every edge has exactly two uses and every vertex a single fan.
::testing::AssertionResult isClosedManifold(const KRMeshTopology& topology);
// Every edge with two uses is run in opposite directions by its two faces.
::testing::AssertionResult isConsistentlyOriented(const KRMeshTopology& topology);

}  // namespace KRMeshGeneratedSurfaces
