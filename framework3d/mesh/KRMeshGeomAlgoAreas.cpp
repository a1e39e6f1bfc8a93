// Areas of a mesh, of listed faces and of UV triangles.

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <cmath>

namespace {

// |(p2 - p1) x (p0 - p1)| of triangle t of a triangle mesh: twice its area.
float triangleTerm(const KRMesh& mesh, int t) {
    // Expects a triangle mesh: triangle t is read from corners 3t to 3t + 2.
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const KRArray<int>& vertices = mesh.getCornerIndices();
    const KRVec3f& p0 = positions[vertices[3 * t]];
    const KRVec3f& p1 = positions[vertices[3 * t + 1]];
    const KRVec3f& p2 = positions[vertices[3 * t + 2]];
    // length() drops the direction of the cross product, so the winding does not matter. Callers
    // add up these doubled values and halve the sum once.
    return (p2 - p1).cross(p0 - p1).length();
}

// The triangles cache with current normals and area values.
const KRMeshTrianglesCache& currentTriangleAreas(const KRMesh& mesh) {
    const KRMeshTrianglesCache& cache = *mesh.getTrianglesCache(true);
    // The refresh comes before the reference is handed out, so callers can read triangleAreas
    // directly. The stored values are doubled areas like those of triangleTerm(), which is why
    // both paths halve their sums.
    cache.makeNormalsCurrent();
    return cache;
}

// Whether the cache holds area values that no pending move has made stale.
bool hasCurrentTriangleAreas(const KRMesh& mesh) {
    const KRMeshTrianglesCache& cache = *mesh.getTrianglesCache(false);
    return cache.isValid() && (cache.stateFlags & KRMeshTrianglesCache::kNormalsAndAreasBuilt) != 0 &&
           !cache.pendingPointModif;
}

// Applies fn(value) to the stored area value of every triangle of the face.
template <typename Fn>
void forEachStoredTriangleTerm(const KRMeshTrianglesCache& cache, const KRMesh& mesh, int face, Fn fn) {
    // On a triangle mesh the face index is itself the triangle index; on other meshes a face maps
    // to a run of consecutive triangles.
    if (mesh.getMeshType() == kKRTriMeshType) {
        fn(cache.triangleAreas[face]);
        return;
    }
    int first = 0;
    int count = 0;
    if (!cache.getFaceTriangles(face, first, count)) {
        return;
    }
    for (int t = first; t < first + count; ++t) {
        fn(cache.triangleAreas[t]);
    }
}

// Picks the source for calcFacesArea(). Meshes of other types must take the cache, because
// triangleTerm() assumes three corners per face. On triangle meshes method 2 forces the cache,
// method 1 decides by cost, and other values compute from the positions.
bool readsTrianglesCache(const KRMesh& mesh, long long listed, int method) {
    if (mesh.getMeshType() != kKRTriMeshType || method == 2) {
        return true;
    }
    if (method != 1) {
        return false;
    }
    // A sixth of the corners is half the triangles: with 300 corners the limit is 50, so 51 listed
    // faces go to the cache and 50 are computed directly, unless the cached areas are already
    // current.
    return hasCurrentTriangleAreas(mesh) || listed > mesh.getNumCorners() / 6;
}

}  // namespace

float KRMeshGeomAlgo::calcMeshArea(const KRMesh& mesh) {
    if (mesh.getMeshType() != kKRTriMeshType) {
        return 0.0f;
    }
    float sum = 0.0f;
    const int triangleCount = mesh.getNumCorners() / 3;
    for (int t = 0; t < triangleCount; ++t) {
        sum += triangleTerm(mesh, t);
    }
    return 0.5f * sum;
}

// A face listed twice counts twice. An empty list returns before any cache is touched.
double KRMeshGeomAlgo::calcFacesArea(const KRMesh& mesh, KRStaticArray<const int> faces, int method) {
    double sum = 0.0;
    if (faces.empty()) {
        return sum;
    }
    if (!readsTrianglesCache(mesh, faces.size(), method)) {
        for (const int f : faces) {
            sum += triangleTerm(mesh, f);
        }
        return 0.5 * sum;
    }
    const KRMeshTrianglesCache& cache = currentTriangleAreas(mesh);
    for (const int f : faces) {
        forEachStoredTriangleTerm(cache, mesh, f, [&sum](float term) { sum += term; });
    }
    return 0.5 * sum;
}

float KRMeshGeomAlgo::calcFaceArea(const KRMesh& mesh, int face) {
    if (mesh.getFaceSize(face) < 3) {
        return 0.0f;
    }
    if (mesh.getMeshType() == kKRTriMeshType) {
        return 0.5f * triangleTerm(mesh, face);
    }
    float sum = 0.0f;
    forEachStoredTriangleTerm(currentTriangleAreas(mesh), mesh, face, [&sum](float term) { sum += term; });
    return 0.5f * sum;
}

float KRMeshGeomAlgo::calcFaceAreaUV(const KRMesh& mesh, int face) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (mesh.getMeshType() != kKRTriMeshType || uvs == nullptr) {
        return 0.0f;
    }
    // A mesh without UVs still has its empty UV set 0.
    const KRArray<int>& uvCorners = uvs->getCornerIndices();
    // The 64-bit literal keeps 3 * face from overflowing. Face 2 reads UV corners 6 to 8, so at
    // least 9 must exist.
    if (uvCorners.size() < 3LL * face + 3) {
        return 0.0f;
    }
    const KRArray<KRVec2f>& coords = uvs->getUVCoords();
    const KRVec2f& q0 = coords[uvCorners[3 * face]];
    const KRVec2f& q1 = coords[uvCorners[3 * face + 1]];
    const KRVec2f& q2 = coords[uvCorners[3 * face + 2]];
    // Half the 2D cross product; fabs gives mirrored UV triangles a positive area too. For (0,0),
    // (1,0), (0,1) it is 0 * -1 - (-1 * 1) = 1, so the area is 0.5.
    return 0.5f * std::fabs((q0.y - q1.y) * (q2.x - q1.x) - (q0.x - q1.x) * (q2.y - q1.y));
}
