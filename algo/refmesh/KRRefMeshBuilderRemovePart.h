#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

class KRContiguousCurvOnMesh;
class KRMesh;
class KRMeshTopoCache;

// Partial remeshing: the reference mesh, already cut along the border curves
// of the part that is remeshed (vertexChains and chainPointIndices as the
// cut returns them), loses the pieces that the remeshed mesh covers. Per
// reference vertex, "FB_vtxFlags" (0 on no curve, 1 on a curve at a point
// that names a remeshed vertex, 2 on a curve at a point that names none) and
// "FB_vtx2RtpMshVtx" (that remeshed vertex, else -1) are installed, and every
// piece the curves bound gets its own polygon group (its index by lowest
// face). A piece is removed when more than three quarters of the curve edges
// on its border see the remeshed mesh on its side. Each curve's
// sourceIndices name the remeshed vertex at each point; indices out of range
// are ignored. Vertices are not removed, so the vertex maps stay valid.
// Always true.
bool RemoveRetopologizedMeshPartAndAssignGroups(KRMesh& refMesh, const KRArray<KRArray<int>>& vertexChains,
                                                const KRArray<KRArray<int>>& chainPointIndices,
                                                const KRMesh& retopoMesh,
                                                const KRArray<const KRContiguousCurvOnMesh*>& curves);

// From the edge of corner to the next corner, into the face and within its
// plane (not normalised); the zero vector for corner -1.
KRVec3f DirTowardFace(int corner, const KRStaticArray<KRVec3f>& positions, const KRArray<int>& cornerVertices,
                      const KRMesh& mesh);

// The sum over the edges of vertex of one unit direction per edge: into the
// face for a border edge, along the edge otherwise. At a border vertex it
// points into the mesh. Not normalised.
KRVec3f DirTowardInsideRetopoMesh(int vertex, const KRArrayByBlocs<int>& vertexEdges,
                                  const KRArrayByBlocs<int>& edgeCorners, const KRStaticArray<KRVec3f>& positions,
                                  const KRArray<int>& cornerVertices, const KRMesh& mesh,
                                  const KRMeshTopoCache& topoCache);
