#pragma once

#include "KRMeshTestFixtures.h"
#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <cmath>
#include <memory>

// Shapes and helpers shared by the tests of the geometric caches.
namespace KRMeshCacheTestSupport {

inline std::unique_ptr<KRMesh> makeMesh(const KRArray<KRVec3f>& positions, const KRArray<int>& starts,
                                        const KRArray<int>& corners, _KRMeshType type) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, type);
    return mesh;
}

// A regular tetrahedron of edge length 2 sqrt(2), outward faces.
inline std::unique_ptr<KRMesh> makeTetrahedron() {
    return makeMesh({KRVec3f(1, 1, 1), KRVec3f(1, -1, -1), KRVec3f(-1, 1, -1), KRVec3f(-1, -1, 1)}, {0, 3, 6, 9, 12},
                    {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2}, kKRTriMeshType);
}

// A listed vertex move through the mesh, which notifies its caches.
inline void moveVerticesLocally(KRMesh& mesh, const KRArray<int>& vertices, const KRArray<KRVec3f>& positions) {
    KRArray<int> indices(vertices);
    KRArray<KRVec3f> newPositions(positions);
    KRSetVerticesData move;
    move.vertexIndices = &indices;
    move.newPositions = &newPositions;
    mesh.setVertices(move);
}

inline bool nearlyEqual(const KRVec3f& a, const KRVec3f& b, float tolerance = 1e-6f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace KRMeshCacheTestSupport
