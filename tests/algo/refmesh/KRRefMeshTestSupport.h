#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Meshes and measures shared by the tests of the reference mesh builder.
namespace KRRefMeshTestSupport {

// A closed cube of side size centred on the origin, each side an n x n grid
// of squares cut into outward triangles over shared vertices (type 2).
// side receives, per triangle, its side 0 .. 5 (+x, -x, +y, -y, +z, -z).
std::unique_ptr<KRMesh> makeCube(int n, float size, KRArray<int>* side);
// Installs one polygroup per side.
void setSidePolygroups(KRMesh& cube, const KRArray<int>& side);
// Marks as hard, per edge, the edges between triangles of different sides
// (the cube's twelve edges).
void setSideHardEdges(KRMesh& cube, const KRArray<int>& side);
// The latitude-longitude unit sphere with every vertex moved along its
// radius by up to +-amplitude (deterministic pseudo-random offsets).
std::unique_ptr<KRMesh> makeNoisySphere(int rings, int segments, float amplitude);
// The mean angle (radians) between each triangle's normal and the direction
// from the origin to its centre.
float meanRadialNormalDeviation(const KRMesh& mesh);
// The largest and the mean edge length.
float maxEdgeLength(const KRMesh& mesh);
float meanEdgeLength(const KRMesh& mesh);
// The number of edges with a single use.
int borderEdgeCount(const KRMesh& mesh);
// The edge joining two vertices, -1 when there is none.
int edgeOf(const KRMesh& mesh, int a, int b);
// The per-edge hard-edge flags, empty without a hard-edge map.
KRBoolArray hardEdgeFlags(const KRMesh& mesh);

}  // namespace KRRefMeshTestSupport
