#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Meshes with the topological features the topology algorithms and the charts
// cache must cope with: vertices where several fans meet, holes, borders that
// touch themselves, and faces of inconsistent orientation. Each builder
// returns a new mesh outside any scene, with exact positions.
namespace KRMeshTopologyFixtures {

// count open cones (three triangles each) whose apexes are vertex 0: the apex
// has count closed fans; cone k uses vertices 3k + 1 .. 3k + 3 (type 2).
std::unique_ptr<KRMesh> makeConesSharingApex(int count);
// Two triangles (0, 1, 2) and (0, 3, 4) meeting only at vertex 0: two charts
// (type 2).
std::unique_ptr<KRMesh> makeTrianglesSharingOneVertex();
// A 3 x 3 grid of quads over the 4 x 4 lattice v = 4 row + column, without its
// middle quad: one chart, an outer loop of 12 edges and a hole of 4 (type 1).
std::unique_ptr<KRMesh> makeGridWithHole();
// The same lattice without the middle quad and the quad at row 2, column 2:
// the hole touches the notched outer border at vertex 10 only, so the single
// border walk passes twice through it (type 1).
std::unique_ptr<KRMesh> makeGridWithPinchedHole();
// A 4 x 4 grid of quads over the 5 x 5 lattice v = 5 row + column without the
// quads (1, 1), (2, 2) and (3, 3): the corner notch touches the hole (2, 2)
// at vertex 18, which touches the hole (1, 1) at vertex 12, so the single
// border walk visits 18, 12, 12, 18 (type 1).
std::unique_ptr<KRMesh> makeGridWithNestedPinches();
// A 2 x 2 grid of quads whose border vertices at the corners 0 and 8 are one
// vertex a = 0 and those at 2 and 6 one vertex b = 2: one chart whose single
// border loop visits a, b, a, b (quads (0,1,4,3), (1,2,5,4), (3,4,6,2),
// (4,5,0,6), type 1).
std::unique_ptr<KRMesh> makeInterleavedPinches();
// The unit cube without its bottom face, with the side face (0, 1, 5, 4)
// reversed: one chart whose faces are not consistently oriented (type 1).
std::unique_ptr<KRMesh> makeOpenBoxWithFlippedSide();
// A closed unit cube with a quad standing on its edge 0-1, which three faces
// then use: the fin's three free edges are a border loop that no walk around
// the cube's faces can close (type 1).
std::unique_ptr<KRMesh> makeCubeWithFin();

// The blocks of a block array, one inner array each, for comparisons.
KRArray<KRArray<int>> blocsOf(const KRArrayByBlocs<int>& blocs);
// The edge joining a and b in the topology's cache (built when needed), -1
// when there is none.
int edgeOf(const KRMeshTopology& topology, int a, int b);

}  // namespace KRMeshTopologyFixtures
