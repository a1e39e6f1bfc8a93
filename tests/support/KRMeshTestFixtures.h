#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Small meshes for the mesh tests. Each builder returns a new mesh outside any
// scene; positions are exact so that tests can compare them.
namespace KRMeshTestFixtures {

// Fills mesh with the positions and the faces (n-gon layout: starts and
// corners), then converts to the quad or triangle type when asked.
void setMesh(KRMesh& mesh, const KRArray<KRVec3f>& positions, const KRArray<int>& faceStarts,
             const KRArray<int>& corners, _KRMeshType type = kKRNGonMeshType);

// One quad 0-1-2-3 in the z = 0 plane (type 1).
std::unique_ptr<KRMesh> makeQuad();
// The unit cube as six quads, outward orientation (type 1).
std::unique_ptr<KRMesh> makeCube();
// The unit cube as twelve triangles (type 2).
std::unique_ptr<KRMesh> makeTriangulatedCube();
// A triangle, a quad and a pentagon sharing edges, in a plane (type 0).
std::unique_ptr<KRMesh> makeMixedNGons();
// A 2 x 2 grid of quads: an open patch with a border of 8 edges (type 1).
std::unique_ptr<KRMesh> makeGridWithBorder();
// Three triangles sharing the edge 0-1 (a non-manifold fan, type 2).
std::unique_ptr<KRMesh> makeNonManifoldFan();
// Two triangles and a fifth vertex that no face uses (type 2).
std::unique_ptr<KRMesh> makeWithUnusedVertex();

}  // namespace KRMeshTestFixtures
