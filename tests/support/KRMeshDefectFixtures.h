#pragma once

#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <memory>

// Small meshes with the defects real input meshes bring to the topology
// repairs, each named by what it shows, and the checks a repaired mesh must
// pass. Each builder returns a new mesh outside any scene, with exact
// positions.
namespace KRMeshDefectFixtures {

// A triangle mesh (type 2) over the positions, three corners per triangle.
std::unique_ptr<KRMesh> makeTriangles(const KRArray<KRVec3f>& positions, const KRArray<int>& corners);

// The triangles (0, 1, 2) and (1, 2, 3) run their shared edge 1-2 the same
// way: the second one is reversed (type 2). Area 1.
std::unique_ptr<KRMesh> makeOppositeOrientationPair();
// A band of six quads closed with a half twist: no orientation exists
// (type 1).
std::unique_ptr<KRMesh> makeMoebiusStrip();
// The triangle (0, 1, 2) and its copy (1, 2, 0) started at another corner,
// beside the triangle (0, 2, 3) (type 2). Area 1 without the copy.
std::unique_ptr<KRMesh> makeDuplicatedFace();
// The same with the copy listed backwards, (0, 2, 1) (type 2).
std::unique_ptr<KRMesh> makeFaceRepeatedReversed();
// A fan of four triangles around vertex 0 in which the edge 2-3 is 1e-6
// long, so the triangle (0, 2, 3) is a sliver (type 2). Area 1.5.
std::unique_ptr<KRMesh> makeSliverTriangle();

// The faces' total area, from a fresh triangulation.
float areaOf(const KRMesh& mesh);
// No edge with more than two uses and no vertex with several fans.
::testing::AssertionResult isManifold(const KRMesh& mesh);
// The connectivity validator, manifoldness and a consistent orientation.
::testing::AssertionResult isRepaired(const KRMesh& mesh);

}  // namespace KRMeshDefectFixtures
