// The welds of per-corner values read from a file into an indexed array:
// corners of one vertex with equal values share an entry.

#include "framework3d/io/KRIOServer.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// The overload is picked by the value type of weldByCorner. Exact comparison is intended: values
// that differ in the last bit stay separate.
bool sameValue(const KRVec3f& a, const KRVec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool sameValue(const KRVec2f& a, const KRVec2f& b) { return a.x == b.x && a.y == b.y; }

// The vertex-to-corner table of the mesh's faces, built when it does not
// cover them.
const KRArrayByBlocs<int>& vertexToCorners(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(false);
    // The table counts as current when its vertex and corner counts match the mesh.
    if (cache.v2c.offsets.empty() || cache.v2c.getNumBlocs() != mesh.getNumVertices() ||
        cache.v2c.getNumItems() != mesh.getNumCorners()) {
        cache.build_v2c();
    }
    return cache.v2c;
}

// Two passes: the first numbers the distinct values, the second stores them once their count is
// known. If a vertex has corners 2, 5 and 7 with values A, B and A, and count is 0, then indices
// 2, 5 and 7 become 0, 1 and 0.
template <typename T>
void weldByCorner(KRArray<int>& indices, KRArray<T>& values, const KRMesh& mesh, const KRArray<T>& cornerValues) {
    if (cornerValues.size() != mesh.getNumCorners()) {
        indices.clear();
        values.clear();
        return;
    }
    indices.clear();
    indices.resize(mesh.getNumCorners(), 0);
    const KRArrayByBlocs<int>& v2c = vertexToCorners(mesh);
    int count = 0;
    for (long long v = 0; v < v2c.getNumBlocs(); ++v) {
        const KRStaticArray<const int> corners = v2c.getBloc(v);
        for (long long i = 0; i < corners.size(); ++i) {
            const T& value = cornerValues[corners[i]];
            long long j = 0;
            // Compares with the earlier corners of the same vertex, so the cost grows with the
            // square of the corners at one vertex.
            while (j < i && !sameValue(cornerValues[corners[j]], value)) {
                ++j;
            }
            // Corner j was handled before corner i, so its index is already final.
            indices[corners[i]] = j < i ? indices[corners[j]] : count++;
        }
    }
    values.clear();
    values.resize(count);
    // Corners sharing an entry write it in turn and the last one stays; this shows only in the
    // sign of a zero.
    for (int c : v2c.items) {
        values[indices[c]] = cornerValues[c];
    }
}

}  // namespace

void KRIOServer::weldByCornerNormals(KRArray<int>& indices, KRArray<KRVec3f>& normals, const KRMesh& mesh,
                                     const KRArray<KRVec3f>& cornerNormals) {
    weldByCorner(indices, normals, mesh, cornerNormals);
}

void KRIOServer::weldByCornerUVs(KRArray<int>& indices, KRArray<KRVec2f>& uvs, const KRMesh& mesh,
                                 const KRArray<KRVec2f>& cornerUVs) {
    weldByCorner(indices, uvs, mesh, cornerUVs);
}
