#pragma once

#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

// The unit direction in which a chain of vertices (a meta edge of a border
// graph) leaves one of its ends: from its first vertex towards its second
// when vertex is the first, else from its last vertex towards the one before.
// A chain step of zero length gives the zero vector.
KRVec3f getMetaEdgeDir_AtMeshVtx(int vertex, const KRStaticArray<const int>& chain,
                                 const KRStaticArray<KRVec3f>& positions);
