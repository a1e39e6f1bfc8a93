#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

class KRMeshUVs;

// UV layouts on the meshes of KRMeshTestFixtures, for the tests of UV sets
// and of the algorithms that read them. Each layout is installed in one UV
// set of the mesh with commitUVs_swap.
namespace KRMeshUVsTestFixtures {

// Installs corners and coordinates in the mesh's set at index (created when
// missing) and returns the set.
KRMeshUVs* installUVs(KRMesh& mesh, int index, KRArray<int> corners, KRArray<KRVec2f> coords);
// One UV coordinate per vertex, at the vertex's (x, y): no seam.
KRMeshUVs* installVertexUVs(KRMesh& mesh, int index);
// The 2 x 2 grid (vertex 3 row + column; faces (0,1,4,3), (1,2,5,4),
// (3,4,7,6), (4,5,8,7)) with UV set 0 cut along the inner column edges 1-4
// and 4-7: the left faces keep the vertex-numbered coordinates 0 .. 8, the
// right faces use 9, 10 and 11 (half a unit to the right) for vertices 1, 4
// and 7.
std::unique_ptr<KRMesh> makeGridCutAlongMiddle();
// The seams of that layout: the mesh edges 1-4 and 4-7, ascending.
KRArray<int> gridMiddleSeams(const KRMesh& grid);
// The quad cube with UV set 0 giving every face an island of its own (four
// coordinates per face, numbered like the corners): every edge is a seam.
std::unique_ptr<KRMesh> makeCubeWithFaceIslands();

}  // namespace KRMeshUVsTestFixtures
