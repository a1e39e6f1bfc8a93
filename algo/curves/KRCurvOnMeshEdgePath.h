#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMeshTopology;

// Joins two curve points by a shortest path along mesh edges, from the
// vertices of the previous point's item to the vertices of the current one's.
// The search runs backwards, from the current item's vertices (the seeds) to
// the previous item's (the goals), so that the predecessor links read the path
// forwards. It is label-correcting (first in, first out) and bounded: no path
// longer than 20 times the straight distance between the two positions is
// followed, the bound tightens to every path that touches a goal, and a vertex
// is queued only while its length plus its straight distance to the previous
// position stays below the bound.
//
// The outputs are emptied first and receive one point per path vertex (its
// first edge with parameter 0 or 1, its position, segment face -1, but the
// previous item's face for the first segment when that item is a face). The
// path
// starts at a vertex of the previous item (after it for a vertex item) and
// ends at a seed vertex. False, outputs empty, when no goal can be reached
// within the bound (also between separate parts of the mesh). Items must be
// valid items of the topology. The 3D instances weigh edges by the edge
// lengths of the topology's mesh, the UV instances by UV distances.
template <typename Adapter, typename Position>
bool findPathToNextPoint_Dijkstra(KRArray<int>& edges, KRArray<float>& params, KRArray<KRVec3f>& positions,
                                  KRArray<int>& faces, const KRTopoItem& previousItem, const KRVec3f& previous,
                                  const KRTopoItem& currentItem, const KRVec3f& current, const KRMeshTopology& topology,
                                  KRStaticArray<const Position> vertexPositions, const Adapter& adapter);
