#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMeshTopology;

// Joins two curve points that do not touch by walking across the mesh from
// the start towards the target: at each step it stands on a face, an edge or
// a vertex, looks at the edges of the faces around it and crosses the one
// that the straight line towards the target, laid into that edge's face,
// meets farthest ahead. One path point per crossing (edge, parameter,
// position, and the face of the segment leading to it, -1 along an edge),
// appended to the four outputs, until the walk stands on the target item.
//
// approximate is set when some step had to go backwards along the line; the
// caller then compares the path with a shortest edge path. False, with
// approximate cleared, when the walk cannot go on: the start position reaches
// the target position before its item, no edge can be crossed, the walk would
// step back onto the item it just left, or 1001 steps pass (in the last two
// cases the outputs are emptied, otherwise they keep the points found).
//
// Items must be valid items of the topology; snapDist is the plain snap
// distance of the traced embedding. The 3D instances read the face normals
// of the topology's mesh, which must be one; the UV instances use +Z.
template <typename Adapter, typename Position>
bool findPathToNextPoint(KRArray<int>& edges, KRArray<float>& params, KRArray<KRVec3f>& positions, KRArray<int>& faces,
                         char& approximate, const KRTopoItem& startItem, const KRVec3f& start,
                         const KRTopoItem& targetItem, const KRVec3f& target, bool snapToVertices, float snapDist,
                         float epsilon, const KRMeshTopology& topology, KRStaticArray<const Position> vertexPositions,
                         const Adapter& adapter);
