// Angles of a mesh: corner angles, vertex angle defects, the centres cache's
// angle arrays in radians or degrees, and the turning angle between edges.

#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;
// Pi / 180: dividing radians by it gives degrees.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The next and previous corners of corner c inside its face. N-gon faces are
// found by a binary search of the face starts, so no cache is needed.
void faceNeighbours(const KRMesh& mesh, int c, int& next, int& prev) {
    const _KRMeshType type = mesh.getMeshType();
    if (type == kKRTriMeshType || type == kKRQuadMeshType) {
        const int k = type == kKRTriMeshType ? 3 : 4;
        // Fixed-size faces need no lookup. Triangle corner 7 gives first 6, next 8 and prev 6.
        const int first = c - c % k;
        next = first + (c - first + 1) % k;
        // Adding k - 1 rather than subtracting 1 keeps the remainder from going negative at the
        // first corner: quad corner 4 gives 4 + 3 = 7.
        prev = first + (c - first + k - 1) % k;
        return;
    }
    const KRArray<int>& starts = mesh.getFaceStarts();
    // Finds the first start greater than c, so the entry before it is the start of c's face. With
    // starts 0, 4, 7, 12 and c = 6 the face spans 4 to 7, next wraps to 4 and prev is 5. Empty
    // faces, whose start repeats, are stepped over.
    const int* after = std::upper_bound(starts.begin(), starts.end(), c);
    const int first = *(after - 1);
    // For the last face this reads the entry after its start, so the array must end with the total
    // corner count and c must lie below it.
    const int end = *after;
    next = c + 1 == end ? first : c + 1;
    prev = c == first ? end - 1 : c - 1;
}

// The angle at corner c with positionOf(vertex) giving the positions.
template <typename PositionOf>
double cornerAngle(const KRMesh& mesh, int c, PositionOf positionOf) {
    int next = 0;
    int prev = 0;
    faceNeighbours(mesh, c, next, prev);
    const KRArray<int>& vertices = mesh.getCornerIndices();
    // Positions go through positionOf for the corner and both neighbours, which lets a caller move
    // a vertex without touching the mesh.
    const KRVec3f p = positionOf(vertices[c]);
    return KRMeshGeomAlgo::cornerAngleFromEdges(positionOf(vertices[next]) - p, positionOf(vertices[prev]) - p);
}

// 2 pi minus the angles of the vertex's corners, in the unit asked for.
template <typename PositionOf>
float vertexAngleDefect(const KRMesh& mesh, int vertex, bool degrees, PositionOf positionOf) {
    const KRArrayByBlocs<int>& vertexToCorners = KR3DShapeServer::getVertexToCorners(&mesh);
    // Summing in double keeps the rounding of many corners small, which matters near flat vertices
    // where the defect is a small difference of large numbers.
    double sum = 0.0;
    for (const int c : vertexToCorners.getBloc(vertex)) {
        sum += cornerAngle(mesh, c, positionOf);
    }
    // A cube corner gives 360 - 3 * 90 = 90 degrees, a flat interior vertex 0 and a saddle a
    // negative value. A vertex without corners keeps the full 2 pi.
    const double defect = kTwoPi - sum;
    return static_cast<float>(degrees ? defect / kRadiansPerDegree : defect);
}

void copyInUnit(KRArray<float>& out, const KRArray<float>& radians, bool degrees) {
    // Works on a copy, so the conversion below changes the caller's array and leaves the source in
    // radians.
    out = radians;
    if (!degrees) {
        return;
    }
    for (float& value : out) {
        value = static_cast<float>(static_cast<double>(value) / kRadiansPerDegree);
    }
}

}  // namespace

double KRMeshGeomAlgo::clampedAcos(double cosine) {
    // Rounding can push a computed cosine slightly past -1 or 1, where acos would return NaN; the
    // two tests return the limit angles instead.
    if (cosine <= -1.0) {
        return kPi;
    }
    if (cosine >= 1.0) {
        return 0.0;
    }
    return std::acos(cosine);
}

double KRMeshGeomAlgo::cornerAngleFromEdges(const KRVec3f& toNext, const KRVec3f& toPrev) {
    const double lengths = static_cast<double>(toNext.length()) * static_cast<double>(toPrev.length());
    // A zero-length side has no direction, and dividing by this product would give 0 / 0.
    if (lengths == 0.0) {
        return 0.0;
    }
    // For (1,0,0) and (1,1,0) the dot product is 1 and the lengths' product about 1.414, so the
    // cosine is about 0.707 and the angle about 0.785, or 45 degrees.
    return clampedAcos(static_cast<double>(toNext.dot(toPrev)) / lengths);
}

double KRMeshGeomAlgo::calcCornerAngleD(const KRMesh& mesh, int corner) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    return cornerAngle(mesh, corner, [&positions](int v) { return positions[v]; });
}

float KRMeshGeomAlgo::calcCornerAngle(const KRMesh& mesh, int corner) {
    return static_cast<float>(calcCornerAngleD(mesh, corner));
}

double KRMeshGeomAlgo::calcCornerAngleD_TriMesh(const KRMesh& mesh, int corner) {
    // The mesh type is not checked: on another face layout these would pick corners of the wrong
    // face.
    const int first = corner - corner % 3;
    const int next = first + (corner - first + 1) % 3;
    const int prev = first + (corner - first + 2) % 3;
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const KRArray<int>& vertices = mesh.getCornerIndices();
    const KRVec3f& p = positions[vertices[corner]];
    return cornerAngleFromEdges(positions[vertices[next]] - p, positions[vertices[prev]] - p);
}

float KRMeshGeomAlgo::calcCornerAngle_TriMesh(const KRMesh& mesh, int corner) {
    return static_cast<float>(calcCornerAngleD_TriMesh(mesh, corner));
}

float KRMeshGeomAlgo::calcVertexAngleDefect(int vertex, const KRMesh& mesh, bool degrees) {
    const KRStaticArray<KRVec3f>& positions = KR3DShapeServer::getVertices(mesh);
    return vertexAngleDefect(mesh, vertex, degrees, [&positions](int v) { return positions[v]; });
}

float KRMeshGeomAlgo::calcVertexAngleDefect_OtherPos(const KRVec3f& position, int vertex, const KRMesh& mesh,
                                                     bool degrees) {
    const KRStaticArray<KRVec3f>& positions = KR3DShapeServer::getVertices(mesh);
    // The replacement is made by vertex index, so it applies wherever the vertex appears, as the
    // corner itself or as a neighbour. The lambda holds position by reference and is used only
    // during this call.
    return vertexAngleDefect(mesh, vertex, degrees, [&](int v) { return v == vertex ? position : positions[v]; });
}

void KRMeshGeomAlgo::calcVertexAngleDefect(KRArray<float>& out, const KRMesh& mesh, const KRArray<float>& cornerAngles,
                                           bool degrees) {
    const int vertexCount = mesh.getNumVertices();
    out.resize(vertexCount, 0.0f);
    const KRArrayByBlocs<int>& vertexToCorners = KR3DShapeServer::getVertexToCorners(&mesh);
    // The full turn must match the unit of cornerAngles, since the sums are not converted: four
    // corners of 90 in degrees give 360 - 360 = 0.
    const double full = degrees ? 360.0 : kTwoPi;
    for (int v = 0; v < vertexCount; ++v) {
        double sum = 0.0;
        // The blocs list corners, so cornerAngles must have an entry for each corner of the mesh,
        // not for each vertex.
        for (const int c : vertexToCorners.getBloc(v)) {
            sum += cornerAngles[c];
        }
        out[v] = static_cast<float>(full - sum);
    }
}

void KRMeshGeomAlgo::calcCornersAngles(KRArray<float>& out, const KRMesh& mesh, bool degrees) {
    // The cached angles are radians, so degrees costs one pass over the copy.
    copyInUnit(out, mesh.getCentersCache(true)->getCornerAngles(), degrees);
}

void KRMeshGeomAlgo::calcEdgesAngles(KRArray<float>& out, const KRMesh& mesh, bool degrees) {
    copyInUnit(out, mesh.getCentersCache(true)->getEdgeAngles(), degrees);
}

void KRMeshGeomAlgo::calcVertexAngleDefect(KRArray<float>& out, const KRMesh& mesh, bool degrees) {
    copyInUnit(out, mesh.getCentersCache(true)->getVertexAngleDefects(), degrees);
}

float KRMeshGeomAlgo::calcEdgesDirAngle(const KRArray<int>& edges, const KRStaticArray<const KRVec3f>& positions,
                                        int e1, int e2, int vertex) {
    const KRVec3f& p = positions[vertex];
    // Both vectors are oriented along the chain, whichever way each edge is stored. When vertex is
    // not the first entry it is taken to be the second without a check, so it must be an end of
    // both edges.
    const KRVec3f leaving = edges[2 * e1] == vertex ? positions[edges[2 * e1 + 1]] - p
                                                    : positions[edges[2 * e1]] - positions[edges[2 * e1 + 1]];
    const KRVec3f arriving = edges[2 * e2] == vertex ? p - positions[edges[2 * e2 + 1]]
                                                     : positions[edges[2 * e2 + 1]] - positions[edges[2 * e2]];
    // Arriving along (1,0,0) and leaving along (0,1,0) gives pi / 2. The angle is unsigned, so
    // left and right turns are not told apart, and an edge of zero length gives 0.
    return static_cast<float>(cornerAngleFromEdges(leaving, arriving));
}
