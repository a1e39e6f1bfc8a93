#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

// Item sets of small meshes as the tests of the mesh queries write them:
// flags as ascending index lists, edges named by their two vertices.
namespace KRMeshItemSetsTestSupport {

inline KRArray<int> setIndices(const KRBoolArray& bits) {
    KRArray<int> out;
    bits.getIndicesSet(out);
    return out;
}

// The edge of the mesh's topology cache between a and b, -1 when none.
inline int edgeOf(const KRMesh& mesh, int a, int b) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e);
}

// The edges of the vertex pairs, ascending.
inline KRArray<int> edgesOf(const KRMesh& mesh, std::initializer_list<std::pair<int, int>> pairs) {
    KRArray<int> out;
    for (const auto& pair : pairs) {
        out.push_back(edgeOf(mesh, pair.first, pair.second));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace KRMeshItemSetsTestSupport
