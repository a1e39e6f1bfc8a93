/*
 * Measures normals, face centres, edge lengths and point-to-edge distances from vertex positions.
 * The polygon normals all run through one Newell sum, templated on the accumulator and on how a
 * point is fetched, and the normalising forms call the unnormalised ones and then scale the
 * result. The edge normals share one summation and differ only in how a corner is mapped to its
 * face. Vertex normals, face edge lengths and the mesh form of getPointOnEdge fetch the topology
 * cache from the mesh, while the others work from what the caller passes. Edge lists hold two
 * vertex indices per edge, at 2 * edge and 2 * edge + 1.
 */
#include "framework3d/mesh/KRMeshGeomAlgo.h"

#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRSegment.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cmath>

namespace {

// The Newell sum of the polygon point(0) .. point(n - 1): consecutive pairs
// first, the closing pair last, each coordinate taken as Scalar.
template <typename Vec, typename Scalar, typename PointOf>
void newellSum(Vec& out, long long n, PointOf pointOf) {
    // The terms below accumulate, so whatever the caller left in out must go first; with n equal
    // to 0 this zero is the result.
    out = Vec();
    for (long long i = 0; i < n; ++i) {
        const KRVec3f& a = pointOf(i);
        // The last point pairs with point 0, which closes the polygon without the caller repeating
        // its first vertex.
        const KRVec3f& b = pointOf(i + 1 == n ? 0 : i + 1);
        // Converting here, before any arithmetic, makes the differences, sums and products run in
        // Scalar. The terms multiply by coordinate sums, so far from the origin they grow large
        // and cancel, which is where double keeps more of the result than float.
        const Scalar ax = a.x, ay = a.y, az = a.z;
        const Scalar bx = b.x, by = b.y, bz = b.z;
        // For the unit square (0,0), (1,0), (1,1), (0,1) in the xy plane only the third pair adds
        // to z: (1 - 0) * (1 + 1) = 2, twice the area and pointing up for this counter-clockwise
        // order.
        out.x += (ay - by) * (az + bz);
        out.y += (az - bz) * (ax + bx);
        out.z += (ax - bx) * (ay + by);
    }
}

template <typename Vec, typename Scalar>
void newellSum(Vec& out, const KRStaticArray<const KRVec3f>& positions, const KRStaticArray<const int>& vertices) {
    newellSum<Vec, Scalar>(out, vertices.size(), [&](long long i) -> const KRVec3f& { return positions[vertices[i]]; });
}

// The normalised sum of the normals of the faces of an edge's corners, the
// face of a corner given by faceOf; zero for more than two corners.
template <typename FaceOf>
KRVec3f edgeNormal(const KRArrayByBlocs<int>& edgeToCorners, const KRArray<KRVec3f>& faceNormals, int edge,
                   FaceOf faceOf) {
    const KRStaticArray<const int> corners = edgeToCorners.getBloc(edge);
    KRVec3f sum;
    // Leaves before any normal is added, so an edge shared by three or more corners gets no
    // arbitrary average direction.
    if (corners.size() > 2) {
        return sum;
    }
    // A border edge has one corner and so takes the direction of its single face. With two faces
    // both normals weigh as given, whatever the face areas, and exactly opposite normals cancel to
    // zero.
    for (const int c : corners) {
        sum += faceNormals[faceOf(c)];
    }
    sum.normalize();
    return sum;
}

// Applies fn(length) to the length of every edge of the face (corners
// without an edge skipped).
template <typename Fn>
void forEachFaceEdgeLength(const KRMesh& mesh, int face, Fn fn) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    for (int c = mesh.getFaceStart(face); c < mesh.getFaceEnd(face); ++c) {
        // fae is indexed by corner and gives that corner's edge; a negative entry must not reach
        // the edge list, where it would index before the start.
        const int e = cache.fae[c];
        if (e >= 0) {
            fn(KRMeshGeomAlgo::calcEdgeLength(mesh, cache.edges, e));
        }
    }
}

}  // namespace

void KRMeshGeomAlgo::calcFaceNormal_NotNormalized(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                                                  const KRStaticArray<const int>& faceVertices) {
    newellSum<KRVec3f, float>(out, positions, faceVertices);
}

void KRMeshGeomAlgo::calcFaceNormal_NotNormalized(KRVec3d& out, const KRStaticArray<const KRVec3f>& positions,
                                                  const KRStaticArray<const int>& faceVertices) {
    newellSum<KRVec3d, double>(out, positions, faceVertices);
}

void KRMeshGeomAlgo::calcFaceNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                                    const KRStaticArray<const int>& faceVertices) {
    calcFaceNormal_NotNormalized(out, positions, faceVertices);
    // Only the direction survives this step; callers that need the area must use the unnormalised
    // form.
    out.normalize();
}

void KRMeshGeomAlgo::calcFaceNormal(KRVec3d& out, const KRStaticArray<const KRVec3f>& positions,
                                    const KRStaticArray<const int>& faceVertices) {
    calcFaceNormal_NotNormalized(out, positions, faceVertices);
    out.normalize();
}

void KRMeshGeomAlgo::calcFaceNormal_NotNormalized(KRVec3f& out, const KRStaticArray<const KRVec3f>& points) {
    newellSum<KRVec3f, float>(out, points.size(), [&points](long long i) -> const KRVec3f& { return points[i]; });
}

void KRMeshGeomAlgo::calcFaceNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& points) {
    calcFaceNormal_NotNormalized(out, points);
    out.normalize();
}

void KRMeshGeomAlgo::calcTriangleNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                                        const int* triangle) {
    const KRVec3f& p0 = positions[triangle[0]];
    // Swapping the two factors would flip the normal; this order points it to the side from which
    // the vertices run counter-clockwise.
    out = (positions[triangle[1]] - p0).cross(positions[triangle[2]] - p0);
    out.normalize();
}

void KRMeshGeomAlgo::evalVertexNormal(KRVec3f& out, const KRMesh& mesh, int vertex) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    out = KRVec3f();
    // The visitor hands over an adapter for the mesh's face layout, so the same lambda body serves
    // each layout and next and prev stay within the face of c.
    krVisitTopoAdapter(mesh, cache.c2f, [&](const auto& faces) {
        for (const int c : cache.v2c.getBloc(vertex)) {
            const KRVec3f& p = positions[faces.vertex(c)];
            // Only the triangle formed by the corner and its two neighbours counts, not the whole
            // polygon. The cross products stay unnormalised on purpose: their lengths are the
            // weights of the sum.
            out += (positions[faces.vertex(faces.next(c))] - p).cross(positions[faces.vertex(faces.prev(c))] - p);
        }
    });
    out.normalize();
}

KRVec3f KRMeshGeomAlgo::calcEdgeNormal_Tri(const KRArrayByBlocs<int>& edgeToCorners,
                                           const KRArray<KRVec3f>& faceNormals, int edge) {
    // Triangle corners are stored three per face, so corner 7 belongs to face 2.
    return edgeNormal(edgeToCorners, faceNormals, edge, [](int c) { return c / 3; });
}

KRVec3f KRMeshGeomAlgo::calcEdgeNormal_NGon(const KRMeshTopoCache& cache, const KRArray<KRVec3f>& faceNormals,
                                            int edge) {
    return edgeNormal(cache.e2c, faceNormals, edge, [&cache](int c) { return cache.c2f[c]; });
}

KRVec3f KRMeshGeomAlgo::calcEdgeNormal_MM(const KRMeshTopoCache& cache, const KRArray<KRVec3f>& faceNormals, int edge) {
    // Without a topology the type is unknown, and the n-gon path is taken because it looks the
    // face up in c2f instead of assuming a fixed corner count.
    const _KRMeshType type = cache.topology != nullptr ? cache.topology->getMeshType() : kKRNGonMeshType;
    if (type == kKRTriMeshType) {
        return calcEdgeNormal_Tri(cache.e2c, faceNormals, edge);
    }
    if (type == kKRQuadMeshType) {
        return edgeNormal(cache.e2c, faceNormals, edge, [](int c) { return c / 4; });
    }
    return calcEdgeNormal_NGon(cache, faceNormals, edge);
}

KRVec3f KRMeshGeomAlgo::getFaceCenter(const KRMesh& mesh, int face) {
    const KRStaticArray<const int> vertices = mesh.getFaceVertices(face);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    KRVec3f sum;
    for (const int v : vertices) {
        sum += positions[v];
    }
    // This is the mean of the vertices, not the centroid of the area: extra vertices along one
    // side pull the result towards that side.
    const float count = static_cast<float>(vertices.size());
    // The test avoids dividing by zero; a face without vertices returns the zero sum.
    return count > 0.0f ? sum / count : sum;
}

float KRMeshGeomAlgo::getFaceMeanEdgeLength(const KRMesh& mesh, int face) {
    float sum = 0.0f;
    forEachFaceEdgeLength(mesh, face, [&sum](float length) { sum += length; });
    // The divisor is the corner count, not the number of lengths added: a triangle with edges 3
    // and 4 and one corner without an edge gives 7 / 3, not 3.5.
    const int count = mesh.getFaceSize(face);
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

float KRMeshGeomAlgo::getFaceMaxEdgeLength(const KRMesh& mesh, int face) {
    // Starting from 0 makes a face whose corners have no edges return 0.
    float longest = 0.0f;
    forEachFaceEdgeLength(mesh, face, [&longest](float length) { longest = std::max(longest, length); });
    return longest;
}

float KRMeshGeomAlgo::calcEdgeLength(const KRMesh& mesh, const KRArray<int>& edges, int edge) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    return positions[edges[2 * edge]].distance(positions[edges[2 * edge + 1]]);
}

float KRMeshGeomAlgo::calcEdgeLength2(const KRMeshTopology& topology, const KRArray<int>& edges, int edge) {
    KRVec3f a;
    KRVec3f b;
    // Positions are asked of the topology one vertex at a time, so the length is measured in
    // whatever space that topology describes.
    topology.getVertexPos(a, edges[2 * edge]);
    topology.getVertexPos(b, edges[2 * edge + 1]);
    return a.distance(b);
}

float KRMeshGeomAlgo::distanceVertexEdge(int vertex, int edge, const KRArray<int>& corners,
                                         const KRArray<int>& edgeVertices,
                                         const KRStaticArray<const KRVec3f>& positions, float& t) {
    return distancePointEdge(positions[vertex], edge, corners, edgeVertices, positions, t);
}

float KRMeshGeomAlgo::distancePointEdge(const KRVec3f& p, int edge, const KRArray<int>&,
                                        const KRArray<int>& edgeVertices, const KRStaticArray<const KRVec3f>& positions,
                                        float& t) {
    // The segment keeps the stored vertex order of the edge, so reversing the pair in the list
    // would change the meaning of t for the caller.
    const KRSegment segment(positions[edgeVertices[2 * edge]], positions[edgeVertices[2 * edge + 1]]);
    return KRBasicGeom::distPointSegment(p, segment, t);
}

KRVec3f KRMeshGeomAlgo::getPointOnEdge(int edge, float t, const KRArray<int>& edgeVertices,
                                       const KRStaticArray<const KRVec3f>& positions) {
    const KRVec3f& a = positions[edgeVertices[2 * edge]];
    const KRVec3f& b = positions[edgeVertices[2 * edge + 1]];
    // t is not clamped: 0 and 1 give the two ends, 0.25 between (0,0,0) and (4,0,0) gives (1,0,0),
    // and values outside that range extend past the edge.
    return a * (1.0f - t) + b * t;
}

KRVec3f KRMeshGeomAlgo::getPointOnEdge(int edge, float t, const KRMesh& mesh) {
    // The edges come from the mesh's own cache, so edge must be an index into that list and not
    // into one the caller built.
    return getPointOnEdge(edge, t, mesh.getTopoCache(true)->edges, mesh.getPositions());
}
