#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Meshes with sharp features for the tests of the feature-curve, crease and
// seam algorithms. Each builder returns a new mesh outside any scene, with
// outward faces.
namespace KRMeshFeatureFixtures {

// A cylinder around the z axis: rows + 1 rings of segments vertices (ring r
// at z = height r / rows, vertex r segments + i at angle 2 pi i / segments),
// rows x segments side quads, then the top and the bottom caps as one n-gon
// each (type 0).
std::unique_ptr<KRMesh> makeCappedCylinder(int segments, int rows, float radius, float height);
// The edges of ring r of that cylinder in ring order (edge i joins vertex i
// to vertex i + 1 of the ring).
KRArray<int> cylinderRingEdges(const KRMesh& cylinder, int segments, int ring);

// A regular segments-gon cap of radius 1 in the plane z = 0 (face 0) ringed
// by bands of unit width going down and outward, band k sloping by
// slopesInDegrees[k] from the horizontal: the cap's border edges have the
// first slope as dihedral angle, the ring between two bands the difference of
// their slopes. Ring k (k = 0 for the cap's border) holds the vertices
// k segments .. k segments + segments - 1; the outermost ring is an open
// border (type 0).
std::unique_ptr<KRMesh> makeTerracedCap(int segments, const KRArray<float>& slopesInDegrees);

// A grid of 4 x 2 unit quads over the lattice v = 5 row + column, folded by
// 90 degrees along its middle column line (vertices 2, 7, 12): the fold is
// an open chain of two edges between two border vertices (type 1).
std::unique_ptr<KRMesh> makeFoldedGrid();

// The box [-half, half]^3 with each side cut into divisions x divisions
// squares of two triangles, over one shared lattice (closed, type 2). The
// sides come one after the other in the order -x, +x, -y, +y, -z, +z, each
// with 2 divisions^2 triangles, so that the side of face f is
// f / (2 divisions^2).
std::unique_ptr<KRMesh> makeTriangulatedBox(int divisions, float half);
// The side (0 to 5, in the order above) that the point p of the box's
// surface lies on: the axis and sign of its largest coordinate.
int boxSideOf(const KRVec3f& p);

}  // namespace KRMeshFeatureFixtures
