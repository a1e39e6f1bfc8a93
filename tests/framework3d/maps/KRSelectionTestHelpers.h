#pragma once

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <algorithm>

// Small helpers shared by the selection and symmetry tests.
namespace KRSelectionTestHelpers {

inline KRTopoItem item(KRTopoItemType type, int index) {
    KRTopoItem made;
    made.type = type;
    made.index = index;
    return made;
}

// The edge joining two vertices of the mesh, -1 when there is none.
inline int edgeOf(const KRMesh& mesh, int a, int b) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    return KRMeshTopoCache::findEdgeFrom2Vertices(std::min(a, b), std::max(a, b), topo.edges, topo.v2e);
}

}  // namespace KRSelectionTestHelpers
